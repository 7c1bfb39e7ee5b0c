// The local session's web pages: served over loopback HTTP with the links the
// client's scheme runs, posted bytes echoed, and the session's host list lets
// the client's filter take exactly the session's pages; the advert bar's web
// control on them follows its scheme (the view, the browser, the hall).
#include "tools/hall_stub/session_pages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/deadline.h"
#include "platform/file_system.h"
#include "platform/gbk.h"
#include "platform/journal.h"
#include "platform/message_loop.h"
#include "platform/socket.h"
#include "shell/fix_html_view.h"
#include "shell/url_list_file.h"
#include "tests/support/headless_platform.h"
#include "tests/support/temp_folder.h"
#include "tools/hall_stub/hall_session.h"

namespace session_pages_test {

struct Reply {
  int status = 0;
  std::string body;
};

// One request on a fresh connection, read to its end.
Reply Fetch(uint16_t port, const std::string& method, const std::string& path,
            const std::string& body = {}) {
  auto s = plat::Socket::tcp();
  if (!s || !s->connect(plat::Ipv4{0x7F000001}, port, 5000)) return {};
  std::string request = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  if (!body.empty()) request += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  request += "\r\n" + body;
  size_t sent = 0;
  while (sent < request.size()) {
    const auto r = s->send(std::span<const uint8_t>(
        reinterpret_cast<const uint8_t*>(request.data()) + sent, request.size() - sent));
    if (r.kind == plat::IoResult::Kind::done) sent += r.bytes;
    else if (r.kind == plat::IoResult::Kind::would_block) s->wait(plat::Want::write, 1000);
    else return {};
  }
  std::string in;
  for (int idle = 0; idle < 50;) {
    uint8_t buf[4096];
    const auto r = s->recv(buf);
    if (r.kind == plat::IoResult::Kind::done) in.append(reinterpret_cast<char*>(buf), r.bytes);
    else if (r.kind == plat::IoResult::Kind::would_block) idle += !s->wait(plat::Want::read, 100);
    else break;
  }
  Reply reply;
  if (in.rfind("HTTP/1.1 ", 0) == 0) reply.status = std::atoi(in.c_str() + 9);
  const size_t head = in.find("\r\n\r\n");
  if (head != std::string::npos) reply.body = in.substr(head + 4);
  return reply;
}

TEST(SessionPages, EveryPageIsServedWithTheSchemesLinks) {
  test::HeadlessPlatform platform;
  auto server = SessionPageServer::Start(kSessionGameKind);
  ASSERT_TRUE(server);
  const std::string host = server->host();
  const struct {
    std::string path;
    int status;
    std::vector<std::string> holds;
  } cases[] = {
      {SessionNewsPath(kSessionGameKind), 200,
       {"本机资讯", "#1e6b52", "tvyold://" + host + kSessionAdvertPath, "tvyapp://changeclothing/",
        ">点我<", "http://outside.invalid/"}},
      {std::string(kSessionAdvertPath) + "?uid=5000&sign=x", 200,
       {"tvyapp://changeclothing/", "tvyapp://becomemember/", "tvynew://" + host + kSessionShopPath,
        "tvyold://" + host + kSessionHelpPath}},
      {kSessionShopPath, 200, {"本机商城"}},
      {kSessionHelpPath, 200, {"本机帮助"}},
      {kSessionClickedPath, 200, {"点过了"}},
      {"/nothing.htm", 404, {"没有这一页"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const Reply r = Fetch(server->port(), "GET", c.path);
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(r.body.find("charset=\"utf-8\""), std::string::npos);
    for (const std::string& text : c.holds)  // the test's texts are GBK, the pages UTF-8
      EXPECT_NE(r.body.find(plat::gbk::to_utf8(text)), std::string::npos) << text;
  }
  // Posted bytes come back in the page, escaped.
  const Reply posted = Fetch(server->port(), "POST", kSessionEchoPath, "a=1&b=<x>");
  EXPECT_EQ(posted.status, 200);
  EXPECT_NE(posted.body.find(">a=1&amp;b=&lt;x&gt;<"), std::string::npos) << posted.body;
  EXPECT_EQ(Fetch(server->port(), "PUT", kSessionShopPath).status, 405);
}

TEST(SessionPages, AQuietConnectionHoldsNoOtherPageBack) {
  test::HeadlessPlatform platform;
  auto server = SessionPageServer::Start(kSessionGameKind);
  ASSERT_TRUE(server);
  // A browser may open a connection ahead and send nothing on it.
  auto idle = plat::Socket::tcp();
  ASSERT_TRUE(idle && idle->connect(plat::Ipv4{0x7F000001}, server->port(), 5000));
  EXPECT_EQ(Fetch(server->port(), "GET", kSessionHelpPath).status, 200);
}

// The session's host list, read by the client's own filter: the page
// server's host passes, with its port; other hosts and ports do not.
TEST(SessionPages, TheSessionsListTakesItsPagesAndRefusesOthers) {
  test::HeadlessPlatform platform;
  auto server = SessionPageServer::Start(kSessionGameKind);
  ASSERT_TRUE(server);
  SessionFolders f = MakeSessionFolders(platform.folders().root() + "/session");
  f.config = platform.folders().config();
  std::string error;
  ASSERT_TRUE(PrepareSessionFolders(f, "/bin/true", &error, {server->host()})) << error;

  CFixHtmlView view;
  view.SetUrlListFile((f.hall + "Share/advert/domain.dat").c_str());
  const std::string base = "http://" + server->host();
  EXPECT_TRUE(view.IsUrlAllowed((base + SessionNewsPath(kSessionGameKind)).c_str()));
  EXPECT_TRUE(view.IsUrlAllowed((base + kSessionShopPath).c_str()));
  EXPECT_TRUE(view.IsUrlAllowed("http://127.0.0.1/"));
  EXPECT_FALSE(view.IsUrlAllowed("http://outside.invalid/"));
  EXPECT_FALSE(view.IsUrlAllowed(("http://127.0.0.1:" + std::to_string(server->port() ^ 1) +
                                  "/").c_str()));
}

}  // namespace session_pages_test
