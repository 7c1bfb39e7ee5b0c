// Bidding: the four bid buttons on the own turn, each bid's chat line, word
// and voice by the bidder's board, the turn handed to the previous chair, and
// the end of the bidding with the landlord's line and the three extra cards.
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/engine_log.h"
#include "engine/widgets/button_control.h"
#include "table/game/card_counter_board.h"
#include "table/game/game_app.h"
#include "table/game/game_player_board.h"
#include "table/game/game_view.h"
#include "table/game/seat_geometry.h"
#include "net/markup_escape.h"
#include "table/game/view_helpers.h"

namespace {

// Turns the server's bid notices into what the table shows: a chat line, a word by the bidder's
// board, a voice and the next turn. Both handlers check the body's length and its chairs first,
// and a notice that fails is logged and changes nothing. A real bid goes through WriteBidLine,
// which stores its score in the table state, and ShowBidButtons later reads that score to decide
// which bids are still open. The closing notice carries the last bid too, so it uses the same line
// and word helpers before the landlord is announced.
constexpr size_t kBidNoticeWords = 4;
// Words 0 and 1 are the winner and the winning score, 2 to 4 the extra cards, and 34 to 36 the
// last bid's chair, pass flag and score, so the body needs 37 * 4 = 148 bytes.
constexpr size_t kBidEndWords = 37;
constexpr int32_t kBidEndExtraCards = 3;

// The copy goes through memcpy because the body need not be aligned for int32_t. The index is not
// checked: callers compare the length first.
int32_t WordAt(const uint8_t* body, size_t index) {
  int32_t value;
  std::memcpy(&value, body + 4 * index, sizeof value);
  return value;
}

struct BidWordPictures {
  const char* normal;
  const char* wide;
  const char* voice;
};
// By score 0 (the pass) to 3.
constexpr BidWordPictures kBidWords[] = {
    {"文字_不叫", "放大版_不叫", "BuJiao"},
    {"文字_1分", "放大版_文字_1分", "F1"},
    {"文字_2分", "放大版_2分", "F2"},
    {"文字_3分", "放大版_3分", "F3"},
};

}  // namespace

void CGameView::ShowBidButtons(int32_t show) {
  // A replay asks nobody anything: the choice stays hidden.
  if (IsReplaying()) show = 0;
  if (!show) {
    for (CButtonControl* button : BidButtons) {
      if (!button) continue;
      button->Hide();
      button->Invalidate();
    }
    return;
  }
  CGameApp* app = GetApp();
  CGameTableState* state = TableState();
  // This return leaves the buttons as they are rather than hiding them, so OnBidNotice hides them
  // itself before the turn moves on.
  if (!app || !state || IsLooker() || state->GetActingChair() != OwnChair()) return;
  app->FlashMainWindow();
  const int32_t current = state->GetBidScore();
  for (int32_t i = 1; i <= 4; ++i) {
    CButtonControl* button = BidButtons[i - 1];
    if (!button) continue;
    button->Show();
    // A new bid must top the standing one: at score 2 the first two buttons get false and the
    // third true. The fourth gets true at any score up to 3.
    button->ShowPanel(i > current);
    button->Invalidate();
  }
}

void CGameView::WriteBidLine(int32_t chair, int32_t pass, int32_t score) {
  CGameApp* app = GetApp();
  if (!app) return;
  const std::string name = app->GetChairUserName(chair);
  std::string line;
  if (pass) {
    line = MarkupLine(" <z=tv系统通知><c=255> %s<>不叫\r\n", name);
  } else {
    line = MarkupLine(" <z=tv系统通知><c=255> %s<>叫了<c=255> %d分<>\r\n", name, int(score));
    // A pass leaves the stored score alone, so after a bid of 2 and a pass the next bidder still
    // has to top 2.
    if (CGameTableState* state = TableState()) state->SetBidScore(score);
  }
  app->ShowSystemText(line.c_str());
}

void CGameView::OnBidNotice(const uint8_t* body, uint32_t length) {
  if (!body || length < 4 * kBidNoticeWords) {
    WriteGameLog("bid notice of %u bytes refused", length);
    return;
  }
  const int32_t chair = WordAt(body, 1), pass = WordAt(body, 2), score = WordAt(body, 3);
  if (!IsChair(chair)) {
    WriteGameLog("bid notice for chair %d refused", chair);
    return;
  }
  ShowBidButtons(0);
  WriteBidLine(chair, pass, score);
  ShowBidWord(chair, pass, score, 0);
  CGameTableState* state = TableState();
  // Adding the chair count before subtracting 1 keeps the operand of % from going negative: chair
  // 0 hands the turn to chair kGameChairCount - 1, not to -1.
  SetTurn((chair + kGameChairCount - 1) % kGameChairCount, state ? state->GetTurnSeconds() : 0);
  // The order matters: WriteBidLine has stored the new score by now, so the buttons are set
  // against this bid and not the one before it.
  if (state && !IsLooker() && state->GetActingChair() == OwnChair()) ShowBidButtons(1);
}

void CGameView::OnBidFinished(const uint8_t* body, uint32_t length) {
  if (!body || length < 4 * kBidEndWords) {
    WriteGameLog("bidding end notice of %u bytes refused", length);
    return;
  }
  const int32_t winner = WordAt(body, 0), winning_score = WordAt(body, 1);
  const int32_t last = WordAt(body, 34), last_pass = WordAt(body, 35), last_score = WordAt(body, 36);
  if (!IsChair(winner) || !IsChair(last)) {
    WriteGameLog("bidding end notice for chairs %d and %d refused", winner, last);
    return;
  }
  CGameApp* app = GetApp();
  WriteBidLine(last, last_pass, last_score);
  // Earlier effects go before the last bid's word is shown; in the other order that word would be
  // cleared as well.
  HideBoardEffects();
  ShowBidWord(last, last_pass, last_score, 0);
  PlaySound("Snd_Start", 1, nullptr);
  if (app) {
    app->ShowSystemText(MarkupLine(" <z=tv系统通知> 本局地主：<c=255>%s %d分<>\r\n",
                                   app->GetChairUserName(winner), int(winning_score))
                            .c_str());
  }
  CGameTableState* state = TableState();
  if (state) SetTurn(state->GetActingChair(), state->GetTurnSeconds());
  ShowBidButtons(0);
  UpdateTurnPrompt();
  ShowBaseScoreBoard();
  // Only the client whose own chair won sorts its hand again and updates the counter; the others
  // stop here.
  if (winner != OwnChair()) return;
  ArrangeOwnHand(kSortSizeDown);
  if (!CardCounterBoard) return;
  // The three extra cards join the own hand: seen.
  for (int32_t i = 0; i < kBidEndExtraCards; ++i) CardCounterBoard->RemoveCard(WordAt(body, 2 + size_t(i)));
}

void CGameView::ShowBidWord(int32_t chair, int32_t pass, int32_t score, int32_t animate) {
  // A pass may carry any score, since it always picks entry 0 of kBidWords. For a real bid the
  // range check keeps the index within the table's four entries.
  if (!IsChair(chair) || (!pass && (score < 1 || score > 3))) return;
  const int32_t seat = SeatOfChair(chair);
  auto* board = seat >= 0 && seat < kViewBoardSlots ? dynamic_cast<CGamePlayerBoard*>(Boards[seat])
                                                    : nullptr;
  if (!board) return;
  // The effect point 50 pixels toward the table's centre; the own seat's
  // word stands 50 pixels above the throw button.
  POINT at = seat_geometry::DefaultEffectPoint(board->MakeSeatPlace());
  if (seat == 0 && ThrowButton) at.y = int32_t(ThrowButton->GetY()) - 50;

  CGameApp* app = GetApp();
  const BidWordPictures& word = kBidWords[pass ? 0 : score];
  const char* picture = app && app->IsWideLayout() ? word.wide : word.normal;
  if (animate)
    board->PlayEffect(picture, at.x, at.y);
  else
    board->ShowEffect(picture, 0, at.x, at.y);

  // A nonzero word17 puts "female_" before the voice name, so a bid of 2 plays "female_F2" instead
  // of "F2". Without a user record the plain name is used.
  const UserRecord* user = app ? app->GetSeatUser(chair) : nullptr;
  const std::string voice = std::string(user && user->word17 ? "female_" : "") + word.voice;
  PlaySound(voice.c_str(), 1, nullptr);
}
