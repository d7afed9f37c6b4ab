/*
 * Fills HTML templates in one pass from left to right, with the kind of slot deciding how a value
 * goes in: "{{name}}" takes text and escapes it, "{{{name}}}" takes a Fragment and inserts it as
 * it is. Fragment carries finished markup, so the results of Text, Join and Fill can be nested
 * without being escaped twice. Slots and values must match exactly; a mismatch throws
 * std::logic_error with the template's name.
 */
#include "base/page_template.h"

#include <glib.h>

#include <stdexcept>

#include "base/glib_string.h"

namespace orvantis {

namespace {

std::string Escaped(std::string_view text) {
  // The repair comes first because g_markup_escape_text expects valid UTF-8; -1 tells it to read
  // up to the terminating NUL.
  g_autofree gchar* valid = g_utf8_make_valid(text.data(), gssize(text.size()));
  return TakeGlibString(g_markup_escape_text(valid, -1));
}

bool IsSlotName(std::string_view name) {
  if (name.empty()) return false;
  for (const char c : name) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  }
  return true;
}

}  // namespace

Fragment Fragment::Text(std::string_view text) { return Fragment(Escaped(text)); }

Fragment Fragment::Join(const std::vector<Fragment>& parts) {
  std::string html;
  for (const Fragment& part : parts) html += part.html_;
  return Fragment(std::move(html));
}

Fragment PageTemplate::Fill(std::initializer_list<Slot> slots) const {
  const auto fault = [this](const std::string& what) {
    return std::logic_error(std::string(name_) + ": " + what);
  };
  // One flag for each value by position, so values that no slot took can be reported at the end.
  std::vector<bool> used(slots.size(), false);
  std::string html;
  size_t at = 0;
  while (at < text_.size()) {
    const size_t open = text_.find("{{", at);
    if (open == std::string_view::npos) {
      html += text_.substr(at);
      break;
    }
    html += text_.substr(at, open - at);
    // Three braces must be tested for here, as "{{" also matches the start of "{{{".
    const bool fragment = text_.substr(open, 3) == "{{{";
    const std::string_view close_mark = fragment ? "}}}" : "}}";
    const size_t start = open + close_mark.size();
    const size_t close = text_.find(close_mark, start);
    const std::string_view name =
        close == std::string_view::npos ? text_.substr(open) : text_.substr(start, close - start);
    if (close == std::string_view::npos || !IsSlotName(name)) {
      throw fault("malformed slot at \"" + std::string(text_.substr(open, 40)) + "\"");
    }
    size_t index = 0;
    const Slot* slot = nullptr;
    // The first value of a given name is taken. A second one of that name stays unused and makes
    // the final check throw.
    for (const Slot& candidate : slots) {
      if (candidate.name == name) {
        slot = &candidate;
        used[index] = true;
        break;
      }
      ++index;
    }
    const std::string shown =
        std::string(close_mark.size(), '{') + std::string(name) + std::string(close_mark);
    if (slot == nullptr) throw fault("no value for " + shown);
    if (fragment) {
      const Fragment* value = std::get_if<Fragment>(&slot->value);
      if (value == nullptr) throw fault("text given for " + shown + ", which takes a fragment");
      html += value->html_;
    } else {
      const std::string* value = std::get_if<std::string>(&slot->value);
      if (value == nullptr) throw fault("fragment given for " + shown + ", which takes text");
      html += Escaped(*value);
    }
    // The search continues in the template, not in the inserted value, so braces within a value
    // are never taken for a slot.
    at = close + close_mark.size();
  }
  size_t index = 0;
  for (const Slot& slot : slots) {
    if (!used[index++]) throw fault("no slot for the value " + std::string(slot.name));
  }
  return Fragment(std::move(html));
}

}  // namespace orvantis
