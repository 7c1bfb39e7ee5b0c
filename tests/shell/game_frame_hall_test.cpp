// The frame with real peers: the hall stand-in on the bus (start-up posts,
// entry data, the status and text records, the hall's death) and a loopback
// HTTP server for the match notices.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cstring>
#include <sstream>

#include "platform/deadline.h"
#include "platform/message_loop.h"
#include "platform/terminate_signal.h"
#include "shell/hall_cipher.h"
#include "tests/shell/frame_fixture.h"
#include "tests/support/hall_record_writer.h"
#include "tests/support/hall_stub.h"
#include "tests/support/headless_platform.h"
#include "tests/support/http_server.h"
#include "tests/support/temp_folder.h"

namespace game_frame_hall_test {

using test::Bytes;

Bytes FromHex(const std::string& hex) {
  Bytes out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

int32_t Word(const Bytes& b, size_t index) {
  int32_t v;
  std::memcpy(&v, b.data() + index * 4, 4);
  return v;
}

// "copydata <kind> <from> <size> <hex>" split.
struct CopyLine {
  uint32_t kind = 0, from = 0, size = 0;
  Bytes bytes;
};
CopyLine ParseCopy(const std::string& line) {
  std::istringstream in(line);
  std::string verb, hex;
  CopyLine c;
  in >> verb >> c.kind >> c.from >> c.size >> hex;
  c.bytes = FromHex(hex);
  return c;
}

bool PumpUntil(const std::function<bool()>& done, int ms = 10000) {
  plat::Deadline until(ms);
  while (!done() && !until.passed()) {
    plat::wait_message(10);
    plat::pump();
  }
  return done();
}

class FrameHallTest : public ::testing::Test {
 protected:
  FrameHallTest() : hall(platform.folders().bus()), frame(&app) {
    app.records.GetCommandLine().hallWnd = int32_t(hall.handle());
    EXPECT_TRUE(frame.CreateFrame("frame"));
    app.main = frame.GetSafeHwnd();
  }

  test::HeadlessPlatform platform;
  test::TempFolder files;
  test::HallStub hall;
  test::FrameApp app;
  CGameFrameWnd frame;
};

TEST_F(FrameHallTest, EntryDataFromTheHallStartsTheGame) {
  ASSERT_NE(hall.handle(), 0u);
  app.NotifyMainWindow(frame.GetSafeHwnd());
  EXPECT_EQ(hall.wait_for("post"),
            "post 0x9105 " + std::to_string(frame.GetSafeHwnd()) + " 3");
  test::GameEntry e;
  e.table.tableNo = 3;
  e.seated = {test::MakeUser(5000, 2, "own")};
  const std::string file = files / "entry.bin";
  const Bytes entry = test::WriteGameEnterData(e);
  test::write_text(file, std::string(entry.begin(), entry.end()));
  hall.run("copydata 1 @" + file);
  EXPECT_TRUE(PumpUntil([&] { return !app.calls.empty(); }));
  EXPECT_EQ(app.calls, (test::Calls{"OnInitDone"}));
}

TEST_F(FrameHallTest, MatchModeNamesTheUserToTheHall) {
  app.records.SetMatchMode(true);
  app.NotifyMainWindow(frame.GetSafeHwnd());
  EXPECT_EQ(hall.wait_for("post"),
            "post 0x9118 " + std::to_string(frame.GetSafeHwnd()) + " 5000");
  EXPECT_TRUE(CFrameAppServices::PostToHall(0x9108, 1, 2));
  EXPECT_EQ(hall.wait_for("post"), "post 0x9108 1 2");
}

TEST_F(FrameHallTest, TheStatusRecordGoesPlainWithItsFields) {
  ASSERT_TRUE(app.SendStatusToHall(int32_t(frame.GetSafeHwnd())).has_value());
  CopyLine c = ParseCopy(hall.wait_for("copydata"));
  EXPECT_EQ(c.kind, 2u);
  EXPECT_EQ(c.from, frame.GetSafeHwnd());
  ASSERT_EQ(c.size, 188u);
  ASSERT_EQ(c.bytes.size(), 188u);
  const std::vector<int32_t> head = {int32_t(frame.GetSafeHwnd()), 5000, 3, 2, 4, 0, 0, 1001, 2};
  for (size_t i = 0; i < head.size(); ++i) EXPECT_EQ(Word(c.bytes, i), head[i]) << i;
  for (size_t i = 9; i < 47; ++i) EXPECT_EQ(Word(c.bytes, i), 0) << i;

  // Disconnected while playing: kind 5.
  app.disconnected = true;
  ASSERT_TRUE(app.SendStatusToHall(0).has_value());
  c = ParseCopy(hall.wait_for("copydata"));
  EXPECT_EQ(c.kind, 5u);
  EXPECT_EQ(Word(c.bytes, 6), 1);

  // Not sent when the program starts again or runs offline.
  app.relaunch = true;
  EXPECT_FALSE(app.SendStatusToHall(0).has_value());
  app.relaunch = false;
  app.offline = true;
  EXPECT_FALSE(app.SendStatusToHall(0).has_value());
}

// Once the program is ending the status record goes without a question to
// the hall before it and without a wait for the answer: a hall that let an
// answer go by is asked nothing more then, and the record was not sent.
TEST_F(FrameHallTest, OnceEndingTheStatusRecordGoesToAHallThatDidNotAnswer) {
  auto time_outs = [&] {
    size_t n = 0;
    for (const std::string& line : platform.log_lines())
      n += line.find("did not answer in time") != std::string::npos;
    return n;
  };
  hall.run("hold");
  ASSERT_EQ(hall.wait_for("holding"), "holding");
  EXPECT_FALSE(
      plat::send_copy_data(hall.handle(), frame.GetSafeHwnd(), 13, Bytes(16, 1), 100).has_value());
  const size_t before = time_outs();
  EXPECT_GE(before, 1u);
  plat::install_terminate_signals();
  ASSERT_EQ(::raise(SIGTERM), 0);
  // The hall still holds: the record goes, and nothing waits for its answer.
  EXPECT_FALSE(app.SendStatusToHall(int32_t(frame.GetSafeHwnd())).has_value());
  EXPECT_EQ(time_outs(), before) << "the ending waited for the hall";
  plat::detail::reset_terminate_signals();
  hall.run("release");
  ASSERT_EQ(hall.wait_for("released"), "released");
  const CopyLine c = ParseCopy(hall.wait_for("copydata 2 "));
  EXPECT_EQ(c.from, frame.GetSafeHwnd());
  ASSERT_EQ(c.bytes.size(), 188u);
  EXPECT_EQ(Word(c.bytes, 0), int32_t(frame.GetSafeHwnd()));
}

TEST_F(FrameHallTest, TheTextRecordDeciphersTo532Bytes) {
  ASSERT_TRUE(app.SendStringToHall("http://shop.example/?clothesid=5", kHallTextOpenUrl));
  const CopyLine c = ParseCopy(hall.wait_for("copydata"));
  EXPECT_EQ(c.kind, 11u);
  EXPECT_EQ(c.size, 544u);
  ASSERT_EQ(c.bytes.size(), 544u);
  EXPECT_EQ(Word(c.bytes, 0), int32_t(frame.GetSafeHwnd()));
  EXPECT_EQ(Word(c.bytes, 3), 7);
  EXPECT_EQ(Word(c.bytes, 4), 1);
  EXPECT_STREQ(reinterpret_cast<const char*>(c.bytes.data() + 20),
               "http://shop.example/?clothesid=5");
}

// The frame's own "free a block" message (the URL opener's end, its block
// in w) from another process is refused, whatever it holds: it would have
// the frame free an address of that process's choosing.  The refusal is
// logged once.  The hall tells a page it could not open with a message of
// its own, which holds no address: the same line in the chat.  From this
// process the opener's end still frees its block and says so.
TEST_F(FrameHallTest, AnotherProcessCannotHaveTheFrameFreeABlock) {
  app.records.subsystem = &app.host;
  app.NotifyMainWindow(frame.GetSafeHwnd());
  ASSERT_EQ(hall.wait_for("post"), "post 0x9105 " + std::to_string(frame.GetSafeHwnd()) + " 3");
  const std::string line =
      "Host 80000057  <z=tv系统通知> <c=255>无法打开网页：本机没有可以打开网页的浏览器。\r\n";
  auto lines = [&] { return std::count(app.calls.begin(), app.calls.end(), line); };
  for (const char* post : {"post 0x8618 4660 1", "post 0x8618 0 1", "post 0x85B5 4660 0",
                           "post 0x7E9 4660 4660", "post 0x4A 1 4660", "post 0x8619 0 1"}) {
    hall.run(post);
    ASSERT_EQ(hall.wait_for("sent post").substr(0, 10), "sent post ") << post;
  }
  // The last post, the hall's own word, comes in order after the others.
  ASSERT_TRUE(PumpUntil([&] { return lines() == 1; }));
  auto hides = [&] { return std::count(app.calls.begin(), app.calls.end(), "ShowWaitText - 0"); };
  EXPECT_EQ(hides(), 0);
  const std::vector<std::string> log = platform.log_lines();
  auto refusals = [&](const char* number) {
    return std::count_if(log.begin(), log.end(), [&](const std::string& l) {
      return l.find(std::string("message ") + number + " from another process refused") !=
             std::string::npos;
    });
  };
  EXPECT_EQ(refusals("0x8618"), 1);
  EXPECT_EQ(refusals("0x85B5"), 1);
  EXPECT_EQ(refusals("0x7E9"), 1);
  EXPECT_EQ(refusals("0x4A"), 1);
  // The client plays on: its own opener's end frees its block and says so.
  uint8_t* block = new uint8_t[1028]();
  ASSERT_TRUE(plat::post_message(frame.GetSafeHwnd(), kMsgStatusClear,
                                 reinterpret_cast<uintptr_t>(block), 1));
  ASSERT_TRUE(PumpUntil([&] { return lines() == 2; }));
  EXPECT_EQ(hides(), 1);
}

TEST_F(FrameHallTest, TheHallsDeathQuitsAtTheNextWatch) {
  platform.clock().advance(1000);
  EXPECT_TRUE(plat::pump());
  hall.run("die");
  hall.stop();
  EXPECT_FALSE(app.SendStringToHall("x", 1));
  platform.clock().advance(1000);
  plat::pump();  // the watch posts the quit, which the next pass takes
  EXPECT_FALSE(plat::pump());
  EXPECT_EQ(plat::last_quit_code(), 0);
}

TEST_F(FrameHallTest, MatchNoticesAreShownOnceAndTheirFileDeleted) {
  test::HttpServer server(files.path());
  ASSERT_NE(server.port(), 0);
  app.temp_dir = files / "temp/";
  test::write_text(app.temp_dir + "keep", "");
  test::SetField(app.records.GetRoomInfo().noticeHost, server.host());
  app.records.GetRoomInfo().roomNumber = 12;
  struct Case {
    std::string body;
    bool shown;
  };
  for (const Case& c : {Case{"<NOTIFY>系统公告", true}, Case{"hello", false}, Case{"", false}}) {
    test::write_text(files / "notify/game/1001.txt", c.body);
    app.calls.clear();
    const size_t before = frame.NotifyDownloadCount();
    frame.StartNotifyDownload();
    EXPECT_EQ(frame.NotifyDownloadCount(), before + 1);
    // The worker always tells the frame; only an accepted notice is shown.
    PumpUntil([&] { return !app.calls.empty(); }, c.shown ? 10000 : 1500);
    if (c.shown) {
      EXPECT_EQ(app.calls, (test::Calls{"Host 80000071 " + c.body}));
    } else {
      EXPECT_TRUE(app.calls.empty()) << c.body;
    }
    EXPECT_FALSE(test::file_exists(app.temp_dir + "12_1001.txt")) << c.body;
  }
}

}  // namespace game_frame_hall_test
