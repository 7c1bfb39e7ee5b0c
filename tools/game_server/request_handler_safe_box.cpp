// The safe box of the local table: its contents, the protect-password
// challenge, and silver moved between the game and the box, refused with the
// codes whose texts the client shows.
#include "net/packet_records.h"
#include "panels/num_key_pad_dlg.h"
#include "tools/game_server/request_handler.h"
#include "tools/game_server/text_words.h"

namespace game_server {
namespace {

// The room option that allows transfers, and the answers.
constexpr uint32_t kSafeBoxOption = 0x1000000;
constexpr uint32_t kNoPassword = 60000;       // the take goes ahead without the key pad
constexpr uint32_t kNotInThisRoom = 60042;    // "系统禁止在【%s】里存放银子。"
constexpr uint32_t kNotEnough = 60005;        // box or game short of the amount
constexpr uint32_t kWrongAnswer = 1011;       // "保护密码计算结果错误。"
constexpr uint32_t kLockedOut = 60029;        // wrong answers in a row
constexpr uint32_t kGameRunning = 229601;     // "正在玩的游戏不能划帐。"
constexpr uint32_t kReadyForGame = 229600;    // "已经准备的游戏不能划帐。"
constexpr int kWrongAnswersAllowed = 3;

}  // namespace

uint32_t CRequestHandler::SafeBox(ClientSlot& client, uint32_t id, const uint8_t* data,
                                  Bytes& reply, std::string& why) {
  if (Word(data, 0) != client.userId) return why = "safe box of another user", kRefused;
  SafeBoxAccount& account = safeBoxes_.Account(client.userId);
  switch (id) {
    case kRequestQuerySafeBox:
      reply.assign(32, 0);
      SetBodyWord(reply, 0, client.userId);
      SetBodyWord(reply, 1, account.silver);
      return kDone;
    case kRequestSafeBoxPassword: {
      if (account.password.empty()) return kNoPassword;
      // A new challenge for each query; the take answers the last one.
      challengeSeed_ = challengeSeed_ * 1103515245u + 12345u + nowMs_;
      account.challenge = int32_t(10000 + (challengeSeed_ >> 8) % 90000000);
      reply.assign(24, 0);
      SetBodyWord(reply, 0, client.userId);
      SetBodyWord(reply, 1, account.challenge);
      return kDone;
    }
    case kRequestTakeFromSafeBox:
      return SafeBoxTransfer(client, true, data, why);
    case kRequestSaveToSafeBox:
      return SafeBoxTransfer(client, false, data, why);
    default:
      return why = "not a safe-box request", kBadRequest;
  }
}

uint32_t CRequestHandler::SafeBoxTransfer(ClientSlot& client, bool take, const uint8_t* data,
                                          std::string& why) {
  SafeBoxAccount& account = safeBoxes_.Account(client.userId);
  const int32_t amount = Word(data, 5);
  // Every check before anything moves; each refusal is one the client
  // shows as a message.
  if (!(table_.Description().roomOptions & kSafeBoxOption))
    return why = "no safe box in this room", kNotInThisRoom;
  if (table_.Running()) return why = "a game is running", kGameRunning;
  if (table_.IsReady(client.chair)) return why = "ready for the next game", kReadyForGame;
  if (amount < 1) return why = "no amount", kRefused;
  if (take) {
    if (!account.password.empty()) {
      if (account.wrongAnswers >= kWrongAnswersAllowed) return why = "locked out", kLockedOut;
      const int32_t expected =
          CNumKeyPadDlg::FoldPassword(account.password.c_str(), account.challenge);
      if (account.challenge == 0 || Word(data, 6) != expected) {
        ++account.wrongAnswers;
        account.challenge = 0;
        return why = "wrong password answer", kWrongAnswer;
      }
      account.wrongAnswers = 0;
      account.challenge = 0;
    }
    if (amount > account.silver) return why = "more than the safe box holds", kNotEnough;
    account.silver -= amount;
    table_.MoveSilver(client.chair, amount);
  } else {
    if (amount > table_.TotalSilver(client.chair)) return why = "more than the game holds", kNotEnough;
    if (account.silver > INT32_MAX - amount) return why = "the safe box would overflow", kRefused;
    account.silver += amount;
    table_.MoveSilver(client.chair, -amount);
  }
  if (!safeBoxes_.Save() && log_) log_("safe boxes not written");
  if (log_)
    log_("user " + std::to_string(client.userId) + (take ? " took " : " saved ") +
         std::to_string(amount) + " silver; safe box " + std::to_string(account.silver));
  // Everybody's user list shows the seat's new silver, and the chat line
  // says what moved: {user, chair, kind (1 taken out, 2 stored), amount,
  // the silver carried now}.
  Bytes notice(20, 0);
  SetBodyWord(notice, 0, client.userId);
  SetBodyWord(notice, 1, client.chair);
  SetBodyWord(notice, 2, take ? 1 : 2);
  SetBodyWord(notice, 3, amount);
  SetBodyWord(notice, 4, table_.TotalSilver(client.chair));
  Broadcast(kNoticeSilverChanged, notice, -1);
  return kDone;
}

}  // namespace game_server
