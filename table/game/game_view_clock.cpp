// The turn clock's tick (the countdown voice, the time-out play, the robot's
// auto-play and the clock-stop message), the base-score board in the table's
// corner, the card counter's placement and what the table does when the
// connection to the server is lost.
#include <cstdio>

#include "engine/core/canvas_object.h"
#include "engine/core/engine_log.h"
#include "engine/core/image_object.h"
#include "engine/widgets/button_control.h"
#include "engine/widgets/number_control.h"
#include "shell/game_table_wnd.h"
#include "table/game/card_counter_board.h"
#include "table/game/card_sprite.h"
#include "table/game/game_app.h"
#include "table/game/game_player_board.h"
#include "table/game/game_view.h"
#include "table/game/view_helpers.h"

namespace {

// The phases in which the last seconds are spoken.
constexpr int32_t kVoicePhases =
    kPhasePlay | kPhaseRevolution | kPhaseClaimLead | kPhaseDeclare | kPhaseReturnTribute;
constexpr int32_t kVoiceFrom = 5;

constexpr int32_t kBaseBoardWidth = 250;
constexpr int32_t kBaseBoardHeight = 150;
// Digit pictures loaded with their own widths.
constexpr uint32_t kBaseDigitFlags = 16;

}  // namespace

// ---- the turn clock ----------------------------------------------------------------------

void CGameView::OnClockTimeout() {
  // A tick left over from before a replay took the table acts on nothing.
  if (!Clock || IsReplaying()) return;
  CGameTableState* state = TableState();
  const int32_t phases = state ? state->GetPhaseFlags() : 0;
  const int32_t value = Clock->GetValue();
  if (value > 0) {
    OvertimeTicks = 0;
    Clock->AddValue(-1);
    const int32_t left = Clock->GetValue();
    // The acting chair's entry keeps what is left, which a player coming
    // back is shown (the seconds given at the turn's start would be stale).
    if (state)
      if (int32_t* entry = GetChairEntry(state->GetActingChair())) entry[0] = left;
    if (left >= 0 && left <= kVoiceFrom && (phases & kVoicePhases)) {
      char voice[16];
      std::snprintf(voice, sizeof voice, "sound_%d", left);
      PlaySound(voice, 1, nullptr);
    }
    // In auto-play the server moves for the seat; only a robot-mode client
    // paces it (its idle-turn request).
    if (AutoPlayOn && AutoPlayEngaged && !IsLooker()) AutoPlayTick();
    return;
  }
  if (value < 0) return;

  ++OvertimeTicks;
  const bool every_tenth = OvertimeTicks % 10 == 3;
  if (every_tenth && state && state->GetActingChair() == OwnChair() &&
      !(phases & kPhaseBuyThreeShown) && AutoPlayEngaged) {
    OnAutoPlayButton();
  } else if (OvertimeTicks == 1 && (!AutoPlayOn || AutoPlayEngaged)) {
    PlayOnTimeout();
  }
  if (every_tenth && !IsLooker()) {
    WriteGameLog("SYSMSG_GAME_CLOCK_STOP");
    SendGameMessage(kGameMessageClockStop, 0, nullptr, 0);
  }
}

// ---- the base-score board --------------------------------------------------------------

CNumberControl* CGameView::NewBaseDigits(const char* digits, const char* unit,
                                         const char* unit_picture) {
  auto* control = new CNumberControl;
  AddObject(control);
  if (!control->IsAttached()) {
    delete control;
    return nullptr;
  }
  control->LoadDigits(digits, kBaseDigitFlags);
  ImageFrameRecord glyph = LoadResource(unit_picture, 0);
  if (glyph.image) control->AddGlyph(unit, &glyph);
  // It only writes on the board.
  control->Hide();
  return control;
}

void CGameView::ShowGameInfo() {
  CGameApp* app = GetApp();
  CGameTableState* state = TableState();
  if (!app || !state) return;
  const bool silver = app->IsSilverRoom();
  if (!BaseScoreBoard()) {
    CCanvasObject* board = CreateCanvas(kBaseBoardWidth, kBaseBoardHeight, kColourKey);
    if (!board) return;
    board->SetColourKey(kColourKey);
    board->SetTopmost();
    BaseScoreObjects[kBaseBoard] = board;
    BaseBoardPainted = false;
    BaseScoreObjects[kBaseDigits] = silver ? NewBaseDigits("digit_basescore", "两", "基础银_两")
                                           : NewBaseDigits("digit_basescore", "分", "str_分");
    BaseScoreObjects[kBaseWideDigits] =
        silver ? NewBaseDigits("放大版_基础分数", "两", "放大版_基础银_两")
               : NewBaseDigits("放大版_基础分数", "分", "放大版_文字_分");
  }
  CCanvasObject* board = BaseScoreBoard();
  const bool wide = app->IsWideLayout();
  const char* label = silver ? (wide ? "放大版_文字_基础银" : "基础银")
                             : (wide ? "放大版_文字_基础分" : "str_基础分");
  const ImageFrameRecord picture = LoadResource(label, 0);
  const int32_t value = silver ? state->GetBaseSilver() : state->GetBaseScore();
  auto* digits = dynamic_cast<CGlyphTextControl*>(
      BaseScoreObjects[wide ? kBaseWideDigits : kBaseDigits]);
  // Painted again only when what it shows changed: nothing else paints on
  // the board.
  const BaseBoardContent content{uint64_t(reinterpret_cast<uintptr_t>(picture.image)),
                                 picture.serial,
                                 uint64_t(uint32_t(picture.source_x)),
                                 uint64_t(uint32_t(picture.source_y)),
                                 uint64_t(uint32_t(picture.width)),
                                 uint64_t(uint32_t(picture.height)),
                                 uint64_t(uint32_t(picture.frame)),
                                 picture.tint,
                                 uint64_t(reinterpret_cast<uintptr_t>(digits)),
                                 uint64_t(uint32_t(value)),
                                 silver ? 1u : 0u};
  if (!BaseBoardPainted || content != BaseBoardShown) {
    board->Clear();
    board->DrawImage(&picture, 10, 10, -1, -1, 0, 1.0);
    char text[32];
    std::snprintf(text, sizeof text, silver ? "%d两" : "%d分", value);
    if (digits) digits->DrawText(board, wide ? 88 : 75, 12, text, GLYPH_ANCHOR_LEFT);
    BaseBoardShown = content;
    BaseBoardPainted = true;
  }

  RECT r;
  GetViewRect(&r);
  board->MoveTo(r.left + 10 + board->GetWidth() / 2, r.top + 10 + board->GetHeight() / 2);
  Redraw(board, true);
}

CCanvasObject* CGameView::BaseScoreBoard() {
  return dynamic_cast<CCanvasObject*>(BaseScoreObjects[kBaseBoard]);
}

// ---- the card counter ----------------------------------------------------------------------

CCardCounterBoard* CGameView::NewCardCounterBoard() {
  auto* board = new CCardCounterBoard;
  AddObject(board);
  if (!board->IsAttached()) {
    delete board;
    return nullptr;
  }
  return board;
}

void CGameView::LayoutCardCounter() {
  if (CardCounterBoard) CardCounterBoard->Relayout();
}

void CGameView::RedrawCardCounter() {
  if (CardCounterBoard) CardCounterBoard->DrawRemainCounts();
}

void CGameView::PlaceCardCounter() {
  CCardCounterBoard* counter = CardCounterBoard;
  if (!counter) return;
  if (counter->IsVisible()) {
    Redraw(counter, false);
    return;
  }
  RECT r;
  GetViewRect(&r);
  const int32_t button_height = LoadResource("btn_Cardmaster", 0).height;
  counter->MoveTo(r.right - counter->GetWidth() / 2,
                  r.bottom - button_height - counter->GetHeight() / 2);
  counter->DrawRemainCounts();
  Redraw(counter, true);
  KeepChatBubblesClear();
}

// ---- the connection lost -------------------------------------------------------------------

void CGameView::ResetTable() {
  for (CCardHandCtrl* card : Cards) {
    if (!card) continue;
    card->state = kCardGone;
    card->Draw();
  }
  for (int32_t chair = 0; chair < ChairCount; ++chair) {
    auto* board = dynamic_cast<CGamePlayerBoard*>(BoardOfChair(chair));
    if (!board) continue;
    board->HidePicture();
    board->ClearTurnState();
    board->ShowKaiMark(0);
    board->ShowXuanMark(0);
  }
  Redraw(ResultBoard, false);
  Redraw(BaseScoreBoard(), false);
  HideTurnButtons();
  // Nothing can be answered any more: no question, payment or lead waits.
  CancelNextTurn();
  HidePhaseControls(0);
  ShowSortButtons(0);
  CGameApp* app = GetApp();
  if (auto* window = app ? dynamic_cast<CGameTableWnd*>(app->GetAppTableWnd()) : nullptr) {
    window->RelayoutBoards();
    window->HideMatchBoards();
  }
  if (CardCounterBoard) {
    CardCounterBoard->Clear();
    CardCounterBoard->DrawRemainCounts();
    Redraw(CardCounterBoard, false);
  }
}
