// The game view's game messages and the three questions before play: 宣点
// (declare), 革命 (revolution) and 要头 (claim the lead, asked of the chair
// opposite a revolutionary).  The server sends one notice per answer; the
// view shows who chose what, moves the clock to the next chair asked, opens
// the next question for the player concerned and, on the last answer,
// opens play with the 【上班】 line.
#include <cstdio>

#include "engine/core/canvas_object.h"
#include "engine/core/image_object.h"
#include "engine/widgets/button_control.h"
#include "engine/widgets/number_control.h"
#include "net/game_request_client.h"
#include "net/net_log.h"
#include "table/game/game_app.h"
#include "table/game/game_view.h"
#include "net/markup_escape.h"
#include "table/game/view_helpers.h"

namespace {

// The colour of a player's name in a chat line.
// The 革命 and 要头 questions run a fixed clock.
constexpr int32_t kQuestionSeconds = 10;

// The chairs a notice reads, all within 0..5; otherwise one log line names
// the notice and the first bad chair.
bool ChairsValid(const char* what, std::initializer_list<int32_t> chairs) {
  for (int32_t chair : chairs) {
    if (!IsMessageChair(chair)) {
      LogPrintf("%s dropped: chair %d", what, int(chair));
      return false;
    }
  }
  return true;
}

template <class Notice>
bool ReadNotice(const char* what, const uint8_t* body, uint32_t length, Notice& out) {
  if (ReadGameBody(body, length, out)) return true;
  LogPrintf("%s dropped: %u bytes, %zu needed", what, unsigned(body ? length : 0),
            sizeof(Notice));
  return false;
}

void ShowAndInvalidate(CEngineObject* object) {
  if (!object) return;
  object->Show();
  object->Invalidate();
}

void HideAndInvalidate(CEngineObject* object) {
  if (!object) return;
  object->Hide();
  object->Invalidate();
}

}  // namespace

// ---- game messages ----------------------------------------------------------------------

void CGameView::OnGameMessage(const uint8_t* message, uint32_t length) {
  if (!message || length < kGameHeaderBytes) return;
  const GameHeader head = GameHeader::Read(message);
  const uint32_t id = head.message_id;
  if (head.body_length > length - kGameHeaderBytes) {
    LogPrintf("game message %u dropped: body of %u bytes in %u", unsigned(id),
              unsigned(head.body_length), unsigned(length - kGameHeaderBytes));
    return;
  }
  const uint8_t* body = message + kGameHeaderBytes;
  if (id >= kGameMessageFrameworkFirst && id <= kGameMessageFrameworkLast)
    OnTableGameMessage(id, body, head.body_length);
  else if (id >= kGameMessageFramework2First && id <= kGameMessageFramework2Last)
    OnTableGameMessage2(id, body, head.body_length);
  else if (id >= kGameMessageFirst && id <= kGameMessageLast)
    DispatchGameMessage(id, body, head.body_length);
}

void CGameView::DispatchGameMessage(uint32_t id, const uint8_t* body, uint32_t length) {
  switch (id) {
    case kGameMessageTribute: OnTribute(body, length); break;
    case kGameMessageReturnTribute: OnReturnTribute(body, length); break;
    case kGameMessageDeclare: OnDeclare(body, length); break;
    case kGameMessageRevolution: OnRevolution(body, length); break;
    case kGameMessageClaimLead: OnClaimLead(body, length); break;
    // The buy-three notice and the burn notices come only under their own
    // notification ids; here they (and the requests' ids) do nothing.
    default: break;
  }
}

// ---- the answers ------------------------------------------------------------------------

namespace {

bool SendChoice(CGameView& view, uint32_t id, int32_t own_chair, int32_t choice) {
  const ChoiceRequest body{own_chair, choice};
  return view.SendGameMessage(id, sizeof body, &body, 0) != kResultRequestFailed;
}

}  // namespace

bool CGameView::SendDeclare(int32_t choice) {
  return !IsLooker() && SendChoice(*this, kGameMessageDeclare, OwnChair(), choice);
}

bool CGameView::SendRevolution(int32_t choice) {
  return !IsLooker() && SendChoice(*this, kGameMessageRevolution, OwnChair(), choice);
}

bool CGameView::SendClaimLead(int32_t choice) {
  return !IsLooker() && SendChoice(*this, kGameMessageClaimLead, OwnChair(), choice);
}

// ---- the boards -------------------------------------------------------------------------

namespace {

// Centred over the own hand, where the layout puts the three boards.
void PlaceQuestionBoard(CGameView& view, CEngineObject* board) {
  RECT r;
  view.GetViewRect(&r);
  const int32_t cx = r.left + (r.right - r.left) / 2;
  const int32_t y = r.bottom - view.GetIntSetting(kLayoutBigCardHeight) -
                    view.GetIntSetting(kLayoutBoardHeight) - 122;
  board->MoveTo(cx, y);
}

}  // namespace

void CGameView::ShowDeclareBoard(int32_t show) {
  // A replay asks nobody anything: the choice stays hidden.
  if (IsReplaying()) show = 0;
  if (!show) {
    HideAndInvalidate(DeclareBoard);
    HideAndInvalidate(DeclareYes);
    HideAndInvalidate(DeclareNo);
    ParkClock();
    return;
  }
  if (IsLooker() || !DeclareBoard) return;
  PlaceQuestionBoard(*this, DeclareBoard);
  ShowAndInvalidate(DeclareBoard);
  KeepChatBubblesClear();
  const int32_t top = DeclareBoard->GetTop();
  if (DeclareYes) DeclareYes->MoveTo(DeclareBoard->GetLeft() + 82, top + 95);
  if (DeclareNo) DeclareNo->MoveTo(DeclareBoard->GetRight() - 82, top + 95);
  ShowAndInvalidate(DeclareYes);
  ShowAndInvalidate(DeclareNo);
}

void CGameView::ShowRevolutionBoard(int32_t show) {
  // A replay asks nobody anything: the choice stays hidden.
  if (IsReplaying()) show = 0;
  if (!show) {
    HideAndInvalidate(RevolutionBoard);
    return;
  }
  if (IsLooker() || !RevolutionBoard) return;
  PlaceQuestionBoard(*this, RevolutionBoard);
  ShowAndInvalidate(RevolutionBoard);
  KeepChatBubblesClear();
}

void CGameView::ShowClaimLeadBoard(int32_t show) {
  // A replay asks nobody anything: the choice stays hidden.
  if (IsReplaying()) show = 0;
  if (!show) {
    HideAndInvalidate(ClaimLeadBoard);
    return;
  }
  CGameTableState* state = TableState();
  if (IsLooker() || !ClaimLeadBoard || !state || state->GetActingChair() != OwnChair()) return;
  PlaceQuestionBoard(*this, ClaimLeadBoard);
  ShowAndInvalidate(ClaimLeadBoard);
  KeepChatBubblesClear();
}

void CGameView::ParkClock() {
  if (!Clock) return;
  Clock->MoveTo(kParkedClockAt, kParkedClockAt);
  Clock->Invalidate();
}

// ---- the questions ----------------------------------------------------------------------

CGamePlayerBoard* CGameView::GameBoardOfChair(int32_t chair) {
  return dynamic_cast<CGamePlayerBoard*>(BoardOfChair(chair));
}

void CGameView::ShowChairLine(const char* format, int32_t chair) {
  CGameApp* app = GetApp();
  if (!app) return;
  app->ShowSystemText(
      MarkupLine(format, int(kNameColour), app->GetChairDisplayName(chair)).c_str());
}

void CGameView::OpenPlay(int32_t leader, int32_t seconds) {
  CGameTableState* state = TableState();
  CGameApp* app = GetApp();
  if (!state || !app) return;
  if (seconds < 0) seconds = state->GetTurnSeconds();
  // Play ends every question and payment before it, also one this client
  // was still showing when the server's notices went on.
  state->ClearPhaseFlags(kPrePlayPhases);
  HidePhaseControls(state->GetPhaseFlags());
  state->SetActingChair(leader);
  SetTurn(leader, seconds);
  app->ShowSystemText(MarkupLine("【上班】玩家<c=%d>%s<c=0>出牌!\r\n", int(kNameColour),
                                 app->GetChairUserName(leader))
                          .c_str());
  PlayOpened = 1;
  PlayOpened2 = 1;
  RefreshAllChairs();
  if (leader == OwnChair()) UpdateTurnPrompt();
}

// The chair asked next gets the acting turn and a 10-second clock; the own
// player sees the question.
namespace {

void AskChair(CGameView& view, CGameTableState& state, int32_t chair, bool own_player,
              void (CGameView::*show_board)(int32_t)) {
  state.SetActingChair(chair);
  view.SetTurn(chair, kQuestionSeconds);
  if (!own_player) return;
  if (CGameApp* app = view.GetApp()) app->FlashMainWindow();
  (view.*show_board)(1);
}

}  // namespace

void CGameView::OnDeclare(const uint8_t* body, uint32_t length) {
  DeclareNotice n;
  if (!ReadNotice("declare notice", body, length, n)) return;
  CGameTableState* state = TableState();
  if (!state || !ChairsValid("declare notice", {n.chair})) return;
  // The leader of a play that opens at once is the record's, not +16.
  const bool opens_play = n.phaseOver != 0 && n.nextStep == 0;
  const int32_t leader = state->GetLeadingChair();
  if (opens_play && !ChairsValid("declare notice (the record's leader)", {leader})) return;
  if (n.phaseOver != 0 && n.nextStep != 0 && !ChairsValid("declare notice", {n.nextChair}))
    return;

  if (n.choice != 0) {
    if (CGamePlayerBoard* board = GameBoardOfChair(n.chair)) board->ShowXuanMark(1);
    PlaySound("宣点", 1, nullptr);
    ShowChairLine("【宣点】<c=%d>%s<c=0>宣点!\r\n", n.chair);
    PlaySound("宣点", 1, nullptr);
  }
  const int32_t own = OwnChair();
  if (n.chair == own) {
    OwnDeclared = 1;
    ShowDeclareBoard(0);
    ShowPrompt(1, WaitDeclarePrompt, 1);
  }
  if (n.phaseOver == 0) return;
  ShowPrompt(0, WaitDeclarePrompt, 0);
  ShowDeclareBoard(0);
  state->ClearPhaseFlags(kPhaseDeclare);
  if (opens_play) {
    ShowSortButtons(1);
    state->AddPhaseFlags(kPhasePlay);
    OpenPlay(leader);
    return;
  }
  state->AddPhaseFlags(kPhaseRevolution);
  AskChair(*this, *state, n.nextChair, n.nextChair == own && !IsLooker(),
           &CGameView::ShowRevolutionBoard);
}

void CGameView::OnRevolution(const uint8_t* body, uint32_t length) {
  RevolutionNotice n;
  if (!ReadNotice("revolution notice", body, length, n)) return;
  CGameTableState* state = TableState();
  if (!state || !ChairsValid("revolution notice", {n.chair})) return;
  const bool takes_effect = n.choice != 0 && n.takesEffect != 0;
  const bool play_begins = !takes_effect && n.askNext == 0 && n.playBegins == 1;
  const bool ask_next = !takes_effect && n.askNext == 1 && n.playBegins == 0;
  if (play_begins && !ChairsValid("revolution notice", {n.leader})) return;
  if (ask_next && !ChairsValid("revolution notice", {n.nextChair})) return;

  if (n.choice != 0) {
    PlaySound("革命", 1, nullptr);
    ShowChairLine("【革命】<c=%d>%s<c=0>革命!\r\n", n.chair);
    RevoltFlags[n.chair] = 1;
    LayoutHandOfChair(n.chair);
  }
  ShowRevolutionBoard(0);
  if (n.choice != 0) {
    if (CGamePlayerBoard* board = GameBoardOfChair(n.chair)) board->ShowFinishBadge(4, 1);
    HideRevolutionaryHand(n.chair);
  }
  const int32_t own = OwnChair();
  const bool player = !IsLooker();
  if (takes_effect) {
    const int32_t opposite = (n.chair + 9) % kGameChairCount;
    state->ClearPhaseFlags(kPhaseRevolution);
    state->AddPhaseFlags(kPhaseClaimLead);
    OpenPoint[opposite] = 1;
    // The acting chair is set before the board asks for it.
    state->SetActingChair(opposite);
    SetTurn(opposite, kQuestionSeconds);
    if (CGamePlayerBoard* board = GameBoardOfChair(opposite)) board->ShowKaiMark(1);
    if (opposite == own && player) {
      if (CGameApp* app = GetApp()) app->FlashMainWindow();
      ShowClaimLeadBoard(1);
    }
    return;
  }
  if (play_begins) {
    state->ClearPhaseFlags(kPhaseRevolution);
    state->AddPhaseFlags(kPhasePlay);
    ShowSortButtons(1);
    ShowRevolutionBoard(0);
    if (n.leader == own && player)
      if (CGameApp* app = GetApp()) app->FlashMainWindow();
    OpenPlay(n.leader);
    return;
  }
  if (ask_next) {
    state->AddPhaseFlags(kPhaseRevolution);
    AskChair(*this, *state, n.nextChair, n.nextChair == own && player,
             &CGameView::ShowRevolutionBoard);
  }
}

void CGameView::HideRevolutionaryHand(int32_t chair) {
  if (chair == OwnChair() && !IsLooker()) return;
  for (CCardHandCtrl* card : Cards) {
    if (!card || card->ownerChair != chair) continue;
    card->state = kCardNotShown;
    card->Draw();
  }
}

void CGameView::OnClaimLead(const uint8_t* body, uint32_t length) {
  ClaimLeadNotice n;
  if (!ReadNotice("claim-lead notice", body, length, n)) return;
  CGameTableState* state = TableState();
  if (!state || !ChairsValid("claim-lead notice", {n.chair})) return;
  if (!ChairsValid("claim-lead notice", {n.phaseOver == 0 ? n.nextChair : n.leader})) return;

  if (n.choice != 0) {
    PlaySound("要头", 1, nullptr);
    ShowChairLine("【要头】<c=%d>%s<c=0>要头!\r\n", n.chair);
  } else {
    ShowChairLine("【要头】<c=%d>%s<c=0>不要头!\r\n", n.chair);
  }
  const int32_t own = OwnChair();
  if (n.chair == own) ShowClaimLeadBoard(0);
  state->ClearPhaseFlags(kPhaseClaimLead);
  if (n.phaseOver == 0) {
    // The 革命 question goes on round the table.
    state->AddPhaseFlags(kPhaseRevolution);
    AskChair(*this, *state, n.nextChair, n.nextChair == own && !IsLooker(),
             &CGameView::ShowRevolutionBoard);
    return;
  }
  state->AddPhaseFlags(kPhasePlay);
  ShowSortButtons(1);
  ShowRevolutionBoard(0);
  OpenPlay(n.leader);
}
