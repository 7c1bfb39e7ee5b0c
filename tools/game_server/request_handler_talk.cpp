// The talk at the table and leaving a running game: chat lines and text
// messages relayed to everybody at the table, calls, look-on answers, and
// the forced-exit request that the other players answer.
#include <algorithm>
#include <cstring>
#include <string>

#include "net/packet_records.h"
#include "tools/game_server/request_handler.h"
#include "tools/game_server/text_words.h"

namespace game_server {
namespace {

// The text field of a chat or text message: at 48, 80 bytes with its NUL.
constexpr size_t kChatTextOffset = 48;
constexpr size_t kChatTextBytes = 80;
// The reason of a forced-exit request: at 20, 64 bytes with its NUL.
constexpr size_t kReasonOffset = 20;
constexpr size_t kReasonBytes = 64;

}  // namespace

ClientSlot* CRequestHandler::SlotOfChair(int chair) {
  for (ClientSlot& c : clients_)
    if (c.entered && !c.looker && !c.left && c.chair == chair) return &c;
  return nullptr;
}

int32_t CRequestHandler::UserOfChair(int chair) const {
  if (chair < 0 || chair >= kTableChairs) return 0;
  return table_.Description().seats[size_t(chair)].userId;
}

void CRequestHandler::SystemLine(ClientSlot* client, const std::string& text) {
  // The head, the text and its NUL, sized once (gcc 12 misreads a copy into
  // a grown vector as out of bounds).
  Bytes body(kChatHeadBytes + text.size() + 1, 0);
  SetBodyWord(body, 2, kChatKindSystem);
  std::copy(text.begin(), text.end(), body.begin() + kChatHeadBytes);
  if (client) {
    client->outbox.push_back(Notice{kNoticeChat, body});
    return;
  }
  Broadcast(kNoticeChat, body, -1);
}

void CRequestHandler::SendCards(ClientSlot& looker, int chair) {
  Bytes cards(4 * (3 + 64), 0);
  int hand[kComboCards];
  std::fill(hand, hand + kComboCards, -1);
  const int n = table_.Running() ? table_.Rules().GetChairCards(chair, hand) : 0;
  SetBodyWord(cards, 0, UserOfChair(chair));
  SetBodyWord(cards, 1, chair);
  SetBodyWord(cards, 2, std::min(n, kComboCards));
  for (int i = 0; i < kComboCards; ++i) SetBodyWord(cards, 3 + size_t(i), hand[i]);
  looker.outbox.push_back(Notice{kNoticeShowCards, cards});
}

uint32_t CRequestHandler::Chat(ClientSlot& client, uint32_t id, const uint8_t* data,
                               std::string& why) {
  if (Word(data, 0) != client.userId) return why = "chat in another user's name", kRefused;
  const char* text = reinterpret_cast<const char*>(data + kChatTextOffset);
  const size_t n = strnlen(text, kChatTextBytes);
  if (n == kChatTextBytes) return why = "chat text without its end", kBadRequest;
  if (n == 0) return why = "empty chat line", kBadRequest;
  if (id == kRequestTextMessage) {
    // Sender at 0 and text at 48, as the request has them.
    Bytes body(data, data + kChatTextOffset + n);
    body.push_back(0);
    Broadcast(kNoticeTextMessage, body, -1);
    return kDone;
  }
  // The chat bar's interval between two lines, kept again here.
  auto last = std::find_if(lastChat_.begin(), lastChat_.end(),
                           [&](const auto& e) { return e.first == client.userId; });
  if (last != lastChat_.end() && uint32_t(nowMs_ - last->second) < kChatGapMs)
    return why = "chat line too soon after the last", kRefused;
  if (last == lastChat_.end()) last = lastChat_.insert(lastChat_.end(), {client.userId, 0});
  last->second = nowMs_;
  // The words go back between the server's head (a colour tag) and a line
  // end, as a chat notice carries a player's line.
  const std::string line = std::string(kChatHead) + std::string(text, n) + "\r\n";
  Bytes body(kChatHeadBytes + line.size() + 1, 0);
  SetBodyWord(body, 0, client.userId);
  SetBodyWord(body, 2, kChatKindPlayer);
  std::copy(line.begin(), line.end(), body.begin() + kChatHeadBytes);
  // Everybody at the table, the sender too: its own line comes back.
  Broadcast(kNoticeChat, body, -1);
  if (log_) log_("chat from user " + std::to_string(client.userId) + ": " + std::string(text, n));
  return kDone;
}

uint32_t CRequestHandler::CallPlayer(ClientSlot& client, const uint8_t* data, std::string& why) {
  const int32_t called = Word(data, 4);
  const TableDescription& d = table_.Description();
  if (d.ChairOfUser(called) < 0 && d.FindLooker(called) == nullptr)
    return why = "call of a user not at the table", kRefused;
  Bytes body(20, 0);
  SetBodyWord(body, 0, client.userId);
  SetBodyWord(body, 4, called);
  Broadcast(kNoticeCalled, body, -1);
  return kDone;
}

uint32_t CRequestHandler::AnswerLookOn(ClientSlot& client, const uint8_t* data, std::string& why) {
  const int32_t looker = Word(data, 4);
  const int32_t allow = Word(data, 5);
  const TableLooker* l = table_.Description().FindLooker(looker);
  if (l == nullptr || l->chair != client.chair) return why = "not an onlooker of the chair", kRefused;
  if (allow != 0 && allow != 1) return why = "bad look-on answer", kBadRequest;
  Bytes answer(40, 0);
  SetBodyWord(answer, 0, client.userId);
  SetBodyWord(answer, 1, table_.Description().roomId);
  SetBodyWord(answer, 2, table_.Description().tableNo);
  SetBodyWord(answer, 3, client.chair);
  SetBodyWord(answer, 4, looker);
  SetBodyWord(answer, 5, allow);
  // The answering player shows its own answer.
  for (ClientSlot& c : clients_) {
    if (!c.entered || &c == &client) continue;
    c.outbox.push_back(Notice{kNoticeLookOnAnswer, answer});
    if (allow && c.looker && c.userId == looker) SendCards(c, client.chair);
  }
  return kDone;
}

// ---- leaving a running game ----------------------------------------------------

uint32_t CRequestHandler::ForceExit(ClientSlot& client, const uint8_t* data, std::string& why) {
  if (!table_.Running()) return why = "no game to leave", kRefused;
  if (Word(data, 0) != client.userId || Word(data, 3) != client.chair)
    return why = "exit request for another chair", kRefused;
  if (strnlen(reinterpret_cast<const char*>(data + kReasonOffset), kReasonBytes) == kReasonBytes)
    return why = "exit reason without its end", kBadRequest;
  if (exitChair_ >= 0) return why = "an exit request stands already", kRefused;
  exitChair_ = client.chair;
  exitAgreed_.fill(false);
  exitAgreed_[size_t(client.chair)] = true;
  // The other players see the request with its reason; the robots' chairs
  // agree at once, each with its line.
  const Bytes request(data, data + kReasonOffset + kReasonBytes);
  for (ClientSlot& c : clients_)
    if (c.entered && !c.looker && &c != &client) c.outbox.push_back(Notice{kNoticeExitRequest, request});
  for (int chair = 0; chair < kTableChairs; ++chair) {
    if (exitAgreed_[size_t(chair)]) continue;
    const ClientSlot* other = SlotOfChair(chair);
    if (other && !table_.IsAutoPlay(chair)) continue;
    exitAgreed_[size_t(chair)] = true;
    Bytes answer(24, 0);
    SetBodyWord(answer, 0, UserOfChair(chair));
    SetBodyWord(answer, 4, client.userId);
    SetBodyWord(answer, 5, 1);
    Broadcast(kNoticeExitAnswer, answer, -1);
  }
  if (std::all_of(exitAgreed_.begin(), exitAgreed_.end(), [](bool b) { return b; }))
    LetGo(client.chair);
  return kDone;
}

uint32_t CRequestHandler::AnswerExit(ClientSlot& client, const uint8_t* data, std::string& why) {
  const int32_t asking = Word(data, 4);
  const int32_t agree = Word(data, 5) != 0 ? 1 : 0;
  if (exitChair_ < 0 || UserOfChair(exitChair_) != asking || !table_.Running())
    return why = "no exit request of that user", kRefused;
  if (exitAgreed_[size_t(client.chair)]) return why = "exit request answered already", kRefused;
  Bytes answer(24, 0);
  SetBodyWord(answer, 0, client.userId);
  SetBodyWord(answer, 4, asking);
  SetBodyWord(answer, 5, agree);
  Broadcast(kNoticeExitAnswer, answer, -1);
  if (!agree) {
    exitChair_ = -1;
    return kDone;
  }
  exitAgreed_[size_t(client.chair)] = true;
  if (std::all_of(exitAgreed_.begin(), exitAgreed_.end(), [](bool b) { return b; }))
    LetGo(exitChair_);
  return kDone;
}

void CRequestHandler::LetGo(int chair) {
  exitChair_ = -1;
  ClientSlot* slot = SlotOfChair(chair);
  if (!slot) return;
  // The leaver's game is over: its client closes; the robots play the chair
  // to the game's end.  {user, chair, forced flag, -, -, score, silver}
  Bytes body(28, 0);
  SetBodyWord(body, 0, slot->userId);
  SetBodyWord(body, 1, chair);
  slot->outbox.push_back(Notice{kNoticeGameLeft, body});
  slot->left = true;
  leavers_.emplace_back(slot->userId, chair);
  table_.SetClient(chair, false);
  if (log_) log_("chair " + std::to_string(chair) + " left the game; the robots play it");
}

}  // namespace game_server
