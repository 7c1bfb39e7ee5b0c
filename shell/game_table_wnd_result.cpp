// The table window's match end and result: the two notifications queued
// through the event sequencer, the match-end animation, and the result
// dialog with the rank, the character, the prize lines and its buttons over
// a shade that takes the table's clicks.
#include <algorithm>
#include <cstring>
#include <string>

#include "engine/core/canvas_object.h"
#include "engine/widgets/button_control.h"
#include "engine/widgets/event_sequencer.h"
#include "engine/widgets/number_control.h"
#include "engine/widgets/rich_text_view.h"
#include "shell/game_app_base.h"
#include "shell/game_table_wnd.h"
#include "shell/game_table_wnd_match.h"
#include "shell/match_texts.h"

namespace {

// To the game view: the result shown, then the dialog up.
constexpr uint32_t kEventResultShown = 80000053;
constexpr uint32_t kEventResultDialogUp = 80000052;

// The dialog's depths and links.
constexpr double kResultDialogDepth = 60000.0;
constexpr double kResultShadeDepth = 50000.0;
constexpr double kResultShadeAlpha = 0.7;
constexpr uint32_t kDialogChildLink = 0x1BC0EB;
constexpr uint32_t kDialogKeyColour = 0xFF00FF;
// The result text view: size, flags, lines, font size, colour, and its
// centre inside the dialog.
constexpr int32_t kResultTextWidth = 220;
constexpr int32_t kResultTextHeight = 100;
constexpr uint32_t kResultTextFlags = 0x409;
constexpr uintptr_t kResultTextParam = 512;
constexpr int32_t kResultTextLines = 30;
constexpr int32_t kResultTextSize = 12;
constexpr uint32_t kResultTextColour = 0xFFFFFF;
constexpr int32_t kResultTextCentre = 140;
// The character picture (48 x 48) and the rank inside the dialog.
constexpr int32_t kCharacterKind = 2;
constexpr int32_t kCharacterAt = 15;
constexpr int32_t kCharacterSize = 48;
constexpr int32_t kRankX = 170;
constexpr int32_t kRankY = 30;
constexpr uint32_t kRankDigitFlags = 2;
// The close button's centre from the dialog's top-right corner; the other
// button's bottom above the dialog's.
constexpr int32_t kCloseInset = 20;
constexpr int32_t kActionButtonGap = 10;

// The award id is the first word of the result the dialog keeps.
int32_t FirstWord(const MatchResultCopy& bytes) {
  return int32_t(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                 uint32_t(bytes[3]) << 24);
}

}  // namespace

// ---- queued through the sequencer ------------------------------------------------

void CGameTableWnd::ScheduleMatchEnd(const uint8_t* body, uint32_t length) {
  if (beginGroup) {
    CancelGroup(beginGroup);
    beginGroup = nullptr;
  }
  if (!eventSequencer) return;
  eventSequencer->Post(GetId(), kTableEventMatchEnd, body,
                       body ? std::min(length, kMatchEndBytes) : 0);
}

void CGameTableWnd::ScheduleMatchResult(const uint8_t* body, uint32_t length) {
  if (!eventSequencer) return;
  eventSequencer->Post(GetId(), kTableEventMatchResult, body,
                       body ? std::min(length, kMatchResultBytes) : 0);
}

void CGameTableWnd::OnMatchEnd(const uint8_t*, uint32_t) {
  HideMatchWaitUI();
  HidePlacedBoard();
  CViewObject::PlaySound("Snd_GameWin", 1, nullptr);
  PlaceBoardOnView("animation_MatchEnd");
}

// ---- the result dialog -----------------------------------------------------------

void CGameTableWnd::ShowMatchResult(const uint8_t* bytes, uint32_t length) {
  MatchResultRecord result;
  if (!ReadMatchResult(bytes, length, result)) return;
  lastResult.fill(0);
  std::memcpy(lastResult.data(), bytes, std::min<size_t>(length, lastResult.size()));
  awardId = FirstWord(lastResult);
  HideMatchWaitUI();
  SendMatchEvent(gameView, kEventResultShown, 0);
  // A result that comes while one shows is only kept.
  if (matchResultDlg && matchResultDlg->IsVisible()) return;

  if (app_) {
    app_->SetLastMatchResult(result.rank, result.resultValue);
    if (ChairRecord* chair = app_->FindChairInfo(int32_t(result.userId))) {
      chair->value = result.newGrade;
      chair->word25 = result.newGradePoints;
      chair->word66 = result.nextGradePoints;
    }
  }
  if (!CreateResultDialog()) return;

  // The dialog's picture is drawn again each time, so that no earlier rank
  // shows under the new one.
  const ImageFrameRecord back = LoadResource("MatchResultDlg", 0);
  matchResultDlg->Clear();
  matchResultDlg->DrawImage(&back, 0, 0, -1, -1, 0, 1.0);
  const UserRecord* own = app_ ? app_->FindUser(int32_t(app_->GetUserId())) : nullptr;
  const std::string face = own ? GetPictureFile(own->state, kCharacterKind) : std::string();
  if (!face.empty()) {
    const ImageFrameRecord picture = LoadResource(face.c_str(), 0);
    if (picture.image)
      matchResultDlg->DrawImage(&picture, kCharacterAt, kCharacterAt, kCharacterSize,
                                kCharacterSize, 0, 1.0);
  }
  resultText->Clear();
  rankNumber->DrawText(matchResultDlg, kRankX, kRankY, FormatMatchRank(result.rank).c_str(),
                       GLYPH_ANCHOR_QUARTER);
  for (const std::string& line : MatchResultLines(result)) resultText->InsertMarkup(line.c_str());

  const RECT r = GameViewArea();
  matchResultDlg->MoveTo((r.left + r.right) / 2.0, r.top + (r.bottom - r.top) * 3 / 5.0);
  matchResultDlg->SetZ(kResultDialogDepth);
  resultText->MoveTo(matchResultDlg->GetLeft() + kResultTextCentre,
                     matchResultDlg->GetTop() + kResultTextCentre);
  resultText->SetZ(kResultDialogDepth + 0.01);
  matchResultDlg->Show();
  matchResultDlg->Invalidate();
  CreateResultButtons(result.prizeCount);
  ShowResultShade();

  if (app_) app_->UpdateMatchRanking();
  RequestMatchInfo();
  SendMatchEvent(gameView, kEventResultDialogUp, 0);
}

bool CGameTableWnd::CreateResultDialog() {
  if (matchResultDlg) return true;
  const ImageFrameRecord back = LoadResource("MatchResultDlg", 0);
  if (!back.image) return false;
  matchResultDlg = CreateCanvas(back.width, back.height, kDialogKeyColour);
  if (!matchResultDlg) return false;
  matchResultDlg->Hide();
  matchResultDlg->SetDraggable(true);

  rankNumber = new CNumberControl;
  AddObject(rankNumber);
  rankNumber->LoadDigits("digit_MatchRank", kRankDigitFlags);
  const ImageFrameRecord di = LoadResource("char_第", 0);
  const ImageFrameRecord ming = LoadResource("char_名", 0);
  if (di.image) rankNumber->AddGlyph("第", &di);
  if (ming.image) rankNumber->AddGlyph("名", &ming);
  // It only draws into the dialog.
  rankNumber->Hide();

  resultText = new CRichTextView;
  AddObject(resultText);
  resultText->Create(kResultTextWidth, kResultTextHeight, kResultTextFlags, kResultTextParam);
  resultText->SetBackgroundColour(kDialogKeyColour);
  resultText->SetMaxLines(kResultTextLines);
  resultText->SetDefaultFontSize(kResultTextSize);
  resultText->SetTextColour(kResultTextColour);
  resultText->MoveTo(matchResultDlg->GetLeft() + kResultTextCentre,
                     matchResultDlg->GetTop() + kResultTextCentre);
  resultText->SetZ(matchResultDlg->GetZ() + 0.01);
  matchResultDlg->AddChild(resultText, kDialogChildLink);
  matchResultDlg->SetTopmost();
  return true;
}

void CGameTableWnd::CreateResultButtons(int32_t prize_count) {
  // The buttons of an earlier showing go: two of each would stack up.
  for (CButtonControl** old : {&resultClose, &resultAction}) {
    if (!*old) continue;
    matchResultDlg->RemoveChild((*old)->GetId());
    DestroyObject(*old, false);
    *old = nullptr;
  }
  auto make = [this](const char* picture, uint32_t event_id) -> CButtonControl* {
    const ImageFrameRecord frame = LoadResource(picture, 0);
    if (!frame.image) return nullptr;
    auto* button = new CButtonControl;
    AddObject(button);
    const ControlNotifyRecord notify{GetId(), event_id, 0, 0};
    button->Create(&frame, &notify, 0, 0);
    button->SetZ(matchResultDlg->GetZ() + 0.02);
    return button;
  };
  resultClose = make("btn_redcrossEx", kTableEventQuitBoardOk);
  if (resultClose)
    resultClose->MoveTo(matchResultDlg->GetRight() - kCloseInset,
                        matchResultDlg->GetTop() + kCloseInset);
  resultAction = prize_count < 1 ? make("btn_ExChange", kTableEventExchange)
                                 : make("btn_Award", kTableEventAward);
  if (resultAction)
    resultAction->MoveTo(matchResultDlg->GetX(), matchResultDlg->GetBottom() - kActionButtonGap -
                                                     resultAction->GetHeight() / 2);
  for (CButtonControl* button : {resultClose, resultAction}) {
    if (!button) continue;
    matchResultDlg->AddChild(button, kDialogChildLink);
    button->Show();
    button->Invalidate();
  }
  matchResultDlg->SetTopmost();
}

void CGameTableWnd::ShowResultShade() {
  const RECT r = GameViewArea();
  if (!resultShade) {
    // The other canvases pass the colour key; the shade is plain black.
    resultShade = CreateCanvas(r.right - r.left, r.bottom - r.top, 0);
    if (!resultShade) return;
    resultShade->SetAlpha(kResultShadeAlpha);
    resultShade->SetTopmost();
    resultShade->SetInputEnabled(true);
  }
  resultShade->MoveTo((r.left + r.right) / 2.0, (r.top + r.bottom) / 2.0);
  resultShade->SetZ(kResultShadeDepth);
  resultShade->Show();
  resultShade->Invalidate();
}

void CGameTableWnd::HideMatchBoards() {
  for (CEngineObject* board : {static_cast<CEngineObject*>(matchResultDlg),
                               static_cast<CEngineObject*>(resultShade)}) {
    if (!board) continue;
    board->Hide();
    board->Invalidate();
  }
}
