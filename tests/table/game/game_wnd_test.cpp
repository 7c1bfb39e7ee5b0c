// The game's table window inside the running application: the rules of
// leaving a table, played against the loopback game server, and the player
// detail board over the project's default skin.
#include "table/game/game_wnd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/canvas_object.h"
#include "engine/core/orvalis_wnd.h"
#include "engine/render/paint_module.h"
#include "engine/widgets/button_control.h"
#include "net/game_comm_thread.h"
#include "panels/system_msg_box.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/journal.h"
#include "platform/log.h"
#include "platform/window.h"
#include "platform/profile.h"
#include "platform/message_loop.h"
#include "platform/message_queue.h"
#include "platform/messages.h"
#include "table/game/game_app.h"
#include "tests/net/game_server_peer.h"
#include "tests/support/default_skin_table_wnd.h"
#include "tests/support/headless_platform.h"
#include "tests/support/pack_writer.h"
#include "tests/table/game/quiet_comm_thread.h"
#include "tools/table_skin/table_skin.h"

namespace game_wnd_test {

using Lines = std::vector<std::string>;

// The window with the boxes and the force-exit dialog it opens written down
// ("box text|seconds|style|face|ok id" and "force-exit box") before they open.
class RecordingGameWnd : public CGameWnd {
 public:
  RecordingGameWnd(CGameApp* app, Lines* log) : CGameWnd(app), log_(log) {}
  int ShowMsgBox1(const char* text, const EngineEvent* ok, const EngineEvent* cancel,
                  int seconds, int style, const char* face) override {
    std::string line = "box " + std::string(text) + "|" + std::to_string(seconds) + "|" +
                       std::to_string(style) + "|" + (face ? face : "-");
    if (ok) line += "|ok " + std::to_string(ok->id);
    if (cancel) line += "|cancel";
    log_->push_back(line);
    return CGameWnd::ShowMsgBox1(text, ok, cancel, seconds, style, face);
  }
  void ShowForceExitDialog() override {
    log_->push_back("force-exit box");
    CGameWnd::ShowForceExitDialog();
  }

 private:
  Lines* log_;
};

// The application with a communication thread that only waits for its quit,
// the system lines and the stop of that thread written down, and the window
// above.
class WndTestApp : public CGameApp {
 public:
  Lines log;
  void ShowSystemText(const char* text) override { log.push_back(std::string("line") + text); }
  void StopCommThread() override {
    log.push_back("stop comm");
    CGameApp::StopCommThread();
  }
  CGameWnd* CreateGameWnd() override { return new RecordingGameWnd(this, &log); }

 protected:
  std::function<uint32_t()> CommThreadBody() override { return test::QuietCommThread(); }
};

class GameWndTest : public testing::Test {
 protected:
  void SetUp() override {
    // The default skin where the table window looks for its packs.
    const std::string skins = platform.folders().program() + "skins/";
    ASSERT_TRUE(plat::fs::create_directories(skins));
    const auto& packs = test::DefaultSkinPacks();
    ASSERT_TRUE(plat::fs::write_file_atomic(
        skins + "frame.wzr", std::string(packs[0].begin(), packs[0].end())));
    ASSERT_TRUE(plat::fs::write_file_atomic(
        skins + "common.wzr", std::string(packs[1].begin(), packs[1].end())));

    app = std::make_unique<WndTestApp>();
    app->SetOffline(true);  // the demonstration table: players 10..15
    ASSERT_TRUE(app->InitInstance());
    wnd = dynamic_cast<CGameWnd*>(app->GetMainFrame()->GetRootObject());
    ASSERT_NE(wnd, nullptr);
    Drain();
  }
  void TearDown() override { app.reset(); }

  // Joins the loopback server as player 5000 on chair 3.
  void Connect() {
    ASSERT_NE(server.port(), 0);
    HallCommandLine& cmd = app->GetCommandLine();
    cmd.userId = 5000;
    cmd.chair = 3;
    CGameRequester& channel = app->GetRequester();
    channel.EnableEncryption();
    int proxy_failed = 0;
    ASSERT_TRUE(channel.Connect("", "127.0.0.1", server.port(), &proxy_failed));
  }
  // The request ids the server saw since the last call, in order.
  Lines Requests() {
    Lines ids;
    for (;;) {
      const std::string e = server.wait_event("request ", 300);
      if (e.empty()) return ids;
      // "request SEQ WANT ID HEX"
      const size_t id = e.find(' ', e.find(' ', e.find(' ') + 1) + 1) + 1;
      ids.push_back(e.substr(id, e.find(' ', id) - id));
    }
  }
  // Whether a close of the main window was posted; the queue is emptied.
  bool Drain() {
    bool closed = false;
    plat::Msg m;
    while (plat::peek_message(m))
      if (m.id == plat::msg::close && m.hwnd == app->GetMainWnd()) closed = true;
    return closed;
  }
  Lines Take() {
    Lines out;
    out.swap(app->log);
    return out;
  }

  test::HeadlessPlatform platform;
  std::unique_ptr<WndTestApp> app;
  CGameWnd* wnd = nullptr;
  test::GameServer server;
};

std::string Hex32(uint32_t v) {
  std::string bytes;
  for (int i = 0; i < 4; ++i) bytes += char(v >> (8 * i));
  return test::hex(bytes);
}

const char* const kConfirmBox =
    "box 游戏还没有结束，现在退出要扣你分，还要扣你银子。确定退出吗？|5|53|wzf疑问|ok 80000089";
const char* const kKeepPlayingBox =
    "box 生命不息，战斗不止，请继续游戏。\r\n(如果游戏中有玩家长时间不活动，请您等待2分钟后再退出)"
    "|5|49|wzf打牌";

// Each rule of a player's request to leave, first match wins.  The server's
// answer to 201130 says whether leaving costs (210030) and carries the
// room's flags.
TEST_F(GameWndTest, ExitRulesInOrder) {
  Connect();
  struct Case {
    const char* name;
    bool looker;
    uint32_t leave_answer;  // to 201130
    uint32_t room_flags;    // in that answer
    bool playing;
    int pending_ms;         // a force-exit request that long ago; -1 none
    int requests_sent;
    bool across_wrap;       // the request's tick just before the tick count wraps
    Lines requests;
    Lines seen;
    bool closes;
  } cases[] = {
      {"onlooker", true, 210030, 0, true, 100, 0, false, {"201125"}, {"stop comm"}, true},
      {"leaving costs nothing", false, 10, 0, true, 100, 0, false, {"201130", "201125"},
       {"stop comm"}, true},
      {"request pending 9.5 s", false, 210030, 0, true, 9500, 1, false, {"201130"},
       {"line <c=2906200>已经请求退出，请耐心等候其他玩家回应(21秒)。\r\n"}, false},
      {"pending across the wrap", false, 210030, 0, true, 9500, 1, true, {"201130"},
       {"line <c=2906200>已经请求退出，请耐心等候其他玩家回应(21秒)。\r\n"}, false},
      {"pending, no game", false, 210030, 0, false, 9500, 1, false, {"201130"},
       {"force-exit box"}, false},
      {"pending 30 s ago", false, 210030, 0, true, 30000, 1, false, {"201130"}, {"force-exit box"},
       false},
      {"two force exits asked", false, 210030, 0, true, -1, 2, false, {"201130"}, {kConfirmBox}, false},
      {"room flag 0x4000", false, 210030, 0x4000, true, -1, 2, false, {"201130"}, {kKeepPlayingBox},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(server.command("reply 201130 " + std::to_string(c.leave_answer) + " " +
                               Hex32(c.room_flags)));
    app->GetCommandLine().looker = c.looker ? 1 : 0;
    if (c.playing)
      app->SetGamePlaying();
    else
      app->ClearGamePlaying();
    CTinyGlobal* state = app->GetTableState();
    state->ResetExitState();
    state->exitRequestsSent = c.requests_sent;
    if (c.pending_ms >= 0) {
      if (c.across_wrap) platform.clock().set_tick(0xFFFFF000u);
      state->lastExitRequestTick = plat::Clock::tick_ms();
      platform.clock().advance(uint32_t(c.pending_ms));
    }
    wnd->OnExitRequest();
    EXPECT_EQ(Requests(), c.requests);
    EXPECT_EQ(Take(), c.seen);
    EXPECT_EQ(Drain(), c.closes);
    // The force-exit box is one at a time: close it for the next case.
    if (wnd->forceExitBox) {
      EngineEvent cancel{wnd->GetId(), kTableEventForceExitCancel, 0, 0};
      wnd->OnEvent(&cancel);
    }
  }
}

// The confirmed leave (the box's OK): a refusal shows the server's reason
// and the table stays; a leave that could not be asked closes all the same.
TEST_F(GameWndTest, ARefusedLeaveStaysAndAFailedOneCloses) {
  Connect();
  EngineEvent confirmed{wnd->GetId(), kTableEventQuitConfirmed, 0, 0};
  ASSERT_TRUE(server.command("reply 201125 210087 -"));
  EXPECT_EQ(wnd->OnEvent(&confirmed), 1u);
  EXPECT_EQ(Requests(), Lines{"201125"});
  EXPECT_EQ(Take(), Lines{"box 离开游戏失败，请等待本局结果提交。|5|0|-"});
  EXPECT_FALSE(Drain());

  app->GetRequester().Disconnect();
  EXPECT_EQ(wnd->OnEvent(&confirmed), 1u);
  EXPECT_EQ(Take(), Lines{"stop comm"});
  EXPECT_TRUE(Drain());
}

// Boxes over the table stack two apart.  The window starts the pop-up count
// at 1, so the first box after start-up stands at 90004; from a count of 0
// ten boxes take 90002 .. 90020.
TEST_F(GameWndTest, TenBoxesStackAtRisingDepths) {
  CSystemMsgBox* first =
      wnd->ShowSystemMsgBox("text", nullptr, nullptr, 5, 0x31, "wzf打牌", nullptr, nullptr);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetZ(), 90004.0);
  wnd->SetIntSetting(kLayoutPopupCount, 0);
  for (int i = 1; i <= 10; ++i) {
    CSystemMsgBox* box =
        wnd->ShowSystemMsgBox("text", nullptr, nullptr, 5, 0x31, "wzf打牌", nullptr, nullptr);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetZ(), 90000.0 + 2 * i);
  }
}

// A click on a player's board shows his details at the point, kept inside
// the view, fading in; the placements beside a point and beside the user
// list show the shop button only on another user's board.
// The top bar's help and shop buttons: a page the program ini does not give
// is said in the chat; offline a page that it gives opens in the side bar's
// web panel.
TEST_F(GameWndTest, HelpAndShopOpenTheirPagesOrSaySo) {
  const auto press = [&](uint32_t id) {
    EngineEvent e{wnd->GetId(), id, 0, 0};
    EXPECT_EQ(wnd->OnEvent(&e), 1u);
  };
  const auto pages = [] {
    std::vector<std::string> urls;
    for (const plat::JournalEntry& e : plat::Journal::entries(plat::JournalKind::web_view))
      if (e.text == "navigate") urls.push_back(e.detail);
    return urls;
  };
  const size_t before = pages().size();
  Take();
  press(kTableEventHelp);
  press(kTableEventShop);
  EXPECT_EQ(Take(), (Lines{"line <z=tv系统通知> <c=255>本房间没有帮助页面。\r\n",
                           "line <z=tv系统通知> <c=255>本房间没有商城页面。\r\n"}));
  EXPECT_EQ(pages().size(), before);

  const std::string ini = app->GetIniPath();
  ASSERT_TRUE(plat::write_profile_string("ADVERT", "MatchPage", "http://127.0.0.1/help", ini));
  ASSERT_TRUE(plat::write_profile_string("ADVERT", "Shop", "127.0.0.1", ini));
  press(kTableEventHelp);
  press(kTableEventShop);
  EXPECT_EQ(Take(), Lines{});
  const std::vector<std::string> opened = pages();
  ASSERT_EQ(opened.size(), before + 2);
  EXPECT_EQ(opened[before], "http://127.0.0.1/help");
  EXPECT_EQ(opened[before + 1], "http://127.0.0.1/");
}

TEST_F(GameWndTest, PlayerDetailBoard) {
  // The boards stay inside the game view, beside the side bar.
  ASSERT_NE(wnd->gameView, nullptr);
  RECT view{};
  wnd->gameView->GetViewRect(&view);
  wnd->OnPlayerBoardClicked(12, 40, 50);
  CCanvasObject* board = wnd->detailBoard;
  ASSERT_NE(board, nullptr);
  ASSERT_NE(wnd->detailShopButton, nullptr);
  EXPECT_EQ(wnd->shownUserId, 12);
  EXPECT_TRUE(board->IsVisible());
  EXPECT_EQ(board->GetZ(), 70000.0);
  EXPECT_EQ(board->GetLeft(), 40.0);
  EXPECT_EQ(board->GetTop(), 50.0);
  EXPECT_LT(board->GetAlpha(), 1.0);  // fading in
  for (int i = 0; i < 40; ++i) {
    platform.clock().advance(20);
    plat::pump();
  }
  EXPECT_EQ(board->GetAlpha(), 1.0);

  // Near the bottom-right corner the board stays whole inside the view.
  wnd->OnPlayerBoardClicked(13, view.right - 5, view.bottom - 5);
  EXPECT_EQ(board->GetRight(), double(view.right));
  EXPECT_EQ(board->GetBottom(), double(view.bottom));

  // Beside a point: left of it in the right half, below it in the top half.
  app->GetCommandLine().userId = 13;
  wnd->ShowSmallPlayerBoard(13, view.right - 10, view.top + 10);
  EXPECT_EQ(board->GetRight(), double(view.right - 10));
  EXPECT_EQ(board->GetTop(), double(view.top + 10));
  EXPECT_EQ(board->GetZ(), 90000.0);
  EXPECT_FALSE(wnd->detailShopButton->IsVisible());  // the own board
  app->GetCommandLine().userId = 0;
  wnd->LayoutUserListBar(13, 1);
  EXPECT_EQ(wnd->detailBoardHold, 1);
  EXPECT_EQ(board->GetRight(), double(view.right));
  EXPECT_TRUE(wnd->detailShopButton->IsVisible());

  // Nobody of that id: the board goes.
  wnd->OnPlayerBoardClicked(999, 40, 50);
  EXPECT_EQ(wnd->shownUserId, -1);
  EXPECT_FALSE(board->IsVisible());
}

// ---- damaged skin packs -----------------------------------------------------------------

// Flips a byte in every thousand past the pack's directory: the directory
// stays whole, the pictures' data do not.
std::string WithDamagedPictures(std::string pack) {
  const uint32_t records = uint32_t(uint8_t(pack[104])) | uint32_t(uint8_t(pack[105])) << 8 |
                           uint32_t(uint8_t(pack[106])) << 16 | uint32_t(uint8_t(pack[107])) << 24;
  for (size_t i = 176 + size_t(records) * 32 + 500; i < pack.size(); i += 1000)
    pack[i] = char(~pack[i]);
  return pack;
}

// A pack of the table's own pictures missing or damaged, or the table's
// pictures (cards, plates, buttons) missing from it or not decoding, ends
// start-up with one box that names the pack and says what to do, and the
// window goes; the saved settings stay as they were.  Any other damaged pack
// is a system line and the table comes up.
TEST(DamagedSkins, ATableWithoutItsPicturesSaysSoAndEnds) {
  const auto& packs = test::DefaultSkinPacks();
  const std::string frame(packs[0].begin(), packs[0].end());
  const std::string common(packs[1].begin(), packs[1].end());
  // A flip in the directory: an entry now lies past the pack's end.
  std::string flipped = common;
  flipped[176 + 12 + 3] = char(~flipped[176 + 12 + 3]);
  std::string random(common.size(), '\0');
  uint32_t seed = 94;
  for (char& c : random) c = char((seed = seed * 1103515245u + 12345u) >> 16);

  // A whole pack that holds none of the table's pictures.
  const std::vector<uint8_t> built =
      test::PackWriter().add("readme.text", ".txt", "nothing of the table").build();
  const std::string other(built.begin(), built.end());

  using File = std::optional<std::string>;  // none: not there at all
  struct Row {
    const char* name;
    File frame, common;
    const char* named;  // the pack the box names
    const char* said;   // and what became of it
  } rows[] = {
      {"common.wzr cut short", frame, common.substr(0, common.size() / 3), "skins\\common.wzr",
       "已损坏"},
      {"common.wzr of random bytes", frame, random, "skins\\common.wzr", "已损坏"},
      {"common.wzr with a flipped directory byte", frame, flipped, "skins\\common.wzr", "已损坏"},
      {"common.wzr of its header alone", frame, common.substr(0, 176), "skins\\common.wzr",
       "已损坏"},
      {"an empty frame.wzr", "", common, "skins\\frame.wzr", "已损坏"},
      {"no common.wzr", frame, std::nullopt, "skins\\common.wzr", "不存在"},
      {"no frame.wzr", std::nullopt, common, "skins\\frame.wzr", "不存在"},
      {"common.wzr with damaged picture data", frame, WithDamagedPictures(common),
       "skins\\common.wzr", "已损坏"},
      {"a common.wzr without the table's pictures", frame, other, "skins\\common.wzr", "已损坏"},
      // The frame, its title bar, window buttons and felt are drawn from it.
      {"frame.wzr with damaged picture data", WithDamagedPictures(frame), common,
       "skins\\frame.wzr", "已损坏"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    test::HeadlessPlatform platform;
    const std::string skins = platform.folders().program() + "skins/";
    ASSERT_TRUE(plat::fs::create_directories(skins));
    for (const auto& [file, bytes] : {std::pair{"frame.wzr", row.frame}, {"common.wzr", row.common}}) {
      if (bytes) {
        ASSERT_TRUE(plat::fs::write_file_atomic(skins + file, *bytes));
      }
    }
    auto app = std::make_unique<WndTestApp>();
    const std::string ini = app->GetIniPath();
    const std::string saved = "[GAMESET]\r\nSoundEffect=1\r\nMusic=1\r\nShowRestCard=0\r\n";
    ASSERT_TRUE(plat::fs::write_file_atomic(ini, saved));
    app->SetOffline(true);
    plat::Journal::clear();
    EXPECT_FALSE(app->InitInstance());
    const auto boxes = plat::Journal::entries(plat::JournalKind::message_box);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, std::string("牌桌图片资源包") + row.named + row.said +
                                 "，无法显示牌桌。\r\n\r\n请重新安装游戏后再进入。");
    EXPECT_FALSE(plat::is_window(app->GetMainWnd())) << "no window shows a table it cannot draw";
    EXPECT_TRUE(std::none_of(app->log.begin(), app->log.end(), [](const std::string& l) {
      return l.rfind("line", 0) == 0;
    })) << "nothing is said in the chat box of a table that never shows";
    app.reset();
    const auto after = plat::fs::read_file(ini);
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(std::string(after->begin(), after->end()), saved) << "the saved settings are kept";
  }
}

TEST(DamagedSkins, AnotherDamagedPackIsALineAndTheTableComesUp) {
  test::HeadlessPlatform platform;
  const auto& packs = test::DefaultSkinPacks();
  const std::string skins = platform.folders().program() + "skins/";
  ASSERT_TRUE(plat::fs::create_directories(skins));
  ASSERT_TRUE(plat::fs::write_file_atomic(skins + "frame.wzr",
                                          std::string(packs[0].begin(), packs[0].end())));
  ASSERT_TRUE(plat::fs::write_file_atomic(skins + "common.wzr",
                                          std::string(packs[1].begin(), packs[1].end())));
  ASSERT_TRUE(plat::fs::write_file_atomic(skins + "FemaleSound.wzr", ""));
  auto app = std::make_unique<WndTestApp>();
  app->SetOffline(true);
  plat::Journal::clear();
  ASSERT_TRUE(app->InitInstance());
  EXPECT_TRUE(plat::Journal::entries(plat::JournalKind::message_box).empty());
  const auto line = std::find_if(app->log.begin(), app->log.end(), [](const std::string& l) {
    return l.find("FemaleSound.wzr") != std::string::npos;
  });
  ASSERT_NE(line, app->log.end());
  EXPECT_NE(line->find("请重新安装游戏"), std::string::npos) << *line;
  EXPECT_TRUE(plat::is_window(app->GetMainWnd()));
}

// The default frame pack with every picture the table can do without (the
// halo, the optional buttons, the splitter's) cut to half its data.
std::string FrameWithDamagedExtras() {
  SkinPainter painter;
  test::PackWriter writer;
  for (const SkinRow& row : SkinPictures()) {
    if (row.pack != SkinPack::frame) continue;
    std::vector<uint8_t> file = EncodeSkinPicture(painter.Paint(row));
    if (std::none_of(std::begin(kFramePictures), std::end(kFramePictures),
                     [&](const char* name) { return std::string(name) == row.name; }))
      file.resize(file.size() / 2);
    writer.add(std::string(row.name) + ".imge", ".pps",
               std::string_view(reinterpret_cast<const char*>(file.data()), file.size()));
  }
  const std::vector<uint8_t> built = writer.build();
  return std::string(built.begin(), built.end());
}

// Pictures damaged inside a pack whose directory is whole, none of them the
// table's own: the table comes up and the first picture that does not
// decode is told once in the chat box.
TEST(DamagedSkins, DamagedPicturesInAWholePackAreToldOnce) {
  test::HeadlessPlatform platform;
  const auto& packs = test::DefaultSkinPacks();
  const std::string frame = FrameWithDamagedExtras();
  const std::string skins = platform.folders().program() + "skins/";
  ASSERT_TRUE(plat::fs::create_directories(skins));
  ASSERT_TRUE(plat::fs::write_file_atomic(skins + "frame.wzr", frame));
  ASSERT_TRUE(plat::fs::write_file_atomic(skins + "common.wzr",
                                          std::string(packs[1].begin(), packs[1].end())));
  auto app = std::make_unique<WndTestApp>();
  app->SetOffline(true);
  plat::Journal::clear();
  ASSERT_TRUE(app->InitInstance());
  EXPECT_TRUE(plat::Journal::entries(plat::JournalKind::message_box).empty());
  for (int i = 0; i < 10; ++i) {
    platform.clock().advance(20);
    plat::pump();
  }
  const auto told = std::count_if(app->log.begin(), app->log.end(), [](const std::string& l) {
    return l.find("皮肤图片已损坏") != std::string::npos;
  });
  EXPECT_EQ(told, 1);
  EXPECT_TRUE(plat::is_window(app->GetMainWnd()));
}

}  // namespace game_wnd_test

namespace game_wnd_test {

// The default skin's two packs with every picture the table can do without
// (all but kFramePictures and kTablePictures) replaced by a hostile MNG file
// the fuzzer found (it declares a frame of 8200 x 7245 and cuts a delta
// picture short), or, with `hostile` false, the skin's own pictures.
std::pair<std::string, std::string> SkinWithHostileExtras(bool hostile) {
  const char* source = std::getenv("TAVREL_SOURCE_DIR");
  const auto mng = plat::fs::read_file(std::string(source ? source : ".") +
                                       "/fuzz/corpus/image_mng/huge_frame_with_a_cut_delta_picture.mng");
  EXPECT_TRUE(mng.has_value());
  const std::string_view bad(mng ? reinterpret_cast<const char*>(mng->data()) : "",
                             mng ? mng->size() : 0);
  SkinPainter painter;
  test::PackWriter packs[2];
  for (const SkinRow& row : SkinPictures()) {
    const int pack = row.pack == SkinPack::frame ? 0 : 1;
    const std::span<const char* const> needed =
        pack == 0 ? std::span<const char* const>(kFramePictures)
                  : std::span<const char* const>(kTablePictures);
    const bool optional = std::none_of(needed.begin(), needed.end(), [&](const char* name) {
      return std::string(name) == row.name;
    });
    const std::string resource = std::string(row.name) + ".imge";
    if (hostile && optional) {
      packs[pack].add(resource, ".mng", bad);
      continue;
    }
    const std::vector<uint8_t> file = EncodeSkinPicture(painter.Paint(row));
    packs[pack].add(resource, ".pps",
                    std::string_view(reinterpret_cast<const char*>(file.data()), file.size()));
  }
  const std::vector<uint8_t> frame = packs[0].build(), common = packs[1].build();
  return {std::string(frame.begin(), frame.end()), std::string(common.begin(), common.end())};
}

// A skin whose every optional picture is a hostile MNG brings the table up
// as a clean one does: each such picture is refused once, in microseconds,
// and is not decoded again while the table plays on; the pictures read and
// the window shown are those of the clean skin, less the refused ones.
TEST(DamagedSkins, HostilePicturesAreRefusedOnceAndTheTableComesUp) {
  struct Start {
    size_t refusals = 0;  // MNG refusals in the log
    size_t cached = 0;    // pictures decoded
    bool shown = false;
  };
  auto start = [](bool hostile) {
    test::HeadlessPlatform platform;
    const auto [frame, common] = SkinWithHostileExtras(hostile);
    const std::string skins = platform.folders().program() + "skins/";
    EXPECT_TRUE(plat::fs::create_directories(skins));
    EXPECT_TRUE(plat::fs::write_file_atomic(skins + "frame.wzr", frame));
    EXPECT_TRUE(plat::fs::write_file_atomic(skins + "common.wzr", common));
    Start s;
    const plat::LogSink before = plat::set_log_sink([&](std::string_view line) {
      if (line.find("MNG picture refused") != std::string_view::npos) ++s.refusals;
    });
    auto app = std::make_unique<WndTestApp>();
    app->SetOffline(true);
    EXPECT_TRUE(app->InitInstance());
    for (int i = 0; i < 100; ++i) {  // two seconds of play: frames, retries
      platform.clock().advance(20);
      plat::pump();
    }
    s.shown = plat::is_window(app->GetMainWnd()) && plat::is_visible(app->GetMainWnd());
    auto* wnd = app->GetMainFrame() ? dynamic_cast<CGameWnd*>(app->GetMainFrame()->GetRootObject())
                                    : nullptr;
    EXPECT_NE(wnd, nullptr);
    if (wnd && wnd->GetPaintModule()) s.cached = wnd->GetPaintModule()->GetImageCache().GetCount();
    app.reset();
    plat::set_log_sink(before);
    return s;
  };
  const Start clean = start(false), hostile = start(true);
  EXPECT_TRUE(clean.shown);
  EXPECT_TRUE(hostile.shown);
  EXPECT_EQ(clean.refusals, 0u);
  EXPECT_GT(hostile.refusals, 0u);
  size_t optional = 0;
  for (const SkinRow& row : SkinPictures())
    optional += std::none_of(std::begin(kFramePictures), std::end(kFramePictures),
                             [&](const char* n) { return std::string(n) == row.name; }) &&
                std::none_of(std::begin(kTablePictures), std::end(kTablePictures),
                             [&](const char* n) { return std::string(n) == row.name; });
  EXPECT_LE(hostile.refusals, optional) << "a refused picture is not decoded again";
  EXPECT_LE(hostile.cached + hostile.refusals, clean.cached)
      << "no more pictures are decoded than with the clean skin";
}

}  // namespace game_wnd_test
