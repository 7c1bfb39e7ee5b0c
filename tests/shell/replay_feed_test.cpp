// The recorder's two feeds: which notifications start, fill and save a
// recording of each format, where the file goes (a fixed clock, a hostile
// window title), and the upload of saved match-table files to a loopback
// FTP server.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine_files.h"
#include "net/net_log.h"
#include "platform/file_system.h"
#include "platform/gbk.h"
#include "platform/path.h"
#include "platform/socket.h"
#include "shell/replay_formats.h"
#include "tests/shell/replay_test_app.h"
#include "tests/support/default_skin_table_wnd.h"
#include "tests/support/ftp_server.h"
#include "tests/support/hall_record_writer.h"
#include "tests/support/temp_folder.h"
#include "tests/support/threads.h"
#include "tests/support/widget_test_bed.h"

namespace replay_feed_test {

// The end of each recording's name under the test clock. Hours, minutes and seconds are not
// padded, hence "0秒".
constexpr const char* kStamp = "_2024年3月15日20时30分0秒.tvrep";

// Shared ground for the recorder tests: a widget bed with the default skins, an app with user 501
// in chair 1, and a captured log. The tests feed notifications by id and then look at the files,
// chat lines and uploads that result.
class ReplayFeedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const std::vector<uint8_t>& pack : test::DefaultSkinPacks())
      bed.root()->LoadPackMemory(pack.data(), uint32_t(pack.size()));
    app.GetRoomInfo().extraFlags = 0x20000;  // the recorder's gate is open
    *app.GetSeatUser(1) = test::MakeUser(501, 1, "录像人");
    SetTitle("Tavrel");
    // The lambda holds this fixture, so TearDown has to put the previous capture back before log
    // is destroyed.
    previous = SetLogCapture([this](std::string_view line) { log.emplace_back(line); });
  }
  void TearDown() override { SetLogCapture(previous); }

  void SetTitle(const std::string& title) {
    // The length counts the NUL as well, so the copied field is terminated.
    CopyTextField(app.GetCommandLine().title, sizeof app.GetCommandLine().title, title.c_str(),
                  title.size() + 1);
  }
  template <class Format>
  Format* Make() {
    return bed.Add(new Format(app));
  }
  void Feed(CReplayWnd* r, std::initializer_list<uint32_t> ids) {
    for (uint32_t id : ids) {
      // The payload is only filler, since the tests compare record types. The modulo makes any id
      // fit a byte.
      const uint8_t body[2] = {uint8_t(id % 251), 7};
      r->RecordNotification(id, body, sizeof body);
    }
  }
  // The record types of a saved file, in order.
  std::vector<int32_t> TypesIn(const std::string& path, ReplayFormat format) {
    uint32_t size = 0;
    auto bytes = ReadWholeFile(path, &size);
    CReplayStream s(app, format);
    // A missing or refused file gives a single -1, which no expected list contains, so it cannot
    // pass for a recording without records.
    if (!bytes || !s.Load(bytes.get(), size)) return {-1};
    std::vector<int32_t> types;
    size_t at = s.GetFirstRecordOffset();
    // Each record gives the offset of the next one, and ReadRecord returns nothing at the end of
    // the stream, which ends the walk.
    while (auto r = s.ReadRecord(at)) {
      types.push_back(r->type);
      at = r->next;
    }
    return types;
  }
  // Spelled with backslashes, for plat::fs. Where a test uses std::filesystem or read_text, it
  // spells the same folder with '/'.
  std::string Replays() { return bed.platform().folders().program() + "replays\\501\\"; }
  void SetUploadServer(const std::string& server) {
    test::write_text(bed.platform().folders().program() + "vrsk.ini",
                     "[Upload]\r\nServer=" + server + "\r\n");
  }

  // Declared before app, so the bed's platform exists when app is built and outlives it.
  test::WidgetTestBed bed{640, 480};
  test::ReplayApp app;
  std::vector<std::string> log;
  LogCapture previous;
};

TEST_F(ReplayFeedTest, TableFeedStartsOnGameStartsAndSavesOnGameOver) {
  CReplayFormat1* r = Make<CReplayFormat1>();
  Feed(r, {kNotifyGameMessage, kNotifyGameOver});  // nothing open: ignored
  EXPECT_FALSE(r->IsRecording());
  Feed(r, {kNotifyGameStarted, kNotifyGameMessage, kNotifyPassed, kNotifyTableSnapshot,
           kNotifyTableRestart});
  EXPECT_EQ(r->GetStream().GetRecordCount(), 1);  // the restart dropped the rest
  // A new start is needed after the restart, and the file then holds only this second game. Of the
  // six notifications fed, 211160 is the one that this format leaves out.
  Feed(r, {kNotifyGameStarted, kNotifyCardsThrown, kNotifyPassed, kNotify211160,
           kNotifyGameMessage, kNotifyGameOver});
  EXPECT_FALSE(r->IsRecording());
  const std::string path = Replays() + "Tavrel\\Tavrel" + kStamp;
  ASSERT_TRUE(plat::fs::exists(path));
  EXPECT_EQ(TypesIn(path, ReplayFormat::kTable),
            (std::vector<int32_t>{kNotifyGameStarted, kNotifyCardsThrown, kNotifyPassed,
                                  kNotifyGameMessage, kNotifyGameOver}));
  // The folder, as a link in a chat line.
  ASSERT_EQ(app.texts.size(), 1u);
  EXPECT_EQ(app.texts[0], " <z=tv系统通知><c=255> 游戏录像已保存到<url_text=" + Replays() +
                              "Tavrel,录像目录><c=255>\r\n");
  // The user's name and the game's icon beside the recordings.
  EXPECT_EQ(test::read_text(bed.platform().folders().program() + "replays/501/user.text"),
            "录像人");
  EXPECT_TRUE(plat::fs::exists(bed.platform().folders().program() +
                               "replays\\skins\\ico_Tavrel.pps"));
}

TEST_F(ReplayFeedTest, NoFileNoLine) {
  app.GetRoomInfo().extraFlags = 0;  // the gate shut: nothing is written
  CReplayFormat1* r = Make<CReplayFormat1>();
  Feed(r, {kNotifyGameStarted, kNotifyGameOver});
  // The chat line announces a saved file, so it must not appear when the save wrote nothing.
  EXPECT_TRUE(app.texts.empty());
  EXPECT_FALSE(plat::fs::exists(Replays() + "Tavrel\\Tavrel" + kStamp));
}

TEST_F(ReplayFeedTest, MatchFeedStartsOnTheSnapshot) {
  CReplayFormat2* r = Make<CReplayFormat2>();
  Feed(r, {kNotifyGameStarted, kNotifyGameMessage, kNotifyGameOver});  // before any snapshot
  EXPECT_FALSE(r->IsRecording());
  // The snapshot opens the recording but is not a record itself. Cards thrown, passes and the
  // restart are left out too, so four of the eight remain. Unlike in the table feed, the restart
  // does not drop what came before it: the game start is still in the file.
  Feed(r, {kNotifyTableSnapshot, kNotifyGameStarted, kNotifyCardsThrown, kNotifyPassed,
           kNotify211160, kNotifyGameMessage, kNotifyTableRestart, kNotifyGameOver});
  const std::string path = Replays() + "Tavrel\\Tavrel" + kStamp;
  EXPECT_EQ(TypesIn(path, ReplayFormat::kMatch),
            (std::vector<int32_t>{kNotifyGameStarted, kNotify211160, kNotifyGameMessage,
                                  kNotifyGameOver}));
  EXPECT_TRUE(app.texts.empty());  // no line for match tables
  EXPECT_EQ(r->GetUploadCount(), 0u);  // the table did not ask for an upload
}

TEST_F(ReplayFeedTest, HostileTitlesStayInsideTheReplaysFolder) {
  // Separators, reserved characters, a control byte and leading dots; the
  // double-byte character 0x955C keeps its trail byte (a '\' in ASCII).
  SetTitle("..\\..//a:b*c?\"<>|\x01z\x95\x5C");
  CReplayFormat1* r = Make<CReplayFormat1>();
  Feed(r, {kNotifyGameStarted, kNotifyGameOver});
  // Both leading dots and the separator become "_", while the dots after it stay, as they no
  // longer lead the name. The six characters between c and z, control byte included, give six
  // underscores.
  const std::string safe = "___..__a_b_c______z\x95\x5C";
  const std::string path = Replays() + safe + "\\" + safe + kStamp;
  EXPECT_TRUE(plat::fs::exists(path)) << path;
  // One folder under the user's: nothing went elsewhere.
  const std::string user = bed.platform().folders().program() + "replays/501";
  int folders = 0;
  // A bool adds 0 or 1, so only folders are counted and user.text beside them is not.
  for (const auto& e : std::filesystem::directory_iterator(user)) folders += e.is_directory();
  EXPECT_EQ(folders, 1);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(
                              bed.platform().folders().program() + "replays"),
                          std::filesystem::directory_iterator()),
            2);  // the user's folder and the skins
}

TEST_F(ReplayFeedTest, MatchModeNamesTheFileAfterTheMatch) {
  app.SetMatchMode(true);
  const std::string title = "周赛";
  CopyTextField(app.GetMatchBlock().title, sizeof app.GetMatchBlock().title, title.c_str(),
                title.size() + 1);
  CReplayFormat2* r = Make<CReplayFormat2>();
  Feed(r, {kNotifyTableSnapshot, kNotifyGameOver});
  // Only the file takes the match's title; its folder is still named after the window. A snapshot
  // and a game over are enough for a saved file.
  EXPECT_TRUE(plat::fs::exists(Replays() + "Tavrel\\周赛" + kStamp));
}

class ReplayUploadTest : public ReplayFeedTest {
 protected:
  void SetUp() override {
    ReplayFeedTest::SetUp();
    // Set on top of the base fixture, whose snapshot head leaves this word at 0 and so starts no
    // upload.
    app.GetSnapshotHead().words29_35[6] = 1;  // the table asks for uploads
  }
  test::TempFolder root;
};

TEST_F(ReplayUploadTest, SavedMatchFilesArriveWhole) {
  test::FtpServer server(root.path());
  ASSERT_NE(server.port(), 0) << "pyftpdlib did not start";
  SetUploadServer(server.address());
  app.SetMatchMode(true);
  const std::string title = "周赛";
  CopyTextField(app.GetMatchBlock().title, sizeof app.GetMatchBlock().title, title.c_str(),
                title.size() + 1);
  CReplayFormat2* r = Make<CReplayFormat2>();
  Feed(r, {kNotifyTableSnapshot, kNotifyGameStarted, kNotifyGameMessage, kNotifyGameOver});
  ASSERT_EQ(r->GetUploadCount(), 1u);
  // The upload runs on threads of its own, so the server's copy can be compared only after this
  // wait.
  ASSERT_TRUE(r->WaitForUploads(30000));
  const std::string saved = bed.platform().folders().program() + "replays/501/Tavrel/" +
                            plat::gbk::to_utf8(std::string("周赛") + kStamp);
  const std::string sent = test::read_text(saved);
  // Checked first, because two empty texts would also compare equal.
  EXPECT_FALSE(sent.empty());
  EXPECT_EQ(test::read_text(root / plat::gbk::to_utf8(std::string("周赛") + kStamp)), sent);

  // Ordinary tables and replays never upload.
  CReplayFormat1* table = Make<CReplayFormat1>();
  Feed(table, {kNotifyGameStarted, kNotifyGameOver});
  app.SetReplayMode(true);
  Feed(r, {kNotifyTableSnapshot, kNotifyGameOver});
  // The count is of uploads ever started, so it still stands at 1 after an ordinary table and
  // after a match table in replay mode.
  EXPECT_EQ(r->GetUploadCount(), 1u);
  ASSERT_TRUE(r->WaitForUploads(30000));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root.path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(ReplayUploadTest, AnUnreachableServerKeepsTheFile) {
  uint16_t closed = 0;
  {
    test::FtpServer gone(root.path());
    // The server gave out a real port and is gone at the end of this block, so the upload finds
    // nobody listening there.
    closed = gone.port();
  }
  SetUploadServer("127.0.0.1:" + std::to_string(closed));
  CReplayFormat2* r = Make<CReplayFormat2>();
  Feed(r, {kNotifyTableSnapshot, kNotifyGameOver});
  ASSERT_EQ(r->GetUploadCount(), 1u);
  ASSERT_TRUE(r->WaitForUploads(30000));
  EXPECT_TRUE(plat::fs::exists(Replays() + "Tavrel\\Tavrel" + kStamp));
  bool logged = false;
  // Looked at after WaitForUploads, when the failed upload has already written its line.
  for (const std::string& line : log) logged = logged || line.find("upload") != std::string::npos;
  EXPECT_TRUE(logged);

  SetUploadServer("");  // none configured: none started
  Feed(r, {kNotifyTableSnapshot, kNotifyGameOver});
  EXPECT_EQ(r->GetUploadCount(), 1u);
}

TEST_F(ReplayUploadTest, AnUploadStillRunningIsCancelledAndJoinedWithItsRecorder) {
  // A server that takes the connection and never greets: the upload waits.
  auto stalled = plat::LoopbackListener::open();
  ASSERT_TRUE(stalled);
  SetUploadServer("127.0.0.1:" + std::to_string(stalled->port()));
  // Held by the test and not by the bed, so that the recorder can be destroyed at a chosen point
  // while its upload hangs.
  auto r = std::make_unique<CReplayFormat2>(app);
  Feed(r.get(), {kNotifyTableSnapshot, kNotifyGameOver});
  ASSERT_EQ(r->GetUploadCount(), 1u);
  // The destructor has to cancel the upload and join both threads before it returns. A thread left
  // running would outlive the recorder it works for.
  r.reset();
  EXPECT_EQ(test::ThreadsNamed("replay upload"), 0);
  EXPECT_EQ(test::ThreadsNamed("ftp upload"), 0);
  bool cancelled = false;
  for (const std::string& line : log)
    cancelled = cancelled || line.find("failed: cancelled") != std::string::npos;
  EXPECT_TRUE(cancelled) << "the upload ended by itself, not by its cancel";
}

}  // namespace replay_feed_test
