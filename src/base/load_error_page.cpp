#include "base/load_error_page.h"

#include <glib.h>

#include "base/glib_string.h"
#include "base/texts.h"

namespace orvantis {

namespace {

// Text made safe inside an element and inside a quoted attribute.
std::string Escaped(const std::string& text) {
  return TakeGlibString(g_markup_escape_text(text.c_str(), -1));
}

constexpr const char* kStyle =
    "body{font-family:sans-serif;margin:48px auto;max-width:40em;padding:0 16px;"
    "color:#222;background:#fff;line-height:1.6}"
    "h1{font-size:1.5em;font-weight:normal;color:#a40000;margin-bottom:1em}"
    ".address{font-family:monospace;word-break:break-all;background:#f4f4f4;padding:4px 8px}"
    ".retry{display:inline-block;margin-top:1em;padding:4px 20px;border:1px solid #888;"
    "border-radius:4px;color:#222;text-decoration:none;background:#f8f8f8}"
    ".detail{margin-top:2em;font-size:0.85em;color:#666;word-break:break-all}";

}  // namespace

std::string LoadErrorPage(const std::string& address, const std::string& reason,
                          const std::string& detail) {
  const std::string shown_address = Escaped(address);
  std::string page =
      std::string("<!DOCTYPE html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\">") +
      "<title>" + texts::kLoadErrorTitle + "</title><style>" + kStyle +
      "</style></head><body><h1>" + texts::kLoadErrorTitle + "</h1>" + "<p>" +
      texts::kLoadErrorAddress + "<span class=\"address\">" + shown_address + "</span></p><p>" +
      texts::kLoadErrorReason + Escaped(reason) + "</p>" + "<a class=\"retry\" href=\"" +
      shown_address + "\">" + texts::kLoadErrorRetry + "</a>";
  if (!detail.empty()) {
    page +=
        std::string("<p class=\"detail\">") + texts::kLoadErrorDetail + Escaped(detail) + "</p>";
  }
  return page + "</body></html>";
}

}  // namespace orvantis
