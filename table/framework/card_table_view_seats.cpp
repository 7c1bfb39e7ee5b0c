// The card-table view's small operations that the play flow leans on: chairs
// and board positions, the turn handed to a chair, known codes placed on a
// chair's cards, the auto-play and bidding notices, the start button's place
// and the replay recorder's feed.
#include <algorithm>
#include <cstring>

#include "engine/core/image_object.h"
#include "engine/widgets/button_control.h"
#include "engine/widgets/number_control.h"
#include "net/net_log.h"
#include "platform/path.h"
#include "rules/card_codes.h"
#include "shell/card_game_app.h"
#include "shell/replay_wnd.h"
#include "shell/tiny_global.h"
#include "table/framework/card_hand_ctrl.h"
#include "table/framework/card_table_view.h"
#include "table/framework/player_board.h"

namespace {

constexpr int32_t kPlayPhase = 0x100;
constexpr const char* kAutoPlayOnLine = " <m=tv系统通知> #r游戏托管已启动,单击鼠标解除!\r\n";
constexpr const char* kAutoPlayOffLine = " <z=tv系统通知> #b游戏托管已解除!\r\n";
constexpr const char* kReplaySavedHead = " <z=tv系统通知><c=255> 游戏录像已保存到<url_text=";
constexpr const char* kReplaySavedTail = ",录像目录><c=255>\r\n";

// The caller must have checked the length; nothing here stops a read past the body.
int32_t ReadWord(const uint8_t* body, uint32_t word) {
  int32_t value;
  std::memcpy(&value, body + 4 * word, 4);
  return value;
}

}  // namespace

// ---- chairs and positions --------------------------------------------------------------

int32_t CCardTableView::ChairToPosition(int32_t chair) {
  const int32_t n = ChairTotal();
  const int32_t own = OwnChair();
  if (chair < 0 || chair >= n || own < 0) return -1;
  for (int32_t steps = 0; steps < n; ++steps)
    if ((own + steps) % n == chair) return steps;
  return -1;
}

// The inverse of ChairToPosition: with four chairs and own chair 3, position 2 gives (3 + 2) % 4 =
// 1.
int32_t CCardTableView::PositionToChair(int32_t position) {
  const int32_t n = ChairTotal();
  const int32_t own = OwnChair();
  if (position < 0 || position >= n || own < 0) return -1;
  return (own + position) % n;
}

// In 64 bits: a chair from the server's words may be any value, and the
// 32-bit sum overflowed.
int32_t CCardTableView::NextChair(int32_t chair) {
  const int32_t n = ChairTotal();
  return n > 0 ? int32_t((int64_t{chair} + 1) % n) : -1;
}

int32_t CCardTableView::PrevChair(int32_t chair) {
  const int32_t n = ChairTotal();
  // Adding n keeps the step back from chair 0 from going negative: with four chairs, (0 - 1 + 4) %
  // 4 = 3. A table without chairs gives -1 and avoids a division by zero.
  return n > 0 ? int32_t((int64_t{chair} - 1 + n) % n) : -1;
}

int32_t CCardTableView::NextPosition(int32_t position) {
  // The step is taken among chairs and turned back into a position. With four chairs, position 3
  // is followed by position 0.
  return ChairToPosition(NextChair(PositionToChair(position)));
}

int32_t CCardTableView::PrevPosition(int32_t position) {
  return ChairToPosition(PrevChair(PositionToChair(position)));
}

int32_t CCardTableView::IsPartnerChair(int32_t chair) {
  // The partner is the chair two steps back: with four chairs, own chair 1 goes to 0 and then 3,
  // the seat opposite.
  return chair == PrevChair(PrevChair(OwnChair())) ? 1 : 0;
}

int32_t CCardTableView::IsBoardCharacterShown(int32_t position) {
  // Both limits are needed: the table may have fewer chairs than Boards has slots, and a larger
  // table must not index past them.
  if (position < 0 || position >= ChairTotal() || position >= kViewBoardSlots) return 0;
  return Boards[position] && Boards[position]->IsCharacterShown() ? 1 : 0;
}

// ---- the turn ------------------------------------------------------------------------------

void CCardTableView::SetTurn(int32_t chair, int32_t seconds) {
  const int32_t n = ChairTotal();
  // A chair off the table would send the walk below round the table for ever.
  if (chair < 0 || chair >= n) {
    LogPrintf("turn refused: chair %d of %d", int(chair), int(n));
    return;
  }
  CTinyGlobal* state = GetAppGameData();
  const bool playing = state && (state->GetPhaseFlags() & kPlayPhase);
  if (Clock) {
    // Negative seconds leave the clock's value alone, though the clock still moves to the new
    // chair.
    if (seconds >= 0) Clock->SetValue(seconds);
    if (CPlayerBoard* board = BoardOfChair(chair)) {
      const int32_t* area = GetGameStateArea();
      // Mode 2 is used outside the play phase. During play, mode 1 means that no play stands on
      // the table and mode 0 that there is one to beat.
      const int32_t mode = playing ? (area && area[0] == -1 ? 1 : 0) : 2;
      POINT at{};
      board->GetClockAnchor(&at, mode);
      Clock->MoveTo(at.x, at.y);
    }
    Clock->Invalidate();
  }
  if (playing) {
    // The turn runs through falling chair numbers. With four chairs, going from chair 0 to chair 2
    // clears chairs 3 and 2 and leaves the cards of chair 0. If the chair is already acting,
    // nothing is cleared. The walk is limited to n steps, so an acting chair off the table cannot
    // keep it running.
    int32_t c = state->GetActingChair();
    for (int32_t steps = 0; c != chair && steps < n; ++steps) {
      c = PrevChair(c);
      ClearTableCards(c);
    }
  }
  // OnPlayerBack reads this value to set the clock when the chair returns.
  if (int32_t* entry = GetChairEntry(chair)) entry[0] = seconds;
  // The acting chair changes only after the walk above, which starts from the old one.
  if (state) state->SetActingChair(chair);
  CCardGameApp* app = GetGameApp();
  const int32_t seated = app ? int32_t(app->GetSeatedCount()) : 0;
  for (int32_t c = 0; c < seated && c < n; ++c)
    if (CPlayerBoard* board = BoardOfChair(c)) board->SetTurnMark(c == chair ? 1 : 0);
}

// ---- cards ----------------------------------------------------------------------------------

int32_t CCardTableView::CountCards(int32_t chair, int32_t state) {
  int32_t n = 0;
  for (CCardHandCtrl* card : Cards)
    if (card && card->state == state && (chair == -1 || card->ownerChair == chair)) ++n;
  return n;
}

int32_t CCardTableView::CountRaisedCards() {
  const int32_t own = OwnChair();
  int32_t n = 0;
  for (CCardHandCtrl* card : Cards)
    if (card && card->state == 1 && card->ownerChair == own && card->raised == 1) ++n;
  return n;
}

// Searches every chair and every state, so the result may be a card already played. A code of -1
// finds the first card of unknown face.
CCardHandCtrl* CCardTableView::FindCardByCode(int32_t code) {
  for (CCardHandCtrl* card : Cards)
    if (card && card->code == code) return card;
  return nullptr;
}

// An exact code wins wherever it stands; otherwise the chair's first card in hand is returned. The
// fallback lets an opponent's face-down card stand in for the one he played, and the caller must
// then set its code. Null means the chair has no fitting card.
CCardHandCtrl* CCardTableView::FindHandCard(int32_t chair, int32_t code, bool hidden_too) {
  CCardHandCtrl* first = nullptr;
  for (CCardHandCtrl* card : Cards) {
    if (!card || card->ownerChair != chair) continue;
    if (card->state != kCardInHand && !(hidden_too && card->state == kCardNotShown)) continue;
    if (card->code == code) return card;
    if (!first) first = card;
  }
  return first;
}

CCardHandCtrl* CCardTableView::FindCardAtRowIndex(int32_t chair, int32_t index) {
  for (CCardHandCtrl* card : Cards)
    if (card && card->ownerChair == chair && card->state == 1 && card->rowIndex == index)
      return card;
  return nullptr;
}

void CCardTableView::SetChairCards(int32_t chair, const int32_t* cards, int32_t count) {
  if (!cards || count <= 0) return;
  int32_t sorted[kViewCardCount];
  const int32_t n = std::min(count, kViewCardCount);
  // The codes are sorted in a copy, so the caller's array stays as it was.
  std::copy(cards, cards + n, sorted);
  const int32_t valid = SortCardsByOrder(sorted, n);
  // All or nothing: if 17 valid codes arrive for a chair that holds 16 cards, no card is touched.
  // An equal count means the loop below gives each hand card exactly one code.
  if (valid == 0 || valid != CountCards(chair, 1)) return;
  int32_t i = 0;
  for (CCardHandCtrl* card : Cards) {
    if (!card || card->ownerChair != chair || card->state != 1) continue;
    card->faceUp = 1;
    card->rowCount = valid;
    // Cards are filled in their order in the Cards list, and the row index follows the sorted
    // codes, so the hand reads in order from left to right or as Draw lays it out.
    card->rowIndex = i;
    card->code = sorted[i];
    card->Draw();
    if (++i == valid) break;
  }
}

// ---- notices ----------------------------------------------------------------------------------

void CCardTableView::OnAutoPlayStarted(int32_t chair) {
  CCardGameApp* app = GetGameApp();
  // Only the player himself gets the button change and the line. The board's mark below is set for
  // whichever chair the message names.
  if (app && chair == OwnChair() && !app->IsSelfLooker()) {
    UpdateAutoPlayButtons(1);
    app->ShowSystemText(kAutoPlayOnLine);
  }
  if (CPlayerBoard* board = BoardOfChair(chair)) board->SetAutoPlay(1);
}

void CCardTableView::OnAutoPlayStopped(int32_t chair) {
  CCardGameApp* app = GetGameApp();
  if (app && chair == OwnChair() && !app->IsSelfLooker()) {
    // 0 stands for "never switched off": a stop at engine time 0 counts as 1.
    const uint32_t now = GetTime();
    AutoPlayOffTime = now ? now : 1;
    UpdateAutoPlayButtons(0);
    app->ShowSystemText(kAutoPlayOffLine);
  }
  if (CPlayerBoard* board = BoardOfChair(chair)) board->SetAutoPlay(0);
}

void CCardTableView::OnBidNotice(const uint8_t* body, uint32_t length) {
  CCardGameApp* app = GetGameApp();
  if (!body || length < 8 || !app || !IsTableChair(ReadWord(body, 1), "bid notice")) return;
  // Word 1 is the chair the notice is about, and the turn passes to the chair before it, the same
  // direction SetTurn walks.
  SetTurn(PrevChair(ReadWord(body, 1)), app->GetTurnSeconds());
}

void CCardTableView::OnBidFinished(const uint8_t* /*body*/, uint32_t /*length*/) {
  CCardGameApp* app = GetGameApp();
  CTinyGlobal* state = GetAppGameData();
  if (!app || !state) return;
  // The acting chair does not change, so SetTurn clears no cards. It is called to restart the
  // seconds and to place the clock for the present phase.
  SetTurn(state->GetActingChair(), app->GetTurnSeconds());
  ShowPlayButtons();
}

// ---- the start button ---------------------------------------------------------------------------

void CCardTableView::PlaceStartButton() {
  if (!StartButton) return;
  RECT r;
  GetViewRect(&r);
  const int32_t X = r.left, Y = r.top, W = r.right - r.left, H = r.bottom - r.top;
  // The button stands lower in the middle while the own board shows no character, and otherwise
  // above the small board. In a view of 800 by 600 at the origin that is (400, 450), or with a
  // board 120 high (525, 345).
  if (!IsBoardCharacterShown(0)) {
    StartButton->MoveTo(X + W / 2, Y + (3 * H) / 4);
  } else {
    const int32_t hb = LoadResource("PlayerBoardSmall", 0).height;
    StartButton->MoveTo(X + 125 + W / 2, Y + H - hb - 135);
  }
  StartButton->Invalidate();
}

// ---- the replay recorder's feed -----------------------------------------------------------------

void CCardTableView::FeedReplayRecorder(uint32_t id, const uint8_t* data, uint32_t length) {
  if (!Replay) return;
  CCardGameApp* app = GetGameApp();
  // The two recorders open a record on different notices: match mode waits for a table snapshot,
  // other games for a start or restart.
  if (app && app->IsMatchMode())
    RecordGameMessageAlt(id, data, length);
  else
    RecordGameMessage(id, data, length);
}

void CCardTableView::ShowReplaySavedLine(const std::string& path) {
  // The folder: the path up to its last separator, when that is past the
  // first character.
  const size_t cut = plat::path::last_separator(path);
  const std::string folder = cut != std::string::npos && cut > 0 ? path.substr(0, cut) : path;
  const std::string line = kReplaySavedHead + folder + kReplaySavedTail;
  if (CCardGameApp* app = GetGameApp()) app->ShowSystemText(line.c_str());
}

void CCardTableView::RecordGameMessage(uint32_t id, const uint8_t* data, uint32_t length) {
  if (!Replay) return;
  CCardGameApp* app = GetGameApp();
  switch (int32_t(id)) {
    case kNotifyTableRestart:
    case kNotifyGameStarted:
      // The table record must come before the notice, so that a replay knows the table before the
      // first message.
      Replay->BeginRecord();
      Replay->WriteTableRecord();
      Replay->AppendRecord(int32_t(id), data, length);
      return;
    case kNotifyGameOver: {
      if (!Replay->IsRecording()) return;
      Replay->AppendRecord(int32_t(id), data, length);
      // This runs after the last notice is stored and before the file is written.
      BeforeReplaySave();
      std::string path;
      // The line names a folder only where a file was written.
      if (Replay->Save(&path, app && app->IsRecorderOn())) ShowReplaySavedLine(path);
      return;
    }
    case kNotifyGameMessage:
    case kNotifyPassed:
    case kNotifyCardsThrown:
      // Messages that arrive before a start notice are dropped, since no record is open to take
      // them.
      if (Replay->IsRecording()) Replay->AppendRecord(int32_t(id), data, length);
      return;
    default:
      return;
  }
}

void CCardTableView::RecordGameMessageAlt(uint32_t id, const uint8_t* data, uint32_t length) {
  if (!Replay) return;
  // Without a snapshot first there is no file head: nothing is kept or saved.
  const bool recording = Replay->IsRecording();
  switch (int32_t(id)) {
    case kNotifyTableSnapshot:
      // The snapshot opens the record but is not appended itself; the table record stands in its
      // place.
      Replay->BeginRecord();
      Replay->WriteTableRecord();
      return;
    case kNotifyGameStarted:
    case kNotify211160:
    case kNotifyGameMessage:
      // Unlike in the other recorder, a start notice opens nothing here and is only added to a
      // record already open.
      if (recording) Replay->AppendRecord(int32_t(id), data, length);
      return;
    case kNotifyGameOver: {
      if (!recording) return;
      Replay->AppendRecord(int32_t(id), data, length);
      BeforeReplaySave();
      std::string path;
      CCardGameApp* app = GetGameApp();
      // The result of the save is not used, and no line about the folder is shown in match mode.
      Replay->Save(&path, app && app->IsRecorderOn());
      return;
    }
    default:
      return;
  }
}
