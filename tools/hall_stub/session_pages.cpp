/*
 * Builds the small HTML pages of a local session and serves them over HTTP on the loopback
 * address. Start opens the listener and runs an accept thread, which hands each connection to a
 * thread of its own; there Serve reads one request, gets the reply from SessionPageFor and sends
 * it. The page functions keep no state, so several connections can use them at once. What the
 * threads share sits in Shared, held by shared_ptr, and the destructor sets its stop flag before
 * it joins them.
 */
#include "tools/hall_stub/session_pages.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/gbk.h"
#include "platform/socket.h"

namespace {

constexpr uint32_t kSliceMs = 100;
constexpr uint32_t kConnectionSlices = 50;  // 5 s for a request to arrive whole
constexpr size_t kMaxHead = 16 * 1024;
constexpr size_t kMaxBody = 64 * 1024;

// Title and body go in as they are, so a caller with foreign text must escape it first. The head
// has to fit 512 bytes with its title, as snprintf cuts off the rest silently; "%%" comes out as
// one percent sign.
std::string Page(const std::string& title, const char* background, const std::string& body) {
  char head[512];
  std::snprintf(head, sizeof head,
                "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%s</title>"
                "<style>html,body{margin:0;height:100%%;background:%s;color:#ffffff;"
                "font:14px sans-serif}a{color:#ffe680}p{margin:6px}</style></head>\n<body>\n",
                title.c_str(), background);
  return head + body + "</body></html>\n";
}

// Works byte by byte and changes only four ASCII characters, so multi-byte UTF-8 text passes
// through whole: "a<b" becomes "a&lt;b".
std::string Escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// A band of the advert colour across the top holds the 换装 link (a fixed
// place a pointer can click), the news below it on the page's own colour.
std::string NewsPage(const std::string& host) {
  // The colours and the 36 pixel height repeat kSessionNewsColour, kSessionBandColour and
  // kSessionBandHeight as text; change both together. The news starts at 40, which leaves 4 pixels
  // under the band.
  return Page("本机资讯", "#1e6b52",
              "<a href=\"tvyapp://changeclothing/\" style=\"position:absolute;left:0;top:0;"
              "width:100%;height:36px;line-height:36px;background:#c08020;color:#ffffff;"
              "text-align:center;text-decoration:none\">去换装</a>\n"
              "<div style=\"position:absolute;left:0;top:40px\">\n"
              "<p>本机资讯：今天的牌桌在这台机器上。</p>\n"
              "<p><a href=\"tvyold://" + host + kSessionAdvertPath + "\">看广告</a>"
              " <a href=\"" + std::string(kSessionClickedPath) + "\">点我</a>"
              " <a href=\"http://outside.invalid/\">站外</a></p>\n</div>\n");
}

std::string AdvertPage(const std::string& host) {
  return Page("本机广告", "#6b1e4a",
              "<p>本机广告：换一身新衣，或成为会员。</p>\n"
              "<p><a href=\"tvyapp://changeclothing/\">换装</a></p>\n"
              "<p><a href=\"tvyapp://becomemember/\">成为会员</a></p>\n"
              "<p><a href=\"tvynew://" + host + kSessionShopPath + "\">在浏览器中看商城</a></p>\n"
              "<p><a href=\"tvyold://" + host + kSessionHelpPath + "\">帮助</a></p>\n");
}

SessionPageReply PageAt(std::string_view method, std::string_view path, const std::string& host,
                        int32_t game_kind);

}  // namespace

std::string SessionNoticePath(int32_t game_kind) {
  return "/notify/game/" + std::to_string(game_kind) + ".txt";
}

std::string SessionNewsPath(int32_t game_kind) {
  return "/advert/window/" + std::to_string(game_kind) + "/wz.htm";
}

SessionPageReply SessionPageFor(std::string_view method, std::string_view target,
                                std::string_view body, const std::string& host,
                                int32_t game_kind) {
  // Without a '?' find gives npos and substr keeps the whole target; "/shop/?a=1" becomes
  // "/shop/".
  const std::string_view path = target.substr(0, target.find('?'));
  // The notice is the chat's text, GBK as the client shows it, not a page.
  if ((method == "GET" || method == "HEAD") &&
      (path == SessionNoticePath(game_kind) || path == "/" + SessionNoticePath(game_kind)))
    return {200, "<notify> <z=tv系统通知> 本机公告：牌局只在这台机器上。\r\n"};
  // Has to come before PageAt, which answers every POST with 405.
  if (method == "POST" && path == kSessionEchoPath) {
    // The posted bytes go into the page as they came (escaped), not converted.
    const std::string page = Page("posted", "#303030", "<p id=\"posted\">\x01</p>\n");
    // The \x01 marks where the posted text belongs. Splitting there lets the conversion touch only
    // the two template halves, and because the search runs before the body is added, a \x01 byte
    // among the posted ones cannot be taken for the mark.
    const size_t at = page.find('\x01');
    return {200, plat::gbk::to_utf8(page.substr(0, at)) + Escaped(body) +
                     plat::gbk::to_utf8(page.substr(at + 1))};
  }
  SessionPageReply reply = PageAt(method, path, host, game_kind);
  reply.body = plat::gbk::to_utf8(reply.body);  // the texts here are GBK, the pages UTF-8
  return reply;
}

namespace {

SessionPageReply PageAt(std::string_view method, std::string_view path, const std::string& host,
                        int32_t game_kind) {
  // The method is tested before the path, so a POST to an unknown path gives 405, not 404. HEAD
  // gets the full page here; Serve needs its size and leaves the body out.
  if (method != "GET" && method != "HEAD") return {405, Page("405", "#303030", "<p>405</p>")};
  // Only the news page of the server's own game kind exists; the path of another kind falls
  // through to 404.
  if (path == SessionNewsPath(game_kind)) return {200, NewsPage(host)};
  if (path == kSessionAdvertPath) return {200, AdvertPage(host)};
  if (path == kSessionClickedPath)
    return {200, Page("点过了", "#1e6b52", "<p>点过了。</p>\n")};
  if (path == kSessionShopPath)
    return {200, Page("本机商城", "#24508c", "<p>本机商城：这里什么都不卖，只是一页。</p>\n")};
  if (path == kSessionHelpPath)
    return {200, Page("本机帮助", "#5a5a1e",
                      "<p>本机帮助：出牌时点选手牌再按出牌；不要时按不出。</p>\n")};
  return {404, Page("404", "#303030", "<p>没有这一页。</p>\n")};
}

}  // namespace

// ---- the server ------------------------------------------------------------------------

struct SessionPageServer::Shared {
  // The accept thread and the connection threads read this without the lock, hence the atomic. The
  // lock guards only the connections list; listener and game_kind are set before the first thread
  // starts.
  std::atomic<bool> stop{false};
  plat::LoopbackListener listener;
  int32_t game_kind = 0;
  std::mutex lock;
  std::vector<std::unique_ptr<plat::Thread>> connections;
};

namespace {

bool SendAll(plat::Socket& s, const std::string& bytes) {
  size_t sent = 0;
  // Only a wait for buffer space uses up a slice, so a slow reader gets about 5 s of waiting in
  // total (50 x 100 ms), however many partial sends succeed in between.
  for (uint32_t slices = 0; sent < bytes.size() && slices < kConnectionSlices;) {
    const auto r = s.send(std::span<const uint8_t>(
        reinterpret_cast<const uint8_t*>(bytes.data()) + sent, bytes.size() - sent));
    if (r.kind == plat::IoResult::Kind::done) {
      sent += r.bytes;
    } else if (r.kind == plat::IoResult::Kind::would_block) {
      s.wait(plat::Want::write, kSliceMs);
      ++slices;
    } else {
      return false;
    }
  }
  return sent == bytes.size();
}

size_t ContentLength(std::string_view head) {
  std::string lower(head);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  // The leading line break ties the match to the start of a header line. It counts in the 17
  // characters skipped: 2 for "\r\n" and 15 for "content-length:". strtoul then passes over the
  // blank before the digits; a missing header or a value without digits counts as 0.
  const size_t at = lower.find("\r\ncontent-length:");
  if (at == std::string::npos) return 0;
  return size_t(std::strtoul(lower.c_str() + at + 17, nullptr, 10));
}

// One request, one reply, then the connection closes.
void Serve(plat::Socket s, const std::atomic<bool>& stop, const std::string& host,
           int32_t game_kind) {
  std::string in;
  size_t head_end = std::string::npos, want = 0;
  for (uint32_t slices = 0; slices < kConnectionSlices && !stop;) {
    uint8_t buf[4096];
    const auto r = s.recv(buf);
    if (r.kind == plat::IoResult::Kind::done) {
      in.append(reinterpret_cast<const char*>(buf), r.bytes);
    } else if (r.kind == plat::IoResult::Kind::would_block) {
      s.wait(plat::Want::read, kSliceMs);
      ++slices;
      continue;
    } else {
      return;  // closed or failed before the request was whole
    }
    if (head_end == std::string::npos) {
      // Searches all of the input again, so a blank line split between two reads is still found.
      head_end = in.find("\r\n\r\n");
      if (head_end == std::string::npos) {
        if (in.size() > kMaxHead) return;
        continue;
      }
      // Set once, when the head is complete. A larger body is cut, not refused: with
      // Content-Length 100000, want is 65536 and the reply is made from that much.
      want = std::min(ContentLength(std::string_view(in).substr(0, head_end)), kMaxBody);
    }
    if (in.size() >= head_end + 4 + want) break;
  }
  // The loop also ends when the slices run out or stop is set. The npos test must come first,
  // since adding 4 to npos would wrap to a small number.
  if (head_end == std::string::npos || in.size() < head_end + 4 + want) return;

  const std::string_view line = std::string_view(in).substr(0, in.find("\r\n"));
  // For "GET /shop/ HTTP/1.1" the blanks are at 3 and 10, so the target is the 6 characters from
  // 4. A line with a single blank has sp1 equal to sp2 and gets no reply.
  const size_t sp1 = line.find(' '), sp2 = line.rfind(' ');
  if (sp1 == std::string_view::npos || sp2 <= sp1) return;
  const std::string_view method = line.substr(0, sp1);
  const std::string_view target = line.substr(sp1 + 1, sp2 - sp1 - 1);
  const SessionPageReply reply = SessionPageFor(
      method, target, std::string_view(in).substr(head_end + 4, want), host, game_kind);
  const char* reason = reply.status == 200 ? "OK" : reply.status == 404 ? "Not Found" : "Error";
  std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " + reason +
                    "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                    std::to_string(reply.body.size()) +
                    "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n";
  // For HEAD, Content-Length still names the size of the body left out.
  if (method != "HEAD") out += reply.body;
  SendAll(s, out);
}

}  // namespace

std::unique_ptr<SessionPageServer> SessionPageServer::Start(int32_t game_kind) {
  auto listener = plat::LoopbackListener::open();
  if (!listener) return nullptr;
  auto shared = std::make_shared<Shared>();
  shared->listener = std::move(*listener);
  shared->game_kind = game_kind;
  const uint16_t port = shared->listener.port();
  std::unique_ptr<SessionPageServer> server(new SessionPageServer(shared, port));
  // Copied into the threads, so they use only Shared and never the server object.
  const std::string host = server->host();
  server->thread_ = plat::Thread::start("session pages", [shared, host]() -> uint32_t {
    while (!shared->stop) {
      // The time limit brings the loop back to look at stop even when nobody connects.
      plat::Socket s = shared->listener.accept(kSliceMs);
      if (!s.valid() || shared->stop) continue;
      // Each connection on its own thread: a browser may open one and send
      // nothing for a while.
      auto t = plat::Thread::start("session page", [shared, host, c = std::make_shared<plat::Socket>(std::move(s))]() -> uint32_t {
        Serve(std::move(*c), shared->stop, host, shared->game_kind);
        return 0;
      });
      std::lock_guard<std::mutex> hold(shared->lock);
      auto& list = shared->connections;
      // Finished threads are dropped whenever a new connection comes, so the list does not grow
      // with every request served.
      list.erase(std::remove_if(list.begin(), list.end(),
                                [](const auto& c) { return c->exit_code() && c->join_for(0); }),
                 list.end());
      if (t) list.push_back(std::move(t));
    }
    return 0;
  });
  // The server is destroyed here, so the destructor has to cope with an empty thread_.
  if (!server->thread_) return nullptr;
  return server;
}

SessionPageServer::SessionPageServer(std::shared_ptr<Shared> shared, uint16_t port)
    : shared_(std::move(shared)), port_(port) {}

SessionPageServer::~SessionPageServer() {
  // The order matters: stop first, so that the accept loop drops the waking connection and ends,
  // then the join, after which nobody adds to the list.
  shared_->stop = true;
  // A connection of its own wakes the accept at once.
  if (auto wake = plat::Socket::tcp()) wake->connect(plat::Ipv4{0x7F000001}, port_, 1000);
  if (thread_) thread_->join();
  std::vector<std::unique_ptr<plat::Thread>> connections;
  {
    std::lock_guard<std::mutex> hold(shared_->lock);
    connections.swap(shared_->connections);
  }
  // Joined outside the lock, on a list of its own. Serve's read loop looks at stop, SendAll does
  // not, so a join can last until a reply is sent or its slices are used up.
  for (auto& t : connections) t->join();
}
