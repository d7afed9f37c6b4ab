// Pages kept off the machine's own and private networks: the proxy every
// request then goes through (spoken to directly, as the engine speaks to
// it), and `orvantis capture --private-addresses refuse` as a user runs it,
// with a server inside the test that counts what reaches it.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "base/text_format.h"
#include "base/texts.h"
#include "command/capture/cli_public_only_proxy.h"
#include "integration/command_run.h"
#include "integration/test_server.h"
#include "temp_dir.h"

namespace orvantis::testing {
namespace {

// Sends `request` to the proxy at `proxy_address` and returns all it
// answers until it closes the connection.
std::string Exchange(const std::string& proxy_address, const std::string& request) {
  g_autoptr(GSocketClient) client = g_socket_client_new();
  // If the proxy neither answers nor closes within 10 seconds, the read fails and the test goes on
  // instead of hanging.
  g_socket_client_set_timeout(client, 10);
  g_autoptr(GError) error = nullptr;
  // Port 80 applies only if the address names no port.
  g_autoptr(GSocketConnection) connection =
      g_socket_client_connect_to_uri(client, proxy_address.c_str(), 80, nullptr, &error);
  if (!connection) return std::string("connect failed: ") + error->message;
  GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(connection));
  if (!g_output_stream_write_all(out, request.data(), request.size(), nullptr, nullptr, &error))
    return std::string("write failed: ") + error->message;
  GInputStream* in = g_io_stream_get_input_stream(G_IO_STREAM(connection));
  std::string answer;
  char buffer[4096];
  gssize got;
  // Both the close (0) and a failed read (-1) end the loop, and what came so far is returned. Only
  // failures to connect or write are told in words, which no check for a leading "HTTP/1.1"
  // accepts.
  while ((got = g_input_stream_read(in, buffer, sizeof buffer, nullptr, nullptr)) > 0) {
    answer.append(buffer, size_t(got));
  }
  return answer;
}

// Given to the proxy as its rule for reachable addresses, in place of the one it uses by default.
bool Loopback(GInetAddress* address) { return g_inet_address_get_is_loopback(address); }

// GoogleTest builds a new fixture for each test, so the server's request counts start at zero
// every time.
class PublicOnlyProxyTest : public ::testing::Test {
 protected:
  void SetUp() override { server_.AddPage("/page.html", "<p>served</p>"); }
  std::string HostPort() const { return "127.0.0.1:" + std::to_string(server_.port()); }

  TestServer server_;
};

TEST_F(PublicOnlyProxyTest, ForwardsRequestsAndTunnelsToAReachableAddress) {
  // The test's server is on the loopback address; here that counts as reachable.
  PublicOnlyProxy proxy(Loopback);
  {
    SCOPED_TRACE("plain HTTP, forwarded with the path alone");
    // The request line holds the full address, as a client writes it to a proxy. Exchange reads
    // until the connection closes, so one kept open as the client asks here would end only at the
    // timeout.
    const std::string answer = Exchange(
        proxy.address(), "GET http://" + HostPort() + "/page.html HTTP/1.1\r\nHost: " + HostPort() +
                             "\r\nProxy-Connection: keep-alive\r\n\r\n");
    // rfind from position 0 can match only at the very start, so 0 means the answer begins with
    // this text.
    EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;
    EXPECT_NE(answer.find("<p>served</p>"), std::string::npos) << answer;
  }
  {
    SCOPED_TRACE("a tunnel, with the request sent before the tunnel's answer");
    // The GET goes out in the same write as the CONNECT head, so the proxy may already have read
    // part of it along with that head and must pass those bytes on to the server.
    const std::string answer =
        Exchange(proxy.address(), "CONNECT " + HostPort() + " HTTP/1.1\r\nHost: " + HostPort() +
                                      "\r\n\r\nGET /page.html HTTP/1.1\r\nHost: " + HostPort() +
                                      "\r\nConnection: close\r\n\r\n");
    // The proxy's own answer comes first, directly followed by the server's.
    EXPECT_EQ(answer.rfind("HTTP/1.1 200 Connection established\r\n\r\nHTTP/1.1 200", 0), 0u)
        << answer;
    EXPECT_NE(answer.find("<p>served</p>"), std::string::npos) << answer;
  }
  // One request was forwarded and one came through the tunnel, so both answers are the server's
  // own.
  EXPECT_EQ(server_.Requests("/page.html"), 2);
  EXPECT_FALSE(proxy.Refused("127.0.0.1"));
}

TEST_F(PublicOnlyProxyTest, RefusesPrivateAddressesByNumberAndByName) {
  // Without an argument the proxy's default rule holds, which refuses the loopback address the
  // server listens on.
  PublicOnlyProxy proxy;
  const std::string port = std::to_string(server_.port());
  // Three ways to write the same machine: its number, a name that has to be looked up, and the
  // IPv4 address wrapped in an IPv6 one. Comparing the text with "127." would catch only the
  // first.
  for (const std::string& host :
       {std::string("127.0.0.1"), std::string("localhost"), std::string("[::ffff:127.0.0.1]")}) {
    SCOPED_TRACE(host);
    EXPECT_EQ(Exchange(proxy.address(),
                       "GET http://" + host + ":" + port + "/page.html HTTP/1.1\r\nHost: x\r\n\r\n")
                  .rfind("HTTP/1.1 403", 0),
              0u);
    EXPECT_EQ(Exchange(proxy.address(), "CONNECT " + host + ":" + port + " HTTP/1.1\r\n\r\n")
                  .rfind("HTTP/1.1 403", 0),
              0u);
    // Asked with the host spelled as in the request, brackets included.
    EXPECT_TRUE(proxy.Refused(host));
  }
  EXPECT_FALSE(proxy.Refused("example.com"));
  // A 403 alone could still follow a connection to the server; the count shows that no request got
  // there.
  EXPECT_EQ(server_.Requests("/page.html"), 0);
}

TEST_F(PublicOnlyProxyTest, AnswersWhatIsNoProxyRequestWithBadRequest) {
  // Loopback is reachable here, so a 400 comes from the form of the request and not from its
  // address.
  PublicOnlyProxy proxy(Loopback);
  // In turn: a path without a host, a scheme other than http, a port with a letter after it, and
  // no request line at all. With port 40123 the third asks for "40123x", which a parser stopping
  // at the first non-digit would take for the server's real port.
  for (const std::string& head : {std::string("GET /page.html HTTP/1.1\r\n\r\n"),
                                  std::string("GET ftp://" + HostPort() + "/ HTTP/1.1\r\n\r\n"),
                                  std::string("CONNECT " + HostPort() + "x HTTP/1.1\r\n\r\n"),
                                  std::string("nonsense\r\n\r\n")}) {
    SCOPED_TRACE(head);
    EXPECT_EQ(Exchange(proxy.address(), head).rfind("HTTP/1.1 400", 0), 0u);
  }
  EXPECT_EQ(server_.Requests("/page.html"), 0);
}

TEST(PrivateAddresses, ThePageAndWhatItLoadsStayOffPrivateAddressesWhenRefused) {
  TestServer server;
  server.AddPage("/page.html", "<body style='background: rgb(0, 160, 0)'>");
  TestServer::Reply image;
  // The picture need not decode, as only the requests for it are counted.
  image.body = "not an image";
  image.content_type = "image/png";
  server.Add("/image.png", image);
  TempDir out;
  const std::string local_page = out.path() + "/local.html";
  // The temporary stream is closed at the end of this statement, so the page is complete on disk
  // before the program reads it.
  std::ofstream(local_page) << "<body><img src='" << server.Url("/image.png") << "'></body>";
  const std::string local_address = "file://" + local_page;

  // One run takes both addresses: a page on the refused network, and a local file that reaches for
  // that network only through its image.
  const CommandResult refused =
      RunProgram({"capture", "--private-addresses", "refuse", "-w", "400", "-o", "{n}.png",
                  server.Url("/page.html"), local_address},
                 out.path());
  // One failed address is enough for exit status 1, though the other is captured.
  EXPECT_EQ(refused.exit_status, 1) << refused.err;
  const auto reports = refused.ReportsOn("out");
  ASSERT_EQ(reports.size(), 2u) << refused.out;
  EXPECT_EQ(Member(reports[0], "status"), "failed");
  EXPECT_EQ(
      Member(reports[0], "error"),
      FormatText(texts::kPageLoadFailed, {{"address", server.Url("/page.html")},
                                          {"reason", FormatText(texts::kCliPrivateAddressRefused,
                                                                {{"host", "127.0.0.1"}})}}));
  // A refused image does not fail the page that holds it.
  EXPECT_EQ(Member(reports[1], "status"), "ok");
  EXPECT_EQ(server.Requests("/page.html"), 0);
  EXPECT_EQ(server.Requests("/image.png"), 0);

  // Allowed, as by default, the same page loads its image.
  const CommandResult allowed =
      RunProgram({"capture", "-w", "400", "-o", "allowed.png", local_address}, out.path());
  EXPECT_EQ(allowed.exit_status, 0) << allowed.err;
  // The same server counted both runs, so this one request is from the second. It also shows that
  // the page does ask for its image, without which the zero above would prove nothing.
  EXPECT_EQ(server.Requests("/image.png"), 1);
}

}  // namespace
}  // namespace orvantis::testing
