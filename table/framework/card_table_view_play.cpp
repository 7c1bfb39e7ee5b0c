// The card-table view's table buttons and turn clock: start, throw, pass and
// hint, the whole-group hint and the auto-play choice, the result and
// ask-to-see-cards buttons, the answer to a looker, the table change, and the
// clock's tick with its time-out and auto-play moves.
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/image_object.h"
#include "engine/widgets/button_control.h"
#include "engine/widgets/number_control.h"
#include "net/game_request_client.h"
#include "platform/message_box.h"
#include "platform/message_queue.h"
#include "platform/messages.h"
#include "platform/window.h"
#include "rules/table_utils.h"
#include "shell/card_game_app.h"
#include "shell/tiny_global.h"
#include "table/framework/card_hand_ctrl.h"
#include "table/framework/card_table_view.h"
#include "table/framework/play_search.h"
#include "table/framework/player_board.h"
#include "net/markup_escape.h"

namespace {

using cardtable::EmptyList;
using cardtable::kCardListSize;

constexpr uint32_t kPlayMask = cardtable::kPlayMask;

// Room options: the re-queue room has both of the first two; a transfer
// room has the third.
constexpr uint32_t kOptionRequeue1 = 0x40;
constexpr uint32_t kOptionRequeue2 = 0x80;
constexpr uint32_t kOptionTransfer = 0x2;

constexpr uint32_t kGameMessageTimeout = 19840327;
constexpr uint32_t kAskCardViewBackMs = 15000;
constexpr uint32_t kAskCardViewColour = 2906200;
constexpr const char* kAskCardViewLine = " <c=%d>请求%s给我看牌\r\n";

// Requests the view builds itself: the start record and the pass record.
constexpr uint32_t kRequestStart = 201160;
// Eight words. OnStartButton fills the first four and the rest stay zero.
constexpr size_t kStartRecordBytes = 32;

// Writes four bytes without a bounds check, so the record must hold at least word + 1 words.
void PutWord(uint8_t* record, int word, uint32_t value) {
  std::memcpy(record + 4 * word, &value, 4);
}

// A missing button counts as unusable, so callers need no null test of their own. A button that is
// hidden or takes no input also blocks the handlers called by the clock.
bool Usable(CButtonControl* button) {
  return button && button->IsVisible() && button->IsInputEnabled();
}

// Whether every rank the play touches is used with all of the hand's cards
// of that rank.
bool UsesWholeGroups(const CardCombination& play, const int32_t* hand_counts) {
  // With three eights in the hand, a play that uses two of them fails and one that uses all three
  // passes. Ranks the play does not touch are ignored.
  RankHistogram used;
  ClearHistogram(&used);
  // The count is held between 0 and kComboCards, so the counting stays inside the play's card
  // array.
  const int32_t n = play.count < 0 ? 0 : (play.count > kComboCards ? kComboCards : play.count);
  CountCardsByRank(play.cards, n, used.counts, 0);
  for (int r = 0; r < kHistogramLength; ++r)
    if (used[r] > 0 && used[r] != hand_counts[r]) return false;
  return true;
}

// A walk through rising plays ends; this bounds it should a search not rise.
constexpr int kMaxWalk = 1024;

}  // namespace

// Returns null when there is no application, no channel, or a channel of another kind, so each
// caller must test the result.
CGameRequestClient* CCardTableView::RequestClient() {
  CCardGameApp* app = GetGameApp();
  return app ? dynamic_cast<CGameRequestClient*>(app->GetGameChannel()) : nullptr;
}

// ---- start ---------------------------------------------------------------------------------

void CCardTableView::OnStartButton() {
  // The button goes first, before any request, so a second press cannot send a second start. It
  // goes even if a game is already running.
  if (StartButton) {
    StartButton->Hide();
    StartButton->Invalidate();
  }
  AutoPlayTickCount = 0;
  if (GameRunning()) return;
  ResetTable();
  CTinyGlobal* state = GetAppGameData();
  // Resetting the table comes first; the ready marks are then put back for the chairs the game
  // state already holds as ready.
  for (int32_t c = 0; c < ChairCount; ++c)
    if (CPlayerBoard* board = BoardOfChair(c); board && state && state->IsChairReady(c))
      board->ShowReady();
  CCardGameApp* app = GetGameApp();
  CGameRequestClient* client = RequestClient();
  if (!app || !client) return;
  const uint32_t options = app->GetRoomOptions();
  std::string err_text;
  // Both bits are required, so options of 0xC0 take this path while 0x40 alone sends the ordinary
  // start record. If the request fails, the start button comes back for another try.
  if ((options & kOptionRequeue1) && (options & kOptionRequeue2)) {
    // The channel shows the silver notices of the answers 210541 and 210542.
    if (!client->Request201165(err_text)) ShowStartButtonAgain();
    return;
  }
  uint8_t record[kStartRecordBytes] = {};
  PutWord(record, 0, app->GetUserId());
  PutWord(record, 1, app->GetRoomId());
  PutWord(record, 2, app->GetTableNo());
  PutWord(record, 3, app->GetMyChair());
  uint32_t length = kStartRecordBytes, result = 0;
  uint8_t* reply = nullptr;
  const int sent = client->SendRequest(err_text, kRequestStart, length, record, result, reply, 0);
  // The reply's content is not used, but the buffer is released here whether or not the send
  // succeeded. Deleting a null pointer does nothing.
  delete[] reply;
  // Only a failed send outside replay mode goes on: the player sees the error text, then the main
  // window is asked to close.
  if (sent || app->IsReplayMode()) return;
  plat::message_box(plat::main_window(), err_text, "", plat::Buttons::ok,
                    plat::Icon::information);
  // The message is posted, not sent, so this handler returns before the window acts on it.
  if (plat::Hwnd main = plat::main_window()) plat::post_message(main, plat::msg::close, 0, 0);
}

// ---- throw and pass --------------------------------------------------------------------------

void CCardTableView::OnThrowButton() {
  if (IsLooker() || !Usable(ThrowButton)) return;
  const int32_t own = OwnChair();
  int32_t codes[kCardListSize];
  int32_t n = 0;
  // Gathers the raised cards of the own hand, stopping when the list is full. Cards of unknown
  // code are left out because they cannot be judged as a play.
  for (CCardHandCtrl* card : Cards) {
    if (n == kCardListSize) break;
    if (card && card->state == kCardInHand && card->ownerChair == own && card->raised &&
        card->code != -1)
      codes[n++] = card->code;
  }
  // With nothing raised the buttons stay up and the player can still choose.
  if (n == 0) return;
  // The buttons go before the play is checked, so the same cards cannot be thrown twice.
  HidePlayButtons();
  CheckSelectedPlay(codes, n);
}

void CCardTableView::OnPassButton() {
  // The hint button and the clock's moves also pass through here, so they too do nothing while the
  // pass button is hidden or disabled.
  if (IsLooker() || !Usable(PassButton)) return;
  HidePlayButtons();
  ClearRaisedCards();
  CCardGameApp* app = GetGameApp();
  CGameRequestClient* client = RequestClient();
  if (!app || !client) return;
  const int32_t* area = GetGameStateArea();
  // The chair comes before the table here, unlike the other requests.
  uint8_t record[kPassRecordBytes] = {};
  PutWord(record, 0, app->GetUserId());
  PutWord(record, 1, app->GetRoomId());
  PutWord(record, 2, app->GetMyChair());
  PutWord(record, 3, app->GetTableNo());
  // The last word names the chair whose play is being passed on, as OnPlayerThrow stored it, or -1
  // when no state area exists.
  PutWord(record, 4, uint32_t(area ? area[0] : -1));
  std::string err_text;
  client->Request223000(err_text, std::span<const uint8_t, kPassRecordBytes>(record));
}

// ---- hints ---------------------------------------------------------------------------------------

void CCardTableView::RaiseHint(const int32_t* codes) {
  RaiseCards(codes, kCardListSize);
  UpdateThrowButton();
  PlaySound("Snd_HitCard", 1, nullptr);
}

// Each press tries plays that break no group first, then any play, and starts over past the
// largest. With a single 5 on the table and 7, 9, 9 in hand, the presses raise 7, then 7 again as
// the first ordinary hint, then one 9, then 7 once more. HintBackup holds the place in the first
// series, HintRecord in the second.
void CCardTableView::OnHintButton() {
  if (IsLooker() || !Usable(HintButton)) return;
  CardCombination table;
  if (!GetTablePlay(&table)) return;
  ClearRaisedCards();
  if (SelectWholeGroupHint()) return;
  int32_t hand[kCardListSize];
  const int32_t n = GetOwnHand(hand);
  int32_t out[kCardListSize];
  EmptyList(out);
  // Type 0 means that the ordinary series has not begun, so it starts from the play on the table.
  // If nothing beats that play, the button passes.
  if (HintRecord.type == 0) {
    if (FindBeatingPlay(hand, n, out, kCardListSize, &table, &HintRecord, kPlayMask, 1))
      RaiseHint(out);
    else
      OnPassButton();
    return;
  }
  // The search writes its find into HintRecord, so the play to beat is copied out first.
  const CardCombination from = HintRecord;
  if (FindBeatingPlay(hand, n, out, kCardListSize, &from, &HintRecord, kPlayMask, 1)) {
    RaiseHint(out);
    return;
  }
  // Past the largest: whole groups first again, then the smallest play.
  ClearCombination(&HintBackup);
  // With HintBackup cleared, this search starts from the table's play again. On success HintRecord
  // is cleared too, so the ordinary series will also restart from its smallest play.
  if (SelectWholeGroupHint()) {
    ClearCombination(&HintRecord);
    return;
  }
  EmptyList(out);
  if (FindBeatingPlay(hand, n, out, kCardListSize, &table, &HintRecord, kPlayMask, 1))
    RaiseHint(out);
  else
    OnPassButton();
}

// Returns 1 after raising the next play that uses its ranks whole, and 0 when there is none.
// HintBackup changes only on success, so a failed search keeps its place.
int32_t CCardTableView::SelectWholeGroupHint() {
  CardCombination reference;
  if (HintBackup.type != 0)
    reference = HintBackup;
  else if (!GetTablePlay(&reference))
    return 0;
  int32_t counts[kHistogramLength];
  GetOwnRankCounts(counts, kHistogramLength);
  int32_t hand[kCardListSize];
  const int32_t n = GetOwnHand(hand);
  int32_t out[kCardListSize];
  for (int step = 0; step < kMaxWalk; ++step) {
    EmptyList(out);
    const CardCombination from = reference;
    if (!FindBeatingPlay(hand, n, out, kCardListSize, &from, &reference, kPlayMask, 1)) return 0;
    // The reference already holds the play just found, so going on searches above it: a 9 taken
    // from a pair is passed over and the next larger play is tried.
    if (!UsesWholeGroups(reference, counts)) continue;
    HintBackup = reference;
    RaiseHint(out);
    return 1;
  }
  return 0;
}

// Called by AutoPlayMove after it has cleared the hints. It climbs from the table's play to the
// first one that breaks no group, and raises nothing if no play beats the table.
void CCardTableView::SelectAutoPlayCards() {
  CardCombination table;
  if (!GetTablePlay(&table)) return;
  ClearRaisedCards();
  int32_t counts[kHistogramLength];
  GetOwnRankCounts(counts, kHistogramLength);
  int32_t hand[kCardListSize];
  const int32_t n = GetOwnHand(hand);
  int32_t out[kCardListSize];
  CardCombination reference = table;
  for (int step = 0; step < kMaxWalk; ++step) {
    CardCombination found;
    EmptyList(out);
    // The search runs with a last argument of 0 first and with 1 only when that finds nothing. The
    // hint button uses 1 throughout, so the two can choose different cards.
    if (!FindBeatingPlay(hand, n, out, kCardListSize, &reference, &found, kPlayMask, 0) &&
        !FindBeatingPlay(hand, n, out, kCardListSize, &reference, &found, kPlayMask, 1))
      break;
    if (UsesWholeGroups(found, counts)) {
      RaiseCards(out, kCardListSize);
      UpdateThrowButton();
      return;
    }
    reference = found;
  }
  // Nothing breaks no group: the smallest play that beats the table.
  EmptyList(out);
  // This starts again from the table's play, because the reference has climbed past the smaller
  // plays by now.
  if (FindBeatingPlay(hand, n, out, kCardListSize, &table, &HintRecord, kPlayMask, 0) ||
      FindBeatingPlay(hand, n, out, kCardListSize, &table, &HintRecord, kPlayMask, 1)) {
    RaiseCards(out, kCardListSize);
    UpdateThrowButton();
  }
}

// ---- result and look-on ---------------------------------------------------------------------------

void CCardTableView::OnCheckResultButton() {
  if (IsLooker() || !Usable(CheckResultButton) || !ResultBoard) return;
  if (ResultBoard->IsVisible()) {
    ResultBoard->Hide();
  } else {
    ResultBoard->Show();
  }
  ResultBoard->Invalidate();
}

void CCardTableView::OnAskCardViewButton() {
  CCardGameApp* app = GetGameApp();
  if (!app || !IsLooker() || !Usable(AskCardViewButton)) return;
  if (app->IsRandomTableRoom() || !GameRunning()) return;
  if (CGameRequestClient* client = RequestClient()) client->AskLookOn();
  PlaySound("SndHitButton", 1, nullptr);
  AskCardViewButton->ShowPanel(false);
  CancelActionsOf(AskCardViewButton->GetId());
  // The button takes the shown event back after the wait and is enabled.
  const EngineEvent back{AskCardViewButton->GetId(), ORVALIS_EVENT_PANEL_SHOWN, 0, 0};
  // The button is out of use for 15000 ms, so a looker cannot repeat the request at once.
  StartDelay(kAskCardViewBackMs, &back);
  app->ShowSystemText(
      MarkupLine(kAskCardViewLine, int(kAskCardViewColour), app->GetChairDisplayName(OwnChair()))
          .c_str());
}

void CCardTableView::AnswerLookOnRequest(int32_t looker, int32_t allow) {
  CCardGameApp* app = GetGameApp();
  if (!app) return;
  // The answer goes to the server first. The record below is only for this client, so the player
  // sees the same line the others get.
  app->GetGameChannel()->AnswerLookOn(uint32_t(looker), uint32_t(allow));
  uint8_t record[kLookOnAnswerBytes] = {};
  PutWord(record, 0, app->GetUserId());
  PutWord(record, 1, app->GetRoomId());
  PutWord(record, 2, app->GetTableNo());
  PutWord(record, 3, app->GetMyChair());
  PutWord(record, 4, uint32_t(looker));
  PutWord(record, 5, uint32_t(allow));
  OnLookOnPermission(record, kLookOnAnswerBytes);
}

void CCardTableView::RequestTableChange() {
  CCardGameApp* app = GetGameApp();
  if (!app) return;
  const uint32_t options = app->GetRoomOptions();
  // Both re-queue bits must be set and the transfer bit clear: options of 0xC0 pass, 0xC2 do not.
  if (!(options & kOptionRequeue1) || !(options & kOptionRequeue2) || (options & kOptionTransfer))
    return;
  std::string err_text;
  if (!app->GetGameChannel()->ChangeTable(err_text)) return;
  // Board 0 is the player's own, since ChairToPosition counts from the own chair.
  if (Boards[0]) Boards[0]->HideReady();
  ShowStartButtonAgain();
}

// ---- the clock -------------------------------------------------------------------------------------

void CCardTableView::OnClockTimeout() {
  // One tick of the clock. A turn of 2 seconds counts to 1, then to 0, and the third tick finds it
  // expired and makes the move. A negative value does nothing.
  if (!Clock) return;
  const int32_t seconds = Clock->GetValue();
  if (seconds >= 1) {
    // Counting down resets the expired ticks, so the next expiry again gets one move.
    TimeoutTickCount = 0;
    Clock->AddValue(-1);
    if (AutoPlayOn && !IsLooker()) AutoPlayPace();
    return;
  }
  if (seconds != 0) return;
  // The move once; the server hears of it at expired ticks 3, 13, 23 ...
  if (TimeoutTickCount == 0) AutoPlayMove();
  ++TimeoutTickCount;
  if (TimeoutTickCount % 10 == 3) SendGameMessage(kGameMessageTimeout, 0, nullptr, 0);
}

// A looker's own chair is the chair he watches, so he must be excluded or the clock would play for
// that player.
bool CCardTableView::IsOwnTurn() {
  CTinyGlobal* state = GetAppGameData();
  return state && !IsLooker() && state->GetActingChair() == OwnChair();
}

void CCardTableView::AutoPlayPace() {
  // Ticks count only while the throw button is up, so the delay does not run while a move is
  // already on its way.
  if (!IsOwnTurn() || (ThrowButton && !ThrowButton->IsVisible())) return;
  // With a delay of 3 the first two ticks only count and the third moves. A delay of 0 or 1 moves
  // on the first tick.
  if (++AutoPlayTickCount < AutoPlayDelayTicks) return;
  AutoPlayTickCount = 0;
  AutoPlayMove();
}

void CCardTableView::AutoPlayMove() {
  if (!IsOwnTurn() || !ThrowButton || !ThrowButton->IsVisible()) return;
  CardCombination table;
  // Without a play to beat the chair leads, so lead cards are chosen and thrown. Passing is no
  // choice in this branch.
  if (!GetTablePlay(&table)) {
    ClearRaisedCards();
    SelectLeadCards();
    UpdateThrowButton();
    OnThrowButton();
  } else {
    ClearRaisedCards();
    // Both hint places are dropped, so the choice starts from the play on the table and not from
    // where the player's hints stopped.
    ClearCombination(&HintRecord);
    ClearCombination(&HintBackup);
    SelectAutoPlayCards();
    const int32_t raised = CountRaisedCards();
    const int32_t* area = GetGameStateArea();
    // The order of these cases matters. No cards raised means a pass; cards that empty the hand
    // are thrown even over a partner's play; otherwise a partner's play is left standing and an
    // opponent's is beaten.
    if (raised == 0)
      OnPassButton();
    else if (raised == CountCards(OwnChair(), kCardInHand))
      OnThrowButton();
    else if (area && IsPartnerChair(area[0]))
      OnPassButton();
    else
      OnThrowButton();
  }
  // A move the clock made switches auto-play on.
  if (!AutoPlayOn) OnAutoPlayButton();
}
