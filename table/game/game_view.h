// The game view of Tavrel, the table window's "MainGame": the framework's
// card-table view for a table of six with this game's objects (216 card
// sprites, six player boards, the card counter and its button, the settings
// board, the waiting prompts, the three yes/no boards of the declarations,
// the return-tribute board and a button set whose pictures change with the
// view's width), their layout at any size, and the answers to every control
// event of this game's ids.  The phases of a round (dealing, plays, bidding,
// buy-three, tribute, the declarations, burning, the end of a game) are
// operations of this class kept in files of their own, one topic a file.
//
// Where this game names an operation of the framework otherwise, the class
// overrides the framework's virtual operation and keeps this game's name as
// a plain call of it (the "game names" below), so both names reach one body.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "table/framework/card_hand_ctrl.h"
#include "table/framework/card_table_view.h"
#include "table/framework/hand_order.h"
#include "table/game/card_sprite.h"
#include "table/game/game_messages.h"
#include "table/game/game_player_board.h"
#include "table/game/play_notice.h"

class CCardCounterBoard;
class GameOverRecord;
class CCardSprite;
class CGameApp;
class CGameSetBoard;
class CGameTableState;
class CGamePlayerBoard;

// ---- this game's control events (p1, p2 as each names them) ---------------------
inline constexpr uint32_t kGameEventCardCounter = 80000152;
inline constexpr uint32_t kGameEventSortToggle = 80000153;
inline constexpr uint32_t kGameEventBuyThreeShown = 80000154;   // p1 the step
inline constexpr uint32_t kGameEventCardArrived = 80000155;     // p1 the card or 0
inline constexpr uint32_t kGameEventPaidCardArrived = 80000156; // p1 the card
inline constexpr uint32_t kGameEventTributeChoice = 80000157;   // p1 the step
inline constexpr uint32_t kGameEventTributeShown = 80000158;
inline constexpr uint32_t kGameEventReturnShown = 80000159;
inline constexpr uint32_t kGameEventRevolutionLine = 80000160;
inline constexpr uint32_t kGameEventNoRevolutionLine = 80000161;
inline constexpr uint32_t kGameEventStart = 80000162;
inline constexpr uint32_t kGameEventNothing = 80000163;
inline constexpr uint32_t kGameEventNextTurn = 80000164;        // p1 chair, p2 seconds
inline constexpr uint32_t kGameEventBuyThree = 80000166;
inline constexpr uint32_t kGameEventCountdownTick = 80000167;
inline constexpr uint32_t kGameEventCountdownExpired = 80000168;
inline constexpr uint32_t kGameEventDepositCheck = 80000169;
inline constexpr uint32_t kGameEventKeepAlive = 80000170;
inline constexpr uint32_t kGameEventThreeTick = 80000171;
inline constexpr uint32_t kGameEventDeclareYes = 80000172;
inline constexpr uint32_t kGameEventDeclareNo = 80000173;
inline constexpr uint32_t kGameEventRevolutionYes = 80000174;
inline constexpr uint32_t kGameEventRevolutionNo = 80000175;
inline constexpr uint32_t kGameEventClaimLeadYes = 80000176;
inline constexpr uint32_t kGameEventClaimLeadNo = 80000177;
inline constexpr uint32_t kGameEventYield = 80000178;
inline constexpr uint32_t kGameEventBurn = 80000179;
inline constexpr uint32_t kGameEventNoBurn = 80000180;
inline constexpr uint32_t kGameEventReturnTribute = 80000181;
inline constexpr uint32_t kGameEventSortType = 80000182;
inline constexpr uint32_t kGameEventClass1 = 80000183;
inline constexpr uint32_t kGameEventClass2 = 80000184;
inline constexpr uint32_t kGameEventClass3 = 80000185;
inline constexpr uint32_t kGameEventSortValue = 80000186;
inline constexpr uint32_t kGameEventBigCards = 80000187;

// Phase flags of the table state (start-block word 15).
inline constexpr int32_t kPhaseBid = 0x10;
inline constexpr int32_t kPhasePlay = 0x100;
inline constexpr int32_t kPhaseBuyThree = 0x10000;
inline constexpr int32_t kPhaseBuyThreeShown = 0x20000;
inline constexpr int32_t kPhaseRevolution = 0x40000;
inline constexpr int32_t kPhaseClaimLead = 0x80000;
inline constexpr int32_t kPhaseDeclare = 0x100000;
inline constexpr int32_t kPhaseTribute = 0x200000;
inline constexpr int32_t kPhaseReturnTribute = 0x400000;
inline constexpr int32_t kPhaseBurn = 0x800000;
// The phases before play: the payments and the questions.
inline constexpr int32_t kPrePlayPhases = kPhaseBuyThree | kPhaseBuyThreeShown | kPhaseTribute |
                                          kPhaseReturnTribute | kPhaseDeclare |
                                          kPhaseRevolution | kPhaseClaimLead;
// The phases from the questions after the payments on.
inline constexpr int32_t kQuestionOrPlayPhases =
    kPhaseDeclare | kPhaseRevolution | kPhaseClaimLead | kPhasePlay | kPhaseBurn;

// Requests and game messages the dispatch sends.
inline constexpr uint32_t kRequestYield = 223000;
inline constexpr size_t kYieldRequestBytes = 56;
// A return request has ten card places.
inline constexpr int32_t kReturnCardPlaces = 10;

// Construction values.
inline constexpr int32_t kGameChairCount = 6;
inline constexpr int32_t kThreeTickStart = 15;
// Above this view width the "放大版_" pictures are used.
inline constexpr int32_t kWidePictureWidth = 1600;
inline constexpr double kPromptDepth = 1001.0;
inline constexpr double kQuestionBoardDepth = 9999.99;
inline constexpr double kSettingsBoardDepth = 80000.0;
inline constexpr uint32_t kChildLink = 0x1BC0EB;
inline constexpr int32_t kReturnBoardWidth = 198;
inline constexpr int32_t kReturnBoardHeight = 40;
// Waits of the tribute and return steps while a card is still on the table.
inline constexpr int kTributeRepostMs = 1000;
inline constexpr int kReturnRepostMs = 500;
// What the tribute phases owe (CGameView::ShowPaymentDue).
inline constexpr int32_t kPaymentNone = 0;
inline constexpr int32_t kPaymentTribute = 1;
inline constexpr int32_t kPaymentReturn = 2;
// The own seat's clock point while the own return is owed: left of the
// button row's centre, where the 还贡 button stands (the bidding's point).
inline constexpr int32_t kReturnClockKind = 2;
// Where a clock that stands at no seat waits (both coordinates).
inline constexpr int32_t kParkedClockAt = -1000;

// The framework's clock-stop game message (empty body).
inline constexpr uint32_t kGameMessageClockStop = 19840327;
// Notifications of the bidding and their words.
inline constexpr uint32_t kNoticeBid = 221165;
inline constexpr uint32_t kNoticeBidEnd = 221168;

inline constexpr const char* kCountdownExpiredText =
    "由于您长时间没有开始游戏，系统将您请出本桌";

class CGameView : public CCardTableView, public IGameViewFlags {
 public:
  CGameView();
  // Stops the clock; the engine's object tree destroys the objects.
  ~CGameView() override;

  // ==== construction and layout ================================================
  void Create() override;
  virtual void CreateCountdownDigits();
  void CreateClock() override;
  void CreateTableObjects() override;
  void CreatePlayerBoards(int32_t chairs) override;
  void CreateCardSprites() override;
  void CreateButtons() override;
  // The card counter's button and board (rooms with extra flag 0x40000).
  virtual void CreateCardCounter();
  void LayoutObjects() override;
  void OnInitDone() override;
  void ArrangeTable() override;
  // The replay object's start of playback (80000003): in a replay the table,
  // its marks and the chat are cleared and the file's players shown
  // (game_view_replay.cpp); otherwise the table is arranged.
  void ArrangeTable2() override;
  // The burn buttons either side of the button row's centre.
  void PlaceBurnButtons(int32_t cx, int32_t y0);
  // The clock beside the acting chair's board, at the prompt point the
  // phase asks for.
  void PlaceGameClock();
  int32_t ClockPointKind();
  CGameApp* GetApp();
  // Play opened after the declarations (the boards' remaining-card digits).
  int32_t IsPlayOpened() override { return PlayOpened; }

  // ==== UI event dispatch ========================================================
  // This game's ids 80000083-80000187 (1, or 0 for the two re-posts); the
  // rest to the framework.
  uint32_t OnControlEvent(EngineEvent* event) override;
  uint32_t OnObjectMessage(EngineEvent* event) { return OnControlEvent(event); }
  void OnStartButton() override;
  void ApplySoundSwitch() override;
  virtual void OnYieldButton();
  bool SendBurnChoice(int32_t choice);
  bool OnBurnYes();
  bool OnBurnNo();
  // The raised cards as the return; `how` names who sent it in the daily
  // log's line ("by hand", "at the time-out").
  void SendReturnTribute(const char* how = "by hand");
  void EndPrePhase(int32_t phase_bit, int32_t chair);
  void ToggleSettingsBoard();
  void OnCardLeftDown(CCardHandCtrl* card);
  void OnCardLeftUp(CCardHandCtrl* card);
  void OnCardMouseEnter(CCardHandCtrl* card);
  void OnCardMouseLeave(CCardHandCtrl* card);
  void OnCardArrived(CCardHandCtrl* card);
  // The tribute and return steps (80000158, 80000159): 0 when re-posted.
  uint32_t OnTributeShown();
  uint32_t OnReturnShown();
  // 80000157: the tribute the pre-phase record names, if any.
  void OnTributeChoice();
  void OnThrowButton() override { CCardTableView::OnThrowButton(); }
  void OnPassButton() override { CCardTableView::OnPassButton(); }

  // ==== Start countdown, robot mode, deposit and helpers =========================
  void OnGameStarted(int32_t chair) override;
  virtual int32_t CountReadyOthers();
  // The game's LoadIdleKickTime.
  void LoadIdleKickTime() override;
  void ComputeStartCountdown() { LoadIdleKickTime(); }
  virtual void ShowStartCountdown();
  virtual void HideStartCountdown();
  void ClearReadyMarks() override;
  virtual void EnterRobotMode();
  virtual void OnThreeTickTimer();
  virtual void AutoTakeDeposit();
  virtual void OnSortToggle();
  virtual void SortByType();
  virtual void SortByValue();
  virtual void SelectBigCards();
  virtual void SelectByClass(int32_t n);
  // The game's ClearRaisedCards (DeselectAll).
  void ClearRaisedCards() override;
  void DeselectAll() { ClearRaisedCards(); }
  virtual void AutoSelectOnClick(CCardHandCtrl* card);
  virtual void SelectByOrder(int32_t n);
  virtual void SelectAfterBurn();
  virtual void SelectAllOwnCards();
  virtual void EnableOwnCards(int32_t on);
  void SetViewRect(const RECT* rect) override;
  // The game's SetLayoutValues (LoadCardBacks).
  void SetLayoutValues(int32_t width, int32_t height) override;
  void LoadCardBacks(int32_t width, int32_t height) { SetLayoutValues(width, height); }
  void ShowPassHint() override;
  // The game's ShowChairCardsToLookers (OnLookAtCards, 229580).
  void ShowChairCardsToLookers(const uint8_t* body, uint32_t length) override;
  virtual void ShowChatAtBoard(const uint8_t* body, uint32_t length);
  // The boards shown on the felt now, which a chat bubble keeps clear of.
  std::vector<CEngineObject*> ShownFeltBoards() override;
  // Every chat bubble shown takes its place again, clear of a board that has
  // just come up or moved, or of a new layout.
  void KeepChatBubblesClear();
  // The game's AutoPlayPace (AutoPlayTick).
  void AutoPlayPace() override;
  virtual void HideBoardEffects();
  virtual void RefreshAllChairs();
  // The chair's hand closes up: each of its cards gets the count and its
  // place in the row.  Without a chair: every chair's.
  virtual void UpdateHandCounts(int32_t chair);
  void UpdateHandCounts();
  // UpdateHandCounts's work; the number of cards in the hand comes back.
  int32_t CloseUpHand(int32_t chair);
  // A hand's cards (indices of Cards) in the order of their rows: by row,
  // then by index.
  struct HandRow {
    std::array<uint8_t, kViewCardCount> cards;
    size_t count = 0;
  };
  static_assert(kViewCardCount <= 256);
  void InsertInRow(HandRow& row, size_t i) const;
  bool InChairHand(size_t i, int32_t chair) const;
  // CloseUpHand for a hand already gathered.
  int32_t CloseUpRow(int32_t chair, const HandRow& row);
  int32_t GetCardObjectCount() override { return kViewCardCount; }
  // Card-list helpers (card_lists.h) and room flags 0x10 and 0x20.
  int32_t CountWildCards(const int32_t* cards, int32_t n);
  int32_t ReplaceSameRank(int32_t* cards, int32_t n, int32_t card);
  bool HasValue2(const int32_t* cards, int32_t n);
  bool HasTwoOrJoker(const int32_t* cards, int32_t n);
  int32_t CountPlainCards(const int32_t* cards);
  int32_t CountListedCards(const int32_t* cards);
  bool IsRoomFlag16();
  bool IsRoomFlag32();
  // Over the own hand's counts by value: how many values it holds, and
  // whether it holds a three.
  int32_t CountValuesAbove0();
  bool HasSecondValue();

 protected:
  // The own cards in hand (the watched chair's for an onlooker).
  std::vector<CCardHandCtrl*> OwnHandCards();
  // Their codes from the highest row index down, -1 after them (64 places);
  // answers their number.
  int32_t OwnHandList(int32_t* out);
  void OwnValueCounts(int32_t* counts);
  void RaiseOwnWhere(bool (*pick)(int32_t value, uint32_t arg), uint32_t arg);
  // Raises the own cards whose value's bit (1 << value) is set.
  void RaiseOwnValues(uint32_t values);

 public:

  // ==== Play check, hints, own hand, turn buttons, auto-play =====================
  // The table record's game state area (word 0 the chair of the last play or
  // -1, words 1-68 its combination record) and a chair's 48-byte entry (null
  // outside chairs 0..5).
  int32_t* GetGameStateArea() override;
  int32_t* GetChairEntry(int32_t chair) override;
  virtual CGameTableState* GetTableState();
  // This game's searches (game_play_search.h), with its rules object.
  int32_t FindBeatingPlay(const int32_t* hand, int32_t hand_count, int32_t* out,
                          int32_t out_capacity, const CardCombination* reference,
                          CardCombination* found, uint32_t type_mask,
                          int32_t allow_wild) override;
  int32_t FindBeatingPlayLongestFirst(const int32_t* hand, int32_t hand_count, int32_t* out,
                                      int32_t out_capacity, const CardCombination* reference,
                                      CardCombination* found, uint32_t type_mask,
                                      int32_t allow_wild) override;
  virtual int32_t FindHintPlay(const int32_t* hand, int32_t hand_count, int32_t* out,
                               int32_t out_capacity, const CardCombination* last_play,
                               CardCombination* found, uint32_t type_mask, int32_t flag,
                               int32_t mode);
  // The game's UpdateThrowButton (AfterSelectionChange): the throw button
  // for a play this game allows now, the return button for a valid return.
  void UpdateThrowButton() override;
  // Reads the cards against the table and sends them as request 221080;
  // 10100 when they form no play.
  uint32_t CheckSelectedPlay(const int32_t* cards, int32_t count) override;
  void OnHintButton() override;
  virtual void HintLead();
  // The game's SortHand (ArrangeOwnHand).
  void SortHand(int32_t mode) override;
  void ArrangeOwnHand(int32_t mode) { SortHand(mode); }
  // The game's OnDragSelection (OnOwnCardsSwept).
  void OnDragSelection() override;
  void OnOwnCardsSwept() { OnDragSelection(); }
  // The game's ShowPlayButtons / HidePlayButtons (UpdateTurnPrompt,
  // HideTurnButtons).
  void ShowPlayButtons() override;
  void HidePlayButtons() override;
  void UpdateTurnPrompt() { ShowPlayButtons(); }
  void HideTurnButtons() { HidePlayButtons(); }
  virtual void LayoutTurnButtons();
  virtual void HideClock();
  // Hides every prompt, board and button that belongs to a phase outside
  // `phases` (table state phase bits): a phase's controls go when it ends,
  // whoever ended it (the player, the time-out, the server, a restore, the
  // game's end or a replay step).  The clock and the turn buttons are the
  // turn's, not a phase's.
  void HidePhaseControls(int32_t phases);
  // Cancels the pending hand-over after a round of plays (the wait before
  // the next lead), when one is pending.
  void CancelNextTurn();
  // The game's AutoPlayMove (PlayOnTimeout).
  void AutoPlayMove() override;
  void PlayOnTimeout() { AutoPlayMove(); }
  // Raises the lowest own cards that may be returned (six and up, no two or
  // joker), as many as the return asks for.
  virtual void RaiseReturnCards();
  // The game's ShowRemainingCount (ShowRestCardCount).
  void ShowRemainingCount(int32_t chair, int32_t count) override;
  void RefreshAllBoards() override;
  // The game's ShowStartButtonAgain (ShowStartButton).
  void ShowStartButtonAgain() override;
  void ShowWaitSolo() override;
  // Answers the table play card for card from the 64-place hand list (see
  // game_play::ChooseAutoPlay); 1 leaves the accepted cards raised.
  virtual int32_t ChooseAutoPlay(const int32_t* hand, const int32_t* chosen,
                                 const CardCombination* play, int32_t small_jokers,
                                 int32_t big_jokers, int32_t chosen_count);
  // One candidate of the automatic answer raised and judged by the throw
  // button; refused, the hand is lowered again.
  bool AcceptAutoPlay(const int32_t* chosen, int32_t count);
  void OnUserLeft(const UserRecord* user) override;

  // ==== Session, round start, dealing, plays, passes, restore ====================
  // The game's ShowRoundHeader (OnRoundStart): the header or redeal lines,
  // the table cleared, dealing started.
  void ShowRoundHeader() override;
  void OnRoundStart() { ShowRoundHeader(); }
  // The game's ResetDeal: this game calls it ResetTable, a name the client
  // base already gives the table clearing, so it is reached as ResetRound.
  void ResetDeal() override;
  virtual void ResetChairEntries();
  // Start-block word 19 dealing rounds (clamped to 0..49) of one card a
  // chair every 100 ms, from the chair of word 79 (taken modulo 6).
  void StartDealing() override;
  void DealStep() override;
  // The game's BeginPlay (OnDealOver): buy-three, tribute or 宣点.
  void BeginPlay() override;
  void ShowSortButtons(int32_t show) override;
  // The notification bodies, checked and built into their records.
  void OnPlayerThrow(const uint8_t* body, uint32_t length) override;
  void OnPlayerPass(const uint8_t* body, uint32_t length) override;
  // A checked play or pass (CheckPlayNotice, CheckPassNotice).
  virtual void OnPlayNotice(const PlayNotice& play);
  virtual void OnPassNotice(const PassNotice& pass);
  void ShowPassMark(int32_t chair, uint32_t type) override;
  // Bomb and joker-pair plays raise the chair's bomb count; true then.
  virtual bool CountBombs(const PlayNotice& play);
  // The game's RestoreTableDisplay (RestoreGameState).
  void RestoreTableDisplay() override;
  void RestoreGameState() { RestoreTableDisplay(); }
  // Clock value and place, the play marks of the chair, its entry's
  // seconds, the acting chair, the boards' turn marks; a chair outside
  // 0..5 changes nothing.
  void SetTurn(int32_t chair, int32_t seconds) override;

  // ---- Session, round start, dealing, plays, passes, restore: helpers ----
  CCardSprite* Sprite(int32_t index);
  CGamePlayerBoard* GameBoardAtSeat(int32_t seat);
  int32_t DealRounds();
  // Deals what the deal has yet to deal, at once: a payment or a sale the
  // server made meanwhile moves cards the hands must hold first.
  void FinishDeal();
  void FillCardCounter();
  // 开点 of a chair: its board's mark, the sound, the line, its flag.
  void ShowOpenPoint(int32_t chair);
  // The restored cards laid out as every chair's refresh and the own hand's
  // order lay them out, and each drawn once.
  void LayOutRestoredCards();
  void RestorePhase();
  int32_t TurnPromptKind();

  // ==== Turn clock, bidding, end of game, result board, counter ==================
  void OnClockTimeout() override;
  // The game's ShowGameInfo (ShowBaseScoreBoard).
  void ShowGameInfo() override;
  void ShowBaseScoreBoard() { ShowGameInfo(); }
  virtual void PlaceCardCounter();
  // The game's ResetTable (OnConnectionLost).
  void ResetTable() override;
  void OnConnectionLost() { ResetTable(); }
  virtual void ShowBidButtons(int32_t show);
  // The game's OnBidNotice / OnBidFinished (OnBid, OnBidEnd: 221165, 221168).
  void OnBidNotice(const uint8_t* body, uint32_t length) override;
  void OnBidFinished(const uint8_t* body, uint32_t length) override;
  // A chair's bid word by its board, still or played once (`animate`), and
  // its voice; nothing for a chair outside 0..5 or a bid outside 1..3.
  virtual void ShowBidWord(int32_t chair, int32_t pass, int32_t score, int32_t animate);
  virtual void ShowFinishOrder();
  virtual void OnStandoff();
  virtual void ShowResultBoard();
  void OnCloseResultButton() override;
  // The card counter board (null here until it exists), its layout and its
  // redraw after a table re-arrangement.
  virtual CCardCounterBoard* NewCardCounterBoard();
  virtual void LayoutCardCounter();
  virtual void RedrawCardCounter();
  // The base-score board's canvas, null before its first showing.
  CCanvasObject* BaseScoreBoard();
  // The result board's canvas (the framework's ResultBoard), OK button
  // (players only) and 串三户 badge.
  CCanvasObject* ResultCanvas();
  CButtonControl* ResultOkButton();
  CImageObject* ResultBadge();
  // A hidden number control that writes "digits + unit" on the base-score
  // board (and the next base on the result board).
  CNumberControl* NewBaseDigits(const char* digits, const char* unit, const char* unit_picture);
  // A bid's chat line; a bid (not a pass) becomes the current bid score.
  void WriteBidLine(int32_t chair, int32_t pass, int32_t score);
  // The table state's game-over record.
  GameOverRecord GameOver();
  // "刷新排名" to the advert bar while the application has a ranking text.
  void RefreshRanking();
  // Every chair's remaining cards face up, and its hand laid out again.
  void UncoverRemainingCards(const GameOverRecord& record);
  // The window flashed (players), the clock stopped, turn and sort buttons hidden.
  void StopTable();
  void BuildResultBoard();
  CButtonControl* NewResultButton(CCanvasObject* board, const char* picture, double x, double y);
  void DrawNextBase(CCanvasObject* board, const GameOverRecord& record, bool silver);

  // ==== Game messages, declarations, burning =====================================
  // A 229500 game message (header and body): the framework's ranges to its
  // handlers, this game's to DispatchGameMessage, the rest dropped.
  void OnGameMessage(const uint8_t* message, uint32_t length) override;
  // 19840342-19840346 to their handlers; the other ids of the range do nothing.
  virtual void DispatchGameMessage(uint32_t id, const uint8_t* body, uint32_t length);
  // The answers to the three questions, without reply: false for an
  // onlooker and when the send failed (10100).
  virtual bool SendDeclare(int32_t choice);
  virtual bool SendRevolution(int32_t choice);
  virtual bool SendClaimLead(int32_t choice);
  virtual void ShowDeclareBoard(int32_t show);
  virtual void ShowRevolutionBoard(int32_t show);
  // Shows only for the acting chair.
  virtual void ShowClaimLeadBoard(int32_t show);
  // Play begins with `leader`: the turn for `seconds` (-1: the record's play
  // time), the 【上班】 line, play opened.
  virtual void OpenPlay(int32_t leader, int32_t seconds = -1);
  // The notices (bodies lent for the call).  A body shorter than its record
  // or naming a chair outside 0..5 where one is read is dropped with a log
  // line, before anything changes.
  virtual void OnDeclare(const uint8_t* body, uint32_t length);
  virtual void OnRevolution(const uint8_t* body, uint32_t length);
  // A revolutionary's hand is no longer shown, on any seat but the player's
  // own: the player still holds those cards and plays them.
  void HideRevolutionaryHand(int32_t chair);
  virtual void OnClaimLead(const uint8_t* body, uint32_t length);
  virtual void OnBurnAsk(const uint8_t* body, uint32_t length);
  virtual void OnBurn(const uint8_t* body, uint32_t length);
  // 0 hides them (HideBurnButtons).
  virtual void ShowBurnButtons(int32_t show);
  virtual void HideBurnButtons();
  // The game's ClearTableCards (ClearPlayMarks): the framework's, then the
  // pass and give-up marks of the chair's board (every board for -1).
  void ClearTableCards(int32_t chair) override;
  void ClearPlayMarks(int32_t chair) { ClearTableCards(chair); }
  // The game board of a chair; null when it has none.
  CGamePlayerBoard* GameBoardOfChair(int32_t chair);
  // A line with one chair's display name in the name colour.
  void ShowChairLine(const char* format, int32_t chair);
  // Parks the turn clock off-screen.
  void ParkClock();

  // ==== Buy-three, tribute, return of tribute ====================================
  // {own chair} with a reply wanted; nothing for an onlooker.
  virtual void SendBuyThree();
  // {own chair} without reply.
  virtual void SendBuyThreeDone();
  // The deals fly between the players, each with its line; a player's
  // display ends with 80000154.
  virtual void OnBuyThree(const uint8_t* body, uint32_t length);
  virtual void ShowBuyThreeLine(const BuyThreeDeal& deal);
  // The text of n card codes ("两张" for one card of two decks).
  std::string FormatCardsText(const int32_t* cards, int32_t n);
  static bool IsValidChair(int32_t chair) { return IsMessageChair(chair); }
  virtual void OnTribute(const uint8_t* body, uint32_t length);
  virtual void OnReturnTribute(const uint8_t* body, uint32_t length);
  // The four payments of a stored tribute record, by kind 2 to 5.
  virtual void ShowPointTribute(const TributeNotice& notice);
  virtual void ShowHeldTribute(const TributeNotice& notice);
  virtual void ShowBurnTribute(const TributeNotice& notice);
  virtual void ShowFallTribute(const TributeNotice& notice);
  // Kinds 2 to 5, with a reply wanted; true when the server took it (a
  // failed send, 10100, and a result of 0 are failures).
  virtual bool SendTribute(int32_t kind);
  virtual void SendNextTribute(const int32_t* tribute_record);
  virtual void StartReturnTribute(const int32_t* tribute_record);
  virtual void ShowReturnTributeBoard(int32_t show, int32_t kind, int32_t count);
  virtual void ShowReturnButton(int32_t show);
  // Any card still shown as played (state 2).
  // The card of `code` that `giver` pays: in its hand, or still on its way
  // there from a payment; null when the player's own hand has no such card.
  CCardSprite* PaymentCard(int32_t giver, int32_t code);
  virtual bool IsAnyCardMoving();
  // A tribute notice of this game has come (its payment shows or has shown).
  bool TributeSeen() const { return TributeRecord[2] >= 2 && TributeRecord[2] <= 5; }
  // What the table owes now, as the last tribute or return notice (or the
  // deal's start block, or a restore) says: `kind` a payment (kPaymentTribute)
  // or a return (kPaymentReturn) by `chair`, or nothing (kPaymentNone).  The
  // prompt and the clock follow at once: the clock stands at that chair
  // with `seconds` (-1 keeps its count), the prompt waits for it; with
  // nothing owed both go.  The own player's board and button come when the
  // payment's cards have landed (the steps of 80000158 and 80000159).
  void ShowPaymentDue(int32_t kind, int32_t chair, int32_t seconds);
  // The own player owes the return now.
  bool OwnReturnDue();
  // Shows or hides a prompt, raised to the front when `raise`.
  virtual void ShowPrompt(int32_t show, CImageObject* prompt, int32_t raise);
  // Moves `n` cards of `giver` to their receivers (one each) and ends with
  // `done_event` (80000158 or 80000159).
  void PlayPayment(int32_t giver, const int32_t* cards, const int32_t* receivers, int32_t n,
                   uint32_t done_event);

  // ==== members, in order =========================================================
  uint8_t AutoPlayEngaged = 0;
  uint8_t DepositChecked = 0;
  uint64_t DepositCheckAction = 0;
  int64_t KeepAliveAction = -1;
  CNumberControl* CountdownDigits = nullptr;
  uint64_t CountdownExpiryAction = 0;
  int32_t CountdownSeconds = 0;
  int32_t CountdownRemaining = 0;
  uint64_t CountdownTickAction = 0;
  int32_t ThreeTickCounter = kThreeTickStart;
  uint64_t ThreeTickAction = 0;
  // (The play flow's per-game words live in its own section's state.)
  CGameSetBoard* SettingsBoard = nullptr;
  CCardCounterBoard* CardCounterBoard = nullptr;
  CButtonControl* CardCounterButton = nullptr;
  CButtonControl* BidButtons[4] = {};
  CButtonControl* SortToggleButton = nullptr;
  CButtonControl* SmallHintButton = nullptr;
  // The base-score board's own objects, and what it was last painted with
  // (its label picture, the digits, the stake and the room's kind).
  CEngineObject* BaseScoreObjects[5] = {};
  using BaseBoardContent = std::array<uint64_t, 11>;
  BaseBoardContent BaseBoardShown{};
  bool BaseBoardPainted = false;
  CImageObject* Slogan = nullptr;
  // Read by two internal events; nothing fills it.
  int32_t PrePhaseRecord[17] = {};
  int32_t TributeRecord[48] = {};
  int32_t MustLead = 0;
  CButtonControl* YieldButton = nullptr;
  CButtonControl* BurnButton = nullptr;
  CButtonControl* NoBurnButton = nullptr;
  CCanvasObject* DeclareBoard = nullptr;
  CImageObject* WaitBuyThreePrompt = nullptr;
  CImageObject* WaitTributePrompt = nullptr;
  CImageObject* WaitReturnPrompt = nullptr;
  CImageObject* DeclareQuestion = nullptr;
  CCanvasObject* RevolutionBoard = nullptr;
  CImageObject* RevolutionQuestion = nullptr;
  CCanvasObject* ClaimLeadBoard = nullptr;
  CImageObject* ClaimLeadQuestion = nullptr;
  CButtonControl* DeclareYes = nullptr;
  CButtonControl* DeclareNo = nullptr;
  CButtonControl* RevolutionYes = nullptr;
  CButtonControl* RevolutionNo = nullptr;
  CButtonControl* ClaimLeadYes = nullptr;
  CButtonControl* ClaimLeadNo = nullptr;
  CButtonControl* ReturnButton = nullptr;
  CButtonControl* ValueSortButton = nullptr;
  CButtonControl* ClassButtons[3] = {};
  CButtonControl* TypeSortButton = nullptr;
  CButtonControl* BigCardsButton = nullptr;
  CImageObject* WaitDeclarePrompt = nullptr;
  CCanvasObject* ReturnTributeBoard = nullptr;
  CImageObject* NoOpenPointNotice = nullptr;
  // The result board's own objects.
  CEngineObject* ResultObjects[2] = {};
  int32_t LastPlay[80] = {};
  int32_t BurnChair = -1;
  int32_t ReturnTributeRecord[23] = {};
  int32_t StepNumber = 0;
  // What the table owes in the tribute and its return (ShowPaymentDue).
  int32_t PaymentDueKind = 0;
  int32_t PaymentDueChair = -1;
  // Tribute notices taken (the own payment's answer is told apart by them),
  // and whether the own payment's or return's send is under way (its answer
  // is the own player's, not the server's doing).
  uint32_t TributeNoticesTaken = 0;
  bool SendingTribute = false;
  bool SendingReturn = false;
  // The look-at-cards flag.
  int32_t LookAtCardsFlag = 0;
  int32_t FinishRank[6] = {};
  int32_t OpenPoint[6] = {};
  int32_t DeclareFlags[6] = {};
  int32_t RevoltFlags[6] = {};
  // Big cards, class 1, class 2, class 3: at most one is 1.
  int32_t SelectToggles[4] = {};
  int32_t PlayOpened = 0;
  int32_t PlayOpened2 = 0;
  // The server has told the own chair's 宣点 answer in this game (it may
  // answer for the chair while the deal is still being shown).
  int32_t OwnDeclared = 0;
  // The wait before the next lead after a round of plays (0 none).
  uint64_t NextTurnAction = 0;
  int32_t HintMode = 0;
  int32_t OvertimeTicks = 0;
  int32_t MayBurn[6] = {};

  // ---- Start countdown, robot mode, deposit and helpers: state ----
  // ---- Play check, hints, own hand, turn buttons, auto-play: state ----
  // (HintMode above; the rest is the framework's.)
  // ---- Session, round start, dealing, plays, passes, restore: state ----
  // Dealing rounds done in this game, and the dealing action (0 none).
  int32_t DealRound = 0;
  uint64_t DealAction = 0;
  // While a deal step runs: the cards it has drawn in a hand since it began.
  // Nothing else touches a card within a step, so such a card whose count,
  // row and count mark stay as they are needs no second draw in it.
  bool InDealStep = false;
  std::array<bool, kViewCardCount> DrawnThisStep{};
  // The own cards whose row a step changed: the sort of the own hand at the
  // step's end places them, so they are moved once, there.
  std::array<bool, kViewCardCount> OwnPlacePending{};
  // The table's part of every card's place (the view, the plate, the
  // layout), read once as a step begins: nothing within a step changes it.
  sprite_layout::SpritePlace DealTable{};
  bool HasDealTable = false;
  const sprite_layout::SpritePlace* DealTablePlace() const {
    return InDealStep && HasDealTable ? &DealTable : nullptr;
  }
  // Draws a card (its sprite when it has one) with the step's table place.
  void DrawInStep(CCardHandCtrl* card, CCardSprite* sprite) {
    if (sprite)
      sprite->Draw(DealTablePlace());
    else
      card->Draw();
  }
  // Where the sort of the own hand reads its cards: kept, as making a
  // view's worth of them at every sort cost more than the sort.
  std::array<cardtable::TableCard, kViewCardCount> OwnSortCards;
  int32_t ScrambleStarted = 0;
  // ---- Turn clock, bidding, end of game, result board, counter: state ----
  // BaseScoreObjects: the canvas, the normal and the enlarged digits.
  static constexpr int kBaseBoard = 0;
  static constexpr int kBaseDigits = 1;
  static constexpr int kBaseWideDigits = 2;
  // ResultObjects: the OK button (players only) and the 串三户 badge.
  static constexpr int kResultOk = 0;
  static constexpr int kResultBadge = 1;
  CButtonControl* ResultCloseButton = nullptr;
  // An onlooker's OK button, kept apart from the player's (which the game's
  // state enables): the results may hide it.
  CButtonControl* LookerOkButton = nullptr;
  // ---- Game messages, declarations, burning: state ----
  // ---- Buy-three, tribute, return of tribute: state ----

 protected:
  CCardHandCtrl* NewCardControl() override;
  CPlayerBoard* NewPlayerBoard() override;
  // Whether the wide "放大版_" pictures apply at the view's width.
  bool UseWidePictures();
  // A prompt image: topmost, at the prompts' depth, hidden.
  CImageObject* CreatePrompt(const char* name);
  // One of the three question boards with its question and yes/no buttons.
  CCanvasObject* CreateQuestionBoard(const char* question, uint32_t yes_event,
                                     uint32_t no_event, CImageObject** question_image,
                                     CButtonControl** yes, CButtonControl** no);
  CGameTableState* TableState();
  CCardHandCtrl* CardOfParam(uintptr_t p1);
  bool IsOwnCard(const CCardHandCtrl* card);

  // ---- Play check, hints, own hand, turn buttons, auto-play: helpers ----
  // Room flag 0x10: the three rule.
  bool IsThreeRuleRoom();
  // Values the own hand holds.
  int32_t CountOwnValues();
  // The own hand's codes into a 64-place list (-1 after them); their number.
  int32_t CollectOwnHand(int32_t* hand);
  // After a sweep: the one beating play that keeps the raised cards.
  void CompleteSweptSelection();
};
