// The advert bar's making, events, pages, return timer and web window.
#include "panels/advert_bar.h"

#include <algorithm>
#include <cstdint>

#include "engine/core/canvas_object.h"
#include "engine/core/input_module.h"
#include "engine/widgets/button_control.h"
#include "panels/skin_scroll_bar.h"
#include "platform/profile.h"
#include "platform/window.h"
#include "shell/game_app_base.h"
#include "shell/platform_helpers.h"

const char* const kOfflineShopUrl = "http://shop.tavrel.example/";
const char* const kAdvertNoPageText = "暂时没有资讯。";

namespace {

constexpr const char* kAdvertTab = "btnAdvertTab";
constexpr const char* kScoreTab = "btnScoreTab";
constexpr const char* kDepositTab = "btnDepositTab";
// The engine core's string settings naming the horizontal scroll bar's
// pictures: track, thumb, grip, left and right button.
constexpr int32_t kScrollTrack = 27;
constexpr int32_t kScrollThumb = 28;
constexpr int32_t kScrollGrip = 29;
constexpr int32_t kScrollLeft = 30;
constexpr int32_t kScrollRight = 31;
constexpr int32_t kScrollThumbLength = 100;
// The scroll bar follows the score canvas in and out of sight.
constexpr uint32_t kScrollBarLink = LINK_SHOW | LINK_HIDE;
// The page's window before the first layout.
constexpr plat::Rect kFirstWebRect{0, 0, 10, 10};
constexpr int32_t kFullRefresh = 3;

}  // namespace

CAdvertBar::CAdvertBar(CGameAppBase* app) : app_(app), web_(app) {}

CAdvertBar::~CAdvertBar() = default;

void CAdvertBar::SetApp(CGameAppBase* app) {
  app_ = app;
  web_.SetApp(app);
}

int32_t CAdvertBar::Setting(int32_t key) { return std::max(0, GetIntSetting(key)); }

int32_t CAdvertBar::GetRowCount() {
  const uint32_t chairs = app_ ? app_->GetPlayerCount() : 0;
  return std::max<int32_t>(ADVERT_MIN_ROWS, int32_t(std::min<uint32_t>(chairs, kSeatCount)));
}

// ---- making ------------------------------------------------------------------

void CAdvertBar::Create() {
  if (created_) return;
  created_ = true;
  SetName(kAdvertBarName);

  // The page's window hides behind the score page when there is one;
  // alone, it shows from the start.
  if (web_.Create(plat::main_window(), kFirstWebRect, kAdvertBarName)) {
    web_.EnableUrlFilter(true);
    web_.SetUrlListFile(GetAdvertDomainFile().c_str());
    // The first page the host list lets through takes the text's place.
    web_.SetFirstPageHandler([this] {
      if (IsWebPageShown()) ShowPageArea(true);
    });
  }
  no_page_canvas_ = CreateCanvas(10, 10, ENGINE_EMPTY_COLOUR);
  if (no_page_canvas_) {
    no_page_canvas_->SetZ(GetZ() + 0.001);
    no_page_canvas_->Hide();
  }

  advert_tab_ = MakeTab(kAdvertTab, ADVERT_EVENT_ADVERT_TAB);
  const bool random_seated = app_ && app_->IsRandomTableRoom() && !app_->IsSelfLooker();
  if (random_seated) {  // the advert page alone
    ShowPageArea(true);
    return;
  }
  MakeSecondPage();
  ReadReturnSettings();
  ShowScorePage();
}

CButtonControl* CAdvertBar::MakeTab(const char* picture, uint32_t event_id) {
  auto* tab = new CButtonControl;
  AddObject(tab);
  const ImageFrameRecord image = LoadResource(picture, 0);
  const ControlNotifyRecord record{GetId(), event_id, 0, 0};
  tab->Create(&image, &record, 0, 0);
  // Pointing at a tab does what a click does.
  tab->AddListener(ORVALIS_EVENT_MOUSE_ENTER, GetId(), event_id, 0, 0);
  tab->SetZ(GetZ() + 0.002);
  tab->SetChecked(false);
  tab->Show();
  tab->Invalidate();
  return tab;
}

void CAdvertBar::MakeSecondPage() {
  const bool silver = app_ && app_->IsSilverRoom();
  second_tab_ = MakeTab(silver ? kDepositTab : kScoreTab, ADVERT_EVENT_SECOND_TAB);

  scroll_bar_ = new CSkinScrollBar;
  AddObject(scroll_bar_);
  auto picture = [this](int32_t setting) {
    const char* name = GetStringSetting(setting);
    return LoadResource(name ? name : "", 0);
  };
  const ImageFrameRecord track = picture(kScrollTrack);
  scroll_bar_->Create(GetId(), kScrollThumbLength, std::max(track.height, 0), 0, 0);
  scroll_bar_->SetTrack(&track);
  const ImageFrameRecord thumb = picture(kScrollThumb);
  scroll_bar_->SetThumb(&thumb);
  const ImageFrameRecord grip = picture(kScrollGrip);
  scroll_bar_->SetPattern(&grip);
  const ImageFrameRecord left = picture(kScrollLeft);
  scroll_bar_->CreateLeftButton(&left);
  const ImageFrameRecord right = picture(kScrollRight);
  scroll_bar_->CreateRightButton(&right);

  score_canvas_ = CreateCanvas(10, 10, ENGINE_EMPTY_COLOUR);
  if (score_canvas_) {
    score_canvas_->SetZ(GetZ() + 0.001);
    scroll_bar_->SetZ(GetZ() + 0.003);
    ShowScoreHistory();
    score_canvas_->AddChild(scroll_bar_, kScrollBarLink);
    score_canvas_->AddListener(ORVALIS_EVENT_LBUTTON_DOWN, GetId(), ADVERT_EVENT_TABLE_PRESS, 0,
                               0);
  }
}

void CAdvertBar::ReadReturnSettings() {
  const std::string ini = app_ ? app_->GetIniPath() : std::string();
  return_seconds_ = ini.empty() ? ADVERT_DEFAULT_RETURN_SECONDS
                                : plat::profile_int("GAMESET", "AdvertACSencond",
                                                    ADVERT_DEFAULT_RETURN_SECONDS, ini);
  returns_left_ = ini.empty() ? ADVERT_DEFAULT_RETURNS
                              : plat::profile_int("GAMESET", "AdvertACMaxCount",
                                                  ADVERT_DEFAULT_RETURNS, ini);
}

// ---- events ------------------------------------------------------------------

uint32_t CAdvertBar::OnEvent(EngineEvent* event) {
  if (!event) return 1;
  switch (event->id) {
    case ADVERT_EVENT_ADVERT_TAB:
      ShowAdvertPage();
      break;
    case ADVERT_EVENT_SECOND_TAB:
      ShowScorePage();
      break;
    case ADVERT_EVENT_RETURN_TIMER:
      return_timer_ = 0;
      OnReturnTimer();
      break;
    case ADVERT_EVENT_TABLE_PRESS:
      // The player works with the table: the score page stays, the wait
      // already armed included.
      returns_left_ = 0;
      CancelReturnTimer();
      break;
    case ORVALIS_EVENT_SCROLL_POSITION:
      OnScrollPosition(reinterpret_cast<const ScrollPositionRecord*>(event->p1));
      break;
    case SKIN_SCROLL_RIGHT:
      ScrollForward();
      break;
    case SKIN_SCROLL_LEFT:
      ScrollBack();
      break;
    case ADVERT_EVENT_REFRESH:
      RefreshScores();
      break;
    default:
      break;
  }
  return CPanelObject::OnEvent(event);
}

// ---- the web page --------------------------------------------------------------

void CAdvertBar::Navigate() {
  // The whole address goes to the web view, however long.
  const bool offline = !app_ || app_->IsOffline();
  advert_url_ = offline ? kOfflineShopUrl : app_->GetAdvertUrl();
  NavigateUrl(advert_url_.c_str());
}

void CAdvertBar::NavigateUrl(const char* url) {
  if (!url || !*url || !web_.GetSafeHwnd()) return;
  // A page loaded in the advert page's place (帮助) stays until the advert
  // tab brings the advert page back.
  other_page_ = advert_url_ != url;
  if (!other_page_) web_.ExpectHomePage();
  web_.Navigate2(url, 0, nullptr, nullptr, nullptr, 0);
}

void CAdvertBar::SendPageCommand(const char* text) {
  if (web_.GetSafeHwnd()) web_.RunPageCommand(text);
}

void CAdvertBar::RefreshPage() {
  if (web_.GetSafeHwnd()) web_.Refresh2(kFullRefresh);
}

bool CAdvertBar::IsWebPageShown() {
  return advert_tab_ && advert_tab_->IsVisible() && !score_page_shown_;
}

void CAdvertBar::HideWebWindow() {
  web_.ShowWindow(false);
  web_.UpdateWindow();
}

void CAdvertBar::RestoreWebWindow() {
  if (!IsWebPageShown()) return;
  ShowPageArea(true);
}

void CAdvertBar::ShowPageArea(bool shown) {
  const bool page = web_.HasPage();
  web_.ShowWindow(shown && page);
  web_.UpdateWindow();
  if (!no_page_canvas_) return;
  if (shown && !page) {
    DrawNoPage();
    no_page_canvas_->Show();
  } else {
    no_page_canvas_->Hide();
  }
  no_page_canvas_->Invalidate();
}

// ---- the pages -------------------------------------------------------------------

void CAdvertBar::ShowAdvertPage() {
  // The advert tab shows the advert page, not the page opened in its place:
  // by the host, or by a link of the advert page itself (its 帮助).
  if ((other_page_ || web_.ShowsOtherPage()) && !advert_url_.empty())
    NavigateUrl(advert_url_.c_str());
  if (!second_tab_ || !score_canvas_) return;  // the advert page is the only one
  advert_tab_->SetChecked(true);
  second_tab_->SetChecked(false);
  advert_tab_->Invalidate();
  second_tab_->Invalidate();
  ShowPageArea(true);
  score_canvas_->Hide();
  score_canvas_->Invalidate();
  score_page_shown_ = 0;
}

void CAdvertBar::ShowScorePage() {
  if (!second_tab_ || !score_canvas_) return;
  advert_tab_->SetChecked(false);
  second_tab_->SetChecked(true);
  advert_tab_->Invalidate();
  second_tab_->Invalidate();
  ShowPageArea(false);
  score_canvas_->Show();
  score_canvas_->Invalidate();
  score_page_shown_ = 1;
  // Every opening counts, one made by merely pointing at the tab too.
  if (returns_left_ > 0) {
    --returns_left_;
    ArmReturnTimer();
  }
}

void CAdvertBar::OnReturnTimer() {
  if (!score_page_shown_) return;
  MouseState mouse;
  GetMouseState(&mouse);
  if (HitTest(mouse.x, mouse.y)) {
    ArmReturnTimer();  // the player is looking: wait once more
  } else {
    ShowAdvertPage();
  }
}

void CAdvertBar::ArmReturnTimer() {
  // A wait armed by an earlier opening would end this one early.
  CancelReturnTimer();
  const int64_t ms = int64_t(std::max(return_seconds_, 0)) * 1000;
  const EngineEvent done{GetId(), ADVERT_EVENT_RETURN_TIMER, 0, 0};
  return_timer_ = StartWaitFrames(uint32_t(std::min<int64_t>(ms, INT32_MAX)), &done);
}

void CAdvertBar::CancelReturnTimer() {
  if (return_timer_) CancelAction(return_timer_);
  return_timer_ = 0;
}
