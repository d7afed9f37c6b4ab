#include "base/load_error_page.h"

#include <gtest/gtest.h>

#include <string>

namespace orvantis {
namespace {

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// The address, the reason and the engine's words come from outside (a link
// on a page, a server's name): shown as text, never run as markup, and the
// retry link loads exactly the address that failed.
TEST(LoadErrorPage, ShowsEveryTextAsTextAndRetriesTheSameAddress) {
  const std::string address = "http://h/<script>alert(1)</script>?a=\"b\"&c='d'";
  const std::string page = LoadErrorPage(address, "reason <b>", "detail & <i>");
  EXPECT_EQ(page.find("<script>"), std::string::npos);
  EXPECT_EQ(page.find("<b>"), std::string::npos);
  EXPECT_EQ(page.find("<i>"), std::string::npos);
  const std::string escaped =
      "http://h/&lt;script&gt;alert(1)&lt;/script&gt;?a=&quot;b&quot;&amp;c=&apos;d&apos;";
  EXPECT_NE(page.find("href=\"" + escaped + "\""), std::string::npos) << page;
  EXPECT_EQ(Count(page, escaped), 2u) << "the address is shown and linked";
  EXPECT_NE(page.find("reason &lt;b&gt;"), std::string::npos);
  EXPECT_NE(page.find("detail &amp; &lt;i&gt;"), std::string::npos);
  EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos);
  EXPECT_NE(page.find("<title>无法打开网页</title>"), std::string::npos);
}

TEST(LoadErrorPage, NoDetailNoDetailLine) {
  const std::string page = LoadErrorPage("http://x/", "r", "");
  EXPECT_EQ(page.find("技术信息"), std::string::npos);
  EXPECT_NE(LoadErrorPage("http://x/", "r", "d").find("技术信息：d"), std::string::npos);
}

}  // namespace
}  // namespace orvantis
