// The web pages of a local session, served over HTTP on 127.0.0.1 by the
// hall stand-in: the side bar's 资讯 page with its adverts (links in the
// client's own scheme: tvyold: pages open in the view, tvynew: pages in the
// browser, tvyapp: commands go to the hall), the 商城 and 帮助 pages, and an
// echo of posted bytes.  The room's web host names the server, so the
// client finds the pages where a hall's room would name its own.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/thread.h"

// The pages' paths.  The 资讯 page is where the client looks for the advert
// page of game kind `kind` on the room's web host.
std::string SessionNewsPath(int32_t game_kind);
inline constexpr const char* kSessionAdvertPath = "/advert/1.htm";
inline constexpr const char* kSessionShopPath = "/shop/";
inline constexpr const char* kSessionHelpPath = "/help/";
inline constexpr const char* kSessionEchoPath = "/echo";
// The table notice of game kind `kind`, a text (GBK) that begins with
// "<notify>": the room's notice host is the page server, and the client asks
// for the path after a slash of its own ("//notify/...").
std::string SessionNoticePath(int32_t game_kind);
// Where the 资讯 page's "点我" link leads.
inline constexpr const char* kSessionClickedPath = "/advert/clicked.htm";
// The 资讯 page's own background colour (0xRRGGBB), and the band across its
// top, 36 pixels high, that is all one link to tvyapp://changeclothing/.
inline constexpr uint32_t kSessionNewsColour = 0x1E6B52;
inline constexpr uint32_t kSessionBandColour = 0xC08020;
inline constexpr int kSessionBandHeight = 36;

// One page as served: its status and body (UTF-8 HTML; the notice GBK text).
struct SessionPageReply {
  int status = 200;
  std::string body;
};
// The reply to `method` on `target` (path and query) with `body` as posted,
// for pages that name their links on `host` ("127.0.0.1:<port>").
SessionPageReply SessionPageFor(std::string_view method, std::string_view target,
                                std::string_view body, const std::string& host,
                                int32_t game_kind);

class SessionPageServer {
 public:
  // Listens on 127.0.0.1 on a free port; null when it cannot.
  static std::unique_ptr<SessionPageServer> Start(int32_t game_kind);
  ~SessionPageServer();
  SessionPageServer(const SessionPageServer&) = delete;
  SessionPageServer& operator=(const SessionPageServer&) = delete;

  uint16_t port() const { return port_; }
  // "127.0.0.1:<port>": the room's web host and an entry of the host list.
  std::string host() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  struct Shared;
  SessionPageServer(std::shared_ptr<Shared> shared, uint16_t port);
  std::shared_ptr<Shared> shared_;
  std::unique_ptr<plat::Thread> thread_;
  uint16_t port_ = 0;
};
