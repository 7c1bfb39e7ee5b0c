// The side bar's top panel, "AdvertBar": either a web page (the advert page)
// or the table's score history, switched by two picture tabs that answer a
// click and a mere pointing alike.  The web page is the web control's own
// child window kept over the bar's area; the score history is a canvas drawn
// here (the totals and the last 30 hands, newest first) and scrolled sideways
// by a horizontal skin scroll bar.  After the score page opens, the bar goes
// back to the advert page by itself after a configured time, a configured
// number of times.  The system bar host creates and lays out the bar; the
// application, the frame and the table view drive it by name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/scene/panel_object.h"
#include "shell/advert_bar_services.h"
#include "shell/advert_html_ctrl.h"

class CButtonControl;
class CCanvasObject;
class CGameAppBase;
class CSkinScrollBar;
struct ScrollPositionRecord;

// The bar's own events (p1 and p2 0).
constexpr uint32_t ADVERT_EVENT_ADVERT_TAB = 19840402;   // clicked or pointed at
constexpr uint32_t ADVERT_EVENT_SECOND_TAB = 19840403;   // clicked or pointed at
constexpr uint32_t ADVERT_EVENT_RETURN_TIMER = 19840404;
constexpr uint32_t ADVERT_EVENT_TABLE_PRESS = 19840405;  // a press on the score table
// The application's refresh of the score table.
constexpr uint32_t ADVERT_EVENT_REFRESH = 80000054;

// The score table's fixed measures.
constexpr int32_t ADVERT_NAME_COLUMN = 110;
constexpr int32_t ADVERT_HISTORY_HANDS = 30;
constexpr int32_t ADVERT_MIN_ROWS = 4;
// Scrolling forward never stops between 1 and this.
constexpr int32_t ADVERT_SCROLL_SNAP = 100;

// [GAMESET] of the game's ini file and the values without them.
constexpr int32_t ADVERT_DEFAULT_RETURN_SECONDS = 10;
constexpr int32_t ADVERT_DEFAULT_RETURNS = 3;

// The page loaded offline, in place of the ini's address: the platform's web
// shop.  Empty would load nothing.
extern const char* const kOfflineShopUrl;
// What the advert page shows while its web control has no page (none was
// asked for, as in a replay, or its host list refused every one, as on the
// demonstration table): the bar's own text in its colours, never an empty
// box, and no web engine started for it.
extern const char* const kAdvertNoPageText;

// One text of the score table: its anchor (the left end of its top line, or
// its centre) and the text.
struct ScoreTableText {
  int32_t x = 0, y = 0;
  std::string text;
  bool centred = false;
  bool operator==(const ScoreTableText&) const = default;
};

// The score table as the records make it: its size, its columns (the total
// and the hands shown) and its texts, header and body apart.
struct ScoreTableLayout {
  int32_t width = 0, height = 0;
  int32_t columns = 0;
  int32_t hands = 0;  // hands played (the newest is numbered so)
  int32_t rows = 0;   // rows of height, filled or not
  std::vector<ScoreTableText> header;
  std::vector<ScoreTableText> body;  // row by row: name, total, hands newest first
};

class CAdvertBar : public CPanelObject, public CAdvertBarServices {
 public:
  // `app` gives the room, the seats, the score history, the colours, the
  // ini file and the addresses; a bar without one (a test's) takes the
  // defaults and shows no rows.
  explicit CAdvertBar(CGameAppBase* app = nullptr);
  ~CAdvertBar() override;
  void SetApp(CGameAppBase* app);

  // Builds the bar once: the name, the web control, the tabs and, unless a
  // seated player in a random-table room sees the advert page alone, the
  // score canvas with its scroll bar, the ini's return settings and the
  // score page.
  virtual void Create();
  // The bar's events, then the engine object's default handling.
  uint32_t OnEvent(EngineEvent* event) override;

  // ---- in slot order --------------------------------------------------------
  void Navigate() override;
  // Places the tabs, the web window and the score page in the bar's
  // rectangle (as the host sized and placed it) and redraws the table.
  virtual void Layout();
  void SendPageCommand(const char* text) override;
  // Reloads the page completely.
  virtual void RefreshPage();
  virtual void NavigateUrl(const char* url);
  // Redraws the table and brings the scroll bar and the table back to the
  // start.
  virtual void ShowScoreHistory();
  virtual void RefreshScores();
  // The table's left edge goes to the bar's left edge minus the position.
  virtual void OnScrollPosition(const ScrollPositionRecord* record);
  virtual void ScrollBack();
  virtual void ScrollForward();
  // Loads the advert page again when another page was opened in its place.
  virtual void ShowAdvertPage();
  // Also arms the automatic return while returns are left.
  virtual void ShowScorePage();
  // The advert page, unless the pointer rests on the bar: then it waits again.
  virtual void OnReturnTimer();
  bool IsWebPageShown() override;
  void HideWebWindow() override;
  void RestoreWebWindow() override;

  // ---- what tests and the host read -------------------------------------------
  CButtonControl* GetAdvertTab() const { return advert_tab_; }
  CButtonControl* GetSecondTab() const { return second_tab_; }
  CCanvasObject* GetScoreCanvas() const { return score_canvas_; }
  CSkinScrollBar* GetScrollBar() const { return scroll_bar_; }
  // The text shown in the page's place while there is no page.
  CCanvasObject* GetNoPageCanvas() const { return no_page_canvas_; }
  CAdvertHtmlCtrl& GetWebControl() { return web_; }
  int32_t GetReturnSeconds() const { return return_seconds_; }
  int32_t GetReturnsLeft() const { return returns_left_; }
  bool IsScorePageShown() const { return score_page_shown_ != 0; }
  // The table's horizontal offset: the bar's left edge minus the canvas's.
  int32_t GetScrollOffset();
  // The rows of the table: max(4, the application's chair count).
  int32_t GetRowCount();
  // The table the records and the layout values make now.
  ScoreTableLayout BuildScoreTable();

 private:
  struct Box {
    int32_t left, top, width, height;
  };
  Box BarBox();
  int32_t Setting(int32_t key);
  int32_t TableHeight() { return Setting(50008) + Setting(50009) * GetRowCount(); }
  void MakeSecondPage();
  CButtonControl* MakeTab(const char* picture, uint32_t event_id);
  void ReadReturnSettings();
  void ArmReturnTimer();
  void CancelReturnTimer();
  // The canvas's top-left corner at the bar's left minus `offset`, under the
  // tab row.
  void PlaceCanvas(int32_t offset);
  // The scroll bar laid out at `position` over the canvas, then its notice.
  void ScrollTo(int32_t position);
  void DrawTable(const ScoreTableLayout& table);
  // The advert page's area: the web window when its control has a page,
  // else the bar's own text; or neither, for the score page.
  void ShowPageArea(bool shown);
  void PlaceNoPage();
  void DrawNoPage();

  CGameAppBase* app_;
  CButtonControl* second_tab_ = nullptr;
  CButtonControl* advert_tab_ = nullptr;
  int32_t return_seconds_ = ADVERT_DEFAULT_RETURN_SECONDS;
  int32_t returns_left_ = ADVERT_DEFAULT_RETURNS;
  int32_t score_page_shown_ = 0;
  CAdvertHtmlCtrl web_;
  CCanvasObject* score_canvas_ = nullptr;
  CCanvasObject* no_page_canvas_ = nullptr;
  CSkinScrollBar* scroll_bar_ = nullptr;
  uint64_t return_timer_ = 0;  // the pending wait's serial, 0 for none
  std::string advert_url_;     // the advert page's address, once loaded
  bool other_page_ = false;    // the web page shows another address
  bool created_ = false;
};
