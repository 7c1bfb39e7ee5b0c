// The web engine's host process (tavrel_web_host MODULE DISPLAY PARENT): loads the
// engine module, opens its engine on the display and runs it for the client
// at the other end of descriptor 3 (platform/web_engine_wire.h).  Requests
// are handled in order as they come; the engine is pumped after each batch
// of them and whenever its waker asks; its events go back as they come out.
// The host ends when the client's end of the socket closes (the client ended)
// or a message is not understood, and with the client (PARENT, its process
// id), even one that ended before the host began.
#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/web_engine.h"
#include "platform/web_engine_wire.h"

namespace {

namespace we = plat::web_engine;
namespace wire = plat::web_engine::wire;

constexpr int kSocket = wire::kHostSocket;

// Sends one message whole; the host ends when the client is gone.
void Send(wire::Writer& w) {
  const std::string& bytes = w.done();
  for (size_t at = 0; at < bytes.size();) {
    const ssize_t n = ::send(kSocket, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ::_exit(0);
    at += size_t(n);
  }
}

struct ServedPage {
  std::unique_ptr<we::Page> page;
  std::map<uint64_t, int64_t> scripts;  // the engine's script id -> the client's
};

class Host {
 public:
  explicit Host(we::Engine* engine) : engine_(engine) {}

  // False when the message is not understood.
  bool Handle(const std::string& message) {
    wire::Reader r(message);
    const wire::Type type = r.type();
    const int64_t id = r.num();
    if (type == wire::Type::create) {
      const int64_t parent = r.num();
      if (r.bad()) return false;
      Create(id, (unsigned long)(parent));
      return true;
    }
    if (type == wire::Type::destroy) {
      pages_.erase(id);
      Send(wire::Writer(wire::Type::destroyed).num(id));
      return !r.bad();
    }
    auto it = pages_.find(id);
    ServedPage* p = it == pages_.end() ? nullptr : it->second.get();
    switch (type) {
      case wire::Type::load: {
        const std::string url = r.text();
        const auto headers = r.texts();
        if (p && !r.bad()) p->page->load(url, headers);
        break;
      }
      case wire::Type::post: {
        const std::string url = r.text(), body = r.text();
        const auto headers = r.texts();
        if (p && !r.bad()) p->page->post(url, body, headers);
        break;
      }
      case wire::Type::decide: {
        const int64_t decision = r.num(), allow = r.num();
        if (p && !r.bad()) p->page->decide(uint64_t(decision), allow != 0);
        break;
      }
      case wire::Type::reload: {
        const int64_t from_origin = r.num();
        if (p && !r.bad()) p->page->reload(from_origin != 0);
        break;
      }
      case wire::Type::script: {
        const int64_t client_id = r.num();
        const std::string script = r.text();
        if (p && !r.bad()) p->scripts[p->page->run_script(script)] = client_id;
        break;
      }
      case wire::Type::place: {
        const int64_t x = r.num(), y = r.num(), w = r.num(), h = r.num(), visible = r.num();
        if (p && !r.bad()) p->page->place(int(x), int(y), int(w), int(h), visible != 0);
        break;
      }
      default:
        return false;
    }
    return !r.bad();
  }

 private:
  void Create(int64_t id, unsigned long parent) {
    auto served = std::make_unique<ServedPage>();
    ServedPage* hp = served.get();
    we::PageEvents events;
    events.decide = [id](uint64_t decision, const std::string& url) {
      Send(wire::Writer(wire::Type::on_decide).num(id).num(int64_t(decision)).text(url));
    };
    events.finished = [id](const std::string& url, int status) {
      Send(wire::Writer(wire::Type::on_finished).num(id).text(url).num(status));
    };
    events.script_done = [id, hp](uint64_t script, bool ok, const std::string& result) {
      auto s = hp->scripts.find(script);
      if (s == hp->scripts.end()) return;
      const int64_t client_id = s->second;
      hp->scripts.erase(s);
      Send(wire::Writer(wire::Type::on_script).num(id).num(client_id).num(ok).text(result));
    };
    std::string error;
    hp->page = engine_->create_page(parent, std::move(events), &error);
    const bool ok = hp->page != nullptr;
    if (ok) pages_[id] = std::move(served);
    Send(wire::Writer(wire::Type::created).num(id).num(ok).text(error));
  }

  we::Engine* engine_;
  std::map<int64_t, std::unique_ptr<ServedPage>> pages_;
};

}  // namespace

int main(int argc, char** argv) {
  // Ends with the client even if the socket were kept open elsewhere, and
  // even when stopped (SIGKILL ends a stopped process; SIGTERM would wait
  // for it to go on).  A client that ended before the signal was set sends
  // none: the host then has another parent already, and ends at once.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (argc == 4 && std::to_string(::getppid()) != argv[3]) ::_exit(0);
  ::signal(SIGPIPE, SIG_IGN);
  auto fail = [](const std::string& why) {
    Send(wire::Writer(wire::Type::ready).num(0).text(why));
    return 1;
  };
  if (argc != 4) return fail("the host is run as tavrel_web_host MODULE DISPLAY PARENT");
  void* module = ::dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    const char* why = ::dlerror();
    return fail(why ? why : "the module cannot be loaded");
  }
  auto open = reinterpret_cast<we::OpenFn>(::dlsym(module, we::kOpenSymbol));
  if (!open) return fail("the module has no " + std::string(we::kOpenSymbol));
  std::string error;
  we::Engine* engine = open(we::kInterfaceVersion, argv[2], &error);
  if (!engine) return fail(error);
  const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake < 0) return fail("no event descriptor for the engine's waker");
  engine->set_waker([wake] {
    const uint64_t one = 1;
    (void)!::write(wake, &one, sizeof one);
  });
  Send(wire::Writer(wire::Type::ready).num(1).text(""));

  Host host(engine);
  std::string buffer;
  std::vector<std::string> messages;
  char block[16384];
  for (;;) {
    pollfd fds[2] = {{kSocket, POLLIN, 0}, {wake, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      ::_exit(1);
    }
    if (fds[1].revents) {
      uint64_t count;
      (void)!::read(wake, &count, sizeof count);
    }
    if (fds[0].revents) {
      const ssize_t n = ::recv(kSocket, block, sizeof block, 0);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      // The end: the pages' windows went with the client's, so nothing of
      // the engine is torn down.
      if (n <= 0) ::_exit(0);
      buffer.append(block, size_t(n));
      messages.clear();
      if (!wire::take_messages(buffer, messages)) ::_exit(1);
      for (const std::string& m : messages)
        if (!host.Handle(m)) ::_exit(1);
    }
    engine->pump(0);
  }
}
