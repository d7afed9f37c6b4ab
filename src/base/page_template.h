#pragma once

// Pages the program writes (the compare report, the load-error page) come
// from template files embedded at build time (cmake/embed_templates.cmake),
// never from markup in C++ strings. A template's slots are filled here:
//
//   {{name}}    text: made valid UTF-8, then escaped for an element and for
//               a quoted attribute, quotes included;
//   {{{name}}}  a Fragment: a template already filled, put in as it is.
//
// Raw text cannot become a Fragment: only a filled template or escaped text
// can. A slot without a value, a value for no slot, a text for a fragment
// slot (or the other way round) and a malformed slot throw
// std::logic_error: they are faults in the program, never in its input.
// No toolkit.

#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace orvantis {

// Markup ready to go into a page.
class Fragment {
 public:
  Fragment() = default;  // empty
  // `text` escaped, as a {{name}} slot would put it in.
  static Fragment Text(std::string_view text);
  // The fragments one after another.
  static Fragment Join(const std::vector<Fragment>& parts);

  const std::string& html() const { return html_; }
  bool empty() const { return html_.empty(); }

 private:
  friend class PageTemplate;
  explicit Fragment(std::string html) : html_(std::move(html)) {}
  std::string html_;
};

// One slot's value: a text (escaped) or a Fragment (as it is).
struct Slot {
  Slot(std::string_view slot_name, std::string text) : name(slot_name), value(std::move(text)) {}
  Slot(std::string_view slot_name, const char* text) : name(slot_name), value(std::string(text)) {}
  Slot(std::string_view slot_name, Fragment fragment)
      : name(slot_name), value(std::move(fragment)) {}
  std::string_view name;
  std::variant<std::string, Fragment> value;
};

// An embedded template file: its name (for the faults' messages) and its
// text, as the generated headers declare them.
class PageTemplate {
 public:
  constexpr PageTemplate(std::string_view name, std::string_view text) : name_(name), text_(text) {}

  // The text with each slot filled from `slots`.
  Fragment Fill(std::initializer_list<Slot> slots = {}) const;

  std::string_view name() const { return name_; }

 private:
  std::string_view name_;
  std::string_view text_;
};

}  // namespace orvantis
