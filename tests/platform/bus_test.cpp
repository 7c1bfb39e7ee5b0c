// The bus between two processes: this test and the hall stand-in.
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/bus.h"
#include "platform/deadline.h"
#include "platform/message_loop.h"
#include "platform/messages.h"
#include "platform/terminate_signal.h"
#include "platform/window.h"
#include "shell/hall_cipher.h"
#include "tests/support/hall_stub.h"
#include "tests/support/headless_platform.h"
#include "tests/support/temp_folder.h"

namespace bus_test {

using Bytes = std::vector<uint8_t>;
constexpr uint32_t kGameStart = 0x9105;

std::string hex(std::span<const uint8_t> bytes) {
  std::string out;
  char buf[3];
  for (uint8_t b : bytes) {
    std::snprintf(buf, sizeof buf, "%02x", b);
    out += buf;
  }
  return out;
}

Bytes pattern(size_t n, uint8_t seed) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = uint8_t(seed + i * 7);
  return b;
}

// The client side: records what reaches its window.
struct ClientProc : plat::WindowProc {
  struct Got {
    uint32_t id;
    uintptr_t w, l;
    Bytes bytes;  // copy-data
  };
  std::vector<Got> got;
  intptr_t answer = 0;
  // Handling copy-data lasts until so many ms from its start have passed:
  // past the time-out of a send it runs inside, which began before it.
  uint32_t copy_data_outlasts_ms = 0;
  intptr_t on_message(plat::Hwnd, uint32_t id, uintptr_t w, uintptr_t l) override {
    if (id == plat::msg::copy_data) {
      const plat::Deadline outlasted(copy_data_outlasts_ms);
      const auto* d = reinterpret_cast<const plat::CopyData*>(l);
      got.push_back({id, w, d->kind, Bytes(d->bytes, d->bytes + d->size)});
      while (!outlasted.passed()) ::usleep(1000);
      return answer;
    }
    if (id >= plat::msg::user) got.push_back({id, w, l, {}});
    return 0;
  }
};

class BusTest : public ::testing::Test {
 protected:
  plat::Hwnd make_window(plat::WindowProc* proc) {
    plat::WindowParams p;
    p.kind = plat::WindowKind::message_only;
    return plat::create_window(plat::WindowClass{"client"}, p, proc);
  }
  void start_hall() {
    hall = std::make_unique<test::HallStub>(platform.folders().bus());
    ASSERT_NE(hall->handle(), 0u) << "is tavrel_hall built? " << test::HallStub::program();
  }
  // Pumps this thread until the hall prints a line starting with `prefix`.
  std::string pump_until(const std::string& prefix, int ms = 10000) {
    plat::Deadline until{uint32_t(ms)};
    while (!until.passed()) {
      plat::pump();
      std::string line = hall->wait_for(prefix, 5);
      if (!line.empty()) return line;
    }
    return "";
  }
  bool pump_until(const std::function<bool()>& done, int ms = 10000) {
    plat::Deadline until{uint32_t(ms)};
    while (!done() && !until.passed()) {
      plat::wait_message(10);
      plat::pump();
    }
    return done();
  }
  std::string block_file(plat::Hwnd h) {
    return platform.folders().bus() + "b-" + std::to_string(h >> 12);
  }
  bool logged(const std::string& fragment) {
    for (const std::string& line : platform.log_lines())
      if (line.find(fragment) != std::string::npos) return true;
    return false;
  }

  test::HeadlessPlatform platform;
  std::unique_ptr<test::HallStub> hall;
  ClientProc client;
};

TEST_F(BusTest, ClassLookupGivesTheNewestLiveWindow) {
  EXPECT_EQ(plat::bus_folder(), platform.folders().bus());
  ClientProc other;
  const plat::Hwnd older = make_window(&other);
  ASSERT_TRUE(plat::publish_class(older, "RaziZuduFrame"));
  EXPECT_EQ(plat::find_window("RaziZuduFrame"), older);
  start_hall();
  EXPECT_EQ(plat::find_window("RaziZuduFrame"), hall->handle());
  EXPECT_EQ(plat::find_window("razizuduframe"), hall->handle()) << "class names ignore case";
  EXPECT_EQ(plat::find_window("NoSuchFrame"), 0u);

  const plat::Hwnd newer = make_window(&other);
  ASSERT_TRUE(plat::publish_class(newer, "RaziZuduFrame"));
  EXPECT_EQ(plat::find_window("RaziZuduFrame"), newer);
  plat::destroy_window(newer);
  EXPECT_EQ(plat::find_window("RaziZuduFrame"), hall->handle());

  // Killed, the hall leaves its files; the next lookup finds it dead and
  // removes them.
  hall->run("die");
  hall->stop();
  EXPECT_TRUE(std::filesystem::exists(block_file(hall->handle())));
  EXPECT_EQ(plat::find_window("RaziZuduFrame"), older);
  EXPECT_FALSE(std::filesystem::exists(block_file(hall->handle())));
  EXPECT_TRUE(logged("removed the block"));
}

TEST_F(BusTest, AfterSigkillTheHallIsNoWindowAndItsBlockGoes) {
  start_hall();
  const plat::Hwnd h = hall->handle();
  EXPECT_TRUE(plat::is_window(h));
  hall->run("die");
  hall->stop();
  EXPECT_FALSE(plat::is_window(h));
  EXPECT_FALSE(std::filesystem::exists(block_file(h)));
  for (const auto& entry : std::filesystem::directory_iterator(platform.folders().bus())) {
    const std::string name = entry.path().filename().string();
    EXPECT_FALSE(name == "c-" + std::to_string(h)) << "its class went with it";
  }
  EXPECT_FALSE(plat::post_message(h, kGameStart, 1, 2));
  const Bytes bytes = {1, 2, 3};
  EXPECT_FALSE(plat::send_copy_data(h, 0, 1, bytes, 1000).has_value());
}

TEST_F(BusTest, PostsArriveInOrderBothWays) {
  start_hall();
  const plat::Hwnd me = make_window(&client);
  ASSERT_TRUE(plat::post_message(hall->handle(), kGameStart, me, 3));
  for (uint32_t i = 0; i < 40; ++i)
    ASSERT_TRUE(plat::post_message(hall->handle(), plat::msg::user + 100 + i, i, 0xFFFFFFFFu));
  EXPECT_EQ(hall->wait_for("post "), "post 0x9105 " + std::to_string(me) + " 3");
  const auto journal = plat::Journal::entries(plat::JournalKind::bus);
  ASSERT_FALSE(journal.empty());
  EXPECT_EQ(journal.front().kind, plat::JournalKind::bus);
  EXPECT_EQ(journal.front().text, "post");
  EXPECT_EQ(journal.front().owner, hall->handle());
  EXPECT_EQ(journal.front().values, (std::vector<int64_t>{kGameStart, int64_t(me), 3}));
  for (uint32_t i = 0; i < 40; ++i) {
    char expected[64];
    std::snprintf(expected, sizeof expected, "post 0x%X %u 4294967295", plat::msg::user + 100 + i, i);
    ASSERT_EQ(hall->wait_for("post "), expected);
  }
  hall->run("expect post 0x9105 within 5000");
  EXPECT_EQ(hall->wait_for("expected"), "expected post 0x9105");

  // A message sent (not posted) gets the hall's answer.
  EXPECT_EQ(plat::send_message_timeout(hall->handle(), 0x9108, 5, 6, 5000), 0);
  EXPECT_EQ(hall->wait_for("post "), "post 0x9108 5 6");

  for (int i = 0; i < 20; ++i) hall->run("post 0x500 " + std::to_string(i) + " 9");
  ASSERT_TRUE(pump_until([&] { return client.got.size() == 20; }));
  for (uint32_t i = 0; i < 20; ++i) {
    EXPECT_EQ(client.got[i].id, 0x500u);
    EXPECT_EQ(client.got[i].w, i);
    EXPECT_EQ(client.got[i].l, 9u);
  }
}

TEST_F(BusTest, CopyDataCarriesTheBytesAndReturnsTheHandlersAnswer) {
  start_hall();
  const plat::Hwnd me = make_window(&client);
  hall->run("answer -77");
  EXPECT_EQ(hall->wait_for("ok"), "ok answer");
  const Bytes status = pattern(188, 1);  // the status record goes plain
  EXPECT_EQ(plat::send_copy_data(hall->handle(), me, 2, status, 5000), -77);
  EXPECT_EQ(hall->wait_for("copydata"),
            "copydata 2 " + std::to_string(me) + " 188 " + hex(status));
  const Bytes text = pattern(532, 9);  // the text record goes enciphered, 544 bytes
  EXPECT_EQ(plat::send_copy_data(hall->handle(), me, 11, EncipherHallRecord(text), 5000), -77);
  Bytes padded = text;
  padded.resize(544);
  EXPECT_EQ(hall->wait_for("copydata"), "copydata 11 " + std::to_string(me) + " 544 " + hex(padded));

  // The other way: the hall enciphers a file for the client named by its start post.
  test::TempFolder files;
  const Bytes entry = pattern(1000, 3);
  test::write_text(files / "entry.bin", std::string(entry.begin(), entry.end()));
  ASSERT_TRUE(plat::post_message(hall->handle(), kGameStart, me, 3));
  hall->run("expect post 0x9105 within 5000");
  hall->run("copydata 1 @" + (files / "entry.bin"));
  client.answer = 5;
  EXPECT_EQ(pump_until("sent copydata"), "sent copydata 1 5");
  ASSERT_EQ(client.got.size(), 1u);
  EXPECT_EQ(client.got[0].w, hall->handle());
  EXPECT_EQ(client.got[0].l, 1u);
  auto plain = DecipherHallRecord(client.got[0].bytes);
  ASSERT_TRUE(plain.has_value());
  ASSERT_EQ(plain->size(), 1008u);
  EXPECT_EQ(Bytes(plain->begin(), plain->begin() + 1000), entry);
}

TEST_F(BusTest, AReceiverThatDoesNotPumpMakesTheSenderTimeOutAndHandlesItLater) {
  start_hall();
  const plat::Hwnd me = make_window(&client);
  test::TempFolder files;
  test::write_text(files / "user.bin", std::string(320, 'u'));
  ASSERT_TRUE(plat::post_message(hall->handle(), kGameStart, me, 3));
  hall->run("expect post 0x9105 within 5000");
  hall->run("copydata 4 @" + (files / "user.bin") + " within 300");
  EXPECT_EQ(hall->wait_for("failed copydata"), "failed copydata 4");  // we did not pump
  EXPECT_TRUE(client.got.empty());
  plat::pump();
  ASSERT_EQ(client.got.size(), 1u);
  EXPECT_EQ(client.got[0].l, 4u);

  // The other way: the hall stops answering, our send gives up at its time
  // (while the hall still holds), and the hall handles the message once it
  // goes on.
  hall->run("hold");
  ASSERT_EQ(hall->wait_for("holding"), "holding");
  const Bytes bytes = pattern(32, 5);
  EXPECT_FALSE(plat::send_copy_data(hall->handle(), me, 13, bytes, 200).has_value());
  hall->run("release");
  EXPECT_EQ(hall->wait_for("released"), "released");
  EXPECT_EQ(hall->wait_for("copydata 13").substr(0, 12), "copydata 13 ");
  // The late answer is skipped; the next exchange gets its own.
  EXPECT_EQ(plat::send_copy_data(hall->handle(), me, 13, bytes, 5000), 1);
}

// Each side sends the other copy-data while the other waits in its own
// send: a sender serves the messages sent to it meanwhile, so neither waits
// for the other's time-out (before, both waited their whole 5 s).
TEST_F(BusTest, BothSidesSendingCopyDataToEachOtherAtOnceBothComplete) {
  start_hall();
  const plat::Hwnd me = make_window(&client);
  test::TempFolder files;
  test::write_text(files / "user.bin", std::string(320, 'u'));
  ASSERT_TRUE(plat::post_message(hall->handle(), kGameStart, me, 3));
  hall->run("expect post 0x9105 within 5000");
  ASSERT_EQ(hall->wait_for("expected"), "expected post 0x9105");
  client.answer = 6;
  hall->run("copydata 4 @" + (files / "user.bin") + " within 20000");
  // The hall's message waits for us: the hall waits in its send.
  ASSERT_TRUE(plat::wait_message(20000));
  ASSERT_TRUE(client.got.empty());
  // Now we send to it before handling anything.
  EXPECT_EQ(plat::send_copy_data(hall->handle(), me, 13, pattern(32, 5), 20000), 1);
  // The hall's message was handled while we waited, and it has our answer.
  ASSERT_EQ(client.got.size(), 1u);
  EXPECT_EQ(client.got[0].l, 4u);
  EXPECT_EQ(hall->wait_for("sent copydata"), "sent copydata 4 6");
  EXPECT_EQ(hall->wait_for("copydata 13").substr(0, 12), "copydata 13 ");
}

// While the client waits for its hall's answer, what other threads and
// other processes send it waits too: their messages run after the answer,
// in the order they came, none lost (before, a hall's record could run
// inside any send of the client, and take the hall's time with it).
TEST_F(BusTest, MessagesOfOthersSentDuringAWaitRunAfterItInOrder) {
  start_hall();
  auto other = std::make_unique<test::HallStub>(platform.folders().bus());
  ASSERT_NE(other->handle(), 0u);
  const plat::Hwnd me = make_window(&client);
  test::TempFolder files;
  test::write_text(files / "user.bin", std::string(320, 'u'));
  ASSERT_TRUE(plat::post_message(other->handle(), kGameStart, me, 3));
  other->run("expect post 0x9105 within 5000");
  ASSERT_EQ(other->wait_for("expected"), "expected post 0x9105");
  client.answer = 6;
  hall->run("sleep 1000");
  ASSERT_EQ(hall->wait_for("sleeping"), "sleeping 1000");
  // The other process's record waits for us, and a thread of ours sends
  // after it.
  other->run("copydata 4 @" + (files / "user.bin") + " within 20000");
  ASSERT_TRUE(plat::wait_message(20000));
  std::optional<intptr_t> local_answer;
  std::thread local([&] {
    local_answer = plat::send_message_timeout(me, plat::msg::user + 7, 1, 2, 20000);
  });
  EXPECT_EQ(plat::send_copy_data(hall->handle(), me, 13, pattern(32, 5), 20000), 1);
  EXPECT_TRUE(client.got.empty()) << "a message of another ran inside the wait";
  EXPECT_TRUE(pump_until([&] { return client.got.size() == 2; }));
  local.join();
  ASSERT_EQ(client.got.size(), 2u);
  EXPECT_EQ(client.got[0].id, plat::msg::copy_data);
  EXPECT_EQ(client.got[0].l, 4u);
  EXPECT_EQ(client.got[1].id, plat::msg::user + 7);
  EXPECT_EQ(local_answer, 0);
  EXPECT_EQ(other->wait_for("sent copydata"), "sent copydata 4 6");
}

// The hall's record it sent first runs inside the client's send (the hall
// waits for it), and takes longer than the send's time: the hall, which
// answers once it has its answer, still gets the send's whole time (it was
// counted as silent).
TEST_F(BusTest, AMessageRunInsideAWaitDoesNotTakeThePeersTime) {
  start_hall();
  const plat::Hwnd me = make_window(&client);
  test::TempFolder files;
  test::write_text(files / "user.bin", std::string(320, 'u'));
  ASSERT_TRUE(plat::post_message(hall->handle(), kGameStart, me, 3));
  hall->run("expect post 0x9105 within 5000");
  ASSERT_EQ(hall->wait_for("expected"), "expected post 0x9105");
  client.answer = 6;
  client.copy_data_outlasts_ms = 200;
  hall->run("copydata 4 @" + (files / "user.bin") + " within 20000");
  ASSERT_TRUE(plat::wait_message(20000));
  EXPECT_EQ(plat::send_copy_data(hall->handle(), me, 13, pattern(32, 5), 200), 1);
  ASSERT_EQ(client.got.size(), 1u);
  EXPECT_EQ(client.got[0].l, 4u);
  EXPECT_EQ(hall->wait_for("sent copydata"), "sent copydata 4 6");
}

// Once the program is ending the hall's own record does not run inside the
// close path's send either, even one the hall sent first and waits on: it
// runs after, and the hall has its answer.
TEST_F(BusTest, OnceEndingTheHallsRecordRunsAfterTheSend) {
  start_hall();
  const plat::Hwnd me = make_window(&client);
  test::TempFolder files;
  test::write_text(files / "user.bin", std::string(320, 'u'));
  EXPECT_EQ(plat::send_copy_data(hall->handle(), me, 13, pattern(32, 5), 5000), 1);
  ASSERT_TRUE(plat::post_message(hall->handle(), kGameStart, me, 3));
  hall->run("expect post 0x9105 within 5000");
  ASSERT_EQ(hall->wait_for("expected"), "expected post 0x9105");
  client.answer = 6;
  hall->run("copydata 1 @" + (files / "user.bin") + " within 20000");
  ASSERT_TRUE(plat::wait_message(20000));
  plat::install_terminate_signals();
  ASSERT_EQ(::raise(SIGTERM), 0);
  plat::send_copy_data(hall->handle(), me, 2, pattern(188, 1), 5000);
  EXPECT_TRUE(client.got.empty()) << "the hall's record ran inside the ending's send";
  plat::pump();
  ASSERT_EQ(client.got.size(), 1u);
  EXPECT_EQ(client.got[0].l, 1u);
  EXPECT_EQ(hall->wait_for("sent copydata"), "sent copydata 1 6");
  EXPECT_EQ(hall->wait_for("copydata 2").substr(0, 11), "copydata 2 ");
  plat::detail::reset_terminate_signals();
}

// Once the program is ending a hall that never answered is not waited for
// at all (its question would take the whole grace); its record still goes.
TEST_F(BusTest, OnceEndingAHallThatNeverAnsweredIsNotWaitedFor) {
  start_hall();
  const plat::Hwnd me = make_window(&client);
  hall->run("sleep 1000");
  ASSERT_EQ(hall->wait_for("sleeping"), "sleeping 1000");
  plat::install_terminate_signals();
  ASSERT_EQ(::raise(SIGTERM), 0);
  EXPECT_FALSE(plat::send_copy_data(hall->handle(), me, 2, pattern(188, 1), 5000).has_value());
  EXPECT_TRUE(logged("has not answered before; the ending does not wait"));
  EXPECT_EQ(hall->wait_for("copydata 2").substr(0, 11), "copydata 2 ");
  plat::detail::reset_terminate_signals();
}

// A record sent with no time for its answer (the client's status as it
// ends) is delivered and not waited for: no time-out is logged, and the hall
// is still waited for as one that answers.
TEST_F(BusTest, ASendGivingTheAnswerNoTimeIsDeliveredAndNoTimeOut) {
  start_hall();
  const plat::Hwnd me = make_window(&client);
  EXPECT_EQ(plat::send_copy_data(hall->handle(), me, 13, pattern(32, 5), 5000), 1);
  plat::install_terminate_signals();
  ASSERT_EQ(::raise(SIGTERM), 0);
  EXPECT_FALSE(plat::send_copy_data(hall->handle(), me, 2, pattern(188, 1), 0).has_value());
  EXPECT_EQ(hall->wait_for("copydata 2").substr(0, 11), "copydata 2 ");
  EXPECT_FALSE(logged("did not answer in time"));
  EXPECT_EQ(plat::send_copy_data(hall->handle(), me, 13, pattern(32, 5), 5000), 1)
      << "the hall was taken for one that does not answer";
  EXPECT_FALSE(logged("ending does not wait"));
  plat::detail::reset_terminate_signals();
}

// While a peer lives its messages may still come; once it has ended, the
// bus says when it has read all it left in its sockets, and by then each
// of its messages waits in this thread's queue.
TEST_F(BusTest, APeersMessagesAreAllQueuedOnceTheBusHeardItOut) {
  start_hall();
  const plat::Hwnd me = make_window(&client);
  const int pid = hall->pid();
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(plat::post_message(hall->handle(), kGameStart, me, 3));
  hall->run("expect post 0x9105 within 20000");
  ASSERT_EQ(hall->wait_for("expected"), "expected post 0x9105");
  test::TempFolder files;
  test::write_text(files / "user.bin", std::string(320, 'u'));
  for (int i = 0; i < 3; ++i) {
    hall->run("copydata 4 @" + (files / "user.bin") + " within 0");
    EXPECT_EQ(hall->wait_for("failed copydata"), "failed copydata 4") << "no answer awaited";
  }
  EXPECT_FALSE(plat::bus_heard_all_from(pid)) << "the peer lives: more may come";
  hall->run("die");
  hall->stop();
  plat::Deadline bound(20000);
  while (!plat::bus_heard_all_from(pid) && !bound.passed()) usleep(1000);
  ASSERT_TRUE(plat::bus_heard_all_from(pid));
  EXPECT_TRUE(client.got.empty());
  plat::pump();
  EXPECT_EQ(client.got.size(), 3u);
}

// A peer that let an answer go by (a stopped or hung hall) is not waited for
// again once the program is ending: its close path asks the hall twice and
// would spend the terminate grace on it.  Before the signal it is asked as
// ever, and one that answers again is waited for again.
TEST_F(BusTest, OnceEndingAPeerThatDidNotAnswerIsNotWaitedForAgain) {
  start_hall();
  const plat::Hwnd me = make_window(&client);
  const Bytes bytes = pattern(32, 5);
  hall->run("hold");
  ASSERT_EQ(hall->wait_for("holding"), "holding");
  EXPECT_FALSE(plat::send_copy_data(hall->handle(), me, 13, bytes, 100).has_value());
  EXPECT_FALSE(logged("ending does not wait"));
  hall->run("release");
  EXPECT_EQ(hall->wait_for("released"), "released");
  // Not ending: asked and answered again, so no longer silent.
  EXPECT_EQ(plat::send_copy_data(hall->handle(), me, 13, bytes, 5000), 1);

  hall->run("hold");
  ASSERT_EQ(hall->wait_for("holding"), "holding");
  EXPECT_FALSE(plat::send_copy_data(hall->handle(), me, 13, bytes, 100).has_value());
  plat::install_terminate_signals();
  ASSERT_EQ(::raise(SIGTERM), 0);
  EXPECT_FALSE(plat::send_copy_data(hall->handle(), me, 13, bytes, 5000).has_value());
  EXPECT_TRUE(logged("ending does not wait"));
  plat::detail::reset_terminate_signals();
}

// What the awaited hall sends runs inside the wait at once: the message it
// sends while it handles ours (nested), and the one it sent just before,
// still in the socket or queued when the wait began.  The sends' times are
// far longer than the exchange needs: a message held back makes both sides
// wait them out and fail, it never only slows them down.
TEST_F(BusTest, TheAwaitedPeersMessagesRunInsideTheWait) {
  start_hall();
  const plat::Hwnd me = make_window(&client);
  client.answer = 6;
  struct Case {
    const char* why;
    bool queued;  // the hall's own record first, else our message forwarded back
  } cases[] = {{"sent just before the wait", true}, {"sent while it handles ours", false}};
  test::TempFolder files;
  test::write_text(files / "user.bin", std::string(320, 'u'));
  ASSERT_TRUE(plat::post_message(hall->handle(), kGameStart, me, 3));
  hall->run("expect post 0x9105 within 20000");
  ASSERT_EQ(hall->wait_for("expected"), "expected post 0x9105");
  for (const Case& c : cases) {
    client.got.clear();
    if (c.queued) {
      hall->run("copydata 4 @" + (files / "user.bin") + " within 20000");
    } else {
      hall->run("forward " + std::to_string(me) + " within 20000");
      ASSERT_EQ(hall->wait_for("ok"), "ok forward") << c.why;
    }
    const auto answer = plat::send_copy_data(hall->handle(), me, 13, pattern(32, 5), 20000);
    // Queued: the hall's record may still be on its way when our answer
    // comes (the hall ran ours inside its own wait); it ran inside ours or
    // runs next.
    if (c.queued) {
      EXPECT_TRUE(pump_until([&] { return !client.got.empty(); })) << c.why;
    }
    ASSERT_EQ(client.got.size(), 1u) << c.why;
    EXPECT_EQ(client.got[0].w, hall->handle()) << c.why;
    if (c.queued) {
      EXPECT_EQ(answer, 1) << c.why;
      EXPECT_EQ(client.got[0].l, 4u) << c.why;
      EXPECT_EQ(hall->wait_for("sent copydata"), "sent copydata 4 6") << c.why;
    } else {
      EXPECT_EQ(answer, 6) << c.why << ": the hall answers with ours";
      EXPECT_EQ(client.got[0].l, 13u) << c.why;
      EXPECT_EQ(client.got[0].bytes, pattern(32, 5)) << c.why;
      EXPECT_EQ(hall->wait_for("forwarded"), "forwarded 13 6") << c.why;
      hall->run("forward 0");
      ASSERT_EQ(hall->wait_for("ok"), "ok forward");
    }
  }
  EXPECT_FALSE(logged("did not answer in time")) << "no exchange timed out";
}

// We wait for hall A, A waits for hall B, and B sends to us: B's message is
// sent on behalf of our wait, so it runs inside it though B is no process we
// wait for, and the chain ends with every answer (before, it ended only by
// the sends' time-outs).
TEST_F(BusTest, AChainOfWaitsThatComesBackEndsWithEveryAnswer) {
  start_hall();
  auto second = std::make_unique<test::HallStub>(platform.folders().bus());
  ASSERT_NE(second->handle(), 0u);
  const plat::Hwnd me = make_window(&client);
  client.answer = 9;
  hall->run("forward " + std::to_string(second->handle()) + " within 20000");
  ASSERT_EQ(hall->wait_for("ok"), "ok forward");
  second->run("forward " + std::to_string(me) + " within 20000");
  ASSERT_EQ(second->wait_for("ok"), "ok forward");
  // Twice: the second round goes over the connections the first made.
  for (int round = 0; round < 2; ++round) {
    client.got.clear();
    EXPECT_EQ(plat::send_copy_data(hall->handle(), me, 13, pattern(32, uint8_t(round)), 20000), 9)
        << round;
    ASSERT_EQ(client.got.size(), 1u) << round;
    EXPECT_EQ(client.got[0].w, second->handle()) << round;
    EXPECT_EQ(client.got[0].bytes, pattern(32, uint8_t(round))) << round;
    EXPECT_EQ(second->wait_for("forwarded"), "forwarded 13 9") << round;
    EXPECT_EQ(hall->wait_for("forwarded"), "forwarded 13 9") << round;
  }
  // The chain does not open the wait to the second hall's other messages.
  test::TempFolder files;
  test::write_text(files / "user.bin", std::string(320, 'u'));
  ASSERT_TRUE(plat::post_message(second->handle(), kGameStart, me, 3));
  second->run("expect post 0x9105 within 20000");
  ASSERT_EQ(second->wait_for("expected"), "expected post 0x9105");
  hall->run("forward 0");
  ASSERT_EQ(hall->wait_for("ok"), "ok forward");
  hall->run("hold");
  ASSERT_EQ(hall->wait_for("holding"), "holding");
  client.got.clear();
  second->run("copydata 4 @" + (files / "user.bin") + " within 20000");
  ASSERT_TRUE(plat::wait_message(20000));
  std::thread release([&] { hall->run("release"); });
  EXPECT_EQ(plat::send_copy_data(hall->handle(), me, 13, pattern(32, 5), 20000), 1);
  release.join();
  EXPECT_TRUE(client.got.empty()) << "a message of another process ran inside the wait";
  EXPECT_TRUE(pump_until([&] { return client.got.size() == 1; }));
  EXPECT_EQ(second->wait_for("sent copydata"), "sent copydata 4 9");
}

// The hall is known by the connection the kernel names, not by the number
// its block file holds: with another process's number there its nested
// message still runs inside our wait (before, never: both waits timed out).
TEST_F(BusTest, AHallIsKnownByItsConnectionNotByItsBlockFile) {
  start_hall();
  const plat::Hwnd me = make_window(&client);
  const std::string block = test::read_text(block_file(hall->handle()));
  ASSERT_NE(block.find(' '), std::string::npos);
  test::write_text(block_file(hall->handle()), block.substr(0, block.find(' ')) + " 1\n");
  client.answer = 6;
  hall->run("forward " + std::to_string(me) + " within 20000");
  ASSERT_EQ(hall->wait_for("ok"), "ok forward");
  EXPECT_EQ(plat::send_copy_data(hall->handle(), me, 13, pattern(32, 5), 20000), 6);
  ASSERT_EQ(client.got.size(), 1u);
  EXPECT_EQ(hall->wait_for("forwarded"), "forwarded 13 6");
}

TEST_F(BusTest, HandlesNeverCollide) {
  start_hall();
  std::set<plat::Hwnd> handles{hall->handle()};
  std::set<uint32_t> blocks;
  std::vector<plat::Hwnd> mine;
  for (int i = 0; i < 5000; ++i) {
    const plat::Hwnd h = make_window(&client);
    ASSERT_TRUE(handles.insert(h).second) << h;
    ASSERT_LT(h, 0x80000000u);
    blocks.insert(h >> 12);
    mine.push_back(h);
  }
  EXPECT_EQ(blocks.size(), 2u) << "a second block once the first is used up";
  EXPECT_EQ(blocks.count(hall->handle() >> 12), 0u);
  for (uint32_t b : blocks) EXPECT_TRUE(std::filesystem::exists(platform.folders().bus() + "b-" + std::to_string(b)));
  EXPECT_TRUE(plat::is_window(hall->handle()));
  for (plat::Hwnd h : mine) plat::destroy_window(h);
}

TEST_F(BusTest, ValuesAbove32BitsAndFramesOver1MiBAreRefused) {
  start_hall();
  const plat::Hwnd me = make_window(&client);
  EXPECT_FALSE(plat::post_message(hall->handle(), kGameStart, uintptr_t{1} << 32, 0));
  EXPECT_TRUE(logged("a value above 32 bits"));
  EXPECT_FALSE(plat::send_message_timeout(hall->handle(), 0x9108, 0, ~uintptr_t{0}, 1000).has_value());
  const Bytes over(plat::bus::kMaxFramePayload + 1, 7);
  EXPECT_FALSE(plat::send_copy_data(hall->handle(), me, 13, over, 1000).has_value());
  EXPECT_TRUE(logged("over 1 MiB"));

  // A full 1 MiB travels in several packets.
  const Bytes full = pattern(plat::bus::kMaxFramePayload, 11);
  EXPECT_EQ(plat::send_copy_data(hall->handle(), me, 2, full, 10000), 1);
  EXPECT_EQ(hall->wait_for("copydata"), "copydata 2 " + std::to_string(me) + " 1048576 " + hex(full));
  ASSERT_TRUE(plat::post_message(hall->handle(), kGameStart, 1, 2));
  EXPECT_EQ(hall->wait_for("post"), "post 0x9105 1 2");
}

// Bad bytes straight at our own endpoint: refused with a log line, the
// connection dropped, the bus going on.
TEST_F(BusTest, MalformedFramesAreRefusedAndTheBusGoesOn) {
  const plat::Hwnd me = make_window(&client);
  std::string block = test::read_text(block_file(me));
  const std::string endpoint = platform.folders().bus() + block.substr(0, block.find(' '));

  auto frame = [&](plat::bus::FrameKind kind, uint32_t target, uint32_t message) {
    return *plat::bus::write_frame(kind, 9, target, message, 1, 2, {});
  };
  Bytes bad_magic = frame(plat::bus::FrameKind::post, me, 0x500);
  bad_magic[0] = 'X';
  Bytes bad_kind = frame(plat::bus::FrameKind::post, me, 0x500);
  bad_kind[6] = 9;
  Bytes long_length = frame(plat::bus::FrameKind::post, me, 0x500);
  long_length[31] = 0x40;
  struct Case {
    const char* why;
    Bytes packet;
    const char* logged;
  } cases[] = {
      {"bad magic", bad_magic, "bad magic"},
      {"bad kind", bad_kind, "unknown kind"},
      {"payload over 1 MiB", long_length, "payload over 1 MiB"},
      {"short", Bytes(10, 0), "short frame"},
      {"packet over the packet size", Bytes(plat::bus::kPacketSize + 1, 0), "refused a packet"},
  };
  for (const Case& c : cases) {
    int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", endpoint.c_str());
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << c.why;
    ASSERT_EQ(::send(fd, c.packet.data(), c.packet.size(), 0), ssize_t(c.packet.size())) << c.why;
    uint8_t buf[64];
    EXPECT_EQ(::recv(fd, buf, sizeof buf, 0), 0) << c.why << ": the connection is dropped";
    EXPECT_TRUE(logged(c.logged)) << c.why;
    // A good frame on a new connection still arrives; a ping and a liveness
    // question get their answers.
    ::close(fd);
  }
  int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", endpoint.c_str());
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  struct Ask {
    plat::bus::FrameKind kind;
    uint32_t target;
    uint32_t handled;
  } asks[] = {{plat::bus::FrameKind::ping, 0, 1},
              {plat::bus::FrameKind::is_window, me, 1},
              {plat::bus::FrameKind::is_window, me + 1, 0},
              {plat::bus::FrameKind::copy_data, me + 1, 0}};
  for (const Ask& a : asks) {
    Bytes f = frame(a.kind, a.target, 0x500);
    ASSERT_EQ(::send(fd, f.data(), f.size(), 0), ssize_t(f.size()));
    uint8_t buf[64];
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    auto reply = plat::bus::read_frame(std::span(buf, size_t(std::max<ssize_t>(n, 0))));
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->kind, plat::bus::FrameKind::reply);
    EXPECT_EQ(reply->serial, 9u);
    EXPECT_EQ(reply->wparam, a.handled);
  }
  Bytes post = frame(plat::bus::FrameKind::post, me, 0x501);
  ASSERT_EQ(::send(fd, post.data(), post.size(), 0), ssize_t(post.size()));
  ::close(fd);
  ASSERT_TRUE(pump_until([&] { return !client.got.empty(); }));
  EXPECT_EQ(client.got[0].id, 0x501u);
}

// The bus folder is private to its user, so another user's process cannot
// even reach the socket; if it could, the bus thread would still refuse it.
TEST_F(BusTest, APeerOfAnotherUserIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "becoming another user needs root";
  const plat::Hwnd me = make_window(&client);
  std::string block = test::read_text(block_file(me));
  const std::string endpoint = platform.folders().bus() + block.substr(0, block.find(' '));
  // Open the way for the test's sake.
  ASSERT_EQ(::chmod(platform.folders().root().c_str(), 0711), 0);
  ASSERT_EQ(::chmod(platform.folders().bus().c_str(), 0711), 0);
  ASSERT_EQ(::chmod(endpoint.c_str(), 0777), 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", endpoint.c_str());
  const Bytes post = *plat::bus::write_frame(plat::bus::FrameKind::post, 1, me, 0x502, 0, 0, {});

  const pid_t pid = ::fork();
  if (pid == 0) {  // only system calls from here: the parent has threads
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) ::_exit(3);
    ::send(fd, post.data(), post.size(), MSG_NOSIGNAL);
    char c;
    ::_exit(::recv(fd, &c, 1, 0) <= 0 ? 0 : 4);  // the bus closed (or reset) the connection
  }
  int status = -1;
  ::waitpid(pid, &status, 0);
  ::chmod(platform.folders().bus().c_str(), 0700);
  ::chmod(platform.folders().root().c_str(), 0700);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(logged("refused a peer of another user"));
  plat::pump();
  EXPECT_TRUE(client.got.empty());
}

}  // namespace bus_test
