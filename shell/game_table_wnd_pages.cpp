// The table window's buttons that open web pages or the settings board, and
// the match sign-up and give-up buttons.
#include <cstdio>
#include <string>

#include "engine/core/engine_event.h"
#include "engine/widgets/button_control.h"
#include "net/game_channel.h"
#include "shell/advert_bar_services.h"
#include "shell/game_app_base.h"
#include "shell/game_table_wnd.h"

namespace {

// How long a sign-up or give-up button stays disabled after a press.
constexpr uint32_t kMatchButtonPauseMs = 5000;

constexpr const char* kNoShopLine = " <z=tv系统通知> <c=255>本房间没有商城页面。\r\n";

}  // namespace

// A negative character or an empty shop host opens nothing. snprintf cuts an overlong address at
// the 512-byte buffer instead of overrunning it.
void CGameTableWnd::OpenCharacterShop(int32_t character) {
  if (character < 0 || !app_) return;
  const std::string host = app_->GetShopHost();
  if (host.empty()) return;
  char url[512];
  std::snprintf(url, sizeof url, "http://%s/?clothesid=%d", host.c_str(), int(character));
  if (app_->IsOffline())
    app_->OpenUrl(url, false);
  else
    OpenThroughHall(url);
}

void CGameTableWnd::OnShopButton() {
  if (!app_) return;
  // A room without a shop site said nothing at all before.
  OpenPageForPlayer(app_->GetShopHost(), kNoShopLine, true);
}

// The routes are tried in order: an empty address only shows the missing line, the hall takes the
// page if asked for and online, and otherwise the side bar's panel or, without one, OpenUrl does.
// The hall gets the address unchanged, as the scheme is added after that branch.
void CGameTableWnd::OpenPageForPlayer(const std::string& address, const char* missing,
                                      bool through_hall) {
  if (!app_) return;
  if (address.empty()) {
    app_->ShowSystemText(missing);
    return;
  }
  if (through_hall && !app_->IsOffline()) {
    OpenThroughHall(address.c_str());
    return;
  }
  // The side bar's web panel takes the page (its host frees the text).
  const std::string url =
      address.find("://") == std::string::npos ? "http://" + address + "/" : address;
  if (subSystem && subSystem->FindObjectByName(kAdvertBarName)) {
    // The text is allocated only once the panel is found, because the receiving host frees it and
    // nobody else would.
    EngineEvent event{subSystem->GetId(), SYSTEMBAR_EVENT_ADVERT_URL, NewEventText(url.c_str()),
                      0};
    subSystem->OnEvent(&event);
    return;
  }
  app_->OpenUrl(url.c_str(), false);
}

void CGameTableWnd::OpenAwardPage() {
  if (!app_) return;
  const std::string page = app_->GetMatchPageUrl();
  if (page.empty()) return;
  char url[1024];
  // The page address must already carry a query, since the parameters start with an ampersand.
  // ShowMatchResult sets awardId from the result's first word.
  std::snprintf(url, sizeof url, "%s&act=lj&awardid=%d", page.c_str(), int(awardId));
  OpenThroughHall(url);
}

void CGameTableWnd::OpenExchangePage() {
  if (!app_) return;
  const std::string page = app_->GetMatchPageUrl();
  if (page.empty()) return;
  OpenThroughHall((page + "&act=dj").c_str());
}

void CGameTableWnd::OpenThroughHall(const char* address) {
  if (app_) app_->SendStringToHall(address, 1);
}

void CGameTableWnd::OnSettingsButton() {
  if (!gameView) return;
  EngineEvent event{0, kTableEventGameSettings, 0, 0};
  gameView->OnEvent(&event);
}

void CGameTableWnd::OnSignUpButton() { PressMatchButton(btnSignUp, true); }
void CGameTableWnd::OnGiveUpButton() { PressMatchButton(btnGiveUp, false); }

// The request does not depend on the button, nor the pause on the channel. The button is enabled
// again after 5 s by an event to its own id, whether or not an answer has come.
void CGameTableWnd::PressMatchButton(CButtonControl* button, bool sign_up) {
  if (CGameChannel* channel = app_ ? app_->GetGameChannel() : nullptr) {
    if (sign_up)
      channel->Request201231();
    else
      channel->Request201232();
  }
  if (!button) return;
  button->ShowPanel(false);
  const EngineEvent enable{button->GetId(), ORVALIS_EVENT_PANEL_SHOWN, 0, 0};
  StartWaitFrames(kMatchButtonPauseMs, &enable);
}
