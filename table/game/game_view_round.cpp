// The opening of a game at the table and what every play and pass shows:
// the table cleared, the cards dealt in 100 ms steps with the own cards face
// up, the first phase after dealing, the played cards laid out with their
// sounds and lines, the finish places, and the next turn.
#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/core/canvas_object.h"
#include "engine/core/format_text.h"
#include "engine/core/image_object.h"
#include "engine/widgets/button_control.h"
#include "engine/widgets/number_control.h"
#include "net/markup_escape.h"
#include "rules/card_codes.h"
#include "shell/advert_bar_services.h"
#include "shell/app_table_window.h"
#include "table/game/card_counter_board.h"
#include "table/game/card_sprite.h"
#include "table/game/game_app.h"
#include "table/game/game_player_board.h"
#include "table/game/game_view.h"
#include "table/game/play_notice.h"
#include "table/game/result_board.h"
#include "table/game/view_helpers.h"

namespace {

// Own cards a start block can hold: its words 20-68.
constexpr int32_t kMaxDealRounds = kStartBlockHandCards;
constexpr uint32_t kDealStepMs = 100;
constexpr uint32_t kBuyThreeDelayMs = 1000;
constexpr uint32_t kNextTurnDelayMs = 1000;
constexpr int32_t kDeclareSeconds = 15;

constexpr int32_t kRoomFlagBuyThree = 0x10;
constexpr int32_t kRoomFlagTribute = 0x20;
constexpr int32_t kRedealNoBid = 1;
constexpr int32_t kRedealRevolutions = 100;
constexpr int32_t kTributeByPlace = 2;
constexpr int32_t kPhaseBurnOpen = 0x800001;
constexpr uint32_t kTypeBomb = 0x1000;
constexpr uint32_t kTypeJokerPair = 0x800000;
constexpr uint32_t kMarkPass = 0x20000000;
constexpr uint32_t kMarkGiveUp = 0x40000000;

}  // namespace

// ---- helpers ---------------------------------------------------------------------------------

CGamePlayerBoard* CGameView::GameBoardAtSeat(int32_t seat) {
  return seat >= 0 && seat < kViewBoardSlots ? dynamic_cast<CGamePlayerBoard*>(Boards[seat])
                                             : nullptr;
}

// ---- round start ----------------------------------------------------------------------------

void CGameView::ShowRoundHeader() {
  CGameApp* app = GetApp();
  if (!app) return;
  CGameTableState& state = app->GetGameTableState();
  HideStartCountdown();
  // Auto-play stays as the server last said: it plays a seat across games.
  PlayOpened = 0;
  PlayOpened2 = 0;
  OwnDeclared = 0;
  // The last game's tribute notice is not this game's.
  std::fill(std::begin(TributeRecord), std::end(TributeRecord), 0);
  for (int32_t chair = 0; chair < kGameChairCount; ++chair) {
    if (CGamePlayerBoard* board = GameBoardOfChair(chair)) board->HideCharacter();
  }

  const int32_t redeal = state.GetRedealCode();
  const int32_t named = state.GetRedealChair();
  if (redeal == kRedealNoBid) {
    HideBoardEffects();
    if (IsChair(named)) {
      app->ShowSystemText(FormatText(" <z=tv系统通知><c=255> %s<>不叫\r\n",
                                 EscapeMarkup(app->GetChairUserName(named)).c_str())
                              .c_str());
      ShowBidWord(named, 1, 0, 0);
    }
    app->ShowSystemText(" <z=tv系统通知> 本轮无人叫分，重新发牌！\r\n");
  } else if (redeal == kRedealRevolutions) {
    HideBoardEffects();
    if (IsChair(named))
      app->ShowSystemText(FormatText(" <z=tv系统通知><c=255> %s<>革命！\r\n",
                                 EscapeMarkup(app->GetChairUserName(named)).c_str())
                              .c_str());
    app->ShowSystemText(" <z=tv系统通知> 本轮革命人数超过两人，重新发牌！\r\n");
  } else if (app->IsSilverRoom()) {
    app->ShowSystemText(FormatText("\r\n<size=12>【第%d局】基础银：<c=255>%d<>两\r\n",
                               state.GetGameNumber(), state.GetBaseSilver())
                            .c_str());
  } else {
    app->ShowSystemText(FormatText("\r\n<size=12>【第%d局】基础分：<c=255>%d<>分\r\n",
                               state.GetGameNumber(), state.GetBaseScore())
                            .c_str());
  }

  CancelNextTurn();
  StopClock();
  HideTurnButtons();
  // Whatever the last game left asked or shown goes with it.
  HidePhaseControls(0);
  ShowSortButtons(0);
  ResetRound();
  ShowBaseScoreBoard();
  HideWaitSolo();
  StartDealing();

  if (!app->rankingText.empty()) {
    CAppTableWindow* wnd = app->GetAppTableWnd();
    if (auto* advert =
            wnd ? dynamic_cast<CAdvertBarServices*>(wnd->FindBar(kAdvertBarName)) : nullptr)
      advert->SendPageCommand("刷新排名");
  }
  if (!AutoPlayEngaged) {
    if (KeepAliveAction != -1) CancelAction(uint64_t(KeepAliveAction));
    KeepAliveAction = -1;
  } else if (AutoPlayOn == 0) {
    OnAutoPlayButton();
  }
}

void CGameView::ResetDeal() {
  ChairCount = kGameChairCount;
  DragAnchor = -1;
  RaisedCount = 0;
  LastSelectButton = 0;
  DealRound = 0;
  HintMode = 0;
  HintRecord = {};
  HintBackup = {};
  if (DealAction) CancelAction(DealAction);
  DealAction = 0;
  for (int32_t i = 0; i < kViewCardCount; ++i) {
    CCardSprite* card = Sprite(i);
    if (!card) continue;
    // A payment's flight does not outlive its deal: the card stops where it
    // is and its landing finds nothing to do.
    if (card->paymentInFlight) {
      CancelActionsOf(card->GetId());
      card->paymentInFlight = false;
    }
    card->Reset();
    card->rowIndex = i;
    card->markFlag = 0;
    // A card that nothing has placed, shown or changed since the last reset
    // is hidden as Draw hides it and takes clicks: showing the panel and
    // drawing it again would change nothing.
    if (card->DrawnHidden() && card->IsInputEnabled()) continue;
    card->ShowPanel(true);
    card->Draw();
  }
  for (int32_t chair = 0; chair < ChairCount; ++chair)
    if (CGamePlayerBoard* board = GameBoardOfChair(chair)) board->ClearTurnState();
  ResetChairEntries();
  if (ClockAction) CancelAction(ClockAction);
  ClockAction = 0;
  CGameApp* app = GetApp();
  // The clock starts at the deal's end, before any turn is handed on in some
  // phases: it starts from this game's turn time, not what the last game
  // left on it.
  if (Clock && app) Clock->SetValue(app->GetGameTableState().GetTurnSeconds());
  if (app) app->GetGameTableState().lookAtCards = 0;
  LookAtCardsFlag = 0;

  BurnChair = -1;
  ScrambleStarted = 0;
  std::fill(std::begin(FinishRank), std::end(FinishRank), 0);
  std::fill(std::begin(OpenPoint), std::end(OpenPoint), 0);
  std::fill(std::begin(DeclareFlags), std::end(DeclareFlags), 0);
  std::fill(std::begin(RevoltFlags), std::end(RevoltFlags), 0);
  MustLead = 0;
  if (CardCounterBoard) CardCounterBoard->Clear();
}

void CGameView::ResetChairEntries() {
  CGameApp* app = GetApp();
  if (!app) return;
  TableRecord& record = *app->GetGameTableState().GetTableRecord();
  for (TableChairEntry& entry : record.chairs) {
    entry.cardCount = 0;
    entry.bombs = 0;
    // No chair has a turn yet: the last game's seconds are not its.
    entry.turnSeconds = -1;
  }
  record.state.lastPlayChair = -1;
  record.state.mainRank = 1;
  record.state.bombCount = 0;
}

// ---- dealing ------------------------------------------------------------------------------------

int32_t CGameView::DealRounds() {
  CGameApp* app = GetApp();
  const int32_t rounds = app ? app->GetGameTableState().GetDealRounds() : 0;
  return std::clamp(rounds, 0, kMaxDealRounds);
}

void CGameView::StartDealing() {
  DealRound = 0;
  if (DealAction) CancelAction(DealAction);
  DealAction = 0;
  const int32_t rounds = DealRounds();
  if (rounds == 0) {
    BeginPlay();
    return;
  }
  const EngineEvent step{GetId(), kViewEventDealStep, 0, 0};
  DealAction = StartEventAction(kDealStepMs, rounds, &step);
}

void CGameView::FinishDeal() {
  const int32_t rounds = DealRounds();
  if (DealRound >= rounds) return;
  if (DealAction) CancelAction(DealAction);
  DealAction = 0;
  // The last step begins the play, as the deal's own end does.
  for (int32_t round = DealRound; round < rounds; ++round) DealStep();
}

void CGameView::BeginPlay() {
  CGameApp* app = GetApp();
  if (!app) return;
  CGameTableState& state = app->GetGameTableState();
  const int32_t own = OwnChair();
  const bool looker = IsLooker();
  const int32_t acting = state.GetActingChair();
  if (AutoPlayOn) {
    if (CGamePlayerBoard* board = GameBoardAtSeat(0)) board->SetAutoPlay(1);
  }
  PlaceReplayDealtCards();
  StartClock();

  const int32_t room = app->GetRoomFlags();
  const int32_t phase = state.GetPhaseFlags();
  // The buy-three too goes by the table state's phase: a buy-three shown
  // while the cards were dealt is not asked for again.
  if ((room & kRoomFlagBuyThree) && (phase & kPhaseBuyThree)) {
    // The clock is the buy-three's, beside the chair that asks, with the
    // phase's time: not what the deal left on it where the last turn was.
    // The prompt waits for the deals with it, as a restore shows them.
    SetTurn(acting, state.GetTributeSeconds());
    ShowPrompt(1, WaitBuyThreePrompt, 0);
    if (!looker && acting == own) {
      ShowBidButtons(0);
      const EngineEvent ask{GetId(), kGameEventBuyThree, 0, 0};
      StartWaitFrames(kBuyThreeDelayMs, &ask);
    }
  } else if (state.GetGameNumber() != 1 && (room & kRoomFlagTribute) &&
             (phase & kPhaseTribute)) {
    // The phase is the table state's now, not the start block's: the server
    // may have taken the tribute (and more) while the cards were dealt.  A
    // payment already shown hands the turn on by itself.
    if (!TributeSeen()) {
      ShowPaymentDue(kPaymentTribute, acting, state.GetTurnSeconds());
      ShowPrompt(1, WaitTributePrompt, 0);
      if (!looker && acting == own) {
        ShowBidButtons(0);
        SendTribute(kTributeByPlace);
      }
    }
  } else if (!(phase & (kPhaseBuyThree | kPhaseBuyThreeShown | kPhaseRevolution |
                         kPhaseClaimLead | kPhasePlay | kPhaseTribute | kPhaseReturnTribute))) {
    // The server answers quickly for robots and for a chair it plays for:
    // a question already over, or already answered, is not asked again.
    SetTurn(own, kDeclareSeconds);
    app->FlashMainWindow();
    DeselectAll();
    ShowPrompt(1, WaitDeclarePrompt, 1);
    if (!looker && !OwnDeclared) ShowDeclareBoard(1);
  }

  ShowBaseScoreBoard();
  PlaySound("Snd_DealOver", 1, nullptr);
  AutoPlayTickCount = 0;
  FillCardCounter();
}

void CGameView::FillCardCounter() {
  if (!CardCounterBoard) return;
  for (int32_t code = 0; code < kCardCodeCount; ++code) CardCounterBoard->AddCard(code);
  const int32_t own = OwnChair();
  for (int32_t i = 0; i < kViewCardCount; ++i) {
    CCardSprite* card = Sprite(i);
    if (!card || card->state != kCardInHand) continue;
    if (card->ownerChair == own)
      CardCounterBoard->RemoveCard(card->code);
    else
      CardCounterBoard->AddPlayerCard(card->ownerChair,
                                      card->code == -1 ? kUnknownCard : card->code);
  }
  if (CardCounterBoard->IsVisible()) CardCounterBoard->DrawRemainCounts();
  if (!IsLooker()) PlaceCardCounter();
}

// ---- sort buttons -------------------------------------------------------------------------------

void CGameView::ShowSortButtons(int32_t show) {
  auto set = [](CEngineObject* object, bool on) {
    if (!object) return;
    if (on)
      object->Show();
    else
      object->Hide();
    object->Invalidate();
  };
  if (IsLooker()) {
    set(AskCardViewButton, show != 0);
    return;
  }
  // A replay's hand is only watched: no sort, select or auto-play button.
  if (IsReplaying()) show = 0;
  CGameApp* app = GetApp();
  set(BigCardsButton, show != 0);
  set(ValueSortButton, show != 0);
  set(TypeSortButton, show != 0);
  set(AutoPlayButton, show != 0);
  set(SortToggleButton, false);
  // With the player's hint setting on, the small hint button stays as it is.
  if (!show || !app || !app->GetLikeReMaind()) set(SmallHintButton, false);
  set(CardCounterButton, show != 0);
  if (!show)
    for (CButtonControl* button : ClassButtons) set(button, false);
}

// ---- plays --------------------------------------------------------------------------------------

void CGameView::OnPlayerThrow(const uint8_t* body, uint32_t length) {
  const PlayNotice play = MakePlayNotice(body, length);
  if (length < kPlayNoticeHeadBytes || CheckPlayNotice(play)) return;
  OnPlayNotice(play);
}

void CGameView::OnPlayNotice(const PlayNotice& notice) {
  CGameApp* app = GetApp();
  if (!app) return;
  CGameTableState& state = app->GetGameTableState();
  TableRecord& record = *state.GetTableRecord();
  PlayNotice play = notice;
  const int32_t chair = play.Chair();
  const int32_t count = play.CardCount();
  int32_t* cards = play.Cards();

  // 1. Largest first, the higher suit before the lower.
  auto key = [](int32_t code) { return GetCardOrder(code, 1) * 10 + GetCardSuit(code); };
  for (int i = 0; i < kComboCards; ++i)
    for (int j = i + 1; j < kComboCards; ++j)
      if (key(cards[i]) < key(cards[j])) std::swap(cards[i], cards[j]);

  // 2. A play on the burner's play answers the burn.
  if (BurnChair != -1 && BurnChair != chair && record.state.lastPlayChair == BurnChair &&
      play.NextChair() != -1 && IsChair(BurnChair) && FinishRank[BurnChair] == 0) {
    app->ShowSystemText(FormatText("【解烧】<c=%d>%s<c=0>解烧\r\n", kNameColour,
                               EscapeMarkup(app->GetChairUserName(BurnChair)).c_str())
                            .c_str());
    BurnChair = -1;
  }

  // 3. The table's last play.
  record.state.lastPlayChair = chair;
  std::copy(play.words + 12, play.words + kPlayNoticeWords, record.state.lastPlay);
  HideTurnButtons();

  // 4. The marks of a hand shown to this client go once it plays.
  if (chair == state.GetRecordWord13() && (!IsLooker() || state.lookAtCards || LookAtCardsFlag) &&
      CountCards(chair, kCardInHand) == 20) {
    for (int32_t i = 0; i < kViewCardCount; ++i) {
      CCardSprite* card = Sprite(i);
      if (card && card->ownerChair == chair && card->state == kCardInHand && card->markFlag) {
        card->markFlag = 0;
        card->Draw();
      }
    }
  }

  // 5. The cards before the player.  A revolutionary's cards are hidden but
  // its own: a play takes them to the table as any chair's.
  const bool revolutionary = IsChair(chair) && RevoltFlags[chair];
  for (int i = 0; i < kComboCards; ++i) {
    if (cards[i] == -1) continue;
    auto* card = dynamic_cast<CCardSprite*>(FindHandCard(chair, cards[i], revolutionary));
    if (!card) continue;
    card->code = cards[i];
    card->seat = SeatOfChair(chair);
    card->ownerChair = chair;
    card->rowCount = count;
    card->rowIndex = i;
    card->state = kCardPlayed;
    card->count = i == 0 ? count : 0;
    card->Draw();
  }

  // 6.-7.
  CountBombs(play);
  LayoutHandOfChair(chair);
  PlaySound(GetGameRules().IsStrongPlay(play.Combination()) ? "Snd_Throw_2" : "Snd_Throw", 1,
            nullptr);

  // 8. 开点.
  if ((app->GetRoomFlags() & kRoomFlagBuyThree) && play.OpensPoint()) ShowOpenPoint(chair);

  // 9. A finish.
  if (const int32_t code = play.FinishCode(); code != 0) {
    const int32_t finisher = FinishChair(code, chair);
    const int32_t place = FinishPlace(code);
    if (CGamePlayerBoard* board = GameBoardOfChair(finisher)) board->ShowFinishBadge(place, 0);
    FinishRank[finisher] = place;
    if (BurnChair == finisher) BurnChair = -1;
    const std::string name = EscapeMarkup(app->GetChairUserName(finisher));
    const char* format = code >= 1000  ? "【烧牌失败】<c=%d>%s<c=0>烧牌失败,获得%s!\r\n"
                         : code >= 100 ? "【憋三】<c=%d>%s<c=0>被憋三,获得%s!\r\n"
                                       : "【走科】玩家<c=%d>%s<c=0>走%s!\r\n";
    char line[512];
    std::snprintf(line, sizeof line, format, kNameColour, name.c_str(), FinishPlaceName(place));
    app->ShowSystemText(line);
  }

  // 10. Hands and the counter.
  if (chair == OwnChair()) {
    ArrangeOwnHand(SortMode);
  } else if (CardCounterBoard) {
    for (int i = 0; i < kComboCards; ++i)
      if (cards[i] != -1) CardCounterBoard->RemoveCard(cards[i]);
    for (int i = 0; i < kComboCards; ++i)
      if (cards[i] != -1) CardCounterBoard->AddPlayerCard(chair, cards[i]);
    CCanvasObject* row = CardCounterBoard->GetRowPanel(SeatOfChair(chair));
    if (row && row->IsVisible()) CardCounterBoard->DrawPlayerRows(chair);
  }

  // 11.-12.
  std::copy(play.words, play.words + kPlayNoticeWords, LastPlay);
  if (play.StartsScramble() && !ScrambleStarted) {
    ScrambleStarted = 1;
    app->ShowSystemText("【四户乱缠】开始四户乱缠!\r\n");
  }

  // 13. The next turn.
  if (play.EndsRound()) {
    HideClock();
    const EngineEvent next{GetId(), kGameEventNextTurn, uintptr_t(intptr_t(play.NextChair())),
                           uintptr_t(intptr_t(int64_t(play.TurnSeconds()) - 1))};
    CancelNextTurn();
    NextTurnAction = StartWaitFrames(kNextTurnDelayMs, &next);
  } else if (play.MayBeBurned()) {
    state.SetPhaseFlags(kPhaseBurnOpen);
    if (play.NextChair() != -1) SetTurn(play.NextChair(), state.GetDeclareSeconds());
  } else {
    if (play.NextChair() != -1) SetTurn(play.NextChair(), play.TurnSeconds());
    UpdateTurnPrompt();
  }
}

bool CGameView::CountBombs(const PlayNotice& play) {
  if (play.Type() != kTypeBomb && play.Type() != kTypeJokerPair) return false;
  CGameApp* app = GetApp();
  if (!app || !IsChair(play.Chair())) return false;
  TableRecord& record = *app->GetGameTableState().GetTableRecord();
  const int32_t bombs = ++record.chairs[play.Chair()].bombs;
  if (CGamePlayerBoard* board = GameBoardOfChair(play.Chair())) board->ShowBombCount(bombs);
  ++record.state.bombCount;
  ShowBaseScoreBoard();
  return true;
}

void CGameView::ShowOpenPoint(int32_t chair) {
  CGameApp* app = GetApp();
  if (!app || !IsChair(chair)) return;
  if (CGamePlayerBoard* board = GameBoardOfChair(chair)) board->ShowKaiMark(1);
  PlaySound("开点", 1, nullptr);
  app->ShowSystemText(FormatText("【开点】玩家<c=%d>%s<c=0>开点!\r\n", kNameColour,
                             EscapeMarkup(app->GetChairUserName(chair)).c_str())
                          .c_str());
  OpenPoint[chair] = 1;
}

// ---- passes -------------------------------------------------------------------------------------

void CGameView::OnPlayerPass(const uint8_t* body, uint32_t length) {
  if (length < kPassNoticeBytes) return;
  const PassNotice pass = MakePassNotice(body, length);
  if (CheckPassNotice(pass)) return;
  OnPassNotice(pass);
}

void CGameView::OnPassNotice(const PassNotice& pass) {
  CGameApp* app = GetApp();
  if (!app) return;
  TableRecord& record = *app->GetGameTableState().GetTableRecord();
  if (!app->IsRejectPassSound()) PlaySound(pass.IsGiveUp() ? "giveup" : "Snd_Pass", 1, nullptr);
  HideTurnButtons();
  ShowPassMark(pass.Chair(), pass.IsGiveUp() ? kMarkGiveUp : kMarkPass);
  if (pass.EndsRound()) {
    record.state.lastPlayChair = -1;
    ClearPlayMarks(-1);
  }
  if (record.state.lastPlayChair == -1 && pass.NextOpensPoint()) ShowOpenPoint(pass.NextChair());
  if (pass.LiftsBurn()) {
    app->ShowSystemText(FormatText("【解烧】<c=%d>%s<c=0>解烧!\r\n", kNameColour,
                               EscapeMarkup(app->GetChairUserName(pass.Chair())).c_str())
                            .c_str());
    BurnChair = -1;
  }
  MustLead = pass.NextMustLead() && pass.NextChair() == OwnChair() && !IsLooker() ? 1 : 0;
  if (pass.NextChair() != -1) SetTurn(pass.NextChair(), pass.TurnSeconds());
  UpdateTurnPrompt();
}

void CGameView::ShowPassMark(int32_t chair, uint32_t type) {
  CGamePlayerBoard* board = GameBoardOfChair(chair);
  if (!board) return;
  if (type == kMarkPass) board->ShowPassMark(1);
  if (type == kMarkGiveUp) board->ShowGiveUpMark(1);
}
