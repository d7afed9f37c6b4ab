// Pages that cannot be loaded: the program's Chinese page in their place,
// with back, forward and retry working as for any page.
#include <gtest/gtest.h>

#include <string>

#include "base/texts.h"
#include "integration/gui_harness.h"
#include "integration/test_server.h"

namespace orvantis::testing {
namespace {

std::string Title(TForm1& form) { return form.engine().EvaluateScript("document.title"); }
std::string BodyText(TForm1& form) {
  return form.engine().EvaluateScript("document.body ? document.body.innerText : ''");
}

struct StartPage {
  StartPage() {
    WriteBytes(dir.File("one.html"), "<title>one</title><p>one</p>");
    WriteBytes(config.File("Varnelo.ini"),
               "[FirstPage]\r\nFirstPage=" + FileUri(dir.File("one.html")) + "\r\n");
  }
  TempDir dir;
  TempDir config;
};

bool ShowsTitle(TForm1& form, const std::string& title) {
  return RunUntil([&] { return Title(form) == title; });
}

// Opens `address` and checks that the program's page is in its place,
// naming the address and `reason`.
void ExpectErrorPageFor(TForm1& form, const std::string& address, const char* reason) {
  form.engine().Navigate(address);
  ASSERT_TRUE(ShowsTitle(form, texts::kLoadErrorTitle)) << BodyText(form);
  const std::string body = BodyText(form);
  EXPECT_NE(body.find(address), std::string::npos) << body;
  EXPECT_NE(body.find(reason), std::string::npos) << body;
  EXPECT_EQ(form.engine().LocationURL(), address);
}

TEST(LoadError, RefusedConnectionShowsTheChinesePageAndTheHistoryStaysWhole) {
  StartPage setup;
  RunningForm form(setup.config.path());
  const std::string one = FileUri(setup.dir.File("one.html"));
  const std::string address = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/a?b=1";
  MessageBoxRecorder boxes;
  ASSERT_NO_FATAL_FAILURE(ExpectErrorPageFor(form.form(), address, texts::kLoadFailedRefused));
  EXPECT_TRUE(form->engine().HasHtmlDocument()) << "the page can be captured";
  EXPECT_TRUE(boxes.texts().empty());

  // Back returns to the page before; forward tries the address again.
  ASSERT_TRUE(RunUntil([&] { return form->BtnBack.is_sensitive(); }));
  g_signal_emit_by_name(form->BtnBack.gobj(), "clicked");
  ASSERT_TRUE(ShowsTitle(form.form(), "one"));
  EXPECT_EQ(form->engine().LocationURL(), one);
  ASSERT_TRUE(RunUntil([&] { return form->BtnPrior.is_sensitive(); }));
  g_signal_emit_by_name(form->BtnPrior.gobj(), "clicked");
  ASSERT_TRUE(ShowsTitle(form.form(), texts::kLoadErrorTitle));
  EXPECT_EQ(form->engine().LocationURL(), address);
  EXPECT_FALSE(form->BtnPrior.is_sensitive());
}

// The engine opens nothing on a port kept for other services and reports
// no failure of its own: the page says why.
TEST(LoadError, PortKeptForOtherServicesShowsTheChinesePage) {
  StartPage setup;
  RunningForm form(setup.config.path());
  ASSERT_TRUE(ShowsTitle(form.form(), "one"));
  ExpectErrorPageFor(form.form(), "http://127.0.0.1:9/typed", texts::kAddressRefusedByEngine);
}

// Once the server is there, the page's retry link loads the address.
TEST(LoadError, RetryLinkLoadsTheAddressOnceItAnswers) {
  StartPage setup;
  RunningForm form(setup.config.path());
  const guint16 port = ClosedPort();
  const std::string address = "http://127.0.0.1:" + std::to_string(port) + "/page";
  form->engine().Navigate(address);
  ASSERT_TRUE(ShowsTitle(form.form(), texts::kLoadErrorTitle));
  TestServer server(port);
  server.AddPage("/page", "<title>answered</title><p>here</p>");
  form->engine().EvaluateScript("document.querySelector('a').click()");
  ASSERT_TRUE(ShowsTitle(form.form(), "answered"));
  EXPECT_EQ(form->engine().LocationURL(), address);
  EXPECT_EQ(server.Requests("/page"), 1);
}

// A server's own error page is a page like any other.
TEST(LoadError, ServersErrorPageIsShownAsSent) {
  StartPage setup;
  RunningForm form(setup.config.path());
  TestServer server;
  TestServer::Reply not_found;
  not_found.status = 404;
  not_found.body = "<title>server's own</title><p>no such page</p>";
  server.Add("/missing", not_found);
  form->engine().Navigate(server.Url("/missing"));
  ASSERT_TRUE(ShowsTitle(form.form(), "server's own"));
  EXPECT_EQ(BodyText(form.form()), "no such page");
}

}  // namespace
}  // namespace orvantis::testing
