// The game view's own hand helpers: the sort and select buttons of this game,
// a click that completes a selection, the lead's choice, the layout values
// and pictures that follow the window's width, the cards shown to onlookers,
// a player's chat by the board, the auto-play pace and the per-chair hand
// counts.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "engine/core/canvas_object.h"
#include "engine/core/engine_log.h"
#include "engine/core/image_object.h"
#include "engine/widgets/button_control.h"
#include "panels/system_bar_lines.h"
#include "rules/card_codes.h"
#include "table/game/card_counter_board.h"
#include "table/game/card_lists.h"
#include "table/game/card_sprite.h"
#include "table/game/game_app.h"
#include "table/game/game_player_board.h"
#include "table/game/game_set_board.h"
#include "table/game/game_view.h"
#include "table/game/view_helpers.h"

namespace {

constexpr const char* kSortSound = "snd_sort";
constexpr const char* kLookAtCardsSound = "Snd_kanpai";
constexpr int32_t kChatKindPlayer = 8;
// Wider than this the application lays the table out wide.
constexpr int32_t kWideLayoutWidth = 1400;
// Card backs by view width: up to 870, up to 1400, wider.
constexpr int32_t kMediumBacksFrom = 871;
// A width of exactly 1400 still takes the medium backs. SetViewRect tests kWideLayoutWidth with a
// strict greater-than, so both limits change over at 1401 and have to be moved together.
constexpr int32_t kLargeBacksFrom = 1401;
constexpr const char* kBackSmall = "牌背面50x68";
constexpr const char* kBackMedium = "牌背面71x96";
constexpr const char* kBackLarge = "牌背面98x132";
constexpr const char* kPassHintPicture = "过牌提示";
constexpr const char* kPassHintWidePicture = "放大版_没有牌能大过上家";

}  // namespace

// ---- the own hand ------------------------------------------------------------------

std::vector<CCardHandCtrl*> CGameView::OwnHandCards() {
  // The vector is a snapshot in the order of Cards. It holds the same card pointers, so raising a
  // card through it changes the card on the table, and a caller may loop over it while cards go up
  // or down.
  std::vector<CCardHandCtrl*> hand;
  for (CCardHandCtrl* card : Cards)
    if (card && card->state == kCardInHand && IsOwnCard(card)) hand.push_back(card);
  return hand;
}

// The caller's array must have room for kHandPlaces codes, because the places after the last card
// are filled with -1. Three cards at rows 0, 1 and 2 give the codes of rows 2, 1 and 0, then -1 to
// the end, and the result is 3. Cards beyond kHandPlaces are dropped.
int32_t CGameView::OwnHandList(int32_t* out) {
  std::vector<CCardHandCtrl*> hand = OwnHandCards();
  // From the highest row index down, as the hand's list runs.
  std::stable_sort(hand.begin(), hand.end(), [](const CCardHandCtrl* a, const CCardHandCtrl* b) {
    return a->rowIndex > b->rowIndex;
  });
  int32_t n = 0;
  for (CCardHandCtrl* card : hand)
    if (n < card_lists::kHandPlaces) out[n++] = card->code;
  std::fill(out + n, out + card_lists::kHandPlaces, -1);
  return n;
}

// Counts cards per rank into an array of kValueSlots entries, which is cleared first. Ranks
// outside 1 to kValueSlots - 1 are ignored, so slot 0 stays 0 and a strange code cannot write past
// the array.
void CGameView::OwnValueCounts(int32_t* counts) {
  std::fill(counts, counts + card_lists::kValueSlots, 0);
  for (CCardHandCtrl* card : OwnHandCards()) {
    const int32_t value = GetCardRank(card->code);
    if (value > 0 && value < card_lists::kValueSlots) ++counts[value];
  }
}

// The test is a plain function pointer, so a lambda given here cannot capture anything. Whatever
// it needs from the caller has to travel in arg, as the rank mask of RaiseOwnValues does. Cards
// that fail the test are not lowered.
void CGameView::RaiseOwnWhere(bool (*pick)(int32_t value, uint32_t arg), uint32_t arg) {
  for (CCardHandCtrl* card : OwnHandCards())
    if (pick(GetCardRank(card->code), arg)) card->Raise();
}

// Bit n of the mask stands for rank n: 0x28 has bits 3 and 5 set, so the own cards of ranks 3 and
// 5 go up. The range test comes before the shift because shifting a 32-bit value by 32 or more, or
// by a negative amount, is undefined.
void CGameView::RaiseOwnValues(uint32_t values) {
  RaiseOwnWhere([](int32_t value, uint32_t bits) {
    return value > 0 && value < 32 && (bits >> value & 1u) != 0;
  }, values);
}

// ---- the sort and select buttons -------------------------------------------------

void CGameView::OnSortToggle() {
  // Saved before SortMode changes. SortByType and SortByValue set the mode without touching
  // PreviousSortMode.
  PreviousSortMode = SortMode;
  // Any mode other than kSortSizeDown leads to kSortSizeDown, so the toggle also works from a mode
  // that is neither of its two.
  SortMode = SortMode == kSortSizeDown ? kSortCountOther : kSortSizeDown;
  ArrangeOwnHand(SortMode);
  PlaySound(kSortSound, 1, nullptr);
}

void CGameView::SortByType() {
  SortMode = kSortCountOther;
  ArrangeOwnHand(SortMode);
  PlaySound(kSortSound, 1, nullptr);
}

void CGameView::SortByValue() {
  SortMode = kSortSizeDown;
  ArrangeOwnHand(SortMode);
  PlaySound(kSortSound, 1, nullptr);
}

void CGameView::SelectBigCards() {
  int32_t counts[card_lists::kValueSlots];
  OwnValueCounts(counts);
  // Read before DeselectAll, so that the decision rests on the toggle as it stood at the press. A
  // second press then ends with the cards down instead of raising them again.
  const bool was_on = SelectToggles[0] != 0;
  DeselectAll();
  if (!was_on) {
    RaiseOwnValues(card_lists::BigCardValues(counts));
    SelectToggles[0] = 1;
  }
  AfterSelectionChange();
}

// Takes classes 0 to 49 and ignores others. Toggle slot 0 belongs to SelectBigCards, so class 0
// has no toggle here. For a class without one, was_on is false on each call: calling twice with 7
// selects again, while calling twice with 2 can switch the selection off.
void CGameView::SelectByClass(int32_t n) {
  if (n < 0 || n > 49) return;
  int32_t counts[card_lists::kValueSlots];
  OwnValueCounts(counts);
  // Classes 1 to 3 have a button, and so a toggle.
  const bool has_toggle = n >= 1 && n <= 3;
  const bool was_on = has_toggle && SelectToggles[n] != 0;
  DeselectAll();
  if (!was_on) {
    RaiseOwnValues(card_lists::ClassValues(counts, n));
    if (has_toggle) SelectToggles[n] = 1;
  }
  AfterSelectionChange();
}

// Lowers the cards directly and resets the count and toggles itself. It does not call
// AfterSelectionChange, so a caller that needs the buttons refreshed must do that.
void CGameView::ClearRaisedCards() {
  for (CCardHandCtrl* card : OwnHandCards())
    if (card->raised) card->Lower();
  RaisedCount = 0;
  std::fill(std::begin(SelectToggles), std::end(SelectToggles), 0);
}

void CGameView::AutoSelectOnClick(CCardHandCtrl* clicked) {
  if (!clicked) return;
  const std::vector<CCardHandCtrl*> hand = OwnHandCards();
  // Counted before the clicked card moves. A card that was already up counts itself, so a click
  // that lowers a card stops at the test below and completes nothing.
  const auto raised = std::count_if(hand.begin(), hand.end(),
                                    [](const CCardHandCtrl* c) { return c->raised != 0; });
  if (clicked->raised)
    clicked->Lower();
  else
    clicked->RaiseStamped();
  // Past this point the clicked card has just gone up and is the first one raised, so the
  // completion cannot disturb a selection the player has begun.
  if (raised > 0 || Visible(ReturnButton)) return;
  GetGameRules();  // the game's card orders
  const int32_t value = GetCardRank(clicked->code);
  const int32_t* area = GetGameStateArea();
  if (!area) return;
  // With -1 here no count or order is asked for: the click brings up the other own cards of the
  // same rank. Clicking one of three cards of rank 6 raises all three.
  if (area[0] == -1) {
    for (CCardHandCtrl* card : hand)
      if (card != clicked && GetCardRank(card->code) == value) card->Raise();
    return;
  }
  const int32_t count = area[4];
  const int32_t play_value = area[3];
  CGameTableState* state = TableState();
  // Rank 1 stands in when there is no table state, the same fallback as in ChooseAutoPlay.
  const int32_t main_rank = state ? state->GetTableMode() : 1;
  // Gathers the row places of own cards that share the clicked rank and whose order is above
  // area[3]. The clicked card passes through the same filter, so its own place is listed just when
  // it qualifies. ClickCompletion then picks among these places for the count in area[4].
  std::vector<int32_t> positions;
  for (CCardHandCtrl* card : hand)
    if (GetCardRank(card->code) == value && GetCardOrder(card->code, main_rank) > play_value)
      positions.push_back(card->rowIndex);
  const std::vector<int32_t> more =
      card_lists::ClickCompletion(positions, clicked->rowIndex, count);
  for (CCardHandCtrl* card : hand)
    if (card != clicked && GetCardRank(card->code) == value &&
        std::find(more.begin(), more.end(), card->rowIndex) != more.end())
      card->Raise();
}

void CGameView::SelectByOrder(int32_t n) {
  GetGameRules();  // the game's card orders
  int32_t hand[card_lists::kHandPlaces];
  OwnHandList(hand);
  // A result of 0 or less means no choice and raises nothing. Otherwise the rank becomes a one-bit
  // mask: rank 5 gives 0x20.
  const int32_t value = card_lists::OrderChoiceValue(hand, n);
  if (value > 0) RaiseOwnValues(1u << value);
  // The test against 0 keeps a negative BurnChair from matching an own chair that is negative too.
  // The cards chosen here are added to those raised above.
  if (BurnChair >= 0 && BurnChair == OwnChair()) SelectAfterBurn();
}

void CGameView::SelectAfterBurn() {
  int32_t hand[card_lists::kHandPlaces];
  OwnHandList(hand);
  switch (card_lists::AfterBurnChoice(hand, IsRoomFlag16())) {
    case card_lists::BurnPick::kNothing: break;
    case card_lists::BurnPick::kWholeHand: SelectAllOwnCards(); break;
    case card_lists::BurnPick::kAllButThrees:
      // A three has rank 2 in this numbering, as in HoldsThree, so this raises the hand without
      // its threes. The 0 is a filler for the unused argument.
      RaiseOwnWhere([](int32_t value, uint32_t) { return value != 2; }, 0);
      break;
    case card_lists::BurnPick::kThrees:
      RaiseOwnWhere([](int32_t value, uint32_t) { return value == 2; }, 0);
      break;
  }
}

void CGameView::SelectAllOwnCards() {
  for (CCardHandCtrl* card : OwnHandCards()) card->Raise();
}

void CGameView::EnableOwnCards(int32_t on) {
  for (CCardHandCtrl* card : OwnHandCards()) {
    card->ShowPanel(on != 0);
    card->Draw();
  }
}

// ---- the layout by width ----------------------------------------------------------

void CGameView::SetViewRect(const RECT* rect) {
  // The flag is set before the base class runs, so code reached from there already sees the choice
  // for the new width. A null rect leaves the flag as it was but is still handed on.
  if (CGameApp* app = GetApp(); app && rect)
    app->SetWideLayout(rect->right - rect->left > kWideLayoutWidth ? 1 : 0);
  CCardTableView::SetViewRect(rect);
}

void CGameView::SetLayoutValues(int32_t width, int32_t /*height*/) {
  SetIntSetting(kLayoutBoardHeight, LoadResource(kSmallPlatePicture, 0).height);
  SetIntSetting(kLayoutColour1, 0x408000);
  SetIntSetting(kLayoutColour2, 0xF67130);
  SetIntSetting(kLayoutColour3, 0x404040);
  // Two sizes are chosen: the big card and a smaller one. Width 870 gives kBackSmall for both,
  // 1000 gives kBackMedium and kBackSmall, and 1401 gives kBackLarge and kBackMedium.
  const char* back = kBackSmall;
  const char* smaller = kBackSmall;
  if (width >= kLargeBacksFrom) {
    back = kBackLarge;
    smaller = kBackMedium;
  } else if (width >= kMediumBacksFrom) {
    back = kBackMedium;
  }
  const ImageFrameRecord big = LoadResource(back, 0);
  const ImageFrameRecord small = LoadResource(smaller, 0);
  // The sizes come from the loaded picture records, not from the numbers in the picture names, so
  // exchanging a picture changes the layout with it.
  SetIntSetting(kLayoutBigCardWidth, big.width);
  SetIntSetting(kLayoutBigCardHeight, big.height);
  SetIntSetting(kLayoutSmallCardWidth, small.width);
  SetIntSetting(kLayoutSmallCardHeight, small.height);
}

void CGameView::ShowPassHint() {
  if (PassHint) {
    CancelActionsOf(PassHint->GetId());
    CGameApp* app = GetApp();
    const bool wide = app && app->IsWideLayout();
    const ImageFrameRecord picture = LoadResource(wide ? kPassHintWidePicture : kPassHintPicture, 0);
    PassHint->SetImage(&picture, true);
    PassHint->Hide();
    PassHint->Invalidate();
  }
  if (Visible(WaitSolo)) PlaceWaitSolo();
}

// ---- what others show ----------------------------------------------------------------

void CGameView::ShowChairCardsToLookers(const uint8_t* body, uint32_t length) {
  card_lists::LookAtCards record;
  // The record is read in full before the view is touched, so a refused message leaves cards,
  // buttons and state as they were. The log gives 0 bytes for a null body, whatever length was
  // passed.
  if (!card_lists::ReadLookAtCards(body, length, record)) {
    WriteGameLog("cards shown to onlookers refused: %u bytes", body ? length : 0u);
    return;
  }
  const int32_t chair = record.chair;
  ShowChairCards(chair, record.cards, record.count);
  LayoutHandOfChair(chair);
  ArrangeOwnHand(SortMode);
  CGameApp* app = GetApp();
  // The answer to an onlooker's own request: the asking button goes and lookAtCards is set just
  // when the cards belong to the chair being watched. Cards of other chairs are still shown above.
  if (app && app->IsSelfLooker() && chair == OwnChair()) {
    if (AskCardViewButton) {
      AskCardViewButton->Hide();
      AskCardViewButton->Invalidate();
    }
    if (CGameTableState* state = TableState()) state->lookAtCards = 1;
  }
  PlaySound(kLookAtCardsSound, 1, nullptr);
}

void CGameView::ShowChatAtBoard(const uint8_t* body, uint32_t length) {
  CGameApp* app = GetApp();
  const std::optional<ChatNotice> notice = ReadChatNotice(body, length);
  if (!app || !notice || notice->kind != kChatKindPlayer) return;
  const UserRecord* sender = app->FindUser(notice->sender);
  // The sender must be known, must not be an onlooker and must count as a player. The chair is
  // read from the user record after that, not from the message.
  if (!sender || sender->looker || !app->IsPlayer(notice->sender)) return;
  const std::string words = card_lists::ChatBubbleText(notice->text);
  if (words.empty()) return;
  // The cast gives null when the chair has no board or one of another class, and the chat is then
  // dropped.
  if (auto* board = dynamic_cast<CGamePlayerBoard*>(BoardOfChair(sender->chair)))
    board->ShowPlayerChat(words.c_str());
}

// Collects pointers to the boards visible at the moment of the call, in a fixed order. Ownership
// stays where it was, and the list goes stale once a board is shown or hidden.
std::vector<CEngineObject*> CGameView::ShownFeltBoards() {
  std::vector<CEngineObject*> boards;
  const auto add = [&](CEngineObject* board) {
    if (board && board->IsVisible()) boards.push_back(board);
  };
  add(ResultBoard);
  for (CEngineObject* board : {DeclareBoard, RevolutionBoard, ClaimLeadBoard, ReturnTributeBoard})
    add(board);
  for (CEngineObject* prompt : {WaitBuyThreePrompt, WaitTributePrompt, WaitReturnPrompt,
                                WaitDeclarePrompt, NoOpenPointNotice})
    add(prompt);
  // The guard is for GetRowPanel, as add itself takes null. Row panels are tested one by one, so a
  // visible one is listed whether or not the counter board itself is.
  if (CardCounterBoard) {
    add(CardCounterBoard);
    for (int32_t seat = 0; seat < kCounterSeats; ++seat) add(CardCounterBoard->GetRowPanel(seat));
  }
  add(SettingsBoard);
  return boards;
}

void CGameView::KeepChatBubblesClear() {
  for (CPlayerBoard* seat_board : Boards)
    if (auto* board = dynamic_cast<CGamePlayerBoard*>(seat_board))
      if (board->chatBubble && board->chatBubble->IsVisible()) board->PlaceChatBubble();
}

// ---- the auto-play pace and the boards ---------------------------------------------

void CGameView::AutoPlayPace() {
  if (IsLooker()) return;
  CGameTableState* state = TableState();
  // Without a table state the flags are 0 and own_turn is false, so the declare test lets the call
  // through.
  const int32_t flags = state ? state->GetPhaseFlags() : 0;
  const bool own_turn = state && state->GetActingChair() == OwnChair();
  if (!own_turn && (flags & kPhaseDeclare)) return;
  // An open choice stops the count without resetting it, so the ticks gathered before it still
  // count once it closes.
  for (CEngineObject* choice : {static_cast<CEngineObject*>(DeclareBoard),
                                static_cast<CEngineObject*>(RevolutionBoard),
                                static_cast<CEngineObject*>(ClaimLeadBoard),
                                static_cast<CEngineObject*>(BurnButton),
                                static_cast<CEngineObject*>(NoBurnButton)})
    if (Visible(choice)) return;
  // With AutoPlayDelayTicks at 3, two calls return here and the third resets the count and plays.
  // The reset comes before PlayOnTimeout so that the next wait starts from 0.
  if (++AutoPlayTickCount < AutoPlayDelayTicks) return;
  AutoPlayTickCount = 0;
  PlayOnTimeout();
}

void CGameView::HideBoardEffects() {
  for (int32_t chair = 0; chair < kGameChairCount; ++chair)
    if (auto* board = dynamic_cast<CGamePlayerBoard*>(BoardOfChair(chair))) board->HideEffect();
}

void CGameView::RefreshAllChairs() {
  for (int32_t chair = 0; chair < kGameChairCount; ++chair) {
    UpdateHandCounts(chair);
    LayoutHandOfChair(chair);
  }
}

void CGameView::UpdateHandCounts(int32_t chair) { CloseUpHand(chair); }

void CGameView::UpdateHandCounts() {
  for (int32_t chair = 0; chair < kGameChairCount; ++chair) UpdateHandCounts(chair);
}

// ---- card-list helpers ---------------------------------------------------------------

int32_t CGameView::CountWildCards(const int32_t* cards, int32_t n) {
  return card_lists::CountWildCards(GetGameRules(), cards, n);
}

int32_t CGameView::ReplaceSameRank(int32_t* cards, int32_t n, int32_t card) {
  return card_lists::ReplaceSameRank(cards, n, card);
}

bool CGameView::HasValue2(const int32_t* cards, int32_t n) {
  return card_lists::HasValue2(cards, n);
}

bool CGameView::HasTwoOrJoker(const int32_t* cards, int32_t n) {
  return card_lists::HasTwoOrJoker(cards, n);
}

int32_t CGameView::CountPlainCards(const int32_t* cards) {
  return card_lists::CountPlainCards(cards);
}

int32_t CGameView::CountListedCards(const int32_t* cards) {
  return card_lists::CountListedCards(cards);
}

// Tests the same bit as IsThreeRuleRoom, so the two give the same answer. Without an application
// it is false.
bool CGameView::IsRoomFlag16() {
  CGameApp* app = GetApp();
  return app && (app->GetRoomFlags() & 0x10) != 0;
}

bool CGameView::IsRoomFlag32() {
  CGameApp* app = GetApp();
  return app && (app->GetRoomFlags() & 0x20) != 0;
}

int32_t CGameView::CountValuesAbove0() {
  int32_t counts[card_lists::kValueSlots];
  OwnValueCounts(counts);
  return card_lists::CountValuesAbove0(counts);
}

bool CGameView::HasSecondValue() {
  int32_t counts[card_lists::kValueSlots];
  OwnValueCounts(counts);
  return card_lists::HasSecondValue(counts);
}
