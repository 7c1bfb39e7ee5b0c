// The hall stand-in's session: the hall folder it prepares reads back
// through the client's own helpers, its command line and entry data pass the
// client's parser and entry check, and the session process, talking to a
// client on the real bus, answers the entry request and sign requests,
// prints the status record and ends with the client's exit code.
#include "tools/hall_stub/hall_session.h"

#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/bus.h"
#include "platform/deadline.h"
#include "platform/file_system.h"
#include "platform/gbk.h"
#include "platform/message_loop.h"
#include "platform/messages.h"
#include "platform/profile.h"
#include "platform/window.h"
#include "shell/hall_cipher.h"
#include "shell/hall_command_line.h"
#include "shell/hall_messages.h"
#include "shell/platform_helpers.h"
#include "shell/url_list_file.h"
#include "tests/support/child_process.h"
#include "tests/support/hall_stub.h"
#include "tests/support/headless_platform.h"
#include "tests/support/records_app.h"
#include "tests/support/slow_opener.h"
#include "tests/support/temp_folder.h"
#include "tools/hall_stub/session_pages.h"

namespace hall_session_test {

TEST(HallSession, PreparedHallFolderReadsBackThroughTheClientsHelpers) {
  test::HeadlessPlatform platform;
  SessionFolders f = MakeSessionFolders(platform.folders().root() + "/session");
  f.config = platform.folders().config();  // the client's shared ini is read from here
  std::string error;
  ASSERT_TRUE(PrepareSessionFolders(f, "/bin/true", &error)) << error;

  EXPECT_EQ(GetHallFolder(), f.hall);
  EXPECT_EQ(plat::profile_int("PROXY", "Need", 1, GetHallFolder() + "RaziZudu.ini"), 0);
  auto domains = plat::fs::read_file(GetAdvertDomainFile());
  ASSERT_TRUE(domains.has_value());
  EXPECT_EQ(ReadUrlList(*domains), (std::vector<std::string>{"127.0.0.1", "localhost"}));
  test::RecordsApp app;
  for (const char* name : {"32x32.png", "48x48.png", "135x270.png"})
    EXPECT_TRUE(plat::fs::exists(app.GetCharacterDir(0) + name)) << name;
  EXPECT_TRUE(plat::fs::exists(f.hall + "users/"));
  // A second session over the same folder starts as well.
  EXPECT_TRUE(PrepareSessionFolders(f, "/bin/true", &error)) << error;
}

// Players and an onlooker of one table: the line the stand-in builds parses
// into the fields the entry check compares, and the entry data passes it.
TEST(HallSession, EntryDataAgreesWithTheCommandLineForEverySeat) {
  test::HeadlessPlatform platform;
  game_server::TableDescription table = game_server::DefaultTableDescription();
  table.tableNo = 4;
  table.lookers.push_back({6001, 2, "看客"});
  struct Case {
    int32_t user;
    int32_t chair;
    bool looker;
  };
  for (const Case& c : {Case{table.seats[0].userId, 0, false},
                        Case{table.seats[3].userId, 3, false}, Case{6001, 2, true}}) {
    SCOPED_TRACE(c.user);
    auto seat = FindSessionSeat(table, c.user);
    ASSERT_TRUE(seat.has_value());
    EXPECT_EQ(seat->chair, c.chair);
    EXPECT_EQ(seat->looker, c.looker);

    test::RecordsApp app;
    const std::string line = BuildSessionCommandLine(*seat, 77, "本机|\"牌桌\"", 40123);
    ASSERT_TRUE(ParseHallCommandLine(line, 21478, app.GetCommandLine()));
    const HallCommandLine& cmd = app.GetCommandLine();
    EXPECT_EQ(cmd.gameKind, kSessionGameKind);
    EXPECT_STREQ(cmd.serverAddress, "127.0.0.1");
    EXPECT_EQ(cmd.hallWnd, 77);
    EXPECT_EQ(cmd.userId, c.user);
    EXPECT_EQ(cmd.tableNo, 4);
    EXPECT_EQ(cmd.port, 40123);
    EXPECT_STREQ(cmd.title, "本机  牌桌 ");

    const std::vector<uint8_t> entry = BuildSessionGameEntry(table);
    ASSERT_TRUE(app.LoadGameEnterData(entry.data(), uint32_t(entry.size())));
    EXPECT_EQ(app.GetRoomInfo().roomId, table.roomId);
    EXPECT_EQ(app.GetTableInfo().tableNo, 4);
    EXPECT_EQ(app.GetTableInfo().seatedCount, 6);
    EXPECT_EQ(app.GetTableInfo().lookerCount, 1);
    EXPECT_EQ(app.GetChairUserName(5), game_server::NameGbk(table.seats[5].name));
    EXPECT_EQ(app.GetSeatUser(2)->silver, table.seats[2].silver);
    EXPECT_EQ(app.GetSeatUser(2)->score, table.seats[2].score);
    // An onlooker brings neither score nor silver, in the entry data and in
    // his own user record alike (the user list shows both).
    const std::vector<uint8_t> alone = BuildSessionUserRecord(table, 6001);
    ASSERT_EQ(alone.size(), sizeof(UserRecord));
    UserRecord record;
    std::memcpy(&record, alone.data(), sizeof record);
    const UserRecord* in_entry = app.FindUser(6001);
    for (const UserRecord* looker : {in_entry, static_cast<const UserRecord*>(&record)}) {
      ASSERT_NE(looker, nullptr);
      EXPECT_EQ(looker->looker, 1);
      EXPECT_EQ(looker->score, 0);
      EXPECT_EQ(looker->silver, 0);
    }
  }
  EXPECT_FALSE(FindSessionSeat(table, 4999).has_value());
}

// The match form, asked for with 0x9118, carries the own record and the
// title into the client's match loader.
TEST(HallSession, MatchEntryCarriesTheOwnRecordAndTitle) {
  test::HeadlessPlatform platform;
  const game_server::TableDescription table = game_server::DefaultTableDescription();
  auto seat = FindSessionSeat(table, table.seats[1].userId);
  ASSERT_TRUE(seat.has_value());
  const std::vector<uint8_t> entry = BuildSessionMatchEntry(table, *seat, "本机比赛");
  test::RecordsApp app;
  ASSERT_TRUE(app.LoadMatchEnterData(entry.data(), uint32_t(entry.size())));
  EXPECT_EQ(app.GetSeatUser(0)->userId, table.seats[1].userId);
  EXPECT_STREQ(app.GetMatchBlock().title, "本机比赛");
}

TEST(HallSession, StatusRecordReadsAsOneLine) {
  HallStatusMessage m{};
  m.code = 0;
  m.userId = 5000;
  m.tableNo = 1;
  m.chair = 2;
  m.versionMajor = 4;
  m.looker = 0;
  m.disconnected = 1;
  m.gameKind = 53;
  std::vector<uint8_t> bytes(sizeof m);
  std::memcpy(bytes.data(), &m, sizeof m);
  EXPECT_EQ(DescribeStatusRecord(5, bytes),
            "status 5 code 0 user 5000 table 1 chair 2 looker 0 disconnected 1 game 53 "
            "version 4.0");
  bytes.resize(40);
  EXPECT_EQ(DescribeStatusRecord(2, bytes), "status 2 too short: 40 bytes");
}

// This test plays the client's part on the bus; the program the session
// starts only waits for a file, then ends with code 7.
TEST(HallSession, SessionAnswersTheClientAndEndsWithIt) {
  test::HeadlessPlatform platform;
  test::TempFolder files;
  const std::string stop = files / "stop";
  const std::string client = files / "client.sh";
  test::write_text(client, "#!/bin/sh\nwhile [ ! -e '" + stop +
                               "' ]; do sleep 0.05; done\nexit 7\n");
  ::chmod(client.c_str(), 0755);
  // No display, and a browser that does nothing: the page it is handed is
  // not really opened.
  test::ChildProcess hall({"env", "DISPLAY=", "WAYLAND_DISPLAY=", "BROWSER=true",
                           "TAVREL_BUS_DIR=" + platform.folders().bus(),
                           test::HallStub::program(), "--session", "--port", "40123",
                           "--folder", files / "session", "--client", client});
  auto next = [&](const std::string& prefix) {
    for (;;) {
      const std::string line = hall.read_line(10000);
      if (line.empty() || line.rfind(prefix, 0) == 0) return line;
    }
  };
  const std::string first = next("hall ");
  ASSERT_FALSE(first.empty());
  const plat::Hwnd hall_wnd = plat::Hwnd(std::stoul(first.substr(5)));
  EXPECT_EQ(next("folder "), "folder " + (files / "session") + "/hall/");
  const std::string line = next("line ");
  test::RecordsApp app;
  ASSERT_TRUE(ParseHallCommandLine(line.substr(5), 21478, app.GetCommandLine()));
  EXPECT_EQ(app.GetCommandLine().hallWnd, int32_t(hall_wnd));
  // The client's program ini names the session's 商城 and 帮助 pages, at
  // addresses its page server answers with those pages.
  const std::string named = next("pages named in ");
  ASSERT_FALSE(named.empty());
  const std::string ini = named.substr(15);
  const std::string shop = plat::profile_value("ADVERT", "Shop", ini).value_or("");
  const std::string help = plat::profile_value("ADVERT", "MatchPage", ini).value_or("");
  ASSERT_EQ(shop.rfind("127.0.0.1:", 0), 0u) << shop;
  const std::string host = shop.substr(0, shop.find('/'));
  const std::string shop_url = "http://" + shop + "/";  // the client's completion
  struct Page {
    std::string url, title;
  };
  for (const Page& page : {Page{shop_url, "本机商城"}, Page{help, "本机帮助"}}) {
    const std::string prefix = "http://" + host;
    ASSERT_EQ(page.url.rfind(prefix, 0), 0u) << page.url;
    const SessionPageReply reply =
        SessionPageFor("GET", page.url.substr(prefix.size()), "", host, kSessionGameKind);
    EXPECT_EQ(reply.status, 200) << page.url;
    EXPECT_NE(reply.body.find(plat::gbk::to_utf8(page.title)), std::string::npos) << page.url;
  }
  EXPECT_EQ(next("spawned ").substr(0, 8), "spawned ");

  struct Client : plat::WindowProc {
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> got;
    intptr_t on_message(plat::Hwnd, uint32_t id, uintptr_t, uintptr_t l) override {
      if (id != plat::msg::copy_data) return 0;
      const auto* d = reinterpret_cast<const plat::CopyData*>(l);
      got.emplace_back(d->kind, std::vector<uint8_t>(d->bytes, d->bytes + d->size));
      return 1;
    }
  } window;
  plat::WindowParams p;
  p.kind = plat::WindowKind::message_only;
  const plat::Hwnd w = plat::create_window(plat::WindowClass{"client"}, p, &window);
  auto pump_until = [&](size_t count) {
    plat::Deadline until(10000);
    while (window.got.size() < count && !until.passed()) {
      plat::wait_message(10);
      plat::pump();
    }
    return window.got.size() >= count;
  };

  ASSERT_TRUE(plat::post_message(hall_wnd, 0x9105, w, 1));
  ASSERT_TRUE(pump_until(1));
  EXPECT_EQ(window.got[0].first, 1u);
  auto entry = DecipherHallRecord(window.got[0].second);
  ASSERT_TRUE(entry.has_value());
  EXPECT_TRUE(app.LoadGameEnterData(entry->data(), uint32_t(entry->size())));
  EXPECT_EQ(next("sent entry ").substr(0, 11), "sent entry ");
  // The table notice comes from the page server, where the client asks for
  // it (after a slash of its own), as the chat's GBK text.
  EXPECT_STREQ(app.GetRoomInfo().noticeHost, host.c_str());
  const SessionPageReply notice = SessionPageFor(
      "GET", "/" + SessionNoticePath(kSessionGameKind), "", host, kSessionGameKind);
  EXPECT_EQ(notice.status, 200);
  EXPECT_EQ(notice.body.rfind("<notify>", 0), 0u) << notice.body;
  EXPECT_NE(notice.body.find("本机公告"), std::string::npos) << "GBK, as the chat shows it";

  ASSERT_TRUE(plat::post_message(hall_wnd, 0x910C, w, 0xBEEF));
  ASSERT_TRUE(pump_until(2));
  EXPECT_EQ(window.got[1].first, 14u);
  EXPECT_EQ(next("sent sign"), "sent sign 1");

  // 商城 hands the hall its shop host: the stand-in opens the page.
  const std::vector<uint8_t> text =
      BuildHallTextMessage(int32_t(w), 10001, 53, 1, int32_t(kHallTextOpenUrl), shop.c_str());
  ASSERT_TRUE(plat::send_copy_data(hall_wnd, w, kCopyText, text, 5000).has_value());
  EXPECT_EQ(next("open "), "open " + shop_url);

  HallStatusMessage status{};
  status.code = int32_t(w);
  status.userId = 10001;
  status.tableNo = 1;
  status.gameKind = 53;
  status.versionMajor = 4;
  ASSERT_TRUE(SendHallStatus(hall_wnd, status).has_value());
  EXPECT_EQ(next("status "), "status 2 code " + std::to_string(w) +
                                 " user 10001 table 1 chair 0 looker 0 disconnected 0 game 53 "
                                 "version 4.0");

  test::write_text(stop, "");
  EXPECT_EQ(next("client exit "), "client exit 7");
  EXPECT_EQ(hall.stop(), 7);
}

// A client that ends without a word may have lost its connection and
// started itself again: then a process of the client's program, started
// before it ended, comes to the session, which waits for it.  A client that
// left none ended by itself, and the session ends with it at once (it
// waited its relaunch time, here ten minutes, and once 20 s).  What the
// client left behind of another program (a browser it opened; here a sleep)
// comes to the session as well, and is no client.  A client ended by a
// signal (before it took terminate signals, say) did not start itself
// again either.
TEST(HallSession, EndsWithTheClientWhenNoClientOfItsProgramIsLeft) {
  struct Case {
    const char* name;
    const char* script;  // the client's; writes the pid of what it leaves behind to $1
    const char* relaunch_wait_ms;
    const char* exit_line;
  };
  const Case cases[] = {
      {"leaves a process of another program",
       "sleep 600 </dev/null >/dev/null 2>&1 &\necho $! > \"$LEFT\"\nexit 3\n", "600000",
       "client exit 3"},
      {"ends by itself", "exit 0\n", "600000", "client exit 0"},
      {"ended by a terminate signal", "kill -TERM $$\n", "600000", "client exit 143"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::HeadlessPlatform platform;
    test::TempFolder files;
    const std::string client = files / "client.sh";
    const std::string left = files / "left.pid";
    test::write_text(client, std::string("#!/bin/sh\n") + c.script);
    ::chmod(client.c_str(), 0755);
    test::ChildProcess hall({"env", "DISPLAY=", "WAYLAND_DISPLAY=", "BROWSER=true", "LEFT=" + left,
                             "TAVREL_BUS_DIR=" + platform.folders().bus(),
                             test::HallStub::program(), "--session", "--port", "40123",
                             "--folder", files / "session", "--client", client,
                             "--relaunch-wait", c.relaunch_wait_ms});
    std::string line;
    for (plat::Deadline bound(60000); !bound.passed() && line.rfind("client exit ", 0) != 0;)
      line = hall.read_line(1000);
    EXPECT_EQ(line, c.exit_line);
    if (const int orphan = std::atoi(test::read_text(left).c_str()); orphan > 0) {
      EXPECT_EQ(::kill(orphan, 0), 0) << "what the client left behind should still run";
      ::kill(orphan, SIGKILL);
    }
    hall.stop();
  }
}

// A page the desktop cannot open (its opener ends with a failure, as
// xdg-open does without a browser, after seconds): the stand-in watches its
// opener to the end, says so and tells the client that handed it over with
// a message of the hall's own that carries no address (kHallPageNotOpened,
// l = 1), which the client shows in the chat.  The opener here fails after
// the slow opener's delay, past the five seconds once taken as success; a
// page it opens well is told nothing.
TEST(HallSession, APageTheDesktopCannotOpenIsToldToTheClient) {
  test::HeadlessPlatform platform;
  test::TempFolder files;
  const std::string stop = files / "stop";
  const std::string client = files / "client.sh";
  test::write_text(client, "#!/bin/sh\nwhile [ ! -e '" + stop +
                               "' ]; do sleep 0.05; done\nexit 7\n");
  ::chmod(client.c_str(), 0755);
  const test::SlowOpener opener(files.path());
  test::ChildProcess hall({"env", "DISPLAY=", "WAYLAND_DISPLAY=",
                           "PATH=" + std::string(std::getenv("PATH")),
                           "TAVREL_BUS_DIR=" + platform.folders().bus(),
                           test::HallStub::program(), "--session", "--port", "40123",
                           "--folder", files / "session", "--client", client});
  // A bound that only ends a failing run.
  const uint32_t bound_ms = uint32_t(test::SlowOpener::Seconds()) * 1000 + 60000;
  auto next = [&](const std::string& prefix) {
    for (;;) {
      const std::string line = hall.read_line(int(bound_ms));
      if (line.empty() || line.rfind(prefix, 0) == 0) return line;
    }
  };
  const std::string first = next("hall ");
  ASSERT_FALSE(first.empty());
  const plat::Hwnd hall_wnd = plat::Hwnd(std::stoul(first.substr(5)));
  EXPECT_EQ(next("spawned ").substr(0, 8), "spawned ");

  struct Client : plat::WindowProc {
    size_t records = 0;                                  // copy-data taken
    std::vector<std::pair<uintptr_t, uintptr_t>> told;  // kHallPageNotOpened's w and l
    intptr_t on_message(plat::Hwnd, uint32_t id, uintptr_t w, uintptr_t l) override {
      if (id == plat::msg::copy_data) return intptr_t(++records);
      if (id == kHallPageNotOpened) told.emplace_back(w, l);
      return 0;
    }
  } window;
  auto pump_until = [&](const std::function<bool()>& done) {
    plat::Deadline until(bound_ms);
    while (!done() && !until.passed()) {
      plat::wait_message(10);
      plat::pump();
    }
    return done();
  };
  plat::WindowParams p;
  p.kind = plat::WindowKind::message_only;
  const plat::Hwnd w = plat::create_window(plat::WindowClass{"client"}, p, &window);
  // The client announces itself and takes its entry, as the session's does.
  ASSERT_TRUE(plat::post_message(hall_wnd, 0x9105, w, 1));
  ASSERT_TRUE(pump_until([&] { return window.records == 1; }));
  EXPECT_EQ(next("sent entry ").substr(0, 11), "sent entry ");
  // 诉 and 商城 as the client hands them over, and a page opened well.
  const std::string pages[] = {"http://www.tavrel.example/advice.aspx?gameid=53",
                               "http://127.0.0.1/opens-well", "http://shop.tavrel.example/"};
  for (const std::string& page : pages) {
    const std::vector<uint8_t> text =
        BuildHallTextMessage(int32_t(w), 10001, 53, 1, int32_t(kHallTextOpenUrl), page.c_str());
    ASSERT_TRUE(plat::send_copy_data(hall_wnd, w, kCopyText, text, 5000).has_value());
    EXPECT_EQ(next("open "), "open " + page);
  }
  std::vector<std::string> not_opened;
  for (int i = 0; i < 2; ++i) not_opened.push_back(next("not opened "));
  std::vector<std::string> failed = {"not opened " + pages[0], "not opened " + pages[2]};
  std::sort(not_opened.begin(), not_opened.end());
  std::sort(failed.begin(), failed.end());
  EXPECT_EQ(not_opened, failed);
  EXPECT_TRUE(pump_until([&] { return window.told.size() >= 2; }));
  EXPECT_EQ(window.told, (std::vector<std::pair<uintptr_t, uintptr_t>>{{0, 1}, {0, 1}}));

  // The client leaves (its status record), then ends.
  HallStatusMessage status{};
  status.code = int32_t(w);
  status.userId = 10001;
  status.tableNo = 1;
  status.gameKind = 53;
  status.versionMajor = 4;
  ASSERT_TRUE(SendHallStatus(hall_wnd, status).has_value());
  test::write_text(stop, "");
  EXPECT_EQ(next("client exit "), "client exit 7");
  EXPECT_EQ(hall.stop(), 7);
}

}  // namespace hall_session_test
