// The card-table view's answers to the server's table notices: a player
// started, went offline or came back, a looker's request and a player's
// answer, cards shown to the lookers, a user's state, a play and a pass with
// their sounds, marks and flying cards, and the table cleared.  Records from
// the server are checked whole before anything changes: a chair off the
// table, a count above 64 or codes past the bytes received drop the record
// with a log line.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "engine/widgets/button_control.h"
#include "engine/widgets/number_control.h"
#include "net/net_log.h"
#include "panels/request_boxes.h"
#include "rules/card_codes.h"
#include "shell/card_game_app.h"
#include "shell/game_table_wnd.h"
#include "shell/hall_records.h"
#include "shell/tiny_global.h"
#include "table/framework/card_hand_ctrl.h"
#include "table/framework/card_table_view.h"
#include "table/framework/player_board.h"
#include "net/markup_escape.h"

namespace {

constexpr uint32_t kGameMessagePlayerBack = 19840324;
constexpr uint32_t kGameMessageShowCards = 19840337;

constexpr uint32_t kStartedColour = 8421504;
constexpr uint32_t kOfflineColour = 4953725;
constexpr uint32_t kLookOnColour = 2906200;
constexpr const char* kStartedLine = "<c=%d> %s 已经开始\r\n";
constexpr const char* kOfflineLine = " <z=tv系统通知> <c=%d>%s掉线了!\r\n";
constexpr const char* kBackLine = " <z=tv系统通知> <c=%d>%s重新回到了游戏!\r\n";
constexpr const char* kLookOnLine = " <c=%d>%s%s%s看牌 \r\n";

// ShowPassMark acts on this value alone and ignores a call with another type.
constexpr uint32_t kPassMarkType = 0x20000000;
constexpr double kLookOnBoxDepth = 90000.0;

// The words of the play (221170) and pass (223100) notices.
constexpr uint32_t kPlayHeadBytes = 64;  // up to the play's card count
// OnPlayerPass reads as far as word 8, which ends at byte 36.
constexpr uint32_t kPassBytes = 36;      // up to the seconds of the next chair

// The run types whose cards the table shows in order.
constexpr uint32_t kRunTypes = CT_STRAIGHT | CT_PAIR_RUN | CT_TRIPLE_RUN | CT_TRIPLE_RUN_PAIRS;

// Copies four bytes out, so the body needs no alignment. It checks no bounds: the caller must
// already know that 4 * (index + 1) bytes are there.
int32_t Word(const uint8_t* body, uint32_t index) {
  int32_t value;
  std::memcpy(&value, body + 4 * index, 4);
  return value;
}

// A line of names: each passes the markup escaper.
std::string Format(const char* pattern, uint32_t colour, const std::string& a,
                   const std::string& b = {}, const std::string& c = {}) {
  return MarkupLine(pattern, int(colour), a, b, c);
}

// A card list from the server: a count of at most 64 whose codes came whole,
// each a card code or -1.
bool ReadCodes(const uint8_t* body, uint32_t length, uint32_t count_word, int32_t* codes,
               int32_t* count, const char* what) {
  // The caller must have checked that the count word itself lies inside the body, and must pass a
  // codes array with room for kComboCards entries.
  const int32_t n = Word(body, count_word);
  // The negative test comes first, because the cast to 64 bits would turn a negative count into a
  // huge one. With the count in word 15 and 20 cards, the body must hold 64 + 80 = 144 bytes.
  if (n < 0 || n > kComboCards || 4 * (count_word + 1) + 4 * uint64_t(n) > length) {
    LogPrintf("%s dropped: %d cards in %u bytes", what, int(n), length);
    return false;
  }
  // The codes are checked while they are copied, so a refused list may leave part of itself in the
  // caller's array. The count is written only after the last code has passed, and callers must not
  // use the array when this returns false.
  for (int32_t i = 0; i < n; ++i) {
    codes[i] = Word(body, count_word + 1 + uint32_t(i));
    // A code of -1 stands for a card whose face is not known here. It passes, and FlyPlayedCards
    // skips it.
    if (codes[i] < -1 || codes[i] >= kViewCardCount) {
      LogPrintf("%s dropped: card code %d", what, int(codes[i]));
      return false;
    }
  }
  *count = n;
  return true;
}

}  // namespace

// The guard for chair numbers from the server. The text in what begins the log line, so a dropped
// record can be traced to its notice.
bool CCardTableView::IsTableChair(int32_t chair, const char* what) {
  if (chair >= 0 && chair < ChairTotal()) return true;
  LogPrintf("%s dropped: chair %d of %d", what, int(chair), int(ChairTotal()));
  return false;
}

void CCardTableView::ShowLine(const std::string& line) {
  if (CCardGameApp* app = GetGameApp()) app->ShowSystemText(line.c_str());
}

// ---- players ----------------------------------------------------------------------------------

void CCardTableView::OnGameStarted(int32_t chair) {
  CCardGameApp* app = GetGameApp();
  // The chair test stands last, so a start notice in match mode is ignored without a log line.
  if (!app || app->IsMatchMode() || !IsTableChair(chair, "start notice")) return;
  // The player gets no line about his own start, but his board still shows the ready mark below.
  if (chair != OwnChair())
    ShowLine(Format(kStartedLine, kStartedColour, app->GetChairDisplayName(chair)));
  if (CPlayerBoard* board = BoardOfChair(chair)) board->ShowReady();
}

// The notice carries a user id, not a chair, so the chair is looked up first. The mark left on the
// board is what OnPlayerBack later tests.
void CCardTableView::OnPlayerOffline(uint32_t user_id) {
  CCardGameApp* app = GetGameApp();
  if (!app || !app->IsPlayer(int32_t(user_id))) return;
  const int32_t chair = app->GetUserChair(int32_t(user_id));
  if (!IsTableChair(chair, "offline notice")) return;
  // For a looker the own chair is the one he watches, so a notice about that chair is an ordinary
  // one for him and goes on to the line and the mark.
  if (chair == OwnChair() && !IsLooker()) {
    // The server hears that this client is still here.
    SendGameMessage(kGameMessagePresent, 0, nullptr, 0);
    return;
  }
  ShowLine(Format(kOfflineLine, kOfflineColour, app->GetChairUserName(chair)));
  if (CPlayerBoard* board = BoardOfChair(chair)) board->SetOffline(1);
}

void CCardTableView::OnPlayerBack(int32_t chair) {
  CCardGameApp* app = GetGameApp();
  if (!app || !IsTableChair(chair, "player-back message")) return;
  CPlayerBoard* board = BoardOfChair(chair);
  // Only a chair marked offline can come back, so a repeated message prints no second line and
  // leaves the clock alone.
  if (!board || !board->IsOffline()) return;
  ShowLine(Format(kBackLine, uint32_t(GetIntSetting(kLayoutColour2)),
                  app->GetChairUserName(chair)));
  board->SetOffline(0);
  // The clock shows again only while a turn runs: between games, or under
  // the result board, it stays away.
  if (!Clock || !ClockAction) return;
  Clock->Show();
  Clock->Invalidate();
  // The clock is set again only if the returning player holds the turn. The value is the seconds
  // SetTurn stored in the chair's entry when it gave that turn.
  CTinyGlobal* state = GetAppGameData();
  if (Clock->IsVisible() && state && state->GetActingChair() == chair)
    // A negative word: the chair has had no turn in this game.
    if (const int32_t* entry = GetChairEntry(chair); entry && entry[0] >= 0)
      Clock->SetValue(entry[0]);
}

// The parameter is a pointer carried as an integer, with no length beside it. The sender must
// supply at least the first two words; a null pointer is ignored.
void CCardTableView::OnUserStateChanged(uintptr_t p1) {
  // {user id, chair, state}
  const auto* record = reinterpret_cast<const uint8_t*>(p1);
  if (!record) return;
  const int32_t chair = Word(record, 1);
  if (!IsTableChair(chair, "user state")) return;
  const bool running = GameRunning();
  if (CPlayerBoard* board = BoardOfChair(chair)) board->Refresh(1, running ? 0 : 1);
  PlaySound("Snd_msg", 1, nullptr);
  // The start button and the wait controls are placed only between games. This comes after the
  // board's refresh because PlaceStartButton chooses its spot by whether board 0 shows a
  // character.
  if (running) return;
  PlaceStartButton();
  PlaceWaitSolo();
}

// ---- looking on --------------------------------------------------------------------------------

void CCardTableView::OnLookOnPermission(const uint8_t* body, uint32_t length) {
  // The record has six words: the answering user in word 0, his chair in 3, the looker in 4 and
  // the answer in 5, where only 1 means allowed. AnswerLookOnRequest builds the same layout and
  // calls this directly, so the answering player sees the line too.
  CCardGameApp* app = GetGameApp();
  if (!app || !body || length < 24) {
    LogPrintf("look-on answer dropped: %u bytes", length);
    return;
  }
  const uint32_t answerer = uint32_t(Word(body, 0));
  const int32_t chair = Word(body, 3);
  const uint32_t looker = uint32_t(Word(body, 4));
  const bool allowed = Word(body, 5) == 1;
  ShowLine(MarkupLine(kLookOnLine, int(kLookOnColour), app->GetUserName(answerer),
                      KeepMarkup{allowed ? "允许" : "禁止"}, app->GetUserName(looker)));
  // A refusal to this very looker turns the watched cards face down again.
  if (allowed || !IsLooker() || chair != OwnChair() || looker != app->GetUserId() ||
      !IsLookOnCardsShown())
    return;
  // Only known, face-up cards still in the watched hand are turned. Cards already played stay as
  // they are.
  for (CCardHandCtrl* card : Cards) {
    if (!card || card->ownerChair != chair || card->state != kCardInHand || card->code < 0 ||
        !card->faceUp)
      continue;
    card->faceUp = 0;
    // With its code gone the card no longer matches a played code, so FindHandCard falls back to
    // the chair's first hand card when this chair plays.
    card->code = -1;
    card->Draw();
  }
}

void CCardTableView::OnLookOnRequest(const uint8_t* body, uint32_t length) {
  CCardGameApp* app = GetGameApp();
  if (!app || !body || length < 4) return;
  const int32_t looker = Word(body, 0);
  const UserRecord* user = app->FindUser(looker);
  if (!user) {
    LogPrintf("look-on request dropped: user %d is unknown", int(looker));
    return;
  }
  CGameTableWnd* wnd = GetAppInfoObject();
  auto* box = new CLookOnRequestBox;
  AddObject(box);
  // If the view did not take the box, this method still owns it and must delete it. Once it is
  // attached it is not freed here.
  if (!box->IsAttached()) {
    delete box;
    return;
  }
  const std::string face = wnd ? wnd->GetPictureFile(user->state, 1) : std::string();
  // The id goes through uint32_t before it is widened, so a negative one is not sign-extended: -1
  // travels as 0xFFFFFFFF on a 64-bit build too. The last value, 1 or 0, is the answer.
  const EngineEvent accept{GetId(), kViewEventLookOnAnswer, uintptr_t(uint32_t(looker)), 1};
  const EngineEvent refuse{GetId(), kViewEventLookOnAnswer, uintptr_t(uint32_t(looker)), 0};
  box->SetApp(app);
  box->SetText(user->nickname, face.empty() ? nullptr : face.c_str(), &accept, &refuse);
  box->SetDraggable(true);
  box->SetZ(kLookOnBoxDepth);
  PlaySound("SndHi", 1, nullptr);
  if (wnd) wnd->PopupBoard(box);
}

void CCardTableView::ShowChairCardsToLookers(const uint8_t* body, uint32_t length) {
  // Twelve bytes cover the chair in word 1 and the count in word 2, which ReadCodes reads without
  // checking that it is there.
  if (!body || length < 12) {
    LogPrintf("shown cards dropped: %u bytes", length);
    return;
  }
  const int32_t chair = Word(body, 1);
  int32_t codes[kComboCards];
  int32_t count = 0;
  if (!IsTableChair(chair, "shown cards") ||
      !ReadCodes(body, length, 2, codes, &count, "shown cards"))
    return;
  // SetChairCards changes nothing unless the number of codes matches the cards the chair holds.
  SetChairCards(chair, codes, count);
  RelayoutHand(chair);
  // Once the watched chair's cards have been shown, the looker has nothing left to ask for.
  if (IsLooker() && chair == OwnChair() && AskCardViewButton) {
    AskCardViewButton->Hide();
    AskCardViewButton->Invalidate();
  }
}

// ---- game messages --------------------------------------------------------------------------------

void CCardTableView::OnTableGameMessage(uint32_t id, const uint8_t* body, uint32_t length) {
  if (!body || length < 4) {
    LogPrintf("game message %u dropped: %u bytes", id, length);
    return;
  }
  const int32_t chair = Word(body, 0);
  // OnPlayerBack checks the chair itself. The two auto-play handlers do not, so their chair is
  // checked here before the call.
  if (id == kGameMessagePlayerBack) OnPlayerBack(chair);
  if (id == kGameMessageAutoPlayOn && IsTableChair(chair, "auto-play message"))
    OnAutoPlayStarted(chair);
  if (id == kGameMessageAutoPlayOff && IsTableChair(chair, "auto-play message"))
    OnAutoPlayStopped(chair);
}

void CCardTableView::OnTableGameMessage2(uint32_t id, const uint8_t* body, uint32_t length) {
  // The body goes on unchecked; the handler tests it for null and for length.
  if (id == kGameMessageShowCards) ShowChairCardsToLookers(body, length);
}

// ---- plays and passes -------------------------------------------------------------------------------

void CCardTableView::OnPlayerThrow(const uint8_t* body, uint32_t length) {
  if (!body || length < kPlayHeadBytes) {
    LogPrintf("play dropped: %u bytes", length);
    return;
  }
  // Word 3 is the chair that played, 5 the next chair, 7 its seconds, 12 to 14 the type, mask and
  // value, and 15 the card count with the codes after it. The length check above covers all of
  // these except the codes.
  const int32_t chair = Word(body, 3);
  // A next chair of -1 is accepted and means that no turn is handed on. OnPlayerPass, by contrast,
  // requires a real chair.
  const int32_t next = Word(body, 5);
  CardCombination play;
  // Both clears are needed because the whole structure is copied into the state area below,
  // including the card slots past the count.
  ClearCombination(&play);
  ClearComboCards(&play);
  if (!IsTableChair(chair, "play") || (next != -1 && !IsTableChair(next, "play")) ||
      !ReadCodes(body, length, 15, play.cards, &play.count, "play"))
    return;
  play.type = uint32_t(Word(body, 12));
  play.mask = uint32_t(Word(body, 13));
  play.value = Word(body, 14);
  const int32_t n = play.count;
  // A value and its negative share only the lowest set bit, so the comparison holds for a single
  // type bit. For 0x30 the result is 0x10, the two differ, and a play with several types keeps the
  // server's order.
  if ((play.type & kRunTypes) && play.type == (play.type & -play.type) &&
      SortMode != kSortSizeUp && SortMode != kSortCountOther) {
    // Runs read largest first, unless the player orders his own hand upward.
    const auto key = [](int32_t code) {
      // The order decides and the suit breaks ties: order 12 with suit 3 gives 123, with suit 1
      // gives 121. An unknown card counts as 0 and sinks to the end.
      return code < 0 ? 0 : GetCardOrder(code, 0) * 10 + GetCardSuit(code);
    };
    // After pass i the largest remaining card stands in slot i. The swaps change the order only,
    // never the set of cards.
    for (int32_t i = 0; i < n; ++i)
      for (int32_t j = i + 1; j < n; ++j)
        if (key(play.cards[i]) < key(play.cards[j])) std::swap(play.cards[i], play.cards[j]);
  }
  // The state area keeps the last chair to play, followed by its play. It must be written before
  // SetTurn, which reads the first word to choose where the clock stands.
  if (int32_t* area = GetGameStateArea()) {
    area[0] = chair;
    std::memcpy(area + 1, &play, sizeof play);
  }
  HidePlayButtons();
  PlayThrowSound(play.type, n);
  // The flight takes the cards out of the hand, so the hand is laid out and sorted only
  // afterwards.
  FlyPlayedCards(chair, play.cards, n);
  RelayoutHand(chair);
  if (chair == OwnChair()) SortHand(SortMode);
  // SetTurn clears the table cards of the chairs after the acting one, up to and including the
  // next, so a fresh play by the acting chair stays in view.
  if (next != -1) SetTurn(next, Word(body, 7));
  ShowPlayButtons();
}

void CCardTableView::FlyPlayedCards(int32_t chair, const int32_t* codes, int32_t n) {
  const uint32_t interval = GetActionInterval();
  // A flight is meant to last about 130 time units. An interval of 10 gives 13 steps, one above
  // 130 gives 0, and a zero interval is taken as 1 to avoid dividing by zero.
  const int32_t steps = int32_t(130 / (interval ? interval : 1));
  const int32_t position = ChairToPosition(chair);
  for (int32_t i = 0; i < n; ++i) {
    if (codes[i] == -1) continue;
    // For a hand whose faces are unknown this returns the chair's first hand card, which is why
    // the code is assigned below. Marking it played takes it out of the hand, so the next round of
    // the loop finds another card.
    CCardHandCtrl* card = FindHandCard(chair, codes[i]);
    if (!card) continue;
    // The starting point must be read before Draw moves the card to its place on the table.
    const double from_x = card->GetX(), from_y = card->GetY();
    card->code = codes[i];
    card->seat = position;
    card->ownerChair = chair;
    card->rowCount = n;
    card->rowIndex = i;
    card->state = kCardPlayed;
    card->flying = 1;
    card->Draw();  // its place on the table, where the flight ends
    const double dx = card->x - from_x, dy = card->y - from_y;
    const double distance = std::sqrt(dx * dx + dy * dy);
    const EngineEvent landed{card->GetId(), kCardEventFlightEnd, 0, 0};
    // Each card gets a group of its own: a wait of i intervals, then the move. With an interval of
    // 10 the third card waits 20, so the cards leave one after another.
    BeginGroup();
    StartWaitFrames(uint32_t(i) * interval, nullptr);
    NextGroup();
    // Whole pixels a step, at least one, or a short flight would never land.
    const double speed = std::ceil(steps > 0 ? distance / steps : distance);
    // With 13 steps, a flight of 200 pixels gives 15.4 and is rounded up to 16 a step. A card
    // already in place has distance 0 and gets speed 1.
    StartMove(card, card->x, card->y, speed < 1 ? 1 : speed, 0, 0, &landed);
    EndGroup();
  }
}

void CCardTableView::OnPlayerPass(const uint8_t* body, uint32_t length) {
  if (!body || length < kPassBytes) {
    LogPrintf("pass dropped: %u bytes", length);
    return;
  }
  // Word 2 is the chair that passed, 4 the next chair, 5 tells whether the round ends, and 8 holds
  // the next chair's seconds.
  const int32_t chair = Word(body, 2);
  const int32_t next = Word(body, 4);
  if (!IsTableChair(chair, "pass") || !IsTableChair(next, "pass")) return;
  PlaySound("Snd_Pass", 1, nullptr);
  HidePlayButtons();
  ShowPassMark(chair, kPassMarkType);
  // A nonzero word ends the round: no play is left to beat and the whole table is cleared. This
  // precedes SetTurn, which places the clock differently when the first state word is -1.
  if (Word(body, 5) != 0) {
    if (int32_t* area = GetGameStateArea()) area[0] = -1;
    ClearTableCards(-1);
  }
  SetTurn(next, Word(body, 8));
  ShowPlayButtons();
}

// The type is compared whole, so a value with further bits set gets the plain throw sound.
void CCardTableView::PlayThrowSound(uint32_t type, int32_t count) {
  const char* sound = "Snd_Throw";
  if (type == CT_FOUR_JOKERS) {
    sound = "Snd_4King";
  } else if (type == CT_BOMB) {
    // A bomb of fewer than four cards makes no sound. Seven cards or more share the last one.
    if (count < 4) return;
    sound = count == 4 ? "Snd_Bomb4" : count == 5 ? "Snd_Bomb5" : count == 6 ? "Snd_Bomb6"
                                                                             : "Snd_Bomb78";
  }
  PlaySound(sound, 1, nullptr);
}

void CCardTableView::ShowPassMark(int32_t chair, uint32_t type) {
  if (type != kPassMarkType) return;
  if (CPlayerBoard* board = BoardOfChair(chair)) board->ShowPicture("不出");
}

// A chair of -1 clears every chair. The boards' pictures and ready marks go with the cards, so an
// old pass mark does not outlive its turn.
void CCardTableView::ClearTableCards(int32_t chair) {
  for (CCardHandCtrl* card : Cards) {
    if (!card || card->state != kCardPlayed || (chair != -1 && card->ownerChair != chair)) continue;
    // The card object stays in Cards and is only marked as not shown. FindHandCard can still find
    // it when asked for hidden cards too.
    card->state = kCardNotShown;
    card->Draw();
  }
  for (int32_t c = 0; c < ChairCount; ++c) {
    if (chair != -1 && c != chair) continue;
    if (CPlayerBoard* board = BoardOfChair(c)) {
      board->HidePicture();
      board->HideReady();
    }
  }
}
