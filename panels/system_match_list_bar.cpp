#include "panels/system_match_list_bar.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/core/canvas_object.h"
#include "engine/core/engine_log.h"
#include "engine/core/image_object.h"
#include "engine/widgets/number_control.h"
#include "panels/match_list.h"
#include "panels/match_list_block.h"
#include "panels/system_bar_host.h"
#include "panels/system_operate_bar.h"
#include "platform/file_system.h"
#include "shell/game_app_base.h"

namespace {

// Canvases follow the bar wherever it goes; the digits and the division
// only move and stack with it, since the bar shows and hides them itself.
constexpr uint32_t kMatchPartLink = LINK_MOVE | LINK_DEPTH | LINK_SHOW | LINK_HIDE | LINK_REDRAW;
constexpr uint32_t kDigitLink = LINK_MOVE | LINK_DEPTH;
constexpr uint32_t kLineLink = 0x1980A2;
constexpr double kLineDepth = 0.0001;

constexpr uint32_t kRankGlyphFlags = 4;  // anchored at its right edge
constexpr uint32_t kRestGlyphFlags = 1;  // anchored at its left edge

constexpr uint32_t kListFlags = 0x409;
constexpr int32_t kListCreateWidth = 100;
constexpr int32_t kListCreateHeight = 50;
constexpr int32_t kListMaxFontSize = 30;
constexpr int32_t kListFontSize = 12;
constexpr double kListDepth = 10.0;
constexpr int32_t kListFrame = 5;
constexpr int32_t kListMargin = 12;

// The first row's states that show the rank alone.
bool ShowsRankOnly(int32_t state) { return state == -4 || state == -2 || state == -1; }

constexpr int32_t kTitleBytePixels = 16;
constexpr int32_t kTitleMargin = 30;

constexpr uint32_t kRuleDark = 0x426E11;
constexpr uint32_t kRuleDarker = 0x2C4D09;

void ShowPart(CEngineObject* object, bool shown) {
  if (!object) return;
  if (shown)
    object->Show();
  else
    object->Hide();
  object->Invalidate();
}

}  // namespace

void CSystemMatchListBar::SetApp(CGameAppBase* app) {
  app_ = app;
  if (list_) list_->SetApp(app);
  ListenOnPicture();
}

CCanvasObject* CSystemMatchListBar::MakeCanvas(int32_t width, int32_t height) {
  CCanvasObject* canvas = CreateCanvas(width, height, ENGINE_EMPTY_COLOUR);
  if (!canvas) return nullptr;
  canvas->SetColourKey(ENGINE_EMPTY_COLOUR);
  canvas->Clear();
  return canvas;
}

CNumberControl* CSystemMatchListBar::MakeDigits(const char* picture, uint32_t glyph_flags) {
  auto* digits = new CNumberControl;
  AddObject(digits);
  if (!digits->IsAttached()) {
    delete digits;
    return nullptr;
  }
  digits->LoadDigits(picture, glyph_flags);
  AddChild(digits, kDigitLink);
  return digits;
}

void CSystemMatchListBar::Build() {
  SetName(kMatchListBarName);
  const ImageFrameRecord picture = LoadResource(kMatchListBarPicture, 0);
  if (!picture.image) {
    ReportMissingBarPicture(this);
    return;
  }
  CImageObject* body = CreateImage(&picture);
  if (!body) return;
  SetBody(body, SYSTEM_BAR_BODY_LINK);

  rank_digits_ = MakeDigits(kMatchRankDigits, kRankGlyphFlags);
  rest_digits_ = MakeDigits(kMatchRestDigits, kRestGlyphFlags);
  const ImageFrameRecord division = LoadResource(kMatchDivisionPicture, 0);
  if (division.image && (division_ = CreateImage(&division))) AddChild(division_, kDigitLink);

  if ((picture_canvas_ = MakeCanvas(MATCHBAR_PICTURE_SIZE, MATCHBAR_PICTURE_SIZE))) {
    picture_canvas_->SetInputEnabled(true);
    AddChild(picture_canvas_, kMatchPartLink);
    ListenOnPicture();
  }

  auto* list = new CMatchList;
  AddObject(list);
  if (list->IsAttached()) {
    list_ = list;
    list_->SetApp(app_);
    list_->Create(kListCreateWidth, kListCreateHeight, kListFlags, 512);
    list_->CreatePopup();
    list_->SetBackgroundColour(ENGINE_EMPTY_COLOUR);
    list_->Show();
    list_->SetMaxFontSize(kListMaxFontSize);
    list_->SetDefaultFontSize(kListFontSize);
    list_->SetTextColour(0);
    AddChild(list_, kDigitLink);
  } else {
    delete list;
  }

  if ((title_canvas_ = MakeCanvas(picture.width, MATCHBAR_TITLE_HEIGHT))) {
    AddChild(title_canvas_, kMatchPartLink);
    if ((line_canvas_ = MakeCanvas(MATCHBAR_LINE_WIDTH, MATCHBAR_LINE_HEIGHT))) {
      line_canvas_->SetFont(12, 400, "宋体");
      line_canvas_->SetTextColour(MATCHBAR_LINE_COLOUR, 1.0);
      line_canvas_->SetZ(title_canvas_->GetZ() + kLineDepth);
      title_canvas_->AddChild(line_canvas_, kLineLink);
      line_canvas_->Show();
      line_canvas_->Invalidate();
    }
  }
  Layout();
}

// A press (left, right or a hover) on the own picture asks the bar host for
// the match information.
void CSystemMatchListBar::ListenOnPicture() {
  if (!picture_canvas_) return;
  CEngineObject* host = FindObjectByName(kSystemBarHostName);
  if (!host) return;
  const uintptr_t user_id = app_ ? app_->GetUserId() : 0;
  for (uint32_t trigger : {ORVALIS_EVENT_LBUTTON_DOWN, ORVALIS_EVENT_RBUTTON_DOWN,
                           ORVALIS_EVENT_MOUSE_HOVER}) {
    picture_canvas_->RemoveListener(trigger);
    picture_canvas_->AddListener(trigger, host->GetId(), MATCHBAR_EVENT_MATCH_INFO, user_id, 0);
  }
}

uint32_t CSystemMatchListBar::OnEvent(EngineEvent* event) {
  if (event && event->id == MATCHBAR_EVENT_TICK) {
    ShowProgress();
    return 1;
  }
  return CPanelObject::OnEvent(event);
}

void CSystemMatchListBar::Layout() {
  if (!body_) return;
  const double left = GetLeft(), top = GetTop(), bottom = GetBottom(), x = GetX();
  if (title_canvas_) {
    title_canvas_->MoveTo(x, top + 30);
    title_canvas_->Invalidate();
  }
  if (line_canvas_) {
    line_canvas_->MoveTo(x, top + 67);
    line_canvas_->Invalidate();
  }
  if (picture_canvas_) {
    picture_canvas_->Show();
    picture_canvas_->MoveTo(left + 36, top + 120);
    picture_canvas_->Invalidate();
  }
  PlaceRankDigits();
  const int32_t w = int32_t(GetWidth() - kListMargin);
  if (w >= 0 && list_) {
    list_->MoveTo(x, bottom - 90);
    list_->ResizeTextArea(w, MATCHBAR_LIST_HEIGHT);
    list_->SetZ(GetZ() + kListDepth);
    list_->SetLineSpacing(0);
  }
  // The store hears of the parts where they now stand.
  GetBody()->Invalidate();
}

void CSystemMatchListBar::PlaceRankDigits() {
  const MatchRankingBlock* block = app_ ? &app_->GetMatchRankingBlock() : nullptr;
  const double a = GetLeft() + 180, top = GetTop();
  if (!block || block->entryCount <= 0) {
    for (CEngineObject* part : {static_cast<CEngineObject*>(rank_digits_),
                                static_cast<CEngineObject*>(division_),
                                static_cast<CEngineObject*>(rest_digits_)})
      ShowPart(part, false);
    return;
  }
  if (ShowsRankOnly(block->entries[0].status)) {
    if (rank_digits_) rank_digits_->MoveTo(a, top + 125);
    ShowPart(rank_digits_, true);
    ShowPart(division_, false);
    ShowPart(rest_digits_, false);
    return;
  }
  if (rank_digits_) rank_digits_->MoveTo(a - 10, top + 115);
  if (division_) division_->MoveTo(a - 2, top + 125);
  if (rest_digits_) rest_digits_->MoveTo(a + 5, top + 127);
  ShowPart(rank_digits_, true);
  ShowPart(division_, true);
  ShowPart(rest_digits_, true);
}

void CSystemMatchListBar::CountDigits(CNumberControl* digits, int32_t target) {
  if (!digits) return;
  digits->StopCounting();
  const int64_t distance = std::abs(int64_t(target) - digits->GetValue());
  // A step of 0 counts as 1 (the number display's rule).
  digits->CountTo(target, int32_t(std::min<int64_t>(distance / 5, INT32_MAX)), 0, nullptr);
}

void CSystemMatchListBar::RefreshRows() {
  if (!list_ || !app_) return;
  const MatchRankingBlock& block = app_->GetMatchRankingBlock();
  const int32_t count = block.entryCount;
  // Rows are read only as far as the block holds them.
  if (count < 0 || count > kMatchRankingEntries) {
    WriteRunLog("MatchListBar: ranking refused, %d rows", count);
    return;
  }
  list_->Clear();
  const ImageFrameRecord row_picture = LoadResource(kMatchListBlockPicture, 0);
  if (block.remainingCount < 1) {
    ShowPart(rank_digits_, false);
    ShowPart(rest_digits_, false);
    ShowPart(division_, false);
  } else {
    CountDigits(rank_digits_, block.entries[0].rankValue);
    CountDigits(rest_digits_, block.remainingCount);
    PlaceRankDigits();
  }
  for (int32_t i = 0; i < count; ++i) {
    int32_t style = MATCHBLOCK_STATE_FIRST;
    if (i > 0)
      style = block.leadingFlag && i < block.leadingCount ? 1 + i % 2 : 3 + i % 2;
    auto* row = new CMatchListBlock;
    AddObject(row);
    if (!row->IsAttached()) {
      delete row;
      continue;
    }
    row->Create(list_->GetId(), list_->GetTextAreaWidth(), row_picture.height, &block.entries[i],
                style);
    list_->AddInlineObject(row);
  }
  // The list shows its top, the own row: it has no caret of its own, and
  // the clear put its insertion point there.
  list_->ScrollToTop();
  list_->Relayout();
  list_->SetTextFrame(0, kListFrame);
}

void CSystemMatchListBar::StartClock() {
  // A clock already running is cancelled first: two actions would count
  // every second twice.
  if (timer_action_) CancelAction(timer_action_);
  const EngineEvent tick{GetId(), MATCHBAR_EVENT_TICK, 0, 0};
  timer_action_ = StartEventAction(MATCHBAR_TICK_MS, -1, &tick);
}

void CSystemMatchListBar::StartTimer() {
  elapsed_ = 0;
  StartClock();
}

void CSystemMatchListBar::RestartTimer() {
  if (!app_ || app_->matchStartTime >= 0) return;
  elapsed_ = uint32_t(std::min<int64_t>(-app_->matchStartTime, UINT32_MAX));
  StartClock();
}

void CSystemMatchListBar::StopTimer() {
  if (timer_action_) CancelAction(timer_action_);
  timer_action_ = 0;
}

void CSystemMatchListBar::DrawLine(const std::string& text) {
  line_text_ = text;
  if (!line_canvas_) return;
  line_canvas_->Clear();
  line_canvas_->SetTextColour(MATCHBAR_LINE_COLOUR, 1.0);
  line_canvas_->DrawText(0, 4, text.c_str());
}

void CSystemMatchListBar::ShowProgress() {
  ++elapsed_;
  const unsigned hours = elapsed_ / 3600, minutes = elapsed_ % 3600 / 60, seconds = elapsed_ % 60;
  char text[256];
  const ChairRecord* own = app_ ? app_->FindChairInfo(int32_t(app_->GetUserId())) : nullptr;
  if (own) {
    std::snprintf(text, sizeof text,
                  " <rgb=115,226,149>总第<rgb=198,255,10> %02d <rgb=115,226,149>局   "
                  "比赛进行:<rgb=198,255,10>%02u小时%02u分%02u秒",
                  own->bouts + 1, hours, minutes, seconds);
  } else {
    std::snprintf(text, sizeof text,
                  "           <rgb=115,226,149>比赛进行:<rgb=198,255,10>%02u小时%02u分%02u秒",
                  hours, minutes, seconds);
  }
  DrawLine(text);
  if (!line_canvas_) return;
  line_canvas_->SetTextColour(kRuleDark, 1.0);
  line_canvas_->DrawLine(74, 0, 74, MATCHBAR_LINE_HEIGHT);
  line_canvas_->SetTextColour(kRuleDarker, 1.0);
  line_canvas_->DrawLine(75, 0, 75, MATCHBAR_LINE_HEIGHT);
  line_canvas_->SetTextColour(MATCHBAR_LINE_COLOUR, 1.0);
  line_canvas_->Invalidate();
}

void CSystemMatchListBar::ShowSignUpCount(int32_t count) {
  if (!app_ || app_->IsState500()) return;
  char text[160];
  std::snprintf(text, sizeof text,
                "    <rgb=115,226,149>本场比赛当前<rgb=255,255,255> %d <rgb=115,226,149>人报名。",
                count);
  DrawLine(text);
  if (line_canvas_) line_canvas_->Invalidate();
}

void CSystemMatchListBar::ShowMatchTitle() {
  if (!title_canvas_) return;
  title_canvas_->Clear();
  const std::string title = app_ ? app_->GetMatchTitle() : std::string();
  const int64_t length = int64_t(title.size());
  const int32_t width = title_canvas_->GetPixelWidth();
  // An empty title draws nothing (its length would divide).
  if (length > 0) {
    int64_t w = kTitleBytePixels;
    if (width - kTitleMargin < kTitleBytePixels * length) w = (width - kTitleMargin) / length;
    title_canvas_->SetTextColour(MATCHBAR_TITLE_COLOUR, 1.0);
    title_canvas_->SetFont(int32_t(std::max<int64_t>(1, 2 * w)), 700, "宋体");
    title_canvas_->DrawTextCentred(width / 2, 15, title.c_str());
  }
  title_canvas_->Invalidate();
}

ImageFrameRecord CSystemMatchListBar::CharacterPicture(int32_t character) {
  // As the table window finds a character's picture: the skin's own, else
  // the hall's file registered under the same name; character 0 stands in
  // for one without a picture.
  for (;;) {
    char key[64];
    std::snprintf(key, sizeof key, "Character%dType%d", int(character), 2);
    ImageFrameRecord frame = LoadResource(key, 0);
    if (frame.image) return frame;
    if (app_) {
      const std::string path = app_->GetCharacterDir(character) + "48x48.png";
      if (plat::fs::exists(path) && RegisterResourceFile(path.c_str(), key) != 0) {
        frame = LoadResource(key, 0);
        if (frame.image) return frame;
      }
    }
    if (character == 0) return {};
    character = 0;
  }
}

void CSystemMatchListBar::SetUserPicture() {
  if (!picture_canvas_ || !app_) return;
  const UserRecord* own = app_->GetSeatUser(int32_t(app_->GetMyChair()));
  picture_canvas_->Clear();
  const ImageFrameRecord frame = own ? CharacterPicture(own->state) : ImageFrameRecord{};
  if (frame.image)
    picture_canvas_->DrawImage(&frame, 0, 0, MATCHBAR_PICTURE_SIZE, MATCHBAR_PICTURE_SIZE, 0.0,
                               1.0);
  picture_canvas_->Invalidate();
}
