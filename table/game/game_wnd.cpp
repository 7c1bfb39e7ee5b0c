#include "table/game/game_wnd.h"

#include <cstdio>
#include <string>

#include "engine/widgets/button_control.h"
#include "engine/widgets/glyph_text_control.h"
#include "net/net_log.h"
#include "panels/splitter_bar.h"
#include "panels/system_msg_box.h"
#include "platform/file_system.h"
#include "platform/message_queue.h"
#include "platform/messages.h"
#include "platform/screen.h"
#include "platform/window.h"
#include "table/game/game_app.h"

CGameWnd::CGameWnd(CGameApp* app) : CGameTableWnd(app), game_(app) {}

uint32_t CGameWnd::OnEvent(EngineEvent* event) {
  if (event && event->id == kTableEventClose) {
    if (const plat::Hwnd main = plat::main_window())
      plat::post_message(main, plat::msg::close, 0, 0);
    return 1;
  }
  return CGameTableWnd::OnEvent(event);
}

void CGameWnd::LoadSkins() {
  const std::string folder = game_ ? game_->GetExeDir() : std::string();
  const bool counter = game_ && game_->HasCardCounter();
  for (int i = 0; i < int(std::size(kGameSkinPacks)); ++i) {
    if (i == kCardCounterPack && !counter) continue;
    const std::string path = folder + kGameSkinPacks[i];
    // Without the pack its pictures and sounds are missing; the table still
    // comes up.
    if (!plat::fs::exists(path)) {
      LogPrintf("skin pack missing: %s", path.c_str());
      continue;
    }
    LoadPackFile(path.c_str());
  }
}

void CGameWnd::CreateChildren() {
  if (CViewObject* host = NewSystemBarHost()) SetSubSystem(host);
  SetSideBarWidth(GetSideBarWidth());
  SetShownSideBarWidth(GetSideBarWidth());
  if (CViewObject* view = NewGameView()) SetGameView(view);
}

CTableSplitter* CGameWnd::NewSplitterBar() {
  auto* bar = new CSplitterBar;
  AddObject(bar);
  return bar;
}

void CGameWnd::ToggleFitWindow() {
  const plat::Hwnd window = plat::main_window();
  if (IsFullWorkArea()) {
    fitted = 1;
    fillsWorkArea = 0;
    sideBarWidth = shownSideBarWidth = kFittedSideBarWidth;
    const int32_t width = GetMinTrackWidth();
    // A side bar closed before keeps no width either.
    if (width <= kFittedCollapseLimit && splitter) {
      if (splitter->IsExpanded()) splitter->SetCollapsed(1);
      shownSideBarWidth = 0;
    }
    plat::set_window_rect(window, plat::Rect{restoreX, restoreY, restoreX + width,
                                             restoreY + GetMinTrackHeight()});
    if (btnFit) {
      const ImageFrameRecord picture = LoadResource("btnFrameMax", 0);
      btnFit->SetPicture(&picture, true);
    }
    return;
  }
  fitted = 0;
  fillsWorkArea = 1;
  sideBarWidth = shownSideBarWidth = GetSideBarWidth();
  const plat::Rect area = plat::work_area();
  if (splitter) {
    if (area.width() < kSideBarMinArea) {
      if (splitter->IsExpanded()) splitter->SetCollapsed(1);
      shownSideBarWidth = 0;
    } else {
      splitter->SetCollapsed(0);
      shownSideBarWidth = GetSideBarWidth();
    }
  }
  plat::set_window_rect(window, area);
  if (btnFit) {
    const ImageFrameRecord picture = LoadResource("btnFrameFit", 0);
    btnFit->SetPicture(&picture, true);
  }
}

void CGameWnd::OpenMatchPage() {
  if (!game_) return;
  const std::string host = TextField(game_->GetRoomInfo().webHost);
  const std::string url = "http://" + host + "/saiqu/";
  game_->SendStringToHall(url.c_str(), 1);
}

void CGameWnd::ShowEliminationRound() {
  if (!roundText) return;
  char text[64];
  std::snprintf(text, sizeof text, "定局淘汰第%d轮", 1);
  roundText->SetText(text);
  roundText->Show();
  roundText->Invalidate();
}

CSystemMsgBox* CGameWnd::ShowSystemMsgBox(const char* text, const EngineEvent* ok,
                                          const EngineEvent* cancel, int32_t seconds,
                                          uint32_t style, const char* face, const char* ok_image,
                                          const char* cancel_image) {
  return ::ShowSystemMsgBox(this, game_, text, ok, cancel, seconds, style, face, ok_image,
                            cancel_image);
}
