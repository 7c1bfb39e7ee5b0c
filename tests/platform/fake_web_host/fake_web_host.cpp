// A stand-in for the web engine's host process (tavrel_web_host MODULE
// DISPLAY PARENT) that speaks its messages without any engine: the tests of
// the client's side start it, kill it and watch what the client does.  The
// module's file name chooses what it does: "refuse..." answers that its
// engine cannot open; "silent..." never answers (a host stopped or stuck in
// its start); "hang..." answers that its engine opened and nothing more (a
// host stuck making its first page); "nopage..." answers that it cannot make
// a page; "linger..." starts an engine process of its own that outlives
// it (until a signal ends it) and serves pages; any other serves pages that
// finish as soon as they are loaded.  With TAVREL_FAKE_HOST_LOG set it
// appends a line for each start ("start <pid>"), each engine process
// ("engine <pid>"), each page asked for ("create <page>") and each page
// loaded ("load <url>") to that file.
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/web_engine_wire.h"

namespace {

namespace wire = plat::web_engine::wire;
constexpr int kSocket = wire::kHostSocket;

void Send(wire::Writer& w) {
  const std::string& bytes = w.done();
  for (size_t at = 0; at < bytes.size();) {
    const ssize_t n = ::send(kSocket, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ::_exit(0);
    at += size_t(n);
  }
}

void Note(const std::string& line) {
  const char* path = std::getenv("TAVREL_FAKE_HOST_LOG");
  if (!path) return;
  if (FILE* f = std::fopen(path, "a")) {
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const std::string module = argv[1];
  const std::string name = module.substr(module.rfind('/') + 1);
  if (name.rfind("refuse", 0) == 0) {
    Send(wire::Writer(wire::Type::ready).num(0).text(std::string("GTK cannot open the display ") +
                                                     argv[2]));
    return 1;
  }
  Note("start " + std::to_string(::getpid()));
  if (name.rfind("linger", 0) == 0) {
    const pid_t engine = ::fork();
    if (engine == 0) {
      ::close(kSocket);
      ::signal(SIGHUP, SIG_IGN);
      for (;;) ::pause();
    }
    if (engine > 0) Note("engine " + std::to_string(engine));
  }
  const bool silent = name.rfind("silent", 0) == 0;
  const bool hang = name.rfind("hang", 0) == 0;
  const bool no_page = name.rfind("nopage", 0) == 0;
  if (!silent) Send(wire::Writer(wire::Type::ready).num(1).text(""));
  std::string buffer;
  char block[16384];
  for (;;) {
    const ssize_t n = ::recv(kSocket, block, sizeof block, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return 0;
    if (silent) continue;
    buffer.append(block, size_t(n));
    std::vector<std::string> messages;
    if (!wire::take_messages(buffer, messages)) return 1;
    for (const std::string& m : messages) {
      wire::Reader r(m);
      const wire::Type type = r.type();
      const int64_t page = r.num();
      if (type == wire::Type::create) Note("create " + std::to_string(page));
      if (hang) continue;
      switch (type) {
        case wire::Type::create:
          Send(wire::Writer(wire::Type::created)
                   .num(page)
                   .num(no_page ? 0 : 1)
                   .text(no_page ? "the page's window is not an X11 window" : ""));
          break;
        case wire::Type::destroy:
          Send(wire::Writer(wire::Type::destroyed).num(page));
          break;
        case wire::Type::load: {
          if (no_page) break;  // no such page
          const std::string url = r.text();
          Note("load " + url);
          Send(wire::Writer(wire::Type::on_finished).num(page).text(url).num(0));
          break;
        }
        case wire::Type::script: {
          const int64_t id = r.num();
          Send(wire::Writer(wire::Type::on_script).num(page).num(id).num(1).text("true"));
          break;
        }
        default:
          break;
      }
    }
  }
}
