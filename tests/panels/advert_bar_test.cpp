// The advert bar on the panel harness with the recording web view: the score
// table from the records, its pixels, the sideways scrolling, the two pages
// with their tabs and the automatic return on the manual clock, the web
// page's calls read from the journal, and the table window's layout hiding
// the page meanwhile.
#include "panels/advert_bar.h"

#include <gtest/gtest.h>

#include <climits>

#include <algorithm>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "engine/core/canvas_object.h"
#include "engine/widgets/button_control.h"
#include "panels/skin_scroll_bar.h"
#include "platform/file_system.h"
#include "platform/folders.h"
#include "platform/journal.h"
#include "platform/message_loop.h"
#include "platform/window.h"
#include "shell/url_list_file.h"
#include "tests/support/default_skin_table_wnd.h"
#include "tests/support/glyph_runs.h"
#include "tests/support/panel_harness.h"
#include "tests/support/temp_folder.h"

namespace advert_bar_test {

constexpr int kBarWidth = 248;  // a side bar of 250
constexpr int kScroll = 12;     // the horizontal scroll bar's thickness
constexpr int kLeft = 20, kTop = 10;
constexpr uint32_t kRandomTables = kRoomOptionRandomTables;

int AdvertHeight(int rows) { return rows * 26 + 28 + 22 + 1 + kScroll; }

const std::vector<test::SkinPicture> kSkin = {
    {"btnAdvertTab", 60, 28, 4},          {"btnScoreTab", 60, 28, 4},
    {"btnDepositTab", 64, 28, 4},         {"bitHistoryTitle", 16, 22, 1},
    {"jf_line", 2, 14, 1},                {"ScrollBar_HorzBack", 16, kScroll, 1},
    {"ScrollBar_HorzBtn", 30, kScroll, 3}, {"ScrollBar_HorzPattern", 6, 6, 1},
    {"ScrollBar_HorzLeftBtn", 12, kScroll, 4}, {"ScrollBar_HorzRightBtn", 12, kScroll, 4},
};

// What the web view was asked since the last call: "text detail values...".
class WebCalls {
 public:
  std::vector<std::string> Take() {
    const std::vector<plat::JournalEntry> all = plat::Journal::entries(plat::JournalKind::web_view);
    std::vector<std::string> out;
    for (size_t i = seen_; i < all.size(); ++i) {
      const plat::JournalEntry& e = all[i];
      if (e.text == "create" || e.text == "cancel" || e.text == "complete") continue;
      std::string line = e.text;
      if (!e.detail.empty()) line += " " + e.detail;
      if (e.text == "show" || e.text == "refresh" || e.text == "command")
        for (int64_t v : e.values) line += " " + std::to_string(v);
      out.push_back(line);
    }
    seen_ = all.size();
    return out;
  }
  // The last show or hide, -1 for none.
  int LastShow() {
    int shown = -1;
    for (const plat::JournalEntry& e : plat::Journal::entries(plat::JournalKind::web_view))
      if (e.text == "show") shown = int(e.values.at(0));
    return shown;
  }

 private:
  size_t seen_ = 0;
};

struct AdvertScene {
  // `ini`: the game ini's text, none when empty.
  explicit AdvertScene(const std::string& ini = "", CViewObject* root = nullptr)
      : h(320, 320, root) {
    h.UseTableSettings(kScroll);
    h.AddSkin(kSkin);
    if (!ini.empty()) test::write_text(h.app().GetIniPath(), ini);
  }
  CAdvertBar* Build(CEngineObject* parent = nullptr) {
    bar = new CAdvertBar(&h.app());
    if (parent) {
      parent->AddObject(bar);
    } else {
      h.Add(bar);
    }
    bar->Create();
    Place();
    return bar;
  }
  void Place() {
    const int height = AdvertHeight(bar->GetRowCount());
    bar->Resize(kBarWidth, height);
    bar->MoveTo(kLeft + kBarWidth / 2.0, kTop + height / 2.0);
    bar->Layout();
  }
  void Seat(std::initializer_list<int> chairs) {
    for (int c : chairs) h.SeatUser(c, 100 + c, std::string(1, char('A' + c)));
  }
  // Hand h of chair c scores h * 10 + c.
  void PlayHands(int hands) {
    for (int n = 1; n <= hands; ++n) {
      std::vector<int32_t> values;
      for (int c = 0; c < 6; ++c) values.push_back(n * 10 + c);
      h.app().AddRoundScores(values);
    }
  }
  // The web views' host list lets these pages through (without it every
  // page is refused and the advert page is the bar's own text).
  void AllowPages() {
    const std::string folder = h.platform().folders().program() + "Share/advert";
    ASSERT_TRUE(plat::fs::create_directories(folder));
    const auto hosts = WriteUrlList({"ads.example", "help.example"});
    ASSERT_TRUE(hosts);
    ASSERT_TRUE(
        plat::fs::write_file_atomic(folder + "/domain.dat", std::span<const uint8_t>(*hosts)));
  }
  void PointAt(CEngineObject* o) { h.MouseMove(int(o->GetX()), int(o->GetY())); }
  void PointOff() { h.MouseMove(310, 310); }

  test::PanelHarness h;
  CAdvertBar* bar = nullptr;
  WebCalls web;
};

// ---- the score table ---------------------------------------------------------------

TEST(AdvertBarTable, ColumnsHeadersAndRowsFollowTheRecords) {
  struct Case {
    const char* name;
    int hands;
    bool silver;
    uint32_t chairs;
    std::initializer_list<int> seated;
    int columns, width, rows;
    std::vector<std::string> header;  // all, or the first three and the last
    std::vector<std::string> names;
  } cases[] = {
      {"no hand: the total and one empty hand column", 0, false, 6, {0, 1}, 2, 250, 6,
       {"用户名", "总积分"}, {"A", "B"}},
      {"35 hands: the last 30, newest first", 35, false, 6, {0}, 31, 110 + 31 * 70, 6,
       {"用户名", "总积分", "第35局", "第6局"}, {"A"}},
      {"a silver room counts silver", 1, true, 6, {}, 2, 250, 6,
       {"用户名", "总银子", "第1局"}, {}},
      {"empty chairs leave no gaps", 2, false, 6, {0, 2, 5}, 3, 320, 6,
       {"用户名", "总积分", "第2局", "第1局"}, {"A", "C", "F"}},
      {"four chairs: four rows", 0, false, 4, {3}, 2, 250, 4, {"用户名", "总积分"}, {"D"}},
      {"three chairs: still four rows", 0, false, 3, {}, 2, 250, 4, {"用户名", "总积分"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AdvertScene s;
    s.h.app().player_count = c.chairs;
    if (c.silver) s.h.app().GetRoomInfo().roomFlags = int32_t(kRoomFlagSilver);
    s.Seat(c.seated);
    s.PlayHands(c.hands);
    s.Build();
    const ScoreTableLayout t = s.bar->BuildScoreTable();
    EXPECT_EQ(t.columns, c.columns);
    EXPECT_EQ(t.width, c.width);
    EXPECT_EQ(t.rows, c.rows);
    EXPECT_EQ(t.height, 22 + 26 * c.rows);
    EXPECT_EQ(s.bar->GetScoreCanvas()->GetPixelWidth(), c.width);
    EXPECT_EQ(s.bar->GetScoreCanvas()->GetPixelHeight(), t.height);
    ASSERT_EQ(t.header.size(), size_t(2 + std::min(c.hands, 30)));
    std::vector<std::string> header;
    for (const ScoreTableText& text : t.header) header.push_back(text.text);
    if (header.size() > c.header.size()) header.erase(header.begin() + 3, header.end() - 1);
    EXPECT_EQ(header, c.header);
    // One name a filled row, packed from the top: the name, the total, the hands.
    const size_t per_row = size_t(2 + std::min(c.hands, 30));
    std::vector<std::string> names;
    for (size_t i = 0; i < t.body.size(); i += per_row) {
      EXPECT_EQ(t.body[i].y, 22 + 26 * int(names.size()) + 7);
      names.push_back(t.body[i].text);
    }
    EXPECT_EQ(names, c.names);
    EXPECT_EQ(t.body.size(), c.names.size() * per_row);
  }
}

TEST(AdvertBarTable, HandValuesComeFromTheRingNewestFirstUnderTheirTitles) {
  AdvertScene s;
  s.Seat({1});
  s.PlayHands(35);
  s.Build();
  const ScoreTableLayout t = s.bar->BuildScoreTable();
  ASSERT_EQ(t.body.size(), 32u);
  const ScoreTableText name{9, 29, "B", false};
  EXPECT_EQ(t.body[0], name);
  int total = 0;
  for (int n = 1; n <= 35; ++n) total += n * 10 + 1;
  EXPECT_EQ(t.body[1], (ScoreTableText{110 + 35, 22 + 13, std::to_string(total), true}));
  EXPECT_EQ(t.body[2], (ScoreTableText{110 + 70 + 35, 22 + 13, "351", true}));
  EXPECT_EQ(t.body[31], (ScoreTableText{110 + 30 * 70 + 35, 22 + 13, "61", true}));
  // The titles stand over their columns, a little above the header's middle.
  EXPECT_EQ(t.header[2], (ScoreTableText{110 + 70 + 35, 12, "第35局", true}));
  EXPECT_EQ(t.header[0], (ScoreTableText{9, 5, "用户名", false}));
}

TEST(AdvertBarTable, ASmallTableIsDrawnInTheSkinColours) {
  AdvertScene s;
  s.Seat({0});
  s.PlayHands(1);
  s.Build();
  CCanvasObject* c = s.bar->GetScoreCanvas();
  const uint32_t grid = 0xD9E6D8, back = 0xE5F1E1, header = 0x355808, text = 0;
  struct Pixel {
    const char* what;
    int x, y;
    uint32_t colour;
  } pixels[] = {
      {"the title picture over the header", 60, 1, test::SkinColour("bitHistoryTitle")},
      {"the title stretched to the right end", 249, 20, test::SkinColour("bitHistoryTitle")},
      {"the header's line under it", 60, 22, grid},
      {"the line under the first row", 60, 48, grid},
      {"the line under the last row", 60, 22 + 26 * 5, grid},
      {"the name column's line", 110, 100, grid},
      {"the hand column's line", 180, 100, grid},
      {"the background", 60, 90, back},
      {"the background right of the columns", 249, 90, back},
      {"the column mark in the header", 110, 5, test::SkinColour("jf_line")},
      {"the column mark in the header", 181, 17, test::SkinColour("jf_line")},
      {"用户名's first box", 10, 6, header},
      {"the name's box", 10, 30, text},
  };
  // Text is blended: its channels may miss by one.
  auto near = [](uint32_t a, uint32_t b) {
    for (int shift : {0, 8, 16})
      if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > 1) return false;
    return true;
  };
  for (const Pixel& p : pixels) {
    const uint32_t got = test::PanelHarness::CanvasPixel(c, p.x, p.y);
    EXPECT_TRUE(near(got, p.colour)) << p.what << ": " << std::hex << got << " for " << p.colour;
  }
}

// The longest names and figures the records hold stay inside their cells:
// beside every column line, two pixels each way, the rows show only their
// background; the name and the figures end in dots.
TEST(AdvertBarTable, TheLongestNamesAndFiguresStayInsideTheirCells) {
  AdvertScene s;
  const std::string name = "长长长长长长长长长长长长长长长W";  // 31 bytes
  for (int c : {0, 1}) s.h.SeatUser(c, 100 + c, name);
  s.h.app().AddRoundScores(std::vector<int32_t>{INT32_MIN, INT32_MAX, 0, 0, 0, 0});
  s.h.app().AddRoundScores(std::vector<int32_t>{INT32_MIN + 1, -1000000000, 0, 0, 0, 0});
  s.Build();
  CCanvasObject* c = s.bar->GetScoreCanvas();
  const ScoreTableLayout t = s.bar->BuildScoreTable();
  constexpr uint32_t back = 0xE5F1E1;
  constexpr int header = 22, row = 26, column = 70;
  for (int k = 0; k < 2; ++k)
    for (int y = header + k * row + 1; y < header + (k + 1) * row; ++y)
      for (int i = 0; i <= t.columns; ++i) {
        const int line = 110 + i * column;
        for (int x : {line - 2, line - 1, line + 1, line + 2}) {
          if (x >= c->GetPixelWidth() || (i == t.columns && x > line)) continue;
          ASSERT_EQ(test::PanelHarness::CanvasPixel(c, x, y), back)
              << "row " << k << " by column line " << i << " at (" << x << ", " << y << ")";
        }
      }
}

// ---- scrolling -----------------------------------------------------------------------

TEST(AdvertBarScroll, ForwardSnapsTo100ThenStepsAColumnAndStopsAtTheEnd) {
  AdvertScene s;
  s.PlayHands(35);
  s.Build();
  CAdvertBar* bar = s.bar;
  const int last = 110 + 31 * 70 - kBarWidth;
  std::vector<int> offsets;
  for (int i = 0; i < 40; ++i) {
    bar->ScrollForward();
    offsets.push_back(bar->GetScrollOffset());
    // The canvas follows the scroll bar's notice.
    EXPECT_EQ(bar->GetScrollBar()->GetPosition(), offsets.back());
    EXPECT_EQ(bar->GetScoreCanvas()->GetLeft(), kLeft - offsets.back());
  }
  EXPECT_EQ(std::vector<int>(offsets.begin(), offsets.begin() + 3), (std::vector<int>{100, 170, 240}));
  EXPECT_EQ(offsets.back(), last);
  EXPECT_EQ(offsets[offsets.size() - 2], last);
  bar->ScrollBack();
  EXPECT_EQ(bar->GetScrollOffset(), last - 70);

  // A refresh brings the table back to the start; back from 100 goes there too.
  EngineEvent refresh{bar->GetId(), ADVERT_EVENT_REFRESH, 0, 0};
  bar->OnEvent(&refresh);
  EXPECT_EQ(bar->GetScrollOffset(), 0);
  bar->ScrollForward();
  ASSERT_EQ(bar->GetScrollOffset(), 100);
  bar->ScrollBack();
  EXPECT_EQ(bar->GetScrollOffset(), 0);
  bar->ScrollBack();
  EXPECT_EQ(bar->GetScrollOffset(), 0);
}

TEST(AdvertBarScroll, TheScrollBarsButtonsStepTheTableAndATableNoWiderThanTheBarStays) {
  AdvertScene s;
  s.PlayHands(35);
  s.Build();
  CSkinScrollBar* scroll = s.bar->GetScrollBar();
  ASSERT_TRUE(scroll->GetSecondArrow() && scroll->GetFirstArrow());
  // Just under the table, the bar's width.
  EXPECT_EQ(scroll->GetFirstArrow()->GetLeft(), kLeft);
  EXPECT_EQ(scroll->GetSecondArrow()->GetRight(), kLeft + kBarWidth);
  EXPECT_EQ(scroll->GetTop(), kTop + 28 + 22 + 26 * 6);
  s.PointAt(scroll->GetSecondArrow());
  s.h.Click(int(scroll->GetSecondArrow()->GetX()), int(scroll->GetSecondArrow()->GetY()));
  s.h.Click(int(scroll->GetSecondArrow()->GetX()), int(scroll->GetSecondArrow()->GetY()));
  EXPECT_EQ(s.bar->GetScrollOffset(), 170);
  s.PointAt(scroll->GetFirstArrow());
  s.h.Click(int(scroll->GetFirstArrow()->GetX()), int(scroll->GetFirstArrow()->GetY()));
  EXPECT_EQ(s.bar->GetScrollOffset(), 100);

  // Two hands: 320 pixels, 72 more than the bar.
  AdvertScene narrow;
  narrow.PlayHands(2);
  narrow.Build();
  narrow.bar->ScrollForward();
  EXPECT_EQ(narrow.bar->GetScrollOffset(), 72);
  AdvertScene none;
  none.Build();
  none.bar->ScrollForward();  // 250 wide: 2 pixels to go
  EXPECT_EQ(none.bar->GetScrollOffset(), 2);
}

// ---- the pages -------------------------------------------------------------------------

TEST(AdvertBarPages, TheScorePageComesFirstAndReturnsAfterTenSecondsOffTheBar) {
  AdvertScene s;
  s.Build();
  CAdvertBar* bar = s.bar;
  EXPECT_TRUE(bar->IsScorePageShown());
  EXPECT_TRUE(bar->GetSecondTab()->IsChecked());
  EXPECT_FALSE(bar->GetAdvertTab()->IsChecked());
  EXPECT_TRUE(bar->GetScoreCanvas()->IsVisible());
  EXPECT_TRUE(bar->GetScrollBar()->IsVisible());
  EXPECT_EQ(s.web.LastShow(), 0);
  EXPECT_EQ(bar->GetReturnSeconds(), 10);
  EXPECT_EQ(bar->GetReturnsLeft(), 2);  // the first opening counts
  // Side by side from the bar's left, the advert tab first.
  EXPECT_EQ(bar->GetAdvertTab()->GetLeft(), kLeft);
  EXPECT_EQ(bar->GetSecondTab()->GetLeft(), kLeft + 60);
  EXPECT_EQ(bar->GetAdvertTab()->GetTop(), kTop);

  s.PointOff();
  s.h.RunFor(9900);
  EXPECT_TRUE(bar->IsScorePageShown());
  s.h.RunFor(200);
  EXPECT_FALSE(bar->IsScorePageShown());
  EXPECT_TRUE(bar->GetAdvertTab()->IsChecked());
  EXPECT_FALSE(bar->GetSecondTab()->IsChecked());
  EXPECT_FALSE(bar->GetScoreCanvas()->IsVisible());
  EXPECT_FALSE(bar->GetScrollBar()->IsVisible());
  // No page was asked for: the bar's own text stands in its place.
  EXPECT_EQ(s.web.LastShow(), 0);
  EXPECT_TRUE(bar->GetNoPageCanvas()->IsVisible());

  // Merely pointing at the second tab opens the score page and uses a
  // return; while the pointer rests on the bar the return waits again.
  s.PointAt(bar->GetSecondTab());
  EXPECT_TRUE(bar->IsScorePageShown());
  EXPECT_EQ(bar->GetReturnsLeft(), 1);
  s.h.RunFor(25000);
  EXPECT_TRUE(bar->IsScorePageShown());
  EXPECT_EQ(bar->GetReturnsLeft(), 1);
  s.PointOff();
  s.h.RunFor(10100);
  EXPECT_FALSE(bar->IsScorePageShown());

  // The third opening returns too; after it the score page stays.
  s.PointAt(bar->GetSecondTab());
  s.PointOff();
  s.h.RunFor(10100);
  EXPECT_FALSE(bar->IsScorePageShown());
  EXPECT_EQ(bar->GetReturnsLeft(), 0);
  s.PointAt(bar->GetSecondTab());
  s.PointOff();
  s.h.RunFor(30000);
  EXPECT_TRUE(bar->IsScorePageShown());

  // A click on the advert tab opens the advert page at once.
  s.h.Click(int(bar->GetAdvertTab()->GetX()), int(bar->GetAdvertTab()->GetY()));
  EXPECT_FALSE(bar->IsScorePageShown());
}

TEST(AdvertBarPages, APressOnTheTableStopsEveryReturnTheArmedOneToo) {
  AdvertScene s;
  s.Build();
  CCanvasObject* table = s.bar->GetScoreCanvas();
  s.h.MouseMove(int(table->GetLeft()) + 50, int(table->GetTop()) + 60);
  s.h.Click(int(table->GetLeft()) + 50, int(table->GetTop()) + 60);
  EXPECT_EQ(s.bar->GetReturnsLeft(), 0);
  s.PointOff();
  s.h.RunFor(30000);
  EXPECT_TRUE(s.bar->IsScorePageShown());
}

TEST(AdvertBarPages, TheIniSetsTheWaitAndTheCount) {
  struct Case {
    const char* name;
    const char* ini;
    int seconds, returns;
    int back_after_ms;  // -1: never
  } cases[] = {
      {"no keys: 10 s, 3 times", "[GAMESET]\r\n", 10, 2, 10000},
      {"5 s", "[GAMESET]\r\nAdvertACSencond=5\r\n", 5, 2, 5000},
      {"0 s: the next frame", "[GAMESET]\r\nAdvertACSencond=0\r\n", 0, 2, 30},
      {"below 0 counts as 0", "[GAMESET]\r\nAdvertACSencond=-7\r\n", -7, 2, 30},
      {"not a number reads as 0", "[gameset]\r\nadvertacsencond=soon\r\n", 0, 2, 30},
      {"no returns", "[GAMESET]\r\nAdvertACMaxCount=0\r\n", 10, 0, -1},
      {"fewer than none", "[GAMESET]\r\nAdvertACMaxCount=-4\r\n", 10, -4, -1},
      {"a wait past 32 bits of milliseconds is held to the largest",
       "[GAMESET]\r\nAdvertACSencond=2147483647\r\n", 2147483647, 2, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AdvertScene s(c.ini);
    s.Build();
    EXPECT_EQ(s.bar->GetReturnSeconds(), c.seconds);
    EXPECT_EQ(s.bar->GetReturnsLeft(), c.returns);
    s.PointOff();
    const int ran = c.back_after_ms < 0 ? 40000 : c.back_after_ms + 100;
    s.h.RunFor(uint32_t(ran));
    EXPECT_EQ(s.bar->IsScorePageShown(), c.back_after_ms < 0);
  }
}

TEST(AdvertBarPages, ARandomTableRoomShowsASeatedPlayerTheAdvertPageAlone) {
  for (bool looker : {false, true}) {
    SCOPED_TRACE(looker ? "an onlooker: both pages" : "a player: the advert page alone");
    AdvertScene s;
    s.h.app().GetRoomInfo().roomOptions = int32_t(kRandomTables);
    s.h.app().GetCommandLine().looker = looker;
    s.Build();
    EXPECT_TRUE(s.bar->GetAdvertTab());
    EXPECT_EQ(s.bar->GetSecondTab() != nullptr, looker);
    EXPECT_EQ(s.bar->GetScoreCanvas() != nullptr, looker);
    EXPECT_EQ(s.bar->IsScorePageShown(), looker);
    EXPECT_EQ(s.bar->IsWebPageShown(), !looker);
    EXPECT_EQ(s.bar->GetNoPageCanvas()->IsVisible(), !looker);  // no page yet
    EXPECT_EQ(s.web.LastShow(), 0);
    // Without a score page neither page operation changes anything.
    s.bar->ShowScorePage();
    s.bar->ShowAdvertPage();
    if (!looker) {
      EXPECT_FALSE(s.bar->IsScorePageShown());
      EXPECT_TRUE(s.bar->GetNoPageCanvas()->IsVisible());
    }
  }
  // A silver room's second tab is the deposit tab.
  AdvertScene silver;
  silver.h.app().GetRoomInfo().roomFlags = int32_t(kRoomFlagSilver);
  silver.Build();
  EXPECT_EQ(silver.bar->GetSecondTab()->GetWidth(), 64);
}

// ---- the web page ----------------------------------------------------------------------

TEST(AdvertBarWeb, ThePageIsNavigatedMovedShownRefreshedAndCommanded) {
  AdvertScene s("[ADVERT]\r\nWWW3=http://ads.example/wz.htm\r\n");
  s.AllowPages();
  s.Build();
  plat::Rect web = plat::window_rect(s.bar->GetWebControl().GetSafeHwnd());
  EXPECT_EQ(web, (plat::Rect{kLeft, kTop + 28, kLeft + kBarWidth, kTop + 28 + 22 + 26 * 6 + kScroll}));
  s.web.Take();
  s.bar->Navigate();
  EXPECT_EQ(s.web.Take(), (std::vector<std::string>{"navigate http://ads.example/wz.htm"}));

  // An address of any length goes whole, from the ini or from the host.
  const std::string long_url = "http://ads.example/" + std::string(5000 - 19, 'a');
  s.bar->NavigateUrl(long_url.c_str());
  EXPECT_EQ(s.web.Take(), (std::vector<std::string>{"navigate " + long_url}));
  test::write_text(s.h.app().GetIniPath(), "[ADVERT]\r\nWWW3= " + long_url + " \r\n");
  s.bar->Navigate();
  EXPECT_EQ(s.web.Take(), (std::vector<std::string>{"navigate " + long_url}));

  s.bar->RefreshPage();
  // The table view finds the bar by its name.
  auto* by_name = dynamic_cast<CAdvertBarServices*>(s.h.root()->FindObjectByName("AdvertBar"));
  ASSERT_EQ(by_name, s.bar);
  by_name->SendPageCommand("刷新排名");
  EXPECT_EQ(s.web.Take(),
            (std::vector<std::string>{"refresh " + long_url + " 3", "command 刷新排名 0"}));

  // Hidden and shown again only while the advert page shows.
  s.bar->HideWebWindow();
  s.bar->RestoreWebWindow();
  EXPECT_EQ(s.web.Take(), (std::vector<std::string>{"show 0"}));
  s.bar->ShowAdvertPage();
  s.web.Take();
  s.bar->HideWebWindow();
  s.bar->RestoreWebWindow();
  EXPECT_EQ(s.web.Take(), (std::vector<std::string>{"show 0", "show 1"}));

  // Offline: the shop's page.
  s.h.app().SetOffline(true);
  s.bar->Navigate();
  EXPECT_EQ(s.web.Take(), (std::vector<std::string>{std::string("navigate ") + kOfflineShopUrl}));
}

// Another page in the advert page's place, opened through the host (帮助)
// or by a link of the advert page itself (the control navigates itself,
// past the bar, as the old scheme's page does): the advert tab brings the
// advert page back, straight or after a visit to the score page; pointing at
// the tab while the advert page shows loads nothing.
TEST(AdvertBarWeb, TheAdvertTabBringsTheAdvertPageBackAfterAnotherPage) {
  const struct Case {
    const char* what;
    bool own_link;
  } cases[] = {{"a page opened through the host", false}, {"the page's own link", true}};
  using Loads = std::vector<std::string>;
  const std::string advert = "http://ads.example/wz.htm", help = "http://help.example/";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AdvertScene s("[ADVERT]\r\nWWW3=http://ads.example/wz.htm\r\n");
    s.AllowPages();
    s.Build();
    s.bar->Navigate();
    auto loads = [&s] {
      Loads out;
      for (const std::string& call : s.web.Take())
        if (call.rfind("navigate ", 0) == 0) out.push_back(call.substr(9));
      return out;
    };
    EXPECT_EQ(loads(), Loads{advert});
    s.PointAt(s.bar->GetAdvertTab());
    EXPECT_FALSE(s.bar->IsScorePageShown());
    s.PointOff();
    s.PointAt(s.bar->GetAdvertTab());
    EXPECT_EQ(loads(), Loads{});
    for (const bool through_scores : {false, true}) {
      SCOPED_TRACE(through_scores ? "through the score page" : "straight back");
      if (c.own_link)
        s.bar->GetWebControl().Navigate2(help.c_str());
      else
        s.bar->NavigateUrl(help.c_str());
      s.PointOff();  // the other page completes meanwhile
      if (through_scores) {
        s.PointAt(s.bar->GetSecondTab());
        EXPECT_TRUE(s.bar->IsScorePageShown());
        s.PointOff();
      }
      s.PointAt(s.bar->GetAdvertTab());
      EXPECT_FALSE(s.bar->IsScorePageShown());
      EXPECT_EQ(loads(), (Loads{help, advert}));
      EXPECT_EQ(s.web.LastShow(), 1);
      s.PointOff();
      s.PointAt(s.bar->GetAdvertTab());
      EXPECT_EQ(loads(), Loads{});
    }
  }
}

TEST(AdvertBarWeb, WithoutItsWindowThePageOperationsDoNothing) {
  AdvertScene s;
  auto* bar = s.h.Add(new CAdvertBar(&s.h.app()));
  bar->Navigate();
  bar->NavigateUrl("http://x.example/");
  bar->RefreshPage();
  bar->SendPageCommand("刷新排名");
  bar->HideWebWindow();
  bar->RestoreWebWindow();
  EXPECT_TRUE(s.web.Take().empty());
  EXPECT_FALSE(bar->IsWebPageShown());
}

TEST(AdvertBarWeb, TheTableWindowsLayoutHidesAShownPageMeanwhile) {
  for (bool advert_alone : {true, false}) {
    SCOPED_TRACE(advert_alone ? "the advert page shows" : "the score page shows");
    auto* wnd = new test::DefaultSkinTableWnd;  // owned by the engine
    AdvertScene s("", wnd);
    if (advert_alone) s.h.app().GetRoomInfo().roomOptions = int32_t(kRandomTables);
    s.AllowPages();
    s.Build(wnd->GetSubSystem());
    s.bar->NavigateUrl("http://ads.example/wz.htm");
    s.web.Take();
    wnd->LayoutChildren();
    if (advert_alone) {
      EXPECT_EQ(s.web.Take(), (std::vector<std::string>{"show 0", "show 1"}));
    } else {
      EXPECT_TRUE(s.web.Take().empty());
    }
  }
}

// Without a page (none asked for yet, as in a replay, or every one refused
// by the host list, as on the demonstration table) the advert page is the
// bar's own text in the page's rectangle, something a player can read, and
// the page's window is never shown, so no web engine starts for it.  The
// first page the list lets through takes the text's place.
TEST(AdvertBarWeb, WithoutAPageTheAdvertPageIsTheBarsOwnText) {
  AdvertScene s;
  s.h.app().GetRoomInfo().roomOptions = int32_t(kRandomTables);  // the advert page alone
  s.h.app().SetOffline(true);
  s.Build();
  s.bar->Navigate();  // the shop's page: refused, there is no host list
  CCanvasObject* text = s.bar->GetNoPageCanvas();
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(text->IsVisible());
  EXPECT_EQ(s.web.LastShow(), 0);
  const plat::Rect web = plat::window_rect(s.bar->GetWebControl().GetSafeHwnd());
  EXPECT_EQ((plat::Rect{int(text->GetLeft()), int(text->GetTop()), int(text->GetRight()),
                        int(text->GetBottom())}),
            web);
  // The text, read back from the canvas's middle line, on the bar's ground.
  const int y = int(text->GetHeight()) / 2;
  const uint32_t back = 0xE5F1E1;
  const std::vector<test::GlyphRun> runs = test::FirstText(test::GlyphRuns(
      0, int(text->GetWidth()),
      [&](int x) { return test::PanelHarness::CanvasPixel(text, x, y) != back; }));
  std::vector<int> lengths;
  for (const test::GlyphRun& r : runs) lengths.push_back(r.length);
  EXPECT_EQ(lengths, test::RunLengths(kAdvertNoPageText, 12));
  ASSERT_FALSE(runs.empty());
  const int middle = (runs.front().start + runs.back().end()) / 2;
  EXPECT_LE(std::abs(middle - int(text->GetWidth()) / 2), 1);

  // A page the list lets through takes the text's place.
  s.AllowPages();
  s.bar->NavigateUrl("http://ads.example/wz.htm");
  EXPECT_EQ(s.web.LastShow(), 1);
  EXPECT_FALSE(text->IsVisible());
}

}  // namespace advert_bar_test
