// The messages between the client and the web engine's host process: fields
// read back as written, messages cut anywhere by the socket come out whole
// and in order, a length out of bounds ends the connection, a short message
// reads as bad; an engine whose host cannot start or cannot load its
// module says why; its start is told without waiting, and a host that does
// not answer is ended; a page is given at once, its calls follow its making
// and the host's answer comes out of a pump; a host that does not make a
// page in time is ended at a pump, and nothing of it was waited for; a host
// whose parent is not the client ends at once; and a host that dies is
// reaped at once, its engine ended (no display needed for these: a
// stand-in host serves them).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "platform/deadline.h"
#include "platform/manual_clock.h"
#include "platform/process.h"
#include "platform/web_engine_wire.h"

namespace web_engine_wire_test {

namespace wire = plat::web_engine::wire;
using Start = plat::detail::EngineProcess::Start;

void Nap() {
  timespec t{0, 5 * 1000000L};
  nanosleep(&t, nullptr);
}

// The engine once its host has answered, as the views see it from the loop;
// null with the reason when it did not start.
std::unique_ptr<plat::detail::EngineProcess> Open(const std::string& host,
                                                  const std::string& module,
                                                  const std::string& display, std::string* error) {
  std::unique_ptr<plat::detail::EngineProcess> engine(
      plat::detail::start_engine_process(host, module, display, error));
  if (!engine) return nullptr;
  Start state;
  for (plat::Deadline d(20000); (state = engine->start(error)) == Start::under_way && !d.passed();)
    Nap();
  if (state != Start::ready) return nullptr;
  return engine;
}

TEST(WebEngineWire, MessagesComeOutWholeWhereverTheStreamIsCut) {
  std::string stream;
  stream += wire::Writer(wire::Type::load).num(7).text("http://a/").texts({"A: 1", "B: 2"}).done();
  stream += wire::Writer(wire::Type::on_script).num(7).num(3).num(1).text("").done();
  stream += wire::Writer(wire::Type::place).num(7).num(-5).num(10).num(300).num(200).num(0).done();
  for (size_t cut = 0; cut <= stream.size(); ++cut) {
    std::string buffer = stream.substr(0, cut);
    std::vector<std::string> out;
    ASSERT_TRUE(wire::take_messages(buffer, out));
    buffer += stream.substr(cut);
    ASSERT_TRUE(wire::take_messages(buffer, out));
    ASSERT_EQ(out.size(), 3u) << "cut at " << cut;
    EXPECT_TRUE(buffer.empty());
    wire::Reader load(out[0]);
    EXPECT_EQ(load.type(), wire::Type::load);
    EXPECT_EQ(load.num(), 7);
    EXPECT_EQ(load.text(), "http://a/");
    EXPECT_EQ(load.texts(), (std::vector<std::string>{"A: 1", "B: 2"}));
    EXPECT_FALSE(load.bad());
    wire::Reader script(out[1]);
    EXPECT_EQ(script.type(), wire::Type::on_script);
    EXPECT_EQ(script.num() + script.num() + script.num(), 11);
    EXPECT_EQ(script.text(), "");
    EXPECT_FALSE(script.bad());
    wire::Reader place(out[2]);
    place.num();
    EXPECT_EQ(place.num(), -5);
  }
}

TEST(WebEngineWire, BadLengthsEndTheConnectionAndShortFieldsReadAsBad) {
  for (uint32_t length : {0u, wire::kMaxMessage + 1}) {
    std::string buffer(reinterpret_cast<const char*>(&length), 4);
    buffer += "xyz";
    std::vector<std::string> out;
    EXPECT_FALSE(wire::take_messages(buffer, out)) << length;
  }
  // A text whose length runs past the message, and a number cut short.
  std::string message = wire::Writer(wire::Type::load).num(1).text("abcdef").done().substr(4);
  message.resize(message.size() - 2);
  wire::Reader r(message);
  EXPECT_EQ(r.num(), 1);
  EXPECT_EQ(r.text(), "");
  EXPECT_TRUE(r.bad());
  const std::string short_number = std::string(1, char(wire::Type::decide)) + "1234";
  wire::Reader cut(short_number);
  EXPECT_EQ(cut.num(), 0);
  EXPECT_TRUE(cut.bad());
  // A list that claims fewer than no texts.
  const std::string negative = wire::Writer(wire::Type::load).num(-1).done().substr(4);
  wire::Reader list(negative);
  EXPECT_TRUE(list.texts().empty());
  EXPECT_TRUE(list.bad());
}

TEST(WebEngineWire, AnEngineWhoseHostCannotStartSaysWhy) {
  std::string error;
  EXPECT_EQ(
      plat::detail::start_engine_process("/nonexistent/tavrel_web_host", "m.so", ":0", &error),
      nullptr);
  EXPECT_NE(error.find("cannot run"), std::string::npos) << error;
  error.clear();
  // A host that ends without a word.
  EXPECT_EQ(Open("/bin/true", "m.so", ":0", &error), nullptr);
  EXPECT_NE(error.find("did not start"), std::string::npos) << error;
#ifdef TAVREL_WEB_HOST_PROGRAM
  // The real host with a module that is not there: the loader's reason.
  error.clear();
  EXPECT_EQ(Open(TAVREL_WEB_HOST_PROGRAM, "/nonexistent/module.so", ":0", &error), nullptr);
  EXPECT_NE(error.find("/nonexistent/module.so"), std::string::npos) << error;
#endif
}

#ifdef TAVREL_WEB_HOST_PROGRAM
// The host sets its parent-death signal first; a client that ended before
// that would send none, so a host whose parent is not the client named on
// its command line ends at once, without a word.  Named rightly, it answers
// (here: that the module is not there).
TEST(WebEngineWire, AHostWhoseParentIsNotItsClientEndsAtOnce) {
  for (const bool own_parent : {true, false}) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    const std::string parent = own_parent ? std::to_string(::getpid()) : "1";
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::dup2(::dup(pair[1]), wire::kHostSocket);  // the copy drops the close-on-exec mark
      ::execl(TAVREL_WEB_HOST_PROGRAM, TAVREL_WEB_HOST_PROGRAM, "/nonexistent/module.so", ":0",
              parent.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(pair[1]);
    std::string said;
    char block[4096];
    for (ssize_t n; (n = ::recv(pair[0], block, sizeof block, 0)) != 0;) {
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;
      said.append(block, size_t(n));
    }
    ::close(pair[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    std::vector<std::string> messages;
    ASSERT_TRUE(wire::take_messages(said, messages));
    EXPECT_EQ(messages.size(), own_parent ? 1u : 0u) << parent;
    if (!own_parent) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
  }
}
#endif

#ifdef TAVREL_FAKE_WEB_HOST
// A host the engine ended is not waited for: the process reaper collects it
// once it has gone, and no zombie of it stays.
void ExpectCollectedByTheReaper(int pid) {
  for (plat::Deadline d(5000); plat::is_reaped_here(pid) && !d.passed();) Nap();
  EXPECT_FALSE(plat::is_reaped_here(pid));
  errno = 0;
  EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST(WebEngineWire, AHostThatCannotOpenItsEngineSaysWhy) {
  std::string error;
  EXPECT_EQ(Open(TAVREL_FAKE_WEB_HOST, "/m/refuse.so", ":7", &error), nullptr);
  EXPECT_EQ(error, "GTK cannot open the display :7");
}

// Nothing waits for the host's start: the engine answers at once whether
// its host's answer came, and the waker says when the host wrote.  A host
// that never answers is ended, with its process group, when given up.
TEST(WebEngineWire, AHostsStartIsToldWithoutWaitingAndAHostGivenUpIsEnded) {
  std::string error;
  std::unique_ptr<plat::detail::EngineProcess> serving(
      plat::detail::start_engine_process(TAVREL_FAKE_WEB_HOST, "/m/serve.so", ":0", &error));
  ASSERT_TRUE(serving) << error;
  std::atomic<int> wakes{0};
  serving->set_waker([&] { ++wakes; });
  Start state = serving->start(&error);
  for (plat::Deadline d(20000); state == Start::under_way && !d.passed();) {
    if (wakes.load() > 0) {
      wakes = 0;
      state = serving->start(&error);
    }
    Nap();
  }
  EXPECT_EQ(state, Start::ready) << error;
  serving->set_waker(nullptr);

  std::unique_ptr<plat::detail::EngineProcess> silent(
      plat::detail::start_engine_process(TAVREL_FAKE_WEB_HOST, "/m/silent.so", ":0", &error));
  ASSERT_TRUE(silent) << error;
  const int pid = silent->pid();
  for (int i = 0; i < 20; ++i, Nap()) ASSERT_EQ(silent->start(&error), Start::under_way);
  silent->abandon_start();
  EXPECT_EQ(silent->start(&error), Start::failed);
  EXPECT_NE(error.find("did not start"), std::string::npos) << error;
  EXPECT_TRUE(silent->ended());
  ExpectCollectedByTheReaper(pid);
}

// A page is given at once and its load follows its making: the host's
// answer (made) comes out of a pump before the load's end.  A host that
// cannot make a page says why; the page then does nothing more.
TEST(WebEngineWire, APageIsGivenAtOnceAndTheHostsAnswerComesOutOfAPump) {
  for (const std::string module : {"/m/serve.so", "/m/nopage.so"}) {
    std::string error;
    std::unique_ptr<plat::detail::EngineProcess> engine =
        Open(TAVREL_FAKE_WEB_HOST, module, ":0", &error);
    ASSERT_TRUE(engine) << error;
    std::vector<std::string> seen;
    plat::web_engine::PageEvents events;
    events.made = [&](bool ok, const std::string& why) {
      seen.push_back(std::string(ok ? "made" : "not made: ") + why);
    };
    events.finished = [&](const std::string& url, int) { seen.push_back("finished " + url); };
    auto page = engine->create_page(0, events, &error);
    ASSERT_TRUE(page) << error;
    EXPECT_TRUE(seen.empty()) << "nothing comes out of the call itself";
    page->load("http://127.0.0.1/a.htm", {});
    const bool serves = module == "/m/serve.so";
    const size_t expected = serves ? 2 : 1;
    for (plat::Deadline d(20000); seen.size() < expected && !d.passed();) engine->pump(20);
    if (serves) {
      EXPECT_EQ(seen, (std::vector<std::string>{"made", "finished http://127.0.0.1/a.htm"}));
    } else {
      EXPECT_EQ(seen,
                std::vector<std::string>{"not made: the page's window is not an X11 window"});
      page->load("http://127.0.0.1/b.htm", {});
      engine->pump(50);
      EXPECT_EQ(seen.size(), 1u);
    }
    page.reset();
    EXPECT_FALSE(engine->ended());
  }
}

// A host that opened its engine and then answers nothing: making a page,
// its calls and its drop return without waiting for it, and the engine runs
// on; once the host has not made a page in its time of the program's clock,
// a pump ends it with its process group, not waiting for it (the process
// reaper collects it), and it is told as unanswered.  A
// page asked for later has its own time.
TEST(WebEngineWire, AHostThatDoesNotMakeAPageInTimeIsEndedAtAPump) {
  plat::ManualClock clock(1000);
  std::string error;
  std::unique_ptr<plat::detail::EngineProcess> engine =
      Open(TAVREL_FAKE_WEB_HOST, "/m/hang.so", ":0", &error);
  ASSERT_TRUE(engine) << error;
  const int pid = engine->pid();
  int made = 0;
  plat::web_engine::PageEvents events;
  events.made = [&](bool, const std::string&) { ++made; };
  auto first = engine->create_page(0, events, &error);
  ASSERT_TRUE(first) << error;
  first->load("http://127.0.0.1/a.htm", {});
  first->run_script("1");
  first.reset();  // dropped: its making no longer counts
  clock.advance(plat::detail::kPageAnswerMs - 1000);
  auto page = engine->create_page(0, events, &error);
  ASSERT_TRUE(page) << error;
  page->place(0, 0, 10, 10, true);
  clock.advance(1500);  // past the first page's time, not this one's
  engine->pump(0);
  EXPECT_FALSE(engine->ended());
  EXPECT_FALSE(engine->unanswered());
  clock.advance(plat::detail::kPageAnswerMs - 1500 - 1);
  engine->pump(0);
  EXPECT_FALSE(engine->ended());
  clock.advance(1);
  engine->pump(0);
  EXPECT_TRUE(engine->ended());
  EXPECT_TRUE(engine->unanswered());
  EXPECT_EQ(made, 0);
  EXPECT_EQ(engine->end_reason(), "ended by the client");
  ExpectCollectedByTheReaper(pid);
  page->load("http://127.0.0.1/b.htm", {});
  page.reset();
  EXPECT_EQ(engine->create_page(0, events, &error), nullptr);
  EXPECT_NE(error.find("ended"), std::string::npos) << error;
}

// A host killed leaves no zombie: the engine
// notices at its next pump, reaps it and says how it ended; its page's
// calls then do nothing and dropping the page does not wait.
TEST(WebEngineWire, AHostThatDiesIsReapedAndItsEngineEnds) {
  for (const int sig : {SIGKILL, SIGTERM}) {
    std::string error;
    std::unique_ptr<plat::detail::EngineProcess> engine =
        Open(TAVREL_FAKE_WEB_HOST, "/m/serve.so", ":0", &error);
    ASSERT_TRUE(engine) << error;
    const int pid = engine->pid();
    ASSERT_GT(pid, 0);
    std::vector<std::string> finished;
    plat::web_engine::PageEvents events;
    events.finished = [&](const std::string& url, int) { finished.push_back(url); };
    auto page = engine->create_page(0, events, &error);
    ASSERT_TRUE(page) << error;
    page->load("http://127.0.0.1/a.htm", {});
    for (plat::Deadline d(5000); finished.empty() && !d.passed();) engine->pump(20);
    ASSERT_EQ(finished, std::vector<std::string>{"http://127.0.0.1/a.htm"});
    EXPECT_FALSE(engine->ended());

    ASSERT_EQ(::kill(pid, sig), 0);
    // Gone before the engine looks (a host still running would be ended and
    // left to the process reaper).
    siginfo_t info{};
    ASSERT_EQ(::waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT), 0);
    for (plat::Deadline d(5000); !engine->ended() && !d.passed();) engine->pump(20);
    ASSERT_TRUE(engine->ended());
    EXPECT_EQ(engine->end_reason(), "killed by signal " + std::to_string(sig));
    // Reaped: no child of that id is left to wait for.
    errno = 0;
    EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    page->load("http://127.0.0.1/b.htm", {});
    engine->pump(0);
    EXPECT_EQ(finished.size(), 1u);
    plat::Deadline quick(1000);
    page.reset();
    EXPECT_FALSE(quick.passed());
  }
}
#endif

}  // namespace web_engine_wire_test
