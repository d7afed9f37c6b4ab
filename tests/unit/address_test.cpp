/*
 * Checks how typed text becomes an address to load and how an address is shortened for a list. The
 * table gives AddressToLoad one typed text per case; the last test needs a real file, since it is
 * about a path that exists. AddressAsOneLine and AddressForList are tried with NUL and multi-byte
 * characters.
 */
#include "base/address.h"

#include <gtest/gtest.h>

#include <string>

#include "base/glib_string.h"
#include "temp_dir.h"

namespace orvantis {
namespace {

struct AddressCase {
  const char* typed;
  const char* expected;
};

class AddressToLoadTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(AddressToLoadTest, MakesTheTypedTextLoadable) {
  EXPECT_EQ(AddressToLoad(GetParam().typed), GetParam().expected)
      << "typed: '" << GetParam().typed << "'";
}

// Digits after a colon count as a port when the text ends there or goes on with a slash, ? or #,
// so intranet:81?q gains a scheme. In news:8080abc letters follow the digits, so news stays the
// scheme.
INSTANTIATE_TEST_SUITE_P(
    Table, AddressToLoadTest,
    ::testing::Values(
        // Schemes stay, whatever their case.
        AddressCase{"http://example.com/", "http://example.com/"},
        AddressCase{"HTTPS://Example.com/A?b=1#c", "HTTPS://Example.com/A?b=1#c"},
        AddressCase{"file:///tmp/x.html", "file:///tmp/x.html"},
        AddressCase{"about:blank", "about:blank"},
        AddressCase{"data:text/html,<p>1</p>", "data:text/html,<p>1</p>"},
        AddressCase{"mailto:someone@example.com", "mailto:someone@example.com"},
        // No scheme: a host.
        AddressCase{"example.com", "http://example.com"},
        AddressCase{"Example.COM/Path?q=1", "http://Example.COM/Path?q=1"},
        AddressCase{"www.example.com:8080", "http://www.example.com:8080"},
        AddressCase{"192.168.0.1/status", "http://192.168.0.1/status"},
        AddressCase{"[::1]:8080/", "http://[::1]:8080/"},
        // "host:port" is not a scheme.
        AddressCase{"localhost:8080/x", "http://localhost:8080/x"},
        AddressCase{"localhost:8080", "http://localhost:8080"},
        AddressCase{"intranet:81?q", "http://intranet:81?q"},
        AddressCase{"intranet:81#top", "http://intranet:81#top"},
        AddressCase{"news:8080abc", "news:8080abc"},
        // Blanks around go; blanks inside stay.
        AddressCase{"  example.com \t", "http://example.com"},
        AddressCase{" http://example.com/a b ", "http://example.com/a b"}, AddressCase{"   ", ""},
        // Line breaks from a paste go wherever they are.
        AddressCase{"http://exa\r\nmple.com/\n", "http://example.com/"},
        AddressCase{"\nexample.com/a\rb", "http://example.com/ab"}));

TEST(AddressAsOneLineTest, RemovesOnlyCrLfAndNul) {
  // The length is given because a plain literal would end at its first NUL. The 14 characters take
  // in the literal's closing NUL too, so that one must go as well.
  EXPECT_EQ(AddressAsOneLine(std::string("a\r\nb\0c\rd\ne \tf", 14)), "abcde \tf");
  EXPECT_EQ(AddressAsOneLine("\r\n\r\n"), "");
}

TEST(AddressForListTest, ShortensLongAddressesBetweenCharacters) {
  const std::string ascii(kListedAddressLength, 'a');
  std::string chinese;
  // The limit counts characters, not bytes: this text has three bytes to each character and must
  // still be listed whole.
  for (size_t i = 0; i < kListedAddressLength; ++i) chinese += "页";
  struct Case {
    std::string address;
    std::string shown;
  };
  // The ellipsis comes on top of the limit. In the last case the x makes the text one character
  // too long, so the final character, three bytes, gives way to it.
  const Case cases[] = {
      {"", ""},
      {ascii, ascii},
      {ascii + "b", ascii + "…"},
      {chinese, chinese},
      {chinese + "x", chinese + "…"},
      {"x" + chinese, "x" + chinese.substr(0, chinese.size() - 3) + "…"},
  };
  for (const Case& c : cases) EXPECT_EQ(AddressForList(c.address), c.shown) << c.address.size();
}

TEST(AddressToLoadTest, ExistingAbsolutePathBecomesItsFileAddress) {
  testing::TempDir dir;
  const std::string page = dir.File("page one.html");
  testing::WriteBytes(page, "<p>x</p>");
  const std::string expected = TakeGlibString(g_filename_to_uri(page.c_str(), nullptr, nullptr));
  EXPECT_EQ(AddressToLoad(page), expected);
  EXPECT_EQ(AddressToLoad("  " + page + " "), expected);
  EXPECT_EQ(expected.rfind("file:///", 0), 0u);
  EXPECT_NE(expected.find("page%20one.html"), std::string::npos);
}

}  // namespace
}  // namespace orvantis
