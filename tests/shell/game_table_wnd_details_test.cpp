// The table window's player details, boards and match wait objects over the
// project's default skin in a headless engine: what the detail boards say
// and where they stand, the hover fade and the hold, the user card through
// the hall, the character pictures with their fallback, the wait animation,
// the placed board, the message board and the sign-up pause.
#include <gtest/gtest.h>

#include <climits>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/canvas_object.h"
#include "engine/core/image_object.h"
#include "engine/core/input_module.h"
#include "engine/widgets/button_control.h"
#include "engine/widgets/event_sequencer.h"
#include "engine/widgets/glyph_text_control.h"
#include "engine/core/object_module.h"
#include "net/game_channel.h"
#include "panels/system_msg_box.h"
#include "platform/file_system.h"
#include "platform/folders.h"
#include "platform/profile.h"
#include "shell/game_table_wnd.h"
#include "shell/match_player_record.h"
#include "shell/platform_helpers.h"
#include "tests/support/default_skin_table_wnd.h"
#include "tests/support/hall_stub.h"
#include "tests/support/headless_platform.h"
#include "tests/support/panel_harness.h"
#include "tests/support/temp_folder.h"
#include "tools/table_skin/table_skin.h"

namespace game_table_wnd_details_test {

using Lines = std::vector<std::string>;

// Stands in for the server connection: a request is written to the log and answered with 1, and
// nothing is sent. The log belongs to the caller and must outlive the channel.
class InfoChannel : public CGameChannel {
 public:
  explicit InfoChannel(Lines* log) : log_(log) {}
  int Request201230(uint32_t user) override {
    log_->push_back("201230 " + std::to_string(user));
    return 1;
  }
  int Request201231() override {
    log_->push_back("201231");
    return 1;
  }
  int Request201232() override {
    log_->push_back("201232");
    return 1;
  }

 private:
  Lines* log_;
};

// Hands the window a channel that logs into sent, so a test reads the window's requests from the
// app. The list is declared before the channel that is given its address and so outlives it.
class DetailsApp : public test::CardTestApp {
 public:
  DetailsApp() : requests(&sent) {}
  Lines sent;
  InfoChannel requests;
  CGameChannel* GetGameChannel() override { return &requests; }
};

// The game's window with the default skin, recording the texts its boards
// draw ("x,y RRGGBB text" in the canvas's colour) and, when asked, the
// user cards and hall addresses instead of acting.
class DetailsWnd : public CGameTableWnd {
 public:
  explicit DetailsWnd(CGameAppBase* app) : CGameTableWnd(app) {}
  Lines lines;
  Lines calls;
  bool record_cards = false;
  int32_t disconnects = 0;

  // The packs come from memory, so the tests need no skin files on disk.
  void LoadSkins() override {
    for (const std::vector<uint8_t>& pack : test::DefaultSkinPacks())
      LoadPackMemory(pack.data(), uint32_t(pack.size()));
  }
  // Bare objects take the places of the game's own view and subsystem. The view is still laid out,
  // and its rectangle is what the boards are placed against; one test turns the subsystem into the
  // user list.
  void CreateChildren() override {
    SetSubSystem(new CViewObject);
    SetGameView(new CViewObject);
  }
  void ShowUserInfo(int32_t user, int32_t hide) override {
    if (!record_cards) return CGameTableWnd::ShowUserInfo(user, hide);
    calls.push_back("card " + std::to_string(user) + " " + std::to_string(hide));
  }
  // Lets a test choose the number of disconnections behind the board's rate.
  int32_t GetUserDisconnects(const UserRecord&) override { return disconnects; }
  // Empties the log by swapping it out, so the next call gives only what was drawn since this one.
  Lines TakeLines() {
    Lines out;
    out.swap(lines);
    return out;
  }

 protected:
  // Notes the text as it was handed over, before any shortening, with the colour set on the canvas
  // at that moment. The base then really draws it, which the tests that compare pixels depend on.
  void DrawBoardLine(CCanvasObject* board, int32_t x, int32_t y, const char* text,
                     bool markup) override {
    char head[32];
    std::snprintf(head, sizeof head, "%d,%d %06X ", int(x), int(y), unsigned(board->GetTextColour()));
    lines.push_back(head + std::string(text));
    CGameTableWnd::DrawBoardLine(board, x, y, text, markup);
  }
  void OpenThroughHall(const char* address) override {
    calls.push_back(std::string("hall ") + address);
  }
};

class DetailsTest : public testing::Test {
 protected:
  // Match mode and the own user are set before the window is made, because the match tests expect
  // the wait objects as soon as it has started. The view's rectangle is read last, after the
  // layout and two frames, and the expected board positions are worked out from it.
  explicit DetailsTest(bool match = false) {
    app.SetMatchMode(match);
    app.SeatOwnUser(1000, 0, "Me");
    wnd = new DetailsWnd(&app);
    engine = std::make_unique<test::PanelEngine>(1024, 900, wnd);
    wnd->LayoutChildren();
    engine->Frames(2);
    wnd->GetGameView()->GetViewRect(&view);
  }
  // The window was built with a pointer to app, so the engine that owns it is taken down while the
  // app and the platform still stand.
  ~DetailsTest() override { engine.reset(); }

  // Calls the window's handler directly, past the engine's queue, so the effect is there on
  // return. For the board events used here p1 carries the user id and p2 the address of a
  // MouseState, which must live through the call.
  uint32_t Send(uint32_t id, uintptr_t p1 = 0, uintptr_t p2 = 0) {
    EngineEvent e{wnd->GetId(), id, p1, p2};
    return wnd->OnEvent(&e);
  }
  // Fills the app's own seat record and returns it, so later changes through the pointer are seen
  // at the next drawing. The record is zeroed first, which leaves unnamed fields at 0; the name
  // must fit its field with the closing NUL.
  UserRecord* Seat(int chair, int32_t id, const char* name) {
    UserRecord* u = app.GetSeatUser(chair);
    std::memset(u, 0, sizeof *u);
    u->userId = id;
    u->chair = chair;
    std::strcpy(u->nickname, name);
    return u;
  }
  // Null until details have been drawn for the first time.
  CCanvasObject* board() { return wnd->detailBoard; }

  test::HeadlessPlatform platform;
  DetailsApp app;
  DetailsWnd* wnd;  // owned by the engine
  std::unique_ptr<test::PanelEngine> engine;
  RECT view{};
};

// ---- the detail boards ------------------------------------------------------

TEST_F(DetailsTest, ThePlayerBoardListsTheRecordWithTheRoomsCurrencyFirst) {
  UserRecord* bob = Seat(1, 55, "Bob");
  bob->silver = 1234;
  bob->score = 50;
  std::strcpy(bob->levelName, "新手");
  bob->wins = 3;
  bob->losses = 1;
  bob->state = 17;
  char title[16];
  // Taken from the same helper as the board's own line, so the test fixes the line's place and
  // colour but not the wording of the title.
  const std::string wealth = std::string("财富等级 ： ") + GetWealthTitle(1234, title);

  wnd->ShowPlayerDetail(reinterpret_cast<const uint8_t*>(bob));
  ASSERT_NE(board(), nullptr);
  EXPECT_FALSE(board()->IsVisible());  // drawn, not placed
  EXPECT_EQ(wnd->shownUserId, 55);
  EXPECT_EQ(wnd->characterId1, 17);
  // The name and eleven lines, 18 pixels apart from 70 to 250. The first two after the name carry
  // the room's currency in a colour of their own. The last is 3 wins out of 3 + 1 + 0 games,
  // 75.00%.
  EXPECT_EQ(wnd->TakeLines(),
            (Lines{"195,46 38D8E6 Bob", "145,70 5BE8D6    积 分 ： 50",
                   "145,88 5BE8D6    级 别 ： 新手", "145,106 CDECD1    银 子 ： 1234 两",
                   "145,124 CDECD1 " + wealth, "145,142 CDECD1    经 验 ： 0",
                   "145,160 CDECD1 断 线 率 ： 0.00%", "145,178 CDECD1    网 速 ： 0",
                   "145,196 CDECD1    赢 局 ： 3", "145,214 CDECD1    输 局 ： 1",
                   "145,232 CDECD1    和 局 ： 0", "145,250 CDECD1    胜 率 ： 75.00%"}));

  // With the silver flag the silver and the wealth title move up to the two highlighted lines, and
  // the score drops to the third in the common colour. The number of lines stays 12.
  app.SetRoomFlags(kRoomFlagSilver);
  wnd->ShowPlayerDetail(reinterpret_cast<const uint8_t*>(bob));
  const Lines silver = wnd->TakeLines();
  ASSERT_EQ(silver.size(), 12u);
  EXPECT_EQ(silver[1], "145,70 5BE8D6    银 子 ： 1234 两");
  EXPECT_EQ(silver[2], "145,88 5BE8D6 " + wealth);
  EXPECT_EQ(silver[3], "145,106 CDECD1    积 分 ： 50");
}

TEST_F(DetailsTest, RatesOfNoGamesAndOfSome) {
  struct Case {
    int32_t wins, losses, draws, disconnects;
    const char* win_rate;
    const char* disconnect_rate;
  };
  // No games at all count as 100%, written without decimals, and there is no division by zero.
  // Draws count as games: 1 of 3 is 33.33%. Disconnections do not add to the games: with one in
  // four games their rate is 25.00% and the win rate stays 75.00%.
  const Case cases[] = {{0, 0, 0, 0, "100%", "0.00%"},
                        {3, 1, 0, 0, "75.00%", "0.00%"},
                        {3, 1, 0, 1, "75.00%", "25.00%"},
                        {1, 1, 1, 0, "33.33%", "0.00%"}};
  UserRecord* bob = Seat(1, 55, "Bob");
  for (const Case& c : cases) {
    bob->wins = c.wins;
    bob->losses = c.losses;
    bob->draws = c.draws;
    wnd->disconnects = c.disconnects;
    wnd->ShowPlayerDetail(reinterpret_cast<const uint8_t*>(bob));
    const Lines lines = wnd->TakeLines();
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[11], std::string("145,250 CDECD1    胜 率 ： ") + c.win_rate) << c.wins;
    EXPECT_EQ(lines[6], std::string("145,160 CDECD1 断 线 率 ： ") + c.disconnect_rate);
  }
}

// A match record with known results: 3 wins to 1 loss give 75.00%, the points read 30/100, and
// this match stands at 2 to 1. Fields not set here are 0, hence the zero draws.
MatchPlayerRecord MatchRecord(uint32_t user, const char* name) {
  MatchPlayerRecord r{};
  r.userId = user;
  r.character = 3;
  std::strcpy(r.nickname, name);
  r.grade = 2;
  r.gradePoints = 30;
  r.nextGradePoints = 100;
  r.wins = 3;
  r.losses = 1;
  r.matchWins = 2;
  r.matchLosses = 1;
  return r;
}

TEST_F(DetailsTest, TheMatchBoardShowsGradeResultsAndThisMatch) {
  const MatchPlayerRecord r = MatchRecord(66, "Ann");
  wnd->ShowMatchPlayerDetail(reinterpret_cast<const uint8_t*>(&r), sizeof r);
  EXPECT_EQ(wnd->TakeLines(),
            (Lines{"190,45 38D8E6 Ann", "155,70 CDECD1 段位", "155,100 CDECD1 段位分",
                   "205,100 CDECD1 30/100", "155,130 CDECD1 赢", "205,130 CDECD1 3",
                   "155,150 CDECD1 输", "205,150 CDECD1 1", "155,170 CDECD1 和",
                   "205,170 CDECD1 0", "155,190 CDECD1 胜率", "205,190 CDECD1 75.00%",
                   "155,220 CDECD1 本场", "205,220 CDECD1 <c=255>2胜<c=65280>1负<c=1892862>0平"}));
  EXPECT_EQ(wnd->characterId1, 3);

  // A record one byte short, or none, draws nothing.
  wnd->ShowMatchPlayerDetail(reinterpret_cast<const uint8_t*>(&r), sizeof r - 1);
  wnd->ShowMatchPlayerDetail(nullptr, 0);
  EXPECT_TRUE(wnd->TakeLines().empty());
}

TEST_F(DetailsTest, TheServersRecordHoldsTheBoardBesideTheUserListAndHoverLeavesItBe) {
  const MatchPlayerRecord r = MatchRecord(66, "Ann");
  // Unlike ShowMatchPlayerDetail, which only draws, this also places the board and sets the hold.
  wnd->RefreshMatchPlayers(reinterpret_cast<const uint8_t*>(&r), sizeof r);
  ASSERT_NE(board(), nullptr);
  // GetX and GetY give an object's middle, so half the size separates them from its edges: a board
  // at right - half_w touches the view's right edge.
  const double half_w = board()->GetWidth() / 2, half_h = board()->GetHeight() / 2;
  EXPECT_TRUE(board()->IsVisible());
  EXPECT_EQ(board()->GetZ(), 70000.0);
  EXPECT_EQ(wnd->detailBoardHold, 1);
  // Without a user list: at a third of the view's height.
  EXPECT_EQ(board()->GetX(), view.right - half_w);
  EXPECT_NEAR(board()->GetY(), view.top + (view.bottom - view.top) / 3.0, 1e-3);
  EXPECT_TRUE(wnd->IsShowingUserDetail(66));

  // Held: leaving does not fade it.
  MouseState away;
  // The point (1, 1) is off the board, so this leave would start the fade if the board were not
  // held. One second is enough for the whole fade, as the test of the unheld board shows.
  away.x = away.y = 1;
  Send(kTableEventDetailLeft, 0, reinterpret_cast<uintptr_t>(&away));
  engine->RunFor(1000);
  EXPECT_TRUE(board()->IsVisible());
  EXPECT_EQ(board()->GetAlpha(), 1.0);

  // Asked for again while it shows.
  wnd->RequestMatchInfo();
  EXPECT_EQ(app.sent, (Lines{"201230 66"}));

  // The close clears the hold and hides it; then nothing is asked.
  Send(kTableEventDetailClosed);
  EXPECT_EQ(wnd->detailBoardHold, 0);
  EXPECT_FALSE(board()->IsVisible());
  wnd->RequestMatchInfo();
  EXPECT_EQ(app.sent.size(), 1u);

  // With a user list the board stands beside its top, kept inside the view.
  auto* list = wnd->GetSubSystem();
  list->SetName("UserListBar");
  list->SetSize(100, 200);
  list->MoveTo(700, 200);  // top 100
  wnd->RefreshMatchPlayers(reinterpret_cast<const uint8_t*>(&r), sizeof r);
  EXPECT_EQ(board()->GetY(), 100 + half_h);
  // The list's top is now 1000 - 100 = 900. A board beside it would reach below the view, so it is
  // moved up until its lower edge meets the view's.
  list->MoveTo(700, 1000);
  wnd->RefreshMatchPlayers(reinterpret_cast<const uint8_t*>(&r), sizeof r);
  EXPECT_EQ(board()->GetY(), view.bottom - half_h);
}

TEST_F(DetailsTest, AnUnheldBoardFadesOutWhenThePointerLeavesForElsewhere) {
  UserRecord* bob = Seat(1, 55, "Bob");
  wnd->ShowPlayerDetail(reinterpret_cast<const uint8_t*>(bob));
  wnd->ShowSmallPlayerBoard(55, 300, 300);
  ASSERT_TRUE(board()->IsVisible());

  // Leaving onto the board itself keeps it; a leave for another user too.
  MouseState on;
  on.x = int32_t(board()->GetX());
  on.y = int32_t(board()->GetY());
  Send(kTableEventDetailLeft, 0, reinterpret_cast<uintptr_t>(&on));
  // User 55 is the one shown, so news that the pointer left user 56 must not fade the board.
  Send(kTableEventPlayerBoardLeft, 56);
  engine->RunFor(1000);
  EXPECT_TRUE(board()->IsVisible());
  EXPECT_EQ(board()->GetAlpha(), 1.0);

  Send(kTableEventPlayerBoardLeft, 55);
  engine->RunFor(1000);
  EXPECT_FALSE(board()->IsVisible());
  EXPECT_EQ(board()->GetAlpha(), 0.0);

  // Placing it again shows it whole.
  wnd->ShowSmallPlayerBoard(55, 300, 300);
  EXPECT_TRUE(board()->IsVisible());
  EXPECT_EQ(board()->GetAlpha(), 1.0);
}

TEST_F(DetailsTest, TheSmallBoardStandsBesideThePointAndInsideTheView) {
  UserRecord* bob = Seat(1, 55, "Bob");
  wnd->ShowSmallPlayerBoard(55, 10, 10);  // no board yet: nothing
  wnd->ShowPlayerDetail(reinterpret_cast<const uint8_t*>(bob));
  const double hw = board()->GetWidth() / 2, hh = board()->GetHeight() / 2;
  // The board keeps this distance from the view's edges, so top, bottom and left are the nearest
  // its middle may come to them.
  const double m = 34;  // the default skin's "PlayerBoardSmall" height
  const double top = view.top + hh + m, bottom = view.bottom - hh - m, left = view.left + hw + m;
  const double mid_x = (view.left + view.right) / 2.0;
  // The cases below are written with fixed numbers that hold only for this board height and this
  // view. If the skin or the layout changes, these lines fail first and say why.
  ASSERT_EQ(hh, 170);
  ASSERT_EQ(view.top, 25);
  ASSERT_EQ(view.bottom, 896);  // the middle at 460.5
  struct Case {
    const char* name;
    int x, y;
    double bx, by;
  };
  const int right_of_middle = int(mid_x) + 100, left_of_middle = int(mid_x) - 1;
  // Above the middle the board hangs below the point, 300 + 170 = 470; below it the board stands
  // above, 700 - 170 = 530. At the top edge 25 + 170 = 195 is too near and becomes 25 + 170 + 34 =
  // 229. At the bottom 896 - 170 = 726 is drawn back to 896 - 170 - 34 = 692.
  const Case cases[] = {
      {"left of the middle goes right, above goes down", left_of_middle, 300,
       left_of_middle + hw, 470},
      {"right of the middle goes left, below goes up", right_of_middle, 700,
       right_of_middle - hw, 530},
      {"the top edge", right_of_middle, view.top, right_of_middle - hw, top},
      {"the bottom edge", right_of_middle, view.bottom, right_of_middle - hw, bottom},
      {"the left edge", view.left, 300, left, 470},
  };
  for (const Case& c : cases) {
    wnd->ShowSmallPlayerBoard(55, c.x, c.y);
    EXPECT_EQ(board()->GetX(), c.bx) << c.name;
    EXPECT_EQ(board()->GetY(), c.by) << c.name;
    EXPECT_TRUE(board()->IsVisible()) << c.name;
    EXPECT_EQ(board()->GetZ(), 70000.0) << c.name;
  }
}

// ---- clicks and the user card ----------------------------------------------------

TEST_F(DetailsTest, ASeatedPlayerOfARandomTableRoomSeesOnlyHisOwnDetails) {
  struct Case {
    bool random, looker;
    int32_t user;
    bool shown;
  };
  // User 1000 is the own player. Only a seated player in a room of random tables is kept from
  // seeing others; an onlooker there sees user 55, and so does a player in an ordinary room.
  const Case cases[] = {{false, false, 55, true}, {true, false, 55, false},
                        {true, false, 1000, true}, {true, true, 55, true}};
  wnd->record_cards = true;
  MouseState at;
  for (const Case& c : cases) {
    app.GetRoomInfo().roomOptions = c.random ? int32_t(kRoomOptionRandomTables) : 0;
    app.GetCommandLine().looker = c.looker;
    Send(kTableEventPlayerBoardClicked, uintptr_t(c.user), reinterpret_cast<uintptr_t>(&at));
    EXPECT_EQ(wnd->calls, c.shown ? Lines{"card " + std::to_string(c.user) + " 1"} : Lines{})
        << c.random << c.looker << c.user;
    wnd->calls.clear();
  }
  // A click without its position record does nothing.
  Send(kTableEventPlayerBoardClicked, 55);
  EXPECT_TRUE(wnd->calls.empty());
}

TEST_F(DetailsTest, OnlineTheHallShowsItsCardOfflineTheBoardShowsAtTheCursor) {
  test::HallStub hall(platform.folders().bus());
  ASSERT_NE(hall.handle(), 0u);
  // From here on the window has a living hall to post to, so the card is asked of it instead of
  // being drawn here.
  app.GetCommandLine().hallWnd = int32_t(hall.handle());
  UserRecord* bob = Seat(1, 55, "Bob");
  wnd->ShowPlayerDetail(reinterpret_cast<const uint8_t*>(bob));
  wnd->ShowSmallPlayerBoard(55, 300, 300);

  // The second argument asks for the board to be hidden as well. The hall is told the user id,
  // here 55.
  wnd->ShowUserInfo(55, 1);
  EXPECT_EQ(hall.wait_for("post"), "post 0x9108 0 55");
  EXPECT_FALSE(board()->IsVisible());

  // The card at the cursor is the shown user's, the board left as it is.
  wnd->ShowSmallPlayerBoard(55, 300, 300);
  wnd->ShowUserCardAtCursor();
  EXPECT_EQ(hall.wait_for("post"), "post 0x9108 0 55");
  EXPECT_TRUE(board()->IsVisible());

  // Offline nothing goes to the hall: the board is drawn and placed.
  app.SetOffline(true);
  // Hidden first, so that the board being visible further down can only come from the offline
  // path.
  board()->Hide();
  wnd->ShowUserInfo(56, 1);  // unknown: nothing
  EXPECT_FALSE(board()->IsVisible());
  wnd->ShowUserInfo(55, 1);
  EXPECT_TRUE(board()->IsVisible());
  EXPECT_EQ(wnd->TakeLines()[0], "195,46 38D8E6 Bob");
  // Waits a short while for a post that must not come; the empty string means none arrived.
  EXPECT_EQ(hall.wait_for("post", 300), "");
}

// ---- character pictures -------------------------------------------------------------

TEST_F(DetailsTest, ACharacterWithoutPicturesShowsCharacterZero) {
  // No pictures at all: no key.
  EXPECT_EQ(GetCharacterPicture(17, 2), "");
  // From here character 0 has its pictures, which the others fall back on.
  ASSERT_TRUE(WriteCharacterPictures(plat::folders().program));
  // Character 5 has its own small picture only.
  const std::string five = plat::folders().program + "Share/Image/Character/5/";
  ASSERT_TRUE(plat::fs::create_directories(five));
  const std::vector<uint8_t> png = CharacterPicture(1);
  ASSERT_TRUE(plat::fs::write_file_atomic(five + "32x32.png", png));

  struct Case {
    int32_t character, kind;
    const char* key;
  };
  // The fallback goes by picture, not by character: 5 has kind 1 of its own but takes kind 2 from
  // character 0. The key names the character really used, so a missing 17 gives "Character0Type2".
  const Case cases[] = {{17, 2, "Character0Type2"}, {17, 3, "Character0Type3"},
                        {5, 1, "Character5Type1"},  {5, 2, "Character0Type2"},
                        {0, 7, "Character0Type7"}};
  for (const Case& c : cases) {
    EXPECT_EQ(GetCharacterPicture(c.character, c.kind), c.key) << c.character << " " << c.kind;
    // Asking for the key must also have loaded the picture, since the boards fetch it from the
    // window by that name.
    EXPECT_NE(wnd->GetResourceData((std::string(c.key) + ".imge").c_str()), nullptr) << c.key;
  }
  // The picture's size kind is in the key, the file's size in the picture.
  EXPECT_EQ(wnd->LoadResource("Character0Type7", 0).width, 135);
  EXPECT_EQ(wnd->LoadResource("Character5Type1", 0).width, 32);
}

// ---- the message board and the quit board --------------------------------------

// The pixels of a board's canvas in a rectangle, for comparing two drawings.
std::vector<uint32_t> BoardPixels(CCanvasObject* board, int left, int top, int right,
                                  int bottom) {
  // Row by row from the top; right and bottom are not included. Two results can be compared only
  // when they were taken with the same rectangle.
  std::vector<uint32_t> out;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) out.push_back(board->GetPixelColour(x, y));
  return out;
}

// The longest values the records hold keep every line inside the board: its
// right band (the frame and the margin before it) looks as it does for short
// values; the long lines end in dots.
TEST_F(DetailsTest, TheLongestValuesStayInsideThePlayerBoard) {
  UserRecord* bob = Seat(1, 55, "Bob");
  wnd->ShowPlayerDetail(reinterpret_cast<const uint8_t*>(bob));
  ASSERT_NE(board(), nullptr);
  const int w = board()->GetPixelWidth(), h = board()->GetPixelHeight();
  // The last 14 columns over the full height, taken while the values are short, are the measure
  // for the long ones.
  const std::vector<uint32_t> band = BoardPixels(board(), w - 14, 0, w, h);
  wnd->TakeLines();

  // One byte less than each field is filled. Seat zeroed the record, so the last byte is still the
  // NUL that ends the text.
  std::memset(bob->nickname, 'N', sizeof bob->nickname - 1);
  std::memset(bob->levelName, 'L', sizeof bob->levelName - 1);
  // INT32_MIN is the longest number to print, eleven characters with its sign. The three counts
  // together come to -2147483649, one below what 32 bits hold, so the rates meet their extremes
  // too.
  bob->silver = INT32_MIN;
  bob->score = INT32_MIN;
  bob->wins = INT32_MAX;
  bob->losses = INT32_MIN;
  bob->draws = INT32_MIN;
  // Both orders of the lines are tried, because the flag changes which values stand in the
  // highlighted places.
  for (bool silver : {false, true}) {
    app.SetRoomFlags(silver ? kRoomFlagSilver : 0);
    wnd->ShowPlayerDetail(reinterpret_cast<const uint8_t*>(bob));
    EXPECT_EQ(BoardPixels(board(), w - 14, 0, w, h), band) << (silver ? "silver" : "score");
    const Lines lines = wnd->TakeLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].find("NNNN"), std::string::npos);  // the name was handed over whole
  }
}

TEST_F(DetailsTest, ALongMessageKeepsAboveTheBoardsOkButton) {
  wnd->ShowMessageBoard("报名成功", 0xFFFFFF, 16);
  CCanvasObject* b = wnd->messageBoard;
  ASSERT_NE(b, nullptr);
  const int w = b->GetPixelWidth(), h = b->GetPixelHeight();
  // From the OK button's middle down (the button is an object of its own).
  const std::vector<uint32_t> below = BoardPixels(b, 0, 163, w, h);
  std::string text;
  // Forty times seven characters, 280 in all, far more than the board can show.
  for (int i = 0; i < 40; ++i) text += "很长的系统提示";
  wnd->ShowMessageBoard(text.c_str(), 0xFFFFFF, 16);
  EXPECT_EQ(BoardPixels(b, 0, 163, w, h), below);
  // The text did fill the board down to there.
  wnd->ShowMessageBoard("", 0xFFFFFF, 16);
  const std::vector<uint32_t> empty = BoardPixels(b, 0, 100, w, 140);
  wnd->ShowMessageBoard(text.c_str(), 0xFFFFFF, 16);
  EXPECT_NE(BoardPixels(b, 0, 100, w, 140), empty);
}

TEST_F(DetailsTest, TheMessageBoardShowsAtAThirdOfTheViewAndItsOkHidesIt) {
  wnd->ShowMessageBoard("报名成功", 0xFFFFFF, 16);
  CCanvasObject* b = wnd->messageBoard;
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(b->IsVisible());
  // The board's middle is at half the view's width and a third of its height, counted from the
  // view's own corner and not the window's.
  EXPECT_EQ(b->GetX(), view.left + (view.right - view.left) / 2.0);
  EXPECT_NEAR(b->GetY(), view.top + (view.bottom - view.top) / 3.0, 1e-3);
  EXPECT_EQ(engine->TakeSounds().size(), 1u);  // the skin's "snd_dang"
  // Its OK button, over the board, hides it.
  engine->Frames(2);
  engine->MouseMove(int(b->GetLeft()) + 135, int(b->GetTop()) + 163);
  engine->Click(int(b->GetLeft()) + 135, int(b->GetTop()) + 163);
  engine->Frames(2);
  EXPECT_FALSE(b->IsVisible());
  // Shown again, the same board.
  wnd->ShowMessageBoard("x", 0xFF, 12);
  // The pointer must be the same: the board is hidden and refilled, not made again for each
  // message.
  EXPECT_EQ(wnd->messageBoard, b);
  EXPECT_TRUE(b->IsVisible());
}

TEST_F(DetailsTest, TheQuitBoardIsMadeOnceAndItsOkCloses) {
  wnd->ShowQuitConfirmBoard();
  CCanvasObject* b = wnd->quitBoard;
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(b->IsVisible());
  EXPECT_EQ(b->GetX(), (view.left + view.right) / 2.0);
  // Cancel hides it; shown again it is the same board.
  engine->Frames(2);
  // Cancel sits at 200, 163 from the board's corner. The button is reached by the pointer as a
  // player would, not by sending its event.
  engine->MouseMove(int(b->GetLeft()) + 200, int(b->GetTop()) + 163);
  engine->Click(int(b->GetLeft()) + 200, int(b->GetTop()) + 163);
  engine->Frames(2);
  EXPECT_FALSE(b->IsVisible());
  wnd->ShowQuitConfirmBoard();
  EXPECT_EQ(wnd->quitBoard, b);
  EXPECT_TRUE(b->IsVisible());
}

TEST_F(DetailsTest, TheQuitBoxWithALinkAnswersQuitOrCloseAndKeepsItsLink) {
  // One more than the popups counted so far, which is what the counter must read once the box is
  // open.
  const int32_t count = wnd->GetIntSetting(kLayoutPopupCount) + 1;
  EXPECT_EQ(wnd->ShowQuitBox2("银子不够了", "http://pay.example/x", 1, 10, 0x11, "wzf没钱", nullptr,
                              nullptr),
            1);
  engine->Frames(2);
  CSystemMsgBox* box = nullptr;
  // The point is the middle of the 1024 by 900 window. What lies there may be a part of the box,
  // so the search climbs through the parents until it meets the box itself or runs out.
  for (CEngineObject* o = engine->objects()->ObjectAt(512, 450); o && !box; o = o->GetParent())
    box = dynamic_cast<CSystemMsgBox*>(o);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(wnd->GetIntSetting(kLayoutPopupCount), count);
  // The height grows by 2 with the count, so a later box stands above an earlier one.
  EXPECT_EQ(box->GetZ(), 90000.0 + 2 * count);
  EXPECT_EQ(box->GetLink(), "http://pay.example/x");
  // The box reports to the window by event: OK means that quitting is confirmed, Cancel only that
  // the board is closed.
  EXPECT_EQ(box->GetOkResult().target, wnd->GetId());
  EXPECT_EQ(box->GetOkResult().id, kTableEventQuitConfirmed);
  EXPECT_EQ(box->GetCancelResult().id, kTableEventQuitBoardOk);
}

TEST_F(DetailsTest, TheAutoPlayAnimationLoopsWhileOn) {
  wnd->ShowAutoPlaying(0);  // made, hidden
  ASSERT_NE(wnd->autoPlaying, nullptr);
  EXPECT_FALSE(wnd->autoPlaying->IsVisible());
  wnd->ShowAutoPlaying(1);
  EXPECT_TRUE(wnd->autoPlaying->IsVisible());
  EXPECT_EQ(wnd->autoPlaying->GetZ(), 52000.0);
  // Two seconds of engine time must not end the animation; it stays until it is switched off.
  engine->RunFor(2000);
  EXPECT_TRUE(wnd->autoPlaying->IsVisible());
  wnd->ShowAutoPlaying(0);
  EXPECT_FALSE(wnd->autoPlaying->IsVisible());
}

// ---- match mode ---------------------------------------------------------------------

class MatchDetailsTest : public DetailsTest {
 protected:
  // The same fixture with match mode on from the start, which is when the window makes its match
  // wait objects.
  MatchDetailsTest() : DetailsTest(true) {}
};

TEST_F(MatchDetailsTest, AClickOnAPlayerWithoutChairRecordClearsTheCharacterAndTheShopStaysShut) {
  const std::string ini = plat::folders().program + "vrsk.ini";
  // The shop's host is read from this file in the program folder, so it has to be there before the
  // shop event. The address is built from it and the shown character: 17 gives "?clothesid=17".
  ASSERT_TRUE(plat::write_profile_string("ADVERT", "Shop", "shop.example", ini));
  ChairRecord* chair = app.GetChairRecord(2);
  chair->userId = 77;
  chair->state = 17;
  std::strcpy(chair->nickname, "Cat");
  // These three end up on the match board as the grade, the points and the points for the next
  // grade; the last two give the line "5/9".
  chair->value = 1;
  chair->word25 = 5;
  chair->word66 = 9;
  MouseState at;
  Send(kTableEventPlayerBoardClicked, 77, reinterpret_cast<uintptr_t>(&at));
  const Lines lines = wnd->TakeLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "190,45 38D8E6 Cat");
  EXPECT_EQ(lines[3], "205,100 CDECD1 5/9");
  EXPECT_FALSE(board()->IsVisible());  // hidden until placed
  Send(kTableEventCharacterShop);
  EXPECT_EQ(wnd->calls, (Lines{"hall http://shop.example/?clothesid=17"}));

  // Placed so that it is visible, which gives the click on the unknown user something to hide.
  wnd->ShowSmallPlayerBoard(77, 300, 300);
  // No chair holds user 78. The shown user and the character both go back to -1, and with no
  // character the shop event opens nothing.
  Send(kTableEventPlayerBoardClicked, 78, reinterpret_cast<uintptr_t>(&at));
  EXPECT_EQ(wnd->shownUserId, -1);
  EXPECT_EQ(wnd->characterId1, -1);
  EXPECT_FALSE(board()->IsVisible());
  wnd->calls.clear();
  Send(kTableEventCharacterShop);
  EXPECT_TRUE(wnd->calls.empty());
}

TEST_F(MatchDetailsTest, TheWaitObjectsAreMadeAndTheAnimationTakesOnlyItsKinds) {
  ASSERT_NE(wnd->waitAnimation, nullptr);
  ASSERT_NE(wnd->eventSequencer, nullptr);
  ASSERT_NE(wnd->btnSignUp, nullptr);
  ASSERT_NE(wnd->btnGiveUp, nullptr);
  for (CGlyphTextControl* t : {wnd->countdownText, wnd->feeText, wnd->roundText,
                               wnd->tablesLeftText}) {
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetGlyphHeight(), 42);
    EXPECT_NE(t->FindGlyph('7'), nullptr);
  }
  EXPECT_TRUE(wnd->btnSignUp->GetBody()->HasChild(wnd->feeText->GetId()));
  // Reads the image the animation shows at the moment, to be compared with the one a resource name
  // gives. This proves which picture was chosen, where visibility alone would not.
  const auto picture = [&] {
    ImageFrameRecord r;
    wnd->waitAnimation->GetImage()->GetFrameRecord(&r);
    return r.image;
  };
  const auto named = [&](const char* name) { return wnd->LoadResource(name, 0).image; };

  wnd->ShowWaitAnimation(2);  // not a kind: nothing
  EXPECT_FALSE(wnd->waitAnimation->IsVisible());
  struct Case {
    int32_t kind;
    const char* name;
  };
  // Kind 2 is tried again after each valid kind, to show that it neither hides the running
  // animation nor changes its picture.
  for (const Case c : {Case{3, "animation_WaitCaclRank"}, Case{4, "animation_WaitFinal"},
                       Case{1, "animation_WaitArrangeTable"}}) {
    wnd->ShowWaitAnimation(c.kind);
    EXPECT_TRUE(wnd->waitAnimation->IsVisible()) << c.kind;
    EXPECT_EQ(picture(), named(c.name)) << c.kind;
    wnd->ShowWaitAnimation(2);
    EXPECT_EQ(picture(), named(c.name)) << c.kind;
  }
  // Shown by hand, so that the hiding below has something to do.
  wnd->btnSignUp->Show();
  wnd->tablesLeftText->Show();
  wnd->HideMatchWaitUI();
  EXPECT_FALSE(wnd->waitAnimation->IsVisible());
  EXPECT_FALSE(wnd->tablesLeftText->IsVisible());
  EXPECT_FALSE(wnd->btnSignUp->IsVisible());
}

TEST_F(MatchDetailsTest, SignUpIsPausedForFiveSecondsOfEngineTime) {
  wnd->btnSignUp->Show();
  ASSERT_TRUE(wnd->btnSignUp->IsInputEnabled());
  Send(kTableEventSignUp);
  EXPECT_EQ(app.sent, (Lines{"201231"}));
  EXPECT_FALSE(wnd->btnSignUp->IsInputEnabled());
  // The two runs lie on either side of the pause: at 4900 ms the button is still off, at 5100 ms
  // it is on again. Only the engine's time counts, so the test does not really wait.
  engine->RunFor(4900);
  EXPECT_FALSE(wnd->btnSignUp->IsInputEnabled());
  engine->RunFor(200);
  EXPECT_TRUE(wnd->btnSignUp->IsInputEnabled());
  Send(kTableEventGiveUp);
  EXPECT_EQ(app.sent, (Lines{"201231", "201232"}));
  EXPECT_FALSE(wnd->btnGiveUp->IsInputEnabled());
}

TEST_F(MatchDetailsTest, ThePlacedBoardPlaysOverTheUpperThirdAndIsReused) {
  // A name the skin does not know must not leave an empty board behind.
  wnd->PlaceBoardOnView("no such picture");
  EXPECT_EQ(wnd->placedBoard, nullptr);
  wnd->PlaceBoardOnView("bit_Washout");
  CImageObject* b = wnd->placedBoard;
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(b->IsVisible());
  EXPECT_EQ(b->GetZ(), 52000.0);
  EXPECT_EQ(b->GetX(), view.left + (view.right - view.left) / 2.0);
  EXPECT_NEAR(b->GetY(), view.top + (view.bottom - view.top) / 3.0, 1e-3);
  EXPECT_EQ(b->GetWidth(), 320);
  // Makes the board faint, as a fade would leave it, to show that placing it again brings it back
  // to full strength. The object is reused and takes the new picture's width, 360 after 320.
  b->SetAlpha(0.3);
  wnd->PlaceBoardOnView("MatchResultDlg");
  EXPECT_EQ(wnd->placedBoard, b);
  EXPECT_EQ(b->GetAlpha(), 1.0);
  EXPECT_EQ(b->GetWidth(), 360);
  wnd->HidePlacedBoard();
  EXPECT_FALSE(b->IsVisible());
}

// ---- the records' readers ---------------------------------------------------------------

std::vector<uint8_t> Bytes(const void* p, size_t n) {
  // Copies the record's raw bytes, so a test can shorten or spoil them without touching the
  // record.
  const auto* b = static_cast<const uint8_t*>(p);
  return std::vector<uint8_t>(b, b + n);
}

TEST(TableRecords, ReadersStayWithinTheBytesAndEndEveryText) {
  MatchPlayerRecord r = MatchRecord(9, "x");
  // Both fields are filled to the last byte. The reader must still end them, so one character of
  // each is given up: 31 and 15 are left. The number after them is checked to show that it was not
  // overwritten.
  std::memset(r.nickname, 'n', sizeof r.nickname);  // no NUL
  std::memset(r.secondName, 's', sizeof r.secondName);
  std::vector<uint8_t> bytes = Bytes(&r, sizeof r);
  const auto read = ReadMatchPlayerRecord(bytes.data(), bytes.size());
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(std::string(read->nickname), std::string(31, 'n'));
  EXPECT_EQ(std::string(read->secondName), std::string(15, 's'));
  EXPECT_EQ(read->nextGradePoints, 100);
  EXPECT_FALSE(ReadMatchPlayerRecord(bytes.data(), bytes.size() - 1).has_value());

  // The exit request's text ends at its NUL or at the record's end.
  std::vector<uint8_t> request(24, 0);
  request[0] = 7;
  std::memcpy(request.data() + 20, "abcd", 4);
  EXPECT_EQ(ReadExitRequest(request.data(), 24)->text, "abcd");
  EXPECT_EQ(ReadExitRequest(request.data(), 22)->text, "ab");
  EXPECT_EQ(ReadExitRequest(request.data(), 22)->userId, 7);
  EXPECT_FALSE(ReadExitRequest(request.data(), 20).has_value());

  // A chair record's second name longer than the field is cut between
  // characters.
  ChairRecord chair{};
  chair.userId = 5;
  // The text has 18 bytes and the field room for 15. A plain cut would keep 14 letters and half of
  // the first Chinese character, so the cut falls back to 14.
  std::strcpy(chair.secondName, "abcdefghijklmn汉字");  // 14 + 4 bytes
  chair.value = 4;
  chair.word25 = 40;
  chair.word66 = 80;
  const MatchPlayerRecord made = MakeMatchPlayerRecord(chair);
  EXPECT_EQ(std::string(made.secondName), "abcdefghijklmn");
  EXPECT_EQ(made.grade, 4);
  EXPECT_EQ(made.gradePoints, 40);
  EXPECT_EQ(made.nextGradePoints, 80);
}

// Writes the readers' fuzz seeds when TAVREL_WRITE_CORPUS names the corpus
// folder; otherwise checks that each stored seed still reads.
TEST(TableRecords, SeedCorpusReads) {
  const MatchPlayerRecord r = MatchRecord(9, "Ann");
  // A seed starts with one byte that chooses the reader: 0 for a match record, 1 for an exit
  // request. The record follows it unchanged.
  std::vector<uint8_t> match{0};
  const std::vector<uint8_t> record = Bytes(&r, sizeof r);
  match.insert(match.end(), record.begin(), record.end());
  // One byte for the choice and 24 of record, so each place moves up by one: the user id to 1 and
  // the text from 20 to 21.
  std::vector<uint8_t> exit_request(25, 0);
  exit_request[0] = 1;
  exit_request[1] = 55;
  std::memcpy(exit_request.data() + 21, "bye", 3);
  if (const char* to = std::getenv("TAVREL_WRITE_CORPUS")) {
    test::write_text(std::string(to) + "/match_player", std::string(match.begin(), match.end()));
    test::write_text(std::string(to) + "/exit_request",
                     std::string(exit_request.begin(), exit_request.end()));
  }
  // The stored seeds are read in either case, also right after new ones were written. The variable
  // must name the source folder, or the test fails here.
  const char* source = std::getenv("TAVREL_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  for (const char* name : {"match_player", "exit_request"}) {
    const auto bytes = plat::fs::read_file(std::string(source) + "/fuzz/corpus/table_records/" + name);
    ASSERT_TRUE(bytes.has_value()) << name;
    ASSERT_FALSE(bytes->empty());
    // The first byte only chooses the reader and is left out of what the reader gets. The check
    // for an empty file above keeps this size from wrapping round.
    const uint8_t* body = bytes->data() + 1;
    const size_t n = bytes->size() - 1;
    EXPECT_TRUE((*bytes)[0] == 0 ? ReadMatchPlayerRecord(body, n).has_value()
                                 : ReadExitRequest(body, n).has_value())
        << name;
  }
}

}  // namespace game_table_wnd_details_test
