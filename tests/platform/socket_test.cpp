/*
 * Tests the platform's sockets over loopback: name look-ups, connecting, non-blocking transfer,
 * and the watcher that reports socket events from its own thread. NameServer answers or ignores
 * look-ups on a local UDP port, so those tests need no outside network. Recorder logs the
 * watcher's calls under a lock and signals each one, and wait_until rechecks a condition at each
 * signal. Several tests rely on last_socket_error() to tell apart the reasons for a failure.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netdb.h>
#include <netinet/in.h>
#include <signal.h>
#include <unistd.h>

#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/event.h"
#include "platform/socket.h"
#include "platform/socket_watcher.h"
#include "platform/terminate_signal.h"
#include "tests/support/threads.h"

namespace socket_test {

constexpr plat::Ipv4 kLoopback{0x7F000001};

// Only a view: the string must outlive it. A temporary, as in send(bytes("hello")), lasts until
// the whole call has finished.
std::span<const uint8_t> bytes(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

TEST(Socket, ResolvesDottedTextWithoutLookUp) {
  EXPECT_EQ(plat::resolve_ipv4("127.0.0.1"), kLoopback);
  EXPECT_EQ(plat::resolve_ipv4("10.1.2.3"), (plat::Ipv4{0x0A010203}));
  // Cleared first, so the EINVAL below must come from the failed call and not from an earlier one.
  plat::set_last_socket_error(0);
  EXPECT_FALSE(plat::resolve_ipv4(""));
  EXPECT_EQ(plat::last_socket_error(), EINVAL);
}

TEST(Socket, ResolvesANameThroughTheSystemResolver) {
  // A minimal system may have no entry for "localhost": then there is
  // nothing to compare with.
  addrinfo hints{};
  // Asking for IPv4 alone is what allows ai_addr to be read as a sockaddr_in below.
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo("localhost", nullptr, &hints, &found) != 0 || !found)
    GTEST_SKIP() << "the system resolver does not know \"localhost\"";
  const uint32_t address =
      ntohl(reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
  freeaddrinfo(found);
  EXPECT_EQ(plat::resolve_ipv4("localhost"), (plat::Ipv4{address}));
}

// A name server on 127.0.0.1 for the look-ups: it answers each A question
// with `address`, or reads the questions and never answers.
class NameServer {
 public:
  NameServer(bool answers, uint32_t address) : answers_(answers), address_(address) {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    // The port stays zero, so the system picks a free one; getsockname then tells which.
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof sa;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&sa), len) == 0 &&
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &len) == 0)
      port_ = ntohs(sa.sin_port);
    // Started last, once the socket and port that serve() and address() use are in place.
    thread_ = std::thread([this] { serve(); });
  }
  ~NameServer() {
    // serve() sees the flag after at most one 20 ms poll. The join comes before the close, so the
    // thread never polls a closed descriptor.
    stop_ = true;
    thread_.join();
    ::close(fd_);
  }
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
  int questions() const { return questions_; }

 private:
  void serve() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      uint8_t q[512];
      sockaddr_in from{};
      socklen_t len = sizeof from;
      const ssize_t n = ::recvfrom(fd_, q, sizeof q, 0, reinterpret_cast<sockaddr*>(&from), &len);
      // Shorter than the fixed 12-byte DNS header, so it cannot hold a question.
      if (n < 12) continue;
      // Counted before the choice to answer, so a silent server can still prove that it was asked.
      ++questions_;
      if (!answers_) continue;
      // The question (the header, one name, its type and class), answered.
      size_t at = 12;
      while (at < size_t(n) && q[at] != 0) at += q[at] + 1;
      // at stands on the zero that ends the name; five steps pass it and the two-byte type and
      // class. For hall.example.test the labels take 12 to 17, 25 and 30, and the question ends at
      // 35.
      at += 5;
      if (at > size_t(n)) continue;
      // Header and question are copied from the request, so its id returns unchanged and the
      // resolver can match the answer.
      std::vector<uint8_t> a(q, q + at);
      a[2] = 0x81, a[3] = 0x80;              // a response, recursion available, no error
      a[6] = 0, a[7] = 1;                    // one answer
      a[8] = a[9] = a[10] = a[11] = 0;       // nothing else
      // The address goes last, high byte first: 0x0A090807 is sent as 10, 9, 8, 7.
      const uint8_t record[] = {0xC0, 12, 0, 1, 0, 1, 0, 0, 0, 60, 0, 4,
                                uint8_t(address_ >> 24), uint8_t(address_ >> 16),
                                uint8_t(address_ >> 8), uint8_t(address_)};
      a.insert(a.end(), std::begin(record), std::end(record));
      ::sendto(fd_, a.data(), a.size(), 0, reinterpret_cast<sockaddr*>(&from), len);
    }
  }
  const bool answers_;
  const uint32_t address_;
  int fd_ = -1;
  uint16_t port_ = 0;
  // Atomic, like the counter below, because the test thread and the serving thread share them.
  std::atomic<bool> stop_{false};
  std::atomic<int> questions_{0};
  std::thread thread_;
};

// Counts this process's threads: Linux keeps one entry for each in /proc/self/task.
int ThreadCount() {
  int n = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) n += !task.path().empty();
  return n;
}

TEST(Socket, LooksANameUpAtItsNameServer) {
  NameServer server(true, 0x0A090807);
  plat::detail::set_name_servers(server.address());
  EXPECT_EQ(plat::resolve_ipv4("hall.example.test", 5000), (plat::Ipv4{0x0A090807}));
  plat::detail::set_name_servers("");
  EXPECT_GE(server.questions(), 1);
}

TEST(Socket, ALookUpNobodyAnswersEndsWithItsWaitAndLeavesNothingRunning) {
  NameServer server(false, 0);
  plat::detail::set_name_servers(server.address());
  // Taken after the name server has started its own thread, so that thread is in both counts and
  // only one left by the look-up would make a difference.
  const int threads = ThreadCount();
  plat::set_last_socket_error(0);
  EXPECT_FALSE(plat::resolve_ipv4("hall.example.test", 200));
  EXPECT_EQ(plat::last_socket_error(), EINVAL);
  EXPECT_EQ(ThreadCount(), threads) << "a thread of the look-up runs on";
  plat::detail::set_name_servers("");
  // At least one, since a resolver may repeat an unanswered question. This shows the look-up
  // failed by waiting, not for want of a server.
  EXPECT_GE(server.questions(), 1);
}

TEST(Socket, RefusedConnectFailsAtOnce) {
  uint16_t port;
  {
    auto l = plat::LoopbackListener::open();
    ASSERT_TRUE(l);
    // Keeps the number of a port that was just in use; leaving the block destroys the listener.
    port = l->port();
  }  // nobody listens there now
  auto s = plat::Socket::tcp();
  ASSERT_TRUE(s);
  EXPECT_FALSE(s->connect(kLoopback, port, 60000));  // would hang the test if it waited
  EXPECT_EQ(plat::last_socket_error(), ECONNREFUSED);
  EXPECT_EQ(s->connected_seconds(), -1);
}

TEST(Socket, ConnectThatNeverCompletesFailsAtItsTimeOut) {
  // A full accept queue drops further handshakes, so the connect hangs.
  auto l = plat::LoopbackListener::open(0);
  ASSERT_TRUE(l);
  auto first = plat::Socket::tcp();
  // This connection is never accepted, so it goes on filling the queue while the second one tries.
  ASSERT_TRUE(first && first->connect(kLoopback, l->port(), 5000));
  auto second = plat::Socket::tcp();
  ASSERT_TRUE(second);
  EXPECT_FALSE(second->connect(kLoopback, l->port(), 300));
  EXPECT_EQ(plat::last_socket_error(), ETIMEDOUT);
}

TEST(Socket, SendReceiveWouldBlockAndEndOfStream) {
  auto l = plat::LoopbackListener::open();
  ASSERT_TRUE(l);
  auto c = plat::Socket::tcp();
  ASSERT_TRUE(c && c->connect(kLoopback, l->port(), 5000));
  plat::Socket server = l->accept(5000);
  ASSERT_TRUE(server.valid());
  EXPECT_GE(c->connected_seconds(), 0);  // connected (whole seconds since)

  uint8_t buf[16];
  // Nothing has been sent yet: an open but empty connection must report would_block, not closed.
  EXPECT_EQ(server.recv(buf).kind, plat::IoResult::Kind::would_block);
  auto sent = c->send(bytes("hello"));
  ASSERT_EQ(sent.kind, plat::IoResult::Kind::done);
  EXPECT_EQ(sent.bytes, 5u);
  // recv does not wait for data, so the test first waits for the bytes to arrive.
  ASSERT_TRUE(server.wait(plat::Want::read, 5000));
  auto got = server.recv(buf);
  ASSERT_EQ(got.kind, plat::IoResult::Kind::done);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), got.bytes), "hello");

  // A released descriptor survives its first owner and is closed by the next.
  plat::Socket moved = plat::Socket::adopt(c->release());
  EXPECT_FALSE(c->valid());
  moved.close();
  // The end of the stream counts as readable, so the wait succeeds and recv then reports closed.
  ASSERT_TRUE(server.wait(plat::Want::read, 5000));
  EXPECT_EQ(server.recv(buf).kind, plat::IoResult::Kind::closed);
}

// Runs on the watcher's thread while the test reads from its own, so both the log and the data are
// reached under the mutex.
class Recorder : public plat::SocketEvents {
 public:
  explicit Recorder(plat::Socket& s) : socket_(s) {}
  void on_readable() override {
    uint8_t buf[4096];
    // Reads until nothing is left, so "read" is logged after its bytes are stored. The lock is
    // taken for each piece and not held during recv.
    for (;;) {
      auto r = socket_.recv(buf);
      if (r.kind != plat::IoResult::Kind::done) break;
      std::lock_guard<std::mutex> lock(mutex_);
      data_.append(reinterpret_cast<char*>(buf), r.bytes);
    }
    add("read");
  }
  void on_writable() override { add("write"); }
  void on_closed() override { add("closed"); }
  void on_error(int) override { add("error"); }
  void on_wake() override { add("wake"); }

  std::vector<std::string> log() {
    std::lock_guard<std::mutex> lock(mutex_);
    return log_;
  }
  std::string data() {
    std::lock_guard<std::mutex> lock(mutex_);
    return data_;
  }
  // Automatic reset: calls in quick succession may merge into one signal, so a waiter must recheck
  // its condition and not count signals.
  plat::Event changed{plat::Reset::automatic, false};

 private:
  void add(const char* what) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      log_.push_back(what);
    }
    // Signalled after the lock is released, so the woken test can take it at once.
    changed.set();
  }
  plat::Socket& socket_;
  std::mutex mutex_;
  std::vector<std::string> log_;
  std::string data_;
};

// Waits until `pred` holds for the recorder, each change waking the wait.
template <class Pred>
bool wait_until(Recorder& r, Pred pred) {
  // At most 100 waits of 100 ms, about ten seconds. The condition is tested before each wait, so a
  // change that came earlier is not missed.
  for (int i = 0; i < 100 && !pred(); ++i) r.changed.wait_for(100);
  return pred();
}

TEST(SocketWatcher, ReportsWakeWriteDataThenOneClose) {
  auto l = plat::LoopbackListener::open();
  ASSERT_TRUE(l);
  auto c = plat::Socket::tcp();
  ASSERT_TRUE(c && c->connect(kLoopback, l->port(), 5000));
  plat::Socket server = l->accept(5000);
  ASSERT_TRUE(server.valid());

  // Declared before the watcher and so destroyed after it: the watcher's thread never calls a
  // recorder that is gone.
  Recorder rec(*c);
  plat::SocketWatcher watcher(c->fd(), rec);
  ASSERT_TRUE(watcher.started());
  watcher.wake();
  // Waiting for the wake entry before asking for a write fixes the order of the two log entries.
  ASSERT_TRUE(wait_until(rec, [&] { return rec.log().size() == 1; }));
  watcher.want_write();
  ASSERT_TRUE(wait_until(rec, [&] { return rec.log().size() == 2; }));
  EXPECT_EQ(rec.log(), (std::vector<std::string>{"wake", "write"}));  // write fires once

  ASSERT_EQ(server.send(bytes("abc")).bytes, 3u);
  ASSERT_TRUE(wait_until(rec, [&] { return rec.data() == "abc"; }));
  ASSERT_EQ(server.send(bytes("def")).bytes, 3u);
  // Closed right behind the data: the bytes still on their way must reach the recorder before
  // "closed" does.
  server.close();
  ASSERT_TRUE(wait_until(rec, [&] { return !rec.log().empty() && rec.log().back() == "closed"; }));
  EXPECT_EQ(rec.data(), "abcdef");
  watcher.wake();  // the thread still answers after the socket left the watch
  ASSERT_TRUE(wait_until(rec, [&] { return rec.log().back() == "wake"; }));
  // Joined before the log is counted, so no late call can add a second "closed" or an "error".
  watcher.stop_and_join();
  auto log = rec.log();
  EXPECT_EQ(std::count(log.begin(), log.end(), "closed"), 1);
  EXPECT_EQ(std::count(log.begin(), log.end(), "error"), 0);
}

// Once the program is ending, when waits give up at once, the watcher's
// end still wakes its poll and joins its thread: no sink call comes after.
TEST(SocketWatcher, StopOnceEndingJoinsTheThread) {
  auto l = plat::LoopbackListener::open();
  ASSERT_TRUE(l);
  auto c = plat::Socket::tcp();
  ASSERT_TRUE(c && c->connect(kLoopback, l->port(), 5000));
  plat::Socket server = l->accept(5000);
  ASSERT_TRUE(server.valid());
  Recorder rec(*c);
  // Held by pointer so that the test can end the watcher while the sockets and the recorder live
  // on.
  auto watcher = std::make_unique<plat::SocketWatcher>(c->fd(), rec);
  ASSERT_TRUE(watcher->started());
  watcher->wake();
  ASSERT_TRUE(wait_until(rec, [&] { return rec.log().size() == 1; }));
  plat::install_terminate_signals();
  ASSERT_EQ(::raise(SIGTERM), 0);
  while (plat::detail::terminate_grace_left_ms() > 0) usleep(10000);
  watcher.reset();
  EXPECT_EQ(test::ThreadsNamed("socket"), 0);
  // The socket is still open, so a watcher left running would log this as "read".
  ASSERT_EQ(server.send(bytes("late")).bytes, 4u);
  EXPECT_EQ(rec.log(), std::vector<std::string>{"wake"});
  // Undoes the ending state, which would otherwise carry over into later tests in this process.
  plat::detail::reset_terminate_signals();
}

TEST(SocketWatcher, WritableOnlyOnceThePeerMakesRoomAfterAWouldBlock) {
  auto l = plat::LoopbackListener::open();
  ASSERT_TRUE(l);
  auto c = plat::Socket::tcp();
  ASSERT_TRUE(c && c->connect(kLoopback, l->port(), 5000));
  plat::Socket server = l->accept(5000);
  ASSERT_TRUE(server.valid());

  // Fill both buffers while the peer does not read.
  const std::string block(65536, 'x');
  // Adds up what each send really took, since the last one before the would_block may accept only
  // part of a block.
  size_t sent = 0;
  plat::IoResult r;
  while ((r = c->send(bytes(block))).kind == plat::IoResult::Kind::done) sent += r.bytes;
  ASSERT_EQ(r.kind, plat::IoResult::Kind::would_block);
  EXPECT_EQ(plat::last_socket_error(), EAGAIN);

  Recorder rec(*c);
  plat::SocketWatcher watcher(c->fd(), rec);
  ASSERT_TRUE(watcher.started());
  watcher.want_write();
  // The watcher reports through this event, so 200 ms without a signal means that it made no call.
  EXPECT_FALSE(rec.changed.wait_for(200));  // no room yet
  EXPECT_TRUE(rec.log().empty());

  std::vector<uint8_t> sink(1 << 20);
  size_t drained = 0;
  // Ends when every byte counted above has arrived, or after five seconds without data.
  while (drained < sent && server.wait(plat::Want::read, 5000)) {
    const plat::IoResult got = server.recv(sink);
    if (got.kind != plat::IoResult::Kind::done) break;
    drained += got.bytes;
  }
  EXPECT_EQ(drained, sent);
  ASSERT_TRUE(wait_until(rec, [&] { return !rec.log().empty(); }));
  // One request gives one "write", however much room the draining made.
  EXPECT_EQ(rec.log(), (std::vector<std::string>{"write"}));
}

}  // namespace socket_test
