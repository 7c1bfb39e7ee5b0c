// The side bar's user list in a table window on the panel harness: rows
// filled from the application's records in both room kinds, their cells,
// backgrounds, pictures and hover; the context menu's enable rules, the
// look-on permission and the call against the loopback game server, the
// copied name and the menu's place; scrolling by wheel, buttons and notices;
// missing pictures.
#include "panels/user_list_bar.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/canvas_object.h"
#include "engine/core/input_module.h"
#include "net/table_notify_handler.h"
#include "panels/popup_menu.h"
#include "panels/popup_menu_item.h"
#include "panels/skin_scroll_bar.h"
#include "panels/user_list_text.h"
#include "platform/clipboard.h"
#include "platform/glyph_source.h"
#include "shell/game_table_wnd.h"
#include "shell/platform_helpers.h"
#include "tests/net/game_server_peer.h"
#include "tests/support/glyph_runs.h"
#include "tests/support/pack_writer.h"
#include "tests/support/panel_harness.h"
#include "tests/support/words.h"

namespace user_list_test {

using test::WireWords;

constexpr int kW = 640, kH = 480;
constexpr int kRow = 36, kHeader = 22, kScroll = 16;
// Seven rows show: the header, seven rows and the horizontal bar.
constexpr int kBarHeight = kHeader + kScroll + 7 * kRow;
constexpr int kFace = 3;  // the character whose picture the tests give

// The side bar's host: keeps the system lines it is given.
class RecordingHost : public CViewObject {
 public:
  std::vector<std::string> lines;
  uint32_t OnEvent(EngineEvent* e) override {
    if (e && e->id == kEventSystemText && e->p1) lines.push_back(reinterpret_cast<const char*>(e->p1));
    return CViewObject::OnEvent(e);
  }
};

class ListTableWnd : public CGameTableWnd {
 public:
  using CGameTableWnd::CGameTableWnd;
  RecordingHost* host = nullptr;
  std::vector<int32_t> cards;  // the users whose cards were opened
  void ShowUserInfo(int32_t user_id, int32_t hide_board) override {
    if (hide_board == 1) cards.push_back(user_id);
  }
  void CreateChildren() override {
    host = new RecordingHost;
    SetSubSystem(host);
    SetGameView(new CViewObject);
  }
};

// Keeps the call records handed to the call handler.
class CallHandler : public CTableNotifyHandler {
 public:
  std::vector<std::vector<uint8_t>> calls;
  void OnCalled(const uint8_t* body, uint32_t length) override {
    calls.emplace_back(body, body + length);
    CTableNotifyHandler::OnCalled(body, length);
  }
};

class ListApp : public test::CardTestApp {
 public:
  ListApp() { calls.SetGameApp(this); }
  CallHandler calls;
  CTableNotifyHandler* GetNotifyHandler() override { return &calls; }
};

class UserListTest : public ::testing::Test {
 protected:
  UserListTest() {
    app.AttachTableWnd(wnd);
    h.UseTableSettings(kScroll);
    h.AddSkin({{"SystemUserListBar", 64, kHeader},
               {"SystemDivide", 2, 18},
               {"UserListBlock", 64, kRow, 3},
               {"滚动角", kScroll, kScroll},
               {"bit_LookOn", 20, 20},
               {"ScrollBar_VertBack", kScroll, 64},
               {"ScrollBar_VertBtn", kScroll, 40, 3},
               {"ScrollBar_VertPattern", 8, 8},
               {"ScrollBar_VertUpBtn", kScroll, kScroll, 4},
               {"ScrollBar_VertDownBtn", kScroll, kScroll, 4},
               {"ScrollBar_HorzBack", 64, kScroll},
               {"ScrollBar_HorzBtn", 40, kScroll, 3},
               {"ScrollBar_HorzPattern", 8, 8},
               {"ScrollBar_HorzLeftBtn", kScroll, kScroll, 4},
               {"ScrollBar_HorzRightBtn", kScroll, kScroll, 4},
               {"Character3Type1", 32, 32}},
              {"SndSelectBlock", "SndFa"});
  }
  ~UserListTest() override { app.AttachTableWnd(nullptr); }

  // The bar as the host makes it: columns, rectangle, then Create.
  CUserListBar* MakeBar(bool silver_room = false) {
    auto* bar = new CUserListBar;
    wnd->host->AddObject(bar);
    bar->SetApp(&app);
    bar->AddColumn(0, 138, "用户名", 0, 0, 0);
    if (silver_room) {
      bar->AddColumn(2, 60, "银子", 0, 0, 0);
      bar->AddColumn(1, 60, "积分", 0, 0, 0);
      bar->AddColumn(4, 80, "财富等级", 0, 0, 0);
      bar->AddColumn(3, 80, "级别", 0, 0, 0);
    } else {
      bar->AddColumn(1, 60, "积分", 0, 0, 0);
      bar->AddColumn(3, 80, "级别", 0, 0, 0);
      bar->AddColumn(2, 60, "银子", 0, 0, 0);
    }
    bar->AddColumn(5, 80, "旁观对象", 0, 0, 0);
    RECT r;
    wnd->host->GetViewRect(&r);
    const double width = r.right - r.left - 2;
    bar->SetSize(width, kBarHeight);
    bar->MoveTo(r.left + 1 + width / 2, r.top + kBarHeight / 2.0);
    bar->SetZ(1000);
    bar->Show();
    bar->Create();
    h.Frames(2);
    return bar;
  }

  UserRecord* Seat(int chair, int32_t id, const char* name, bool looker = false, int watched = 0) {
    UserRecord* u = nullptr;
    for (int i = 0; looker && !u; ++i)
      if (app.GetLookerUser(i)->userId == 0) u = app.GetLookerUser(i);
    if (!looker) u = app.GetSeatUser(chair);
    std::memset(u, 0, sizeof *u);
    u->userId = id;
    std::strncpy(u->nickname, name, sizeof u->nickname - 1);
    u->chair = looker ? watched : chair;
    u->looker = looker;
    u->state = kFace;
    return u;
  }
  // Three players, the own user "Me" (1001) on chair 0.
  void ThreePlayers() {
    app.SeatOwnUser(1001, 0, "Me");
    app.GetSeatUser(0)->state = kFace;
    Seat(1, 1002, "Bob");
    Seat(2, 1003, "Cat");
  }
  std::vector<int32_t> RowIds(CUserListBlock* block) {
    std::vector<int32_t> ids;
    for (int i = 0; i < block->GetRowCount(); ++i) ids.push_back(block->GetRowUserId(i));
    return ids;
  }
  // A point in the middle of row `index` (as it is scrolled), left part.
  POINT RowPoint(CUserListBlock* block, int index, int x = 60) {
    return {int32_t(block->GetLeft()) + x, int32_t(block->GetTop()) + index * kRow + kRow / 2};
  }
  void RightClick(POINT p) {
    h.MouseMove(p.x, p.y);
    plat::inject_mouse(h.window(), plat::MouseAction::press, {p.x, p.y}, plat::MouseButton::right);
    plat::inject_mouse(h.window(), plat::MouseAction::release, {p.x, p.y}, plat::MouseButton::right);
    h.Frames(2);
  }
  void Wheel(POINT p, int notches) {
    plat::inject_mouse(h.window(), plat::MouseAction::wheel, {p.x, p.y}, plat::MouseButton::left,
                       notches);
    h.Frames(2);
  }
  uint32_t RowPixel(CUserListBlock* block, int index, int x, int y) {
    return test::WidgetTestBed::CanvasPixel(block->GetCanvas(), x, index * kRow + y);
  }
  // The menu opened on row `index` as a right click opens it.
  CPopupMenu* OpenMenu(CUserListBlock* block, int index) {
    block->SelectRow(index);
    block->ShowPopup(1, 100, 100);
    return block->GetMenu();
  }
  static std::string Caption(CPopupMenu* menu, int item) {
    return menu->GetItemAt(item)->GetCaption();
  }
  static bool Enabled(CPopupMenu* menu, int item) {
    return menu->GetItemAt(item)->IsInputEnabled();
  }

  test::HeadlessPlatform platform;
  ListApp app;
  ListTableWnd* wnd = new ListTableWnd(&app);  // the engine owns it
  test::PanelEngine h{kW, kH, wnd};
  // The table window answers a character picture's key when a resource of
  // that bare name exists (the picture itself is the skin's); the resource
  // module reads the pack in place.
  std::vector<uint8_t> faces = [this] {
    std::vector<uint8_t> pack =
        test::PackWriter().add("Character3Type1", ".gif", test::SolidGif(1, 1, {0})).build();
    wnd->LoadPackMemory(pack.data(), uint32_t(pack.size()));
    return pack;
  }();
};

// ---- rows ----

TEST_F(UserListTest, RowsListThePlayersThenTheOnlookersThenFillers) {
  struct Case {
    const char* name;
    bool random_room;
    bool self_looker;
    int lookers;  // onlookers 2001.. watching chair 1
    std::vector<int32_t> ids;
  } cases[] = {
      {"three players, no onlookers", false, false, 0, {1001, 1002, 1003, 0, 0, 0, 0, 0, 0}},
      {"a seated client in a random-table room sees itself and the onlookers", true, false, 2,
       {1001, 2001, 2002, 0, 0, 0, 0, 0, 0}},
      {"an onlooking client in a random-table room sees everyone", true, true, 1,
       {1001, 1002, 1003, 2001, 0, 0, 0, 0, 0}},
      {"onlookers past the minimum leave no filler", false, false, 7,
       {1001, 1002, 1003, 2001, 2002, 2003, 2004, 2005, 2006, 2007}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int i = 0; i < kLookerCount; ++i) std::memset(app.GetLookerUser(i), 0, sizeof(UserRecord));
    ThreePlayers();
    for (int i = 0; i < c.lookers; ++i) Seat(0, 2001 + i, "Watcher", true, 1);
    app.GetRoomInfo().roomOptions = c.random_room ? kRoomOptionRandomTables : 0;
    app.GetCommandLine().looker = c.self_looker;
    CUserListBar* bar = MakeBar();
    CUserListBlock* block = bar->GetBlock();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(RowIds(block), c.ids);
    for (int i = 0; i < block->GetRowCount(); ++i) EXPECT_EQ(block->GetRow(i)->stripe, i % 2 + 1);
    EXPECT_EQ(block->GetHeight(), kRow * double(c.ids.size()));
  }
}

// The longest texts and numbers the records hold stay inside their columns:
// between the end of one column's text room and the start of the next's,
// the row shows only its background (as the filler row of the same stripe
// does), in both column orders.
class UserListLongTextTest : public UserListTest {
 protected:
  void Check(bool silver) {
    // 31 bytes, the most a nickname holds: fifteen wide characters and one narrow.
    const std::string name = "长长长长长长长长长长长长长长长W";
    ASSERT_EQ(name.size(), 31u);
    app.SeatOwnUser(1001, 0, "Me");
    UserRecord* seat = Seat(1, 1002, name.c_str());
    seat->score = INT32_MIN;
    seat->silver = INT32_MIN + 1;
    std::memset(seat->levelName, 'L', sizeof seat->levelName - 1);
    Seat(0, 2001, name.c_str(), true, 1);
    CUserListBar* bar = MakeBar(silver);
    CUserListBlock* block = bar->GetBlock();
    // Rows 1 and 2 (the long player and onlooker) against the fillers two
    // rows down, of the same stripe.
    ASSERT_EQ(block->GetRowCount(), 9);
    ASSERT_EQ(block->GetRowUserId(3), 0);
    ASSERT_EQ(block->GetRowUserId(4), 0);
    const int width = block->GetCanvas()->GetPixelWidth();
    int x = 0;
    const std::vector<UserListColumn>& columns = bar->GetColumns();
    for (size_t i = 0; i < columns.size(); ++i) {
      const int end = x + columns[i].width;
      // From the column's last two pixels to the next column's text start.
      const int to = std::min(width, end + (i + 1 < columns.size() ? 4 : 0));
      for (int row : {1, 2})
        for (int px = end - 2; px < to; ++px)
          for (int y = 0; y < kRow; ++y)
            ASSERT_EQ(RowPixel(block, row, px, y), RowPixel(block, row + 2, px, y))
                << "row " << row << " column " << i << " at (" << px << ", " << y << ")";
      x = end;
    }
    EXPECT_EQ(block->GetRowName(1), name);  // the record keeps the whole name
  }
};

TEST_F(UserListLongTextTest, InAScoreRoom) { Check(false); }
TEST_F(UserListLongTextTest, InASilverRoom) { Check(true); }

TEST_F(UserListTest, RowsAlternateTheirBackgroundsAndTheHoveredUserRowLightsUp) {
  ThreePlayers();
  CUserListBar* bar = MakeBar();
  CUserListBlock* block = bar->GetBlock();
  const int right = block->GetCanvas()->GetPixelWidth() - 2;
  auto frames = [&] {
    std::vector<uint32_t> out;
    for (int i = 0; i < block->GetRowCount(); ++i) out.push_back(RowPixel(block, i, right, 2));
    return out;
  };
  const uint32_t lit = test::SkinColour("UserListBlock", 0);
  const uint32_t one = test::SkinColour("UserListBlock", 1);
  const uint32_t two = test::SkinColour("UserListBlock", 2);
  EXPECT_EQ(frames(), (std::vector<uint32_t>{two, one, two, one, two, one, two, one, two}));

  const POINT bob = RowPoint(block, 1);
  h.MouseMove(bob.x, bob.y);
  EXPECT_EQ(block->GetHoveredRow(), 1);
  EXPECT_EQ(frames(), (std::vector<uint32_t>{two, lit, two, one, two, one, two, one, two}));
  // A filler row takes no hover: the last user row keeps it.
  const POINT filler = RowPoint(block, 4);
  h.MouseMove(filler.x, filler.y);
  EXPECT_EQ(block->GetHoveredRow(), 1);
  const POINT cat = RowPoint(block, 2);
  h.MouseMove(cat.x, cat.y);
  EXPECT_EQ(frames(), (std::vector<uint32_t>{two, one, lit, one, two, one, two, one, two}));
  // Leaving the rows clears it.
  h.MouseMove(5, 300);
  EXPECT_EQ(block->GetHoveredRow(), -1);
  EXPECT_EQ(frames()[2], two);
}

TEST_F(UserListTest, APlayerShowsHisPictureAnOnlookerTheLookOnMarkAndTheOwnRowIsBold) {
  ThreePlayers();
  Seat(0, 2001, "Watcher", true, 1);
  CUserListBar* bar = MakeBar();
  CUserListBlock* block = bar->GetBlock();
  // The character picture fills the 32 x 30 box at (1, 1) of the row.
  EXPECT_EQ(RowPixel(block, 1, 1, 1), test::SkinColour("Character3Type1"));
  EXPECT_EQ(RowPixel(block, 1, 32, 30), test::SkinColour("Character3Type1"));
  EXPECT_NE(RowPixel(block, 1, 32, 32), test::SkinColour("Character3Type1"));
  // The onlooker's mark (20 x 20) is centred in it: from (7, 8) to (26, 27).
  EXPECT_EQ(RowPixel(block, 3, 7, 8), test::SkinColour("bit_LookOn"));
  EXPECT_EQ(RowPixel(block, 3, 26, 27), test::SkinColour("bit_LookOn"));
  EXPECT_NE(RowPixel(block, 3, 6, 8), test::SkinColour("bit_LookOn"));
  // His watched player's name in the fifth column; none for a player.
  EXPECT_EQ(block->GetCellText(5, 3), "Bob");
  EXPECT_EQ(block->GetCellText(5, 1), "");

  // The own row is drawn in weight 700, the others in 400.
  TextStyle style{};
  block->DrawRow(0);
  EXPECT_EQ(block->GetRowCanvas()->GetTextFormat(&style)->weight, 700);
  block->DrawRow(1);
  EXPECT_EQ(block->GetRowCanvas()->GetTextFormat(&style)->weight, 400);
}

// A name, level name or second name typed as markup shows as typed: its row
// is the row of a name of the same characters without tags, pixel for pixel
// (every glyph of the test font is the same box), with no colour, size or
// face taken from it.
TEST_F(UserListTest, NamesThatLookLikeTagsAreDrawnAsTyped) {
  plat::use_box_glyphs_for_test();
  auto row_of = [this](const char* name, const char* level) {
    ThreePlayers();
    UserRecord* u = Seat(1, 1002, name);
    std::memset(u->levelName, 0, sizeof u->levelName);
    std::memcpy(u->levelName, level, std::strlen(level));
    CUserListBlock* block = MakeBar()->GetBlock();
    std::vector<uint32_t> pixels;
    for (int y = 0; y < kRow; ++y)
      for (int x = 0; x < int(block->GetCanvas()->GetPixelWidth()); ++x)
        pixels.push_back(RowPixel(block, 1, x, y));
    return pixels;
  };
  const std::vector<uint32_t> hostile = row_of("<c=255>大<size=40>", "<c=255>#r");
  const std::vector<uint32_t> plain = row_of("[c=255]大[size=40]", "[c=255]#r");
  EXPECT_TRUE(hostile == plain) << "the rows differ";
}

TEST_F(UserListTest, CellsShowTheirKindsWithinTheRecordsFields) {
  ThreePlayers();
  UserRecord* bob = app.GetSeatUser(1);
  bob->score = -35;
  bob->silver = 123456;
  bob->word17 = 1;  // female
  std::memcpy(bob->secondName, "ABCDEFGHIJKLMNOP", 16);  // the whole field, no NUL
  std::memcpy(bob->levelName, "一二三四五六七八", 16);    // likewise
  std::memcpy(bob->nickname, std::string(32, 'n').data(), 32);
  app.GetSeatUser(2)->word17 = 0;
  app.GetSeatUser(0)->word17 = 7;
  CUserListBar* bar = MakeBar(true);
  CUserListBlock* block = bar->GetBlock();
  char title[32] = {};
  GetWealthTitle(123456, title);
  struct Case {
    int kind, row;
    std::string text;
  } cases[] = {
      {0, 1, std::string(32, 'n')},
      {1, 1, "-35"},
      {2, 1, "123456"},
      {3, 1, "一二三四."},  // 10 bytes with the NUL
      {4, 1, CutWithDots(title, 10)},
      {7, 1, "ABCDEFGHI.."},
      {8, 1, "美女"},
      {8, 2, "帅哥"},
      {8, 0, ""},
      {6, 1, ""},
      {1, 5, ""},  // a filler row
      {1, 40, ""},  // past the rows
  };
  for (const Case& c : cases)
    EXPECT_EQ(block->GetCellText(c.kind, c.row), c.text) << "kind " << c.kind << " row " << c.row;
  EXPECT_EQ(block->GetRowName(1), std::string(32, 'n'));
  EXPECT_EQ(block->GetRowLevelName(1), "一二三四五六七八");
  EXPECT_EQ(block->GetRowSilver(1), 123456);
  EXPECT_EQ(block->GetRowScore(1), -35);
  EXPECT_EQ(block->GetRowCharacter(1), kFace);
  for (int bad : {-1, 9, 1000}) {
    EXPECT_EQ(block->GetRowName(bad), "");
    EXPECT_EQ(block->GetRowUserId(bad), 0);
    EXPECT_EQ(block->GetRowLevelName(bad), "");
  }
}

TEST_F(UserListTest, TheHeaderDividesTheColumnsAndTheCornersShowTheirPictures) {
  ThreePlayers();
  for (bool silver : {false, true}) {
    SCOPED_TRACE(silver ? "silver room" : "score room");
    CUserListBar* bar = MakeBar(silver);
    ASSERT_EQ(bar->GetColumnCount(), silver ? 6 : 5);
    std::vector<int> kinds;
    for (const UserListColumn& c : bar->GetColumns()) kinds.push_back(c.kind);
    EXPECT_EQ(kinds, silver ? (std::vector<int>{0, 2, 1, 4, 3, 5}) : (std::vector<int>{0, 1, 3, 2, 5}));
    CCanvasObject* header = bar->GetHeader();
    int x = 0;
    for (size_t i = 0; i < bar->GetColumns().size(); ++i) {
      if (i > 0) {
        EXPECT_EQ(test::WidgetTestBed::CanvasPixel(header, x, 10), test::SkinColour("SystemDivide"));
      }
      x += bar->GetColumns()[i].width;
    }
    EXPECT_EQ(bar->GetTotalWidth(), x);
    EXPECT_EQ(test::WidgetTestBed::CanvasPixel(header, 20, 20), test::SkinColour("SystemUserListBar"));
    EXPECT_EQ(test::WidgetTestBed::CanvasPixel(bar->GetScrollCorner(), 3, 3), test::SkinColour("滚动角"));
    EXPECT_EQ(test::WidgetTestBed::CanvasPixel(bar->GetHeaderCorner(), 3, 3),
              test::SkinColour("SystemUserListBar"));
  }
}

// ---- the menu ----

TEST_F(UserListTest, TheLookOnAndCallItemsFollowTheirRules) {
  ThreePlayers();
  Seat(0, 2001, "Near", true, 0);   // watches the own chair
  Seat(0, 2002, "Far", true, 2);    // watches another chair
  CUserListBar* bar = MakeBar();
  CUserListBlock* block = bar->GetBlock();
  struct Case {
    const char* name;
    int row;
    bool playing, self_looker;
    bool look_on, call;
  } cases[] = {
      {"the own row", 0, true, false, false, false},
      {"another player", 1, true, false, false, true},
      {"a watcher of the own chair", 3, true, false, true, true},
      {"a watcher of another chair", 4, true, false, false, true},
      {"no game running", 3, false, false, false, true},
      {"an onlooking client", 3, true, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.playing) app.SetGamePlaying(); else app.ClearGamePlaying();
    app.GetCommandLine().looker = c.self_looker;
    CPopupMenu* menu = OpenMenu(block, c.row);
    EXPECT_TRUE(menu->IsVisible());
    EXPECT_EQ(Caption(menu, USERLIST_ITEM_LOOK_ON), "允许旁观看牌");
    EXPECT_EQ(Enabled(menu, USERLIST_ITEM_LOOK_ON), c.look_on);
    EXPECT_EQ(Enabled(menu, USERLIST_ITEM_CALL), c.call);
    EXPECT_EQ(Caption(menu, USERLIST_ITEM_NAME), block->GetRowName(c.row));
    block->ShowPopup(0, -1, -1);
  }
  app.GetSeatUser(1)->silver = 70;
  std::strcpy(app.GetSeatUser(1)->levelName, "新手");
  app.GetSeatUser(1)->score = 9;
  bar->Refresh();
  CPopupMenu* menu = OpenMenu(block, 1);
  EXPECT_EQ(Caption(menu, USERLIST_ITEM_SILVER), "银子：70两");
  EXPECT_EQ(Caption(menu, USERLIST_ITEM_SCORE), "积分：9分");
  EXPECT_EQ(Caption(menu, USERLIST_ITEM_LEVEL), "级别：新手");
  EXPECT_TRUE(menu->GetItemAt(USERLIST_ITEM_DETAILS)->IsBold());
  EXPECT_FALSE(menu->GetItemAt(USERLIST_ITEM_SILVER)->IsBold());
  // An information line closes the menu.
  menu->GetItemAt(USERLIST_ITEM_SILVER)->OnClick();
  EXPECT_FALSE(menu->IsVisible());
}

// A long name in the menu's header shows after the player's picture and
// inside the row, as typed (tags and all): whole, or its first characters
// and "..".  Read from the row's pixels along the caption's middle.
TEST_F(UserListTest, TheMenuHeaderShowsALongNameCutInsideItsRow) {
  plat::use_box_glyphs_for_test();
  struct Case {
    const char* what;
    const char* name;
    bool full;  // fills the field's 31 bytes
  } cases[] = {
      {"31 bytes of Chinese", "长长长长长长长长长长长长长长长W", true},
      {"31 Latin letters", "abcdefghijklmnopqrstuvwxyzABCDE", true},
      {"tags", "<size=40><c=255>大大大大大大大", false},
      {"a short name", "Bob", false},
  };
  ThreePlayers();
  CUserListBar* bar = MakeBar();
  CUserListBlock* block = bar->GetBlock();
  const uint32_t face = test::SkinColour("Character3Type1");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Seat(1, 1002, c.name);
    bar->Refresh();
    CPopupMenu* menu = OpenMenu(block, 1);
    h.Frames(1);
    CCanvasObject* row = menu->GetItemAt(USERLIST_ITEM_NAME)->GetCanvas();
    ASSERT_NE(row, nullptr);
    const int width = row->GetPixelWidth();
    const int line = int(std::trunc(row->GetPixelHeight() / 2.0 - USERLIST_MENU_FONT / 2)) +
                     USERLIST_MENU_FONT / 2;
    const std::vector<test::GlyphRun> runs = test::FirstText(test::GlyphRuns(
        POPUP_ITEM_TEXT_LEFT, width, [&](int x) { return row->GetPixelColour(x, line) == 0; }));
    ASSERT_FALSE(runs.empty());
    EXPECT_EQ(runs.front().start, POPUP_ITEM_TEXT_LEFT + 1);
    EXPECT_LT(runs.back().end(), width - 1) << "the name reaches the row's end";
    const std::vector<test::GlyphRun> picture = test::GlyphRuns(
        0, width, [&](int x) { return row->GetPixelColour(x, line) == face; });
    ASSERT_FALSE(picture.empty());
    EXPECT_LT(picture.back().end(), runs.front().start) << "the picture lies on the name";
    const std::string shown = test::ShownName(runs, c.name, USERLIST_MENU_FONT);
    EXPECT_FALSE(shown.empty()) << "the runs are neither the name nor a cut of it";
    if (c.full) {
      EXPECT_NE(shown, c.name);
    } else if (std::strlen(c.name) < 8) {
      EXPECT_EQ(shown, c.name);
    }
    // The record keeps the whole name.
    EXPECT_EQ(Caption(menu, USERLIST_ITEM_NAME), c.name);
    block->ShowPopup(0, -1, -1);
  }
}

class UserListServerTest : public UserListTest {
 protected:
  void SetUp() override {
    ASSERT_NE(server.port(), 0) << "the game server did not start";
    app.channel.EnableEncryption();
    app.channel.SetNotifyThread(notes.thread());
    int proxy_failed = 0;
    ASSERT_TRUE(app.channel.Connect("", "127.0.0.1", server.port(), &proxy_failed));
  }
  void TearDown() override { app.channel.Disconnect(); }
  // The next logged request: "ID HEX".
  std::string Logged() {
    const std::string line = server.wait_event("request");
    // "request SEQ WANT ID HEX"
    const size_t want = line.find(' ', 8);
    return want == std::string::npos ? line : line.substr(line.find(' ', want + 1) + 1);
  }
  void Command(CUserListBlock* block, uint32_t id) {
    EngineEvent e{block->GetId(), id, 0, 0};
    block->OnEvent(&e);
  }

  test::GameServer server;
  test::NotifyCollector notes;
};

TEST_F(UserListServerTest, AllowingAnOnlookerSendsTheAnswerAndWritesTheLine) {
  ThreePlayers();
  Seat(0, 2001, "<c=255>Eve", true, 0);
  app.GetRoomInfo().roomId = 501;
  app.GetTableInfo().tableNo = 17;
  app.SetGamePlaying();
  CUserListBar* bar = MakeBar();
  CUserListBlock* block = bar->GetBlock();
  const std::string prefix = WireWords({1001, 501, 17, 0});

  OpenMenu(block, 3);
  Command(block, USERLIST_EVENT_LOOK_ON);
  EXPECT_EQ(Logged(), "229560 " + test::hex(prefix + WireWords({2001, 1}) + std::string(16, '\0')));
  EXPECT_TRUE(block->IsLookOnAllowed(2001));
  // The onlooker's name cannot plant a colour in the line.
  ASSERT_EQ(wnd->host->lines.size(), 1u);
  EXPECT_EQ(wnd->host->lines[0], " <c=2906200>Me允许#<c=255#>Eve看牌 \r\n");
  EXPECT_FALSE(block->GetMenu()->IsVisible());
  EXPECT_EQ(Caption(OpenMenu(block, 3), USERLIST_ITEM_LOOK_ON), "禁止旁观看牌");

  // Forbidding again.
  Command(block, USERLIST_EVENT_LOOK_ON);
  EXPECT_EQ(Logged(), "229560 " + test::hex(prefix + WireWords({2001, 0}) + std::string(16, '\0')));
  EXPECT_FALSE(block->IsLookOnAllowed(2001));
  EXPECT_EQ(wnd->host->lines.back(), " <c=2906200>Me禁止#<c=255#>Eve看牌 \r\n");

  // The application's reset turns every onlooker back to "allow".
  OpenMenu(block, 3);
  Command(block, USERLIST_EVENT_LOOK_ON);
  ASSERT_TRUE(block->IsLookOnAllowed(2001));
  EngineEvent reset{bar->GetId(), USERLIST_EVENT_CLEAR_LOOK_ON, 0, 0};
  bar->OnEvent(&reset);
  EXPECT_FALSE(block->IsLookOnAllowed(2001));
  EXPECT_EQ(Caption(OpenMenu(block, 3), USERLIST_ITEM_LOOK_ON), "允许旁观看牌");
  block->RemoveUser(777);  // not in the set: nothing

  // A player row is no onlooker: nothing is sent.
  const size_t lines = wnd->host->lines.size();
  OpenMenu(block, 1);
  Command(block, USERLIST_EVENT_LOOK_ON);
  EXPECT_EQ(wnd->host->lines.size(), lines);

  // An answer that cannot go out (the connection is gone) changes nothing
  // and writes nothing.
  app.channel.Disconnect();
  OpenMenu(block, 3);
  Command(block, USERLIST_EVENT_LOOK_ON);
  EXPECT_FALSE(block->IsLookOnAllowed(2001));
  EXPECT_EQ(wnd->host->lines.size(), lines);
}

TEST_F(UserListServerTest, ACallPlaysItsSoundSendsTheRequestAndShowsTheCall) {
  ThreePlayers();
  app.GetRoomInfo().roomId = 501;
  app.GetTableInfo().tableNo = 17;
  CUserListBar* bar = MakeBar();
  CUserListBlock* block = bar->GetBlock();
  h.TakeSounds();

  OpenMenu(block, 2);
  Command(block, USERLIST_EVENT_CALL);
  EXPECT_EQ(h.TakeSounds(), (std::vector<std::string>{"SndSelectBlock", "SndFa"}));
  EXPECT_EQ(Logged(),
            "201200 " + test::hex(WireWords({1001, 501, 17, 0, 1003, 2}) + std::string(16, '\0')));
  ASSERT_EQ(app.calls.calls.size(), 1u);
  const std::string record(app.calls.calls[0].begin(), app.calls.calls[0].end());
  EXPECT_EQ(record, WireWords({1001, 501, 17, 0, 1003, 2, 0, 0, 0, 0}));
  ASSERT_FALSE(wnd->host->lines.empty());
  EXPECT_NE(wnd->host->lines.back().find("Cat"), std::string::npos);

  // In a random-table room the command does nothing.
  app.GetRoomInfo().roomOptions = kRoomOptionRandomTables;
  app.GetCommandLine().looker = 1;  // an onlooker still sees the players
  bar->Refresh();
  OpenMenu(block, 2);
  h.TakeSounds();
  Command(block, USERLIST_EVENT_CALL);
  EXPECT_EQ(h.TakeSounds(), (std::vector<std::string>{}));
  EXPECT_EQ(app.calls.calls.size(), 1u);
}

TEST_F(UserListTest, AClickOrTheDetailsItemOpensTheUsersCard) {
  ThreePlayers();
  CUserListBar* bar = MakeBar();
  CUserListBlock* block = bar->GetBlock();
  h.TakeSounds();
  const POINT bob = RowPoint(block, 1), filler = RowPoint(block, 5);
  for (POINT p : {bob, filler}) {
    h.MouseMove(p.x, p.y);
    h.Click(p.x, p.y);
  }
  EXPECT_EQ(wnd->cards, (std::vector<int32_t>{1002}));
  EXPECT_EQ(block->GetSelectedRow(), 1);
  EXPECT_EQ(h.TakeSounds(), (std::vector<std::string>{"SndSelectBlock"}));
  OpenMenu(block, 2)->GetItemAt(USERLIST_ITEM_DETAILS)->OnClick();
  EXPECT_EQ(wnd->cards, (std::vector<int32_t>{1002, 1003}));
  EXPECT_FALSE(block->GetMenu()->IsVisible());
}

TEST_F(UserListTest, CopyingTakesTheSelectedNameAndNothingWithoutOne) {
  ThreePlayers();
  Seat(1, 1002, "张三");
  CUserListBar* bar = MakeBar();
  CUserListBlock* block = bar->GetBlock();
  plat::clipboard_set_text("before");
  EngineEvent copy{block->GetId(), USERLIST_EVENT_COPY_NAME, 0, 0};
  block->OnEvent(&copy);  // no row selected
  EXPECT_EQ(plat::clipboard_get_text(), std::optional<std::string>("before"));
  OpenMenu(block, 1)->GetItemAt(USERLIST_ITEM_COPY)->OnClick();
  EXPECT_EQ(plat::clipboard_get_text(), std::optional<std::string>("张三"));
  EXPECT_FALSE(block->GetMenu()->IsVisible());
}

TEST_F(UserListTest, ARightClickOpensTheMenuThereKeptInsideTheSideBar) {
  ThreePlayers();
  for (int i = 0; i < 4; ++i) Seat(0, 2001 + i, "Watcher", true, 1);
  CUserListBar* bar = MakeBar();
  CUserListBlock* block = bar->GetBlock();
  CPopupMenu* menu = block->GetMenu();
  const double w = menu->GetWidth(), mh = menu->GetHeight();

  const POINT near = RowPoint(block, 1, 10);
  RightClick(near);
  EXPECT_EQ(block->GetSelectedRow(), 1);
  ASSERT_TRUE(menu->IsVisible());
  EXPECT_EQ(menu->GetX(), std::trunc(near.x + (w + 1) / 2 + 1));
  EXPECT_EQ(menu->GetY(), std::trunc(near.y + (mh + 1) / 2 + 1));
  // A left click elsewhere takes the focus away: the menu hides.
  h.MouseMove(20, 300);
  h.Click(20, 300);
  EXPECT_FALSE(menu->IsVisible());

  // Near the side bar's bottom-right corner it stays inside.
  RECT host;
  wnd->host->GetViewRect(&host);
  const POINT corner = RowPoint(block, 6, int32_t(host.right - block->GetLeft()) - 30);
  RightClick(corner);
  ASSERT_TRUE(menu->IsVisible());
  EXPECT_LE(menu->GetRight(), host.right);
  EXPECT_LE(menu->GetBottom(), host.bottom);
  EXPECT_EQ(menu->GetX(), std::trunc(host.right - w / 2));

  // Filler rows open nothing (the last one scrolled into sight).
  block->ShowPopup(0, -1, -1);
  for (int i = 0; i < 2; ++i) {
    EngineEvent down{bar->GetId(), SKIN_SCROLL_DOWN, 0, 0};
    bar->OnEvent(&down);
  }
  RightClick(RowPoint(block, 8));
  EXPECT_EQ(block->GetSelectedRow(), 6);
  EXPECT_FALSE(menu->IsVisible());
}

// ---- scrolling ----

TEST_F(UserListTest, WheelTurnsOverRowsOrHeaderMoveOneRowUpToTheEnds) {
  ThreePlayers();
  CUserListBar* bar = MakeBar();
  CUserListBlock* block = bar->GetBlock();
  const double top = bar->GetTop() + kHeader;
  ASSERT_EQ(block->GetTop(), top);
  // Nine rows, seven shown: two rows to scroll.
  const POINT filler = RowPoint(block, 5);
  h.MouseMove(filler.x, filler.y);
  h.Click(filler.x, filler.y);  // the rows take the focus
  Wheel(filler, 1);
  EXPECT_EQ(block->GetTop(), top);  // at the top already
  Wheel(filler, -1);
  EXPECT_EQ(block->GetTop(), top - kRow);
  Wheel(filler, -1);
  Wheel(filler, -1);
  EXPECT_EQ(block->GetTop(), top - 2 * kRow);
  EXPECT_EQ(bar->GetVertBar()->GetPosition(), 2 * kRow);

  // Over the header too.
  const int hx = int(bar->GetLeft()) + 100, hy = int(bar->GetTop()) + 5;
  h.MouseMove(hx, hy);
  h.Click(hx, hy);
  Wheel({hx, hy}, 1);
  EXPECT_EQ(block->GetTop(), top - kRow);

  // A refresh keeps the place; a step after it stops at the new end.
  for (int i = 0; i < 7; ++i) Seat(0, 2001 + i, "Watcher", true, 1);
  EngineEvent refresh{bar->GetId(), USERLIST_EVENT_REFRESH, 0, 0};
  bar->OnEvent(&refresh);
  EXPECT_EQ(block->GetRowCount(), 10);
  EXPECT_EQ(block->GetTop(), top - kRow);
  for (int i = 0; i < 4; ++i) Wheel({hx, hy}, -1);
  EXPECT_EQ(bar->GetVertBar()->GetPosition(), 3 * kRow);
  EXPECT_EQ(block->GetTop(), top - 3 * kRow);
}

TEST_F(UserListTest, AShortListStaysAtTheTop) {
  ThreePlayers();
  app.player_count = 2;  // five rows, seven shown
  CUserListBar* bar = MakeBar();
  CUserListBlock* block = bar->GetBlock();
  ASSERT_EQ(block->GetRowCount(), 5);
  for (uint32_t id : {SKIN_SCROLL_DOWN, SKIN_SCROLL_DOWN, SKIN_SCROLL_UP}) {
    EngineEvent e{bar->GetId(), id, 0, 0};
    bar->OnEvent(&e);
    EXPECT_EQ(bar->GetVertBar()->GetPosition(), 0);
    EXPECT_EQ(block->GetTop(), bar->GetTop() + kHeader);
  }
}

TEST_F(UserListTest, SidewaysStepsMoveRowsAndCaptionsWithTheBarWidthAsTheirPage) {
  ThreePlayers();
  CUserListBar* bar = MakeBar();
  CUserListBlock* block = bar->GetBlock();
  CSkinScrollBar* horz = bar->GetHorzBar();
  const double left = bar->GetLeft();
  // The layout's page is the horizontal bar's length; a step's is the bar's
  // whole width.
  const double page = std::trunc(bar->GetWidth() - bar->GetVertBar()->GetWidth());
  const double step_page = std::trunc(bar->GetWidth());
  ASSERT_GT(step_page, page);
  EXPECT_EQ(horz->GetRecord().page, page);
  const double total = bar->GetTotalWidth();
  ASSERT_GT(total - step_page, 20);
  auto send = [&](uint32_t id) {
    EngineEvent e{bar->GetId(), id, 0, 0};
    bar->OnEvent(&e);
  };
  send(SKIN_SCROLL_RIGHT);
  EXPECT_EQ(horz->GetPosition(), 10);
  EXPECT_EQ(block->GetLeft(), left - 10);
  EXPECT_EQ(bar->GetHeader()->GetLeft(), left - 10);
  EXPECT_EQ(horz->GetRecord().page, step_page);
  EXPECT_EQ(horz->GetRecord().total, total);
  // The steps stop at the total less the bar's width.
  const int32_t max = int32_t(total - step_page);
  for (int i = 0; i < 100; ++i) send(SKIN_SCROLL_RIGHT);
  EXPECT_EQ(horz->GetPosition(), max);
  EXPECT_EQ(block->GetLeft(), left - max);
  bar->Refresh();  // the refresh keeps the place, with the layout's page
  EXPECT_EQ(horz->GetPosition(), max);
  EXPECT_EQ(horz->GetRecord().page, page);
  EXPECT_EQ(block->GetLeft(), left - max);
  send(SKIN_SCROLL_LEFT);
  EXPECT_EQ(horz->GetPosition(), max - 10);
  EXPECT_EQ(horz->GetRecord().page, step_page);
  for (int i = 0; i < 100; ++i) send(SKIN_SCROLL_LEFT);
  EXPECT_EQ(block->GetLeft(), left);
  EXPECT_EQ(bar->GetHeader()->GetLeft(), left);

  // A drag's notice moves the rows to its position.
  const ScrollPositionRecord dragged{30, page, double(bar->GetTotalWidth())};
  EngineEvent notice{bar->GetId(), ORVALIS_EVENT_SCROLL_POSITION,
                     reinterpret_cast<uintptr_t>(&dragged), 0};
  bar->OnEvent(&notice);
  EXPECT_EQ(block->GetLeft(), left - 30);
  const ScrollPositionRecord down{kRow, 0, 0};
  EngineEvent vertical{bar->GetId(), ORVALIS_EVENT_SCROLL_POSITION,
                       reinterpret_cast<uintptr_t>(&down), 1};
  bar->OnEvent(&vertical);
  EXPECT_EQ(block->GetTop(), bar->GetTop() + kHeader - kRow);
}

// ---- missing pictures ----

TEST(UserListPictures, WithoutTheHeaderPictureNothingIsBuiltAndWithoutRowsNothingIsHit) {
  test::HeadlessPlatform platform;
  test::CardTestApp app;
  test::PanelEngine h{320, 240};
  app.SeatOwnUser(1001, 0, "Me");
  auto* bare = h.Add(new CUserListBar);
  bare->SetApp(&app);
  bare->AddColumn(0, 138, "用户名", 0, 0, 0);
  bare->Create();
  EXPECT_EQ(bare->GetBlock(), nullptr);
  EXPECT_EQ(bare->GetHeader(), nullptr);

  h.AddSkin({{"SystemUserListBar", 64, kHeader}});
  auto* bar = h.Add(new CUserListBar);
  bar->SetApp(&app);
  bar->AddColumn(0, 138, "用户名", 0, 0, 0);
  bar->SetSize(200, 200);
  bar->MoveTo(160, 120);
  bar->Create();
  ASSERT_NE(bar->GetBlock(), nullptr);
  EXPECT_EQ(bar->GetBlock()->GetRowHeight(), 0);
  EXPECT_EQ(bar->GetBlock()->GetRowCount(), 9);
  for (int y : {30, 60, 100, 200}) EXPECT_EQ(bar->GetBlock()->HitTestRow(100, y), -1);
}

}  // namespace user_list_test
