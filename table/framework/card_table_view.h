// The card-table framework's view, the table window's "MainGame": it owns the
// 216 cards, one player board per chair, the play, pass and hint buttons, the
// select and sort buttons, the auto-play, check-result and ask-to-see-cards
// buttons, the start button, the clock, the background pattern, two pen
// digit displays, the pass hint, the waiting animation and an invisible mouse
// catcher.  It lays them out for any size, answers the control events of its
// buttons, cards and boards, hands the turn from chair to chair and feeds the
// replay recorder.  A game's view derives from it and replaces what its rules
// do otherwise.
//
// Virtual operations keep the framework's order; where the table's two
// descriptions name one operation twice, the second name is a plain call of
// the first, so a game overrides one name only.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/engine_event.h"
#include "engine/core/rect.h"
#include "net/game_app_services.h"
#include "platform/cursor.h"
#include "rules/card_combination.h"
#include "table/framework/game_client_base.h"

class CButtonControl;
class CCanvasObject;
class CCardGameApp;
class CCardHandCtrl;
class CGameRequestClient;
class CEngineObject;
class CImageObject;
class CNumberControl;
class CPlayerBoard;
struct MouseState;
struct UserRecord;
namespace cardtable {
struct TableCard;
}

// ---- the control events the view answers -----------------------------------------
inline constexpr uint32_t kViewEventArrangeTable = 80000002;
inline constexpr uint32_t kViewEventArrangeTable2 = 80000003;
inline constexpr uint32_t kViewEventStart = 80000004;
inline constexpr uint32_t kViewEventLookOnAnswer = 80000007;  // p1 looker, p2 allow
inline constexpr uint32_t kViewEventRefreshAllBoards = 80000011;
inline constexpr uint32_t kViewEventRefreshSeatedBoards = 80000012;
inline constexpr uint32_t kViewEventRefreshSeatedBoards2 = 80000013;
inline constexpr uint32_t kViewEventUserEntered = 80000014;    // p1 the user record
inline constexpr uint32_t kViewEventLookerEntered = 80000015;  // p1 the user record
inline constexpr uint32_t kViewEventUserLeft = 80000016;       // p1 the user record
inline constexpr uint32_t kViewEventLookerLeft = 80000017;     // p1 the user record
inline constexpr uint32_t kViewEventRandomTable = 80000018;
inline constexpr uint32_t kViewEventMovedToTable = 80000020;
inline constexpr uint32_t kViewEventMatchStandings = 80000022;
inline constexpr uint32_t kViewEventRefreshOwnBoard = 80000030;
inline constexpr uint32_t kViewEventRedrawOwnPlate = 80000052;
inline constexpr uint32_t kViewEventStopClock = 80000053;
inline constexpr uint32_t kViewEventSettings = 80000083;
inline constexpr uint32_t kViewEventSoundSwitch = 80000084;
inline constexpr uint32_t kViewEventChangeTable = 80000100;
inline constexpr uint32_t kViewEventTableTransfer = 80000101;
inline constexpr uint32_t kViewEventDealStep = 80000105;
inline constexpr uint32_t kViewEventClockTick = 80000106;
inline constexpr uint32_t kViewEventMoveResult = 80000107;      // p2 {.., .., dx, dy}
inline constexpr uint32_t kViewEventGameCleared = 80000108;
inline constexpr uint32_t kViewEventAutoPlayClick = 80000109;   // p2 the mouse state
inline constexpr uint32_t kViewEventShowPortrait = 80000110;    // p1 the character
inline constexpr uint32_t kViewEventHidePortrait = 80000111;
// Cards (p1 the card, p2 the mouse state) and the mouse catcher.
inline constexpr uint32_t kViewEventCardFirst = 80000114;
inline constexpr uint32_t kViewEventTableRightDown = 80000118;
inline constexpr uint32_t kViewEventCardLast = 80000121;
// Buttons.
inline constexpr uint32_t kViewEventThrow = 80000124;
inline constexpr uint32_t kViewEventPass = 80000125;
inline constexpr uint32_t kViewEventHint = 80000126;
inline constexpr uint32_t kViewEventAskCardView = 80000127;
inline constexpr uint32_t kViewEventAskCardView2 = 80000128;
inline constexpr uint32_t kViewEventCheckResult = 80000129;
inline constexpr uint32_t kViewEventCloseResult = 80000130;
inline constexpr uint32_t kViewEventContinue = 80000131;
inline constexpr uint32_t kViewEventSelectSingles = 80000132;
inline constexpr uint32_t kViewEventSelectPairs = 80000133;
inline constexpr uint32_t kViewEventSelectTriples = 80000134;
inline constexpr uint32_t kViewEventSortSize = 80000135;
inline constexpr uint32_t kViewEventSelectBombs = 80000136;
inline constexpr uint32_t kViewEventSortCount = 80000137;
inline constexpr uint32_t kViewEventSortSuit = 80000138;
inline constexpr uint32_t kViewEventAutoPlay = 80000139;
inline constexpr uint32_t kViewEventClose = 80000140;
inline constexpr uint32_t kViewEventBidFirst = 80000142;
inline constexpr uint32_t kViewEventBidLast = 80000145;
inline constexpr uint32_t kViewEventButtonLast = 80000145;
inline constexpr uint32_t kViewEventPassShortcut = 80000148;

// Game messages of auto-play (body: the chair) and request 221070 (bid).
inline constexpr uint32_t kGameMessageAutoPlayOn = 19840329;
inline constexpr uint32_t kGameMessageAutoPlayOff = 19840330;
// This client is still here (empty body).
inline constexpr uint32_t kGameMessagePresent = 19840325;
// The look-on answer record, from the server (229570) or made here.
inline constexpr uint32_t kLookOnAnswerBytes = 40;

// ---- what the view's layout shares through the engine core's settings ---------------
inline constexpr int32_t kLayoutColour1 = 50013;
inline constexpr int32_t kLayoutColour2 = 50014;
inline constexpr int32_t kLayoutColour3 = 50015;
inline constexpr int32_t kLayoutBoardHeight = 50016;
inline constexpr int32_t kLayoutBigCardWidth = 50018;
inline constexpr int32_t kLayoutBigCardHeight = 50019;
inline constexpr int32_t kLayoutSmallCardWidth = 50020;
inline constexpr int32_t kLayoutSmallCardHeight = 50021;

// Depths.
inline constexpr double kBackgroundDepth = -999990.0;
inline constexpr double kButtonDepth = 10000.0;
inline constexpr double kDigitDepth = 10500.0;
inline constexpr double kWaitSoloDepth = 52000.0;

// Sort modes of the own hand.
inline constexpr int32_t kSortSizeDown = 1;
inline constexpr int32_t kSortSuit = 3;
inline constexpr int32_t kSortSizeUp = 4;
inline constexpr int32_t kSortCount = 5;
inline constexpr int32_t kSortCountOther = 6;

inline constexpr int32_t kViewCardCount = 216;
inline constexpr int32_t kViewBoardSlots = 8;
// Auto-play may be switched on again this long after it went off.
inline constexpr uint32_t kAutoPlayLockMs = 5000;
// A card lifted this recently takes no hover mark.
inline constexpr uint32_t kHoverDelayMs = 300;
// The portrait beside the result board.
inline constexpr int32_t kPortraitWidth = 135;
inline constexpr int32_t kPortraitHeight = 270;
inline constexpr uint32_t kPortraitLink = 0x13C0EB;

class CCardTableView : public CGameClientBase, public CGameViewServices {
 public:
  CCardTableView();
  ~CCardTableView() override;

  // ---- the base classes' operations --------------------------------------
  // Creation (Create) and every resize (LayoutObjects) come from the engine.
  void OnCreate() override { Create(); }
  void OnViewResized() override { LayoutObjects(); }
  uint32_t OnEvent(EngineEvent* event) override { return OnControlEvent(event); }
  virtual void Create();
  // Card, button and pass-shortcut events to their handlers, the view's own
  // ids through one switch, the rest to the platform notices.
  virtual uint32_t OnControlEvent(EngineEvent* event);
  virtual void LayoutObjects();
  void OnInitDone() override;
  // Both table re-arrangements: the record copy and the table cleared, the
  // seated chairs' boards filled again, "snd_ArrageTable".
  void ArrangeTable() override;
  void ArrangeTable2() override { ArrangeTable(); }
  void Request201302() override { CGameClientBase::Request201302(); }

  // ---- the view's operations, in order -------------------------------------
  // The table record's game state area (word 0 the chair of the table play,
  // -1 for a free table) and a chair's entry (word 0 its turn seconds); a
  // game's view supplies them.
  virtual int32_t* GetGameStateArea() { return nullptr; }
  virtual int32_t* GetChairEntry(int32_t /*chair*/) { return nullptr; }
  virtual int32_t GetCardObjectCount() { return kViewCardCount; }
  // Every server message after its dispatch, while the application records
  // and does not replay: to the match feed or the ordinary one.
  void FeedReplayRecorder(uint32_t id, const uint8_t* data, uint32_t length) override;
  virtual void RecordGameMessage(uint32_t id, const uint8_t* data, uint32_t length);
  virtual void RecordGameMessageAlt(uint32_t id, const uint8_t* data, uint32_t length);
  virtual void ReservedViewOperation() {}
  virtual CCardGameApp* GetGameApp();
  // Boards and users (the table window relays its user events).
  virtual void RefreshOwnBoard();
  virtual void RefreshAllBoards();
  virtual void RefreshSeatedBoards();
  virtual void RefreshSeatedBoards2() { RefreshSeatedBoards(); }
  // Null records and chairs without a board change nothing.
  virtual void OnUserEntered(const UserRecord* user);
  virtual void OnUserLeft(const UserRecord* user);
  virtual void OnLookerEntered(const UserRecord* /*user*/) {}
  virtual void OnLookerLeft(const UserRecord* /*user*/) {}
  virtual void OnRandomTable();
  virtual void OnMovedToTable();
  // The card events (p1 the card, p2 the mouse state): 0 when the card is
  // not the own player's; the buttons; the automatic pass.
  virtual uint32_t OnCardAreaEvent(EngineEvent* event);
  virtual uint32_t OnButtonEvent(EngineEvent* event);
  virtual uint32_t OnPassShortcut(EngineEvent* event);
  // Creation steps.
  virtual void CreatePlayerBoards(int32_t chairs);
  virtual void CreateCardSprites();
  virtual void CreateMouseCatcher();
  virtual void CreateButtons();
  virtual void CreateClock();
  virtual void CreateTableObjects();
  // A button of the skin picture `name` notifying `notify`, with hover and
  // press sounds, at the buttons' depth; a tooltip only with a text.
  virtual CButtonControl* CreateButton(const char* name, const EngineEvent* notify,
                                       const char* tooltip, int32_t flag, uint32_t button_flags,
                                       uint32_t p6);
  virtual void AttachToolTip(CEngineObject* target, const char* text);
  // The table buttons and the turn clock's play flow.
  // Start, or queue again in a re-queue room (201160, 201165).
  virtual void OnStartButton();
  // The raised cards to the play check and the server (221080).
  virtual void OnThrowButton();
  // Lowers the cards and sends the pass (223000).
  virtual void OnPassButton();
  // The next play that beats the table, whole groups first; a pass when
  // nothing beats it.
  virtual void OnHintButton();
  virtual int32_t SelectWholeGroupHint();
  virtual void SelectAutoPlayCards();
  // The clock's second: counts down, or past 0 makes the move once and
  // tells the server (19840327) at expired ticks 3, 13, 23 ...
  virtual void OnClockTimeout();
  // Asks the server to switch auto-play on or off for the own chair; a
  // switch on within 5 s of the last switch off is refused with a line.
  virtual void OnAutoPlayButton();
  // The flag, the table window's animation and the button's picture.
  virtual void UpdateAutoPlayButtons(int32_t on);
  virtual void ApplySoundSwitch();
  virtual void OnCheckResultButton();
  // A looker asks the watched player to show the hand (229550).
  virtual void OnAskCardViewButton();
  // 229560 to the server and the answer's line here.
  virtual void AnswerLookOnRequest(int32_t looker, int32_t allow);
  virtual void RequestTableChange();
  // The select buttons (each given its event id) and the sort buttons.
  virtual void OnSelectSinglesButton(uint32_t id);
  virtual void OnSelectPairsButton(uint32_t id);
  virtual void OnSelectTriplesButton(uint32_t id);
  virtual void OnSelectBombsButton(uint32_t id);
  virtual void OnSortByCountButton();
  virtual void OnSortBySuitButton();
  virtual void OnSortBySizeButton();
  // The server's table notices (bodies lent for the call).  A record with a
  // chair off the table, more than 64 cards or fewer bytes than it needs is
  // dropped with a log line before anything changes.
  void OnGameStarted(int32_t chair) override;
  virtual void ShowRoundHeader();
  void OnPlayerOffline(uint32_t user_id) override;
  void OnLookOnPermission(const uint8_t* body, uint32_t length) override;
  void OnLookOnRequest(const uint8_t* body, uint32_t length) override;
  // A player back online (19840324): only a board that shows him offline.
  virtual void OnPlayerBack(int32_t chair);
  void OnUserStateChanged(uintptr_t p1) override;
  // Game messages: the framework's two ranges to their handlers.
  void OnGameMessage(const uint8_t* body, uint32_t length) override;
  virtual void OnTableGameMessage(uint32_t id, const uint8_t* body, uint32_t length);
  virtual void OnTableGameMessage2(uint32_t id, const uint8_t* body, uint32_t length);
  void OnPlayerThrow(const uint8_t* body, uint32_t length) override;
  void OnPlayerPass(const uint8_t* body, uint32_t length) override;
  virtual void ShowChairCardsToLookers(const uint8_t* body, uint32_t length);
  // The framework's bidding notices (221165: word 1 the chair that bid;
  // 221168) hand the turn on.
  virtual void OnBidNotice(const uint8_t* body, uint32_t length);
  virtual void OnBidFinished(const uint8_t* body, uint32_t length);
  // A game message: without `want_reply` the send's result; with it the
  // reply, when one comes, goes to the notification handler as 229500 and
  // the result code is returned.  10100 when nothing could be sent.
  virtual uint32_t SendGameMessage(uint32_t id, uint32_t length, const void* data,
                                   int32_t want_reply);
  // The server's answers to the auto-play switch: the own chair's buttons
  // and line (not for a looker), every chair's board mark.
  virtual void OnAutoPlayStarted(int32_t chair);
  virtual void OnAutoPlayStopped(int32_t chair);
  // The deal: header lines, resets, re-queue, end of game, start of play.
  void ResetTable() override;
  void RestoreTableDisplay() override;
  virtual void ResetDeal();
  virtual void ShowStartButtonAgain();
  virtual void StartDealing() {}
  virtual void DealStep() {}
  virtual void BeginPlay();
  virtual void ClearTableAfterGame();
  virtual void OnCloseResultButton();
  virtual void OnContinueButton();
  virtual void RefreshMatchStandings();
  virtual void RedrawOwnPlate();
  // The waiting animation: shown only while no game runs.
  virtual void ShowWaitSolo();
  virtual void HideWaitSolo();
  virtual void PlaceWaitSolo();
  virtual void ClearReadyMarks();
  virtual void PlayThrowSound(uint32_t type, int32_t count);
  virtual void ShowPassMark(int32_t chair, uint32_t type);
  // The hands: order, layout and selection.
  virtual void RelayoutHand(int32_t chair);
  virtual void ShowRemainingCount(int32_t chair, int32_t count);
  virtual void SortChairCards(int32_t chair);
  virtual void SortHand(int32_t mode);
  virtual void OnDragSelection();
  virtual void ClearRaisedCards();
  virtual void SelectLeadCards();
  virtual int32_t RaiseLowestGroupOfSize(int32_t n);
  virtual int32_t RaiseRank(int32_t rank);
  virtual void StartTurnClock();
  virtual void StopTurnClock();
  // While the clock runs: its next tick a whole second from now, so that a
  // turn handed on shows its seconds from the moment it came.
  void RestartClockTicks();
  virtual void ShowSortButtons(int32_t show);
  // The own turn: the buttons, and a pass after a second for a short hand
  // that nothing helps.
  virtual void ShowPlayButtons();
  virtual void HidePlayButtons();
  virtual void AutoPlayMove();
  virtual void ShowGameInfo();
  virtual void ShowMatchInfo();
  virtual void AutoPlayPace();
  virtual void RaiseCards(const int32_t* codes, int32_t count);
  virtual void RaiseCardsOfGroupSize(int32_t n);
  virtual int32_t SelectPlayOfTypes(const int32_t* cards, int32_t count, uint32_t type_mask,
                                    int32_t raise);
  virtual int32_t SelectOwnPlayOfTypes(uint32_t type_mask, int32_t raise);
  // The chair's played cards off the table (-1: every chair's).
  virtual void ClearTableCards(int32_t chair);
  virtual void UpdateThrowButton();
  virtual void ShowPassHint() {}
  // The weakest play of the mask's types in the hand that beats `reference`
  // (null or type 0: nothing to beat), runs shortest and bombs smallest
  // first, or the reverse; 1 with the play in `found` and its codes in `out`.
  virtual int32_t FindBeatingPlay(const int32_t* hand, int32_t hand_count, int32_t* out,
                                  int32_t out_capacity, const CardCombination* reference,
                                  CardCombination* found, uint32_t type_mask,
                                  int32_t allow_wild);
  virtual int32_t FindBeatingPlayLongestFirst(const int32_t* hand, int32_t hand_count,
                                              int32_t* out, int32_t out_capacity,
                                              const CardCombination* reference,
                                              CardCombination* found, uint32_t type_mask,
                                              int32_t allow_wild);
  // Known codes on a chair's in-hand cards, in order, when their number is
  // the chair's card count; otherwise nothing changes.
  virtual void SetChairCards(int32_t chair, const int32_t* cards, int32_t count);
  // In a replay, at the start of play: every chair's dealt codes that the
  // replay object knows go onto its cards (one run of the most cards a hand
  // holds a chair), and the own hand is sorted in mode 1.
  void PlaceReplayDealtCards();
  // Reads the cards as a play and sends it (request 221080), beating the
  // table or not: the server judges.  10100 when they are no play.
  virtual uint32_t CheckSelectedPlay(const int32_t* cards, int32_t count);
  // Request 221070 with (a, b).
  virtual void OnBidButton(int32_t a, int32_t b);
  // Card lookups: null for none.
  virtual CCardHandCtrl* FindCardByCode(int32_t code);
  // The chair's card in hand of that code, else its first card in hand;
  // with `hidden_too`, its hidden cards (not shown) count as in hand.
  virtual CCardHandCtrl* FindHandCard(int32_t chair, int32_t code, bool hidden_too = false);
  virtual CCardHandCtrl* FindCardAtRowIndex(int32_t chair, int32_t index);
  virtual int32_t IsLookOnCardsShown();
  // Cards in `state` owned by `chair` (any owner for -1).
  virtual int32_t CountCards(int32_t chair, int32_t state);
  // The chair two before the own one.
  virtual int32_t IsPartnerChair(int32_t chair);
  // Card lists of 64 codes, -1 after the valid ones, largest row index first.
  virtual int32_t GetRaisedCards(int32_t* out);
  virtual int32_t GetOwnCardsInGroupsOf(int32_t* out, int32_t group_size);
  virtual int32_t GetOwnHand(int32_t* out);
  virtual int32_t GetOwnRankCounts(int32_t* counts, int32_t n);
  virtual int32_t CountDistinctRanks(const int32_t* cards, int32_t count);
  // The valid codes (before any -1) by order value x 1000 + code, largest
  // first; answers their number.
  virtual int32_t SortCardsByOrder(int32_t* cards, int32_t count);
  virtual int32_t CountRaisedCards();
  // Settings 50013-50021 from the skin's card and board pictures.
  virtual void SetLayoutValues(int32_t width, int32_t height);
  // Seats (board positions) and chairs: position 0 is the own chair, then
  // the others in rising chair order; -1 outside the table.
  virtual int32_t PositionToChair(int32_t position);
  virtual int32_t ChairToPosition(int32_t chair);
  virtual int32_t PrevPosition(int32_t position);
  virtual int32_t NextPosition(int32_t position);
  virtual int32_t PrevChair(int32_t chair);
  virtual int32_t NextChair(int32_t chair);
  virtual void PlaceStartButton();
  virtual int32_t IsBoardCharacterShown(int32_t position);
  // Hands the turn to a chair: clock value and place, the played cards of
  // the chairs it passes over, the chair's entry, the boards' turn marks.
  virtual void SetTurn(int32_t chair, int32_t seconds);
  // The own selection completed after a drag; the throw prompt.
  virtual int32_t CompleteSelection();
  virtual void PlayThrowPrompt();
  // Called before a finished recording is saved; nothing here.
  virtual void BeforeReplaySave() {}

  // ---- the session's calls that name other operations ------------------------
  void On211300() override { ClearReadyMarks(); }
  void On221165(const uint8_t* body, uint32_t length) override { OnBidNotice(body, length); }
  void On221168(const uint8_t* body, uint32_t length) override { OnBidFinished(body, length); }
  void On229580(const uint8_t* body, uint32_t length) override {
    ShowChairCardsToLookers(body, length);
  }

  // ---- the other names of the operations ---------------------------------------
  int32_t SeatOfChair(int32_t chair) { return ChairToPosition(chair); }
  int32_t ChairOfSeat(int32_t seat) { return PositionToChair(seat); }
  int32_t PreviousChair(int32_t chair) { return PrevChair(chair); }
  int32_t PreviousSeat(int32_t seat) { return PrevPosition(seat); }
  int32_t NextSeat(int32_t seat) { return NextPosition(seat); }
  int32_t IsSecondChairBefore(int32_t chair) { return IsPartnerChair(chair); }
  int32_t IsSeatPortraitShown(int32_t seat) { return IsBoardCharacterShown(seat); }
  int32_t GetCardCount() { return GetCardObjectCount(); }
  void ShowClockAt(int32_t chair, int32_t seconds) { SetTurn(chair, seconds); }
  void ResetRound() { ResetDeal(); }
  void ShowStartButton() { ShowStartButtonAgain(); }
  void On80000108() { ClearTableAfterGame(); }
  void OnDealOver() { BeginPlay(); }
  void UpdateMatchScores() { RefreshMatchStandings(); }
  void OnLookAtCards(const uint8_t* body, uint32_t length) {
    ShowChairCardsToLookers(body, length);
  }
  void OnBid(const uint8_t* body, uint32_t length) { OnBidNotice(body, length); }
  void OnBidEnd(const uint8_t* body, uint32_t length) { OnBidFinished(body, length); }
  void StartClock() { StartTurnClock(); }
  void StopClock() { StopTurnClock(); }
  void AutoPlayTick() { AutoPlayPace(); }
  void AutoPlayTurn() { AutoPlayMove(); }
  void ClearSelection() { ClearRaisedCards(); }
  void AfterSelectionChange() { UpdateThrowButton(); }
  void RaiseCardsOfCount(int32_t n) { RaiseCardsOfGroupSize(n); }
  int32_t RaiseSmallestOfCount(int32_t n) { return RaiseLowestGroupOfSize(n); }
  void RaiseDefaultLead() { SelectLeadCards(); }
  int32_t RaiseCombinationType(uint32_t type, int32_t raise) {
    return SelectOwnPlayOfTypes(type, raise);
  }
  void ApplyMarks() { OnDragSelection(); }
  void LayoutHandOfChair(int32_t chair) { RelayoutHand(chair); }
  void SortHandOfChair(int32_t chair) { SortChairCards(chair); }
  void ShowRestCardCount(int32_t chair, int32_t count) { ShowRemainingCount(chair, count); }
  void ShowChairCards(int32_t chair, const int32_t* cards, int32_t count) {
    SetChairCards(chair, cards, count);
  }
  void ClearPlayedCards(int32_t chair) { ClearTableCards(chair); }
  int32_t FindBeatingPlayAlt(const int32_t* hand, int32_t hand_count, int32_t* out,
                             int32_t out_capacity, const CardCombination* reference,
                             CardCombination* found, uint32_t type_mask, int32_t allow_wild) {
    return FindBeatingPlayLongestFirst(hand, hand_count, out, out_capacity, reference, found,
                                       type_mask, allow_wild);
  }
  CCardHandCtrl* FindHandCardAt(int32_t chair, int32_t index) {
    return FindCardAtRowIndex(chair, index);
  }
  int32_t GetOwnHandCards(int32_t* out) { return GetOwnHand(out); }
  int32_t SortCodes(int32_t* cards, int32_t count) { return SortCardsByOrder(cards, count); }
  void RequestChangeTable() { RequestTableChange(); }

  // ---- fields, in order ----------------------------------------------------------
  plat::Cursor HandCursor = 0;
  plat::Cursor ArrowCursor = 0;
  CCardHandCtrl* Cards[kViewCardCount] = {};
  CEngineObject* InfoPanel = nullptr;
  CImageObject* Background = nullptr;
  int32_t ChairCount = 0;
  // By board position.
  CPlayerBoard* Boards[kViewBoardSlots] = {};
  // Row index where a press over the own hand began; -1 none.
  int32_t DragAnchor = 0;
  int32_t RaisedCount = 0;
  CButtonControl* StartButton = nullptr;
  int32_t AutoPlayOn = 0;
  // Engine time of the last switch off, 0 before the first.
  uint32_t AutoPlayOffTime = 0;
  CButtonControl* PassButton = nullptr;
  CButtonControl* ThrowButton = nullptr;
  CButtonControl* HintButton = nullptr;
  CImageObject* PassHint = nullptr;
  CButtonControl* AutoPlayButton = nullptr;
  CButtonControl* CheckResultButton = nullptr;
  CButtonControl* AskCardViewButton = nullptr;
  CButtonControl* SelectSinglesButton = nullptr;
  CButtonControl* SelectPairsButton = nullptr;
  CButtonControl* SelectTriplesButton = nullptr;
  CButtonControl* SelectBombsButton = nullptr;
  CButtonControl* SortSizeButton = nullptr;
  CButtonControl* SortCountButton = nullptr;
  // Event id of the select button pressed last; 0 none.
  uint32_t LastSelectButton = 0;
  int32_t SortMode = 0;
  int32_t PreviousSortMode = 0;
  CEngineObject* ResultBoard = nullptr;
  CCanvasObject* PortraitCanvas = nullptr;
  uint64_t ClockAction = 0;
  CNumberControl* Clock = nullptr;
  CardCombination HintRecord = {};
  CardCombination HintBackup = {};
  CImageObject* WaitSolo = nullptr;
  int32_t AutoPlayDelayTicks = 2;
  int32_t AutoPlayTickCount = 0;
  // The clock's time-out ticks (the play flow's).
  int32_t TimeoutTickCount = 0;
  // The invisible object whose input listeners report table clicks.
  CEngineObject* MouseCatcher = nullptr;

 protected:
  // The card and board classes the view makes (a game's own, in its view).
  virtual CCardHandCtrl* NewCardControl();
  virtual CPlayerBoard* NewPlayerBoard();
  // The clock beside the board of the chair to act.
  void PlaceClock();
  // The own chair, the chair count, whether this client only watches.
  int32_t OwnChair();
  int32_t ChairTotal();
  bool IsLooker();
  // A replay is on the table: it is only watched, nothing on it acts.
  bool IsReplaying();
  // The board of a chair, null when it has none.
  CPlayerBoard* BoardOfChair(int32_t chair);
  // A card event's card when it is a live card of this view; null otherwise.
  CCardHandCtrl* CardOfEvent(const EngineEvent* event);
  // Whether a card is the own player's in hand (and this client plays).
  bool IsOwnHandCard(const CCardHandCtrl* card);
  void SweepSelection(CCardHandCtrl* card, const MouseState* mouse);
  uint32_t HoverCard(CCardHandCtrl* card);
  void ShowPortrait(int32_t character);
  void OnClickWhileAutoPlay(const MouseState* mouse);
  void RaiseSelection(uint32_t id, int32_t count);
  void FinishSort();
  // Board refresh steps shared by several user events.
  void SetSeatedUsers(int32_t count);
  // The system line after a saved recording, naming its folder.
  void ShowReplaySavedLine(const std::string& path);
  bool GameRunning();
  // The application's main rank (0 without one).
  int32_t MainRank();
  // The table play of the game state area; false on a free table.
  bool GetTablePlay(CardCombination* play);
  // The cards as records (216 of them) and the changes back to the cards.
  void ReadCards(cardtable::TableCard* out);
  void WriteCards(const cardtable::TableCard* cards, bool stamped);
  // The play a drag over more than four cards settles on.
  int32_t ChooseDragPlay(const int32_t* raised, int32_t count, CardCombination* play);
  // The game channel's request client, null without one.
  CGameRequestClient* RequestClient();
  // The own chair is to act and this client plays.
  bool IsOwnTurn();
  // Raises a hint's 64 codes, refreshes the throw button, "Snd_HitCard".
  void RaiseHint(const int32_t* codes);
  // A chair of the table; otherwise a log line naming the record.
  bool IsTableChair(int32_t chair, const char* what);
  void ShowLine(const std::string& line);
  // The played cards fly from the hand to the table one after another.
  void FlyPlayedCards(int32_t chair, const int32_t* codes, int32_t n);
  // The information panel's canvas with its picture drawn, and its place.
  CCanvasObject* InfoCanvas(const char* picture_name);
  void PlaceInfoPanel(int32_t margin);
  std::string MatchSystemName();

  // The information panel's score digits, made with the panel.
  CNumberControl* InfoDigits = nullptr;
};
