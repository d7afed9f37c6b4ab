// The template step the program's pages are filled by: text always
// escaped, fragments put in as they are, and every mismatch between a
// template's slots and the values given caught rather than shipped.
#include "base/page_template.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace orvantis {
namespace {

constexpr PageTemplate kItem{"item.html", "<li title=\"{{title}}\">{{text}}</li>"};
constexpr PageTemplate kList{"list.html", "<ul>{{{items}}}</ul>\n<p>{{{note}}}</p>"};

// A text cannot open an element, close an attribute or start an entity,
// whichever quote the attribute uses; text that is not valid UTF-8 is
// made valid before it is escaped.
TEST(PageTemplate, EscapesTextForElementsAndQuotedAttributes) {
  const struct {
    const char* name;
    std::string text;
    std::string escaped;
  } cases[] = {
      {"markup", "<script>a</script>", "&lt;script&gt;a&lt;/script&gt;"},
      {"quotes", "\"a\" 'b'", "&quot;a&quot; &apos;b&apos;"},
      {"ampersand", "a&amp;b", "a&amp;amp;b"},
      {"not markup", "图 {x} 1,2", "图 {x} 1,2"},
      {"invalid UTF-8", std::string("a\xff<", 3), "a\xef\xbf\xbd&lt;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(kItem.Fill({{"title", c.text}, {"text", c.text}}).html(),
              "<li title=\"" + c.escaped + "\">" + c.escaped + "</li>");
    EXPECT_EQ(Fragment::Text(c.text).html(), c.escaped);
  }
}

// A filled template goes into another as it is, not escaped again; a
// template's text, newlines included, comes through around the slots.
TEST(PageTemplate, PutsFragmentsInAsTheyAre) {
  const Fragment items = Fragment::Join(
      {kItem.Fill({{"title", "1"}, {"text", "a<b"}}), kItem.Fill({{"title", "2"}, {"text", "c"}})});
  EXPECT_EQ(kList.Fill({{"items", items}, {"note", Fragment::Text("<i>")}}).html(),
            "<ul><li title=\"1\">a&lt;b</li><li title=\"2\">c</li></ul>\n<p>&lt;i&gt;</p>");
  EXPECT_EQ(kList.Fill({{"items", Fragment()}, {"note", Fragment()}}).html(), "<ul></ul>\n<p></p>");
  // A slot used twice takes its value twice.
  constexpr PageTemplate twice{"twice.html", "{{a}}-{{a}}"};
  EXPECT_EQ(twice.Fill({{"a", "&"}}).html(), "&amp;-&amp;");
}

// Each way template and values can disagree is a fault, named with the
// template's file, never a page with a hole or a raw text in it.
TEST(PageTemplate, MismatchedSlotsAreFaults) {
  const struct {
    const char* name;
    PageTemplate page;
    std::string value;  // the one value given, as text or as a fragment
    bool as_fragment;
    const char* message;
  } cases[] = {
      {"no value", {"t.html", "<p>{{text}}</p>"}, "other", false, "t.html: no value for {{text}}"},
      {"misspelt slot", {"t.html", "<p>{{txet}}</p>"}, "text", false, "no value for {{txet}}"},
      {"text for a fragment", {"t.html", "{{{text}}}"}, "text", false, "takes a fragment"},
      {"fragment for a text", {"t.html", "{{text}}"}, "text", true, "takes text"},
      {"no slot for a value", {"t.html", "<p></p>"}, "text", false, "no slot for the value text"},
      {"unclosed slot", {"t.html", "<p>{{text</p>"}, "text", false, "malformed slot"},
      {"spaced slot", {"t.html", "{{ text }}"}, "text", false, "malformed slot"},
      {"brace in script", {"t.js", "if(a){{b();}}"}, "text", false, "t.js: malformed slot"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      if (c.as_fragment) {
        c.page.Fill({{c.value, Fragment::Text("x")}});
      } else {
        c.page.Fill({{c.value, "x"}});
      }
      ADD_FAILURE() << "filled";
    } catch (const std::logic_error& fault) {
      EXPECT_NE(std::string(fault.what()).find(c.message), std::string::npos) << fault.what();
    }
  }
}

}  // namespace
}  // namespace orvantis
