// A recording stand-in for the application behind the game channel, and a
// game channel whose requests never reach a socket: it keeps what each
// request sent and answers from a script.
#pragma once

#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "net/game_app_services.h"
#include "net/game_channel.h"

namespace test {

class FakeGameApp : public CGameAppServices {
 public:
  FakeGameApp() {
    own_record.assign(kUserRecordBytes, 0);
    WriteU32(own_record.data(), user_id);
    WriteU32(own_record.data() + 4, 0x1005);  // flags
    WriteU32(own_record.data() + 80, 777);    // silver
    table_record.assign(sizeof(TableRecord), 0xEE);
    enter_block.assign(kEnterReplyBlockBytes, 0xEE);
  }

  // What the requests read.
  uint32_t user_id = 0x11223344;
  uint32_t room_id = 501;
  uint32_t table_no = 17;
  uint32_t chair = 3;
  uint32_t game_kind = 88;
  uint32_t snapshot_value = 0xABCD;
  uint32_t room_options = 0;
  uint32_t room_word74 = 74074;
  uint32_t room_word76 = 76076;
  uint32_t enter_value = 0;
  bool looker = false;
  bool has_own_record = true;
  bool safe_box_allowed = true;
  int32_t seat_silver = 1234;
  std::string user_name = "Player";
  std::string title = "Tavrel";
  uint32_t last_notification[4] = {229500, 19840330, 48, 1000};
  std::vector<uint8_t> own_record;

  // What the replies wrote.
  uint32_t room_flags = 0xFFFFFFFF;
  std::vector<uint8_t> table_record;
  std::vector<uint8_t> enter_block;
  std::vector<std::string> calls;  // "Name:length"
  std::string system_text;

  uint32_t GetUserId() override { return user_id; }
  uint32_t GetRoomId() override { return room_id; }
  uint32_t GetTableNo() override { return table_no; }
  uint32_t GetMyChair() override { return chair; }
  uint32_t GetGameKind() override { return game_kind; }
  void GetMachineUniqueID(std::span<char, kMachineIdBytes> out) override {
    std::memset(out.data(), 0, out.size());
    std::memcpy(out.data(), "MACHINE-0001", 12);
  }
  uint32_t GetSnapshotValue() override { return snapshot_value; }
  void SetRoomFlags(uint32_t flags) override { room_flags = flags; }
  uint32_t GetRoomOptions() override { return room_options; }
  uint32_t GetRoomWord74() override { return room_word74; }
  uint32_t GetRoomWord76() override { return room_word76; }
  uint32_t GetEnterValue() override { return enter_value; }
  bool IsLooker() override { return looker; }
  const uint8_t* GetOwnUserRecord() override {
    return has_own_record ? own_record.data() : nullptr;
  }
  int32_t GetOwnSeatSilver() override { return seat_silver; }
  const char* GetOwnUserName() override { return user_name.c_str(); }
  const char* GetWindowTitle() override { return title.c_str(); }
  int32_t FindUserChair(uint32_t user) override { return user == 42 ? 5 : -1; }
  void GetLastNotification(uint32_t (&words)[4]) override {
    std::memcpy(words, last_notification, sizeof words);
  }
  void PackUserRecord(std::span<uint8_t, kCompactUserRecordBytes> compact,
                      std::span<const uint8_t, kUserRecordBytes> user) override {
    // Enough of the compact form to see it arrive: the first three words.
    std::memcpy(compact.data(), user.data(), 12);
    calls.push_back("PackUserRecord");
  }
  void SetEnterReplyValue(uint32_t value) override {
    calls.push_back("SetEnterReplyValue:" + std::to_string(value));
  }
#define TAVREL_FAKE_CALL(name)                                  \
  void name(const uint8_t*, uint32_t length) override {         \
    calls.push_back(#name ":" + std::to_string(length));        \
  }
  TAVREL_FAKE_CALL(OnEnterReply210200)
  TAVREL_FAKE_CALL(OnEnterReply210210)
  TAVREL_FAKE_CALL(OnEnterReply210220)
  TAVREL_FAKE_CALL(OnMatchEntered)
  TAVREL_FAKE_CALL(OnMatchNoSignUp)
  TAVREL_FAKE_CALL(OnMatchWashout)
  TAVREL_FAKE_CALL(OnMatchStarted)
  TAVREL_FAKE_CALL(OnMatchEnd)
  TAVREL_FAKE_CALL(OnMatchSystemCancel)
  TAVREL_FAKE_CALL(OnMatchSelfCancel)
  TAVREL_FAKE_CALL(OnMatchWaitSignUpCheck)
  TAVREL_FAKE_CALL(OnMatchSystemRejected)
  TAVREL_FAKE_CALL(OnMatchLate)
  TAVREL_FAKE_CALL(CloseAfterText)
  TAVREL_FAKE_CALL(UpdateOtherSeats)
  TAVREL_FAKE_CALL(PromptTooLittleSilver)
  TAVREL_FAKE_CALL(PromptTooMuchSilver)
#undef TAVREL_FAKE_CALL
  void ShowSystemText(const char* text) override { system_text = text; }
  bool IsSafeBoxAllowed() override { return safe_box_allowed; }
  void OnStartCheckPassed() override { calls.push_back("OnStartCheckPassed"); }
  std::span<uint8_t, sizeof(TableRecord)> GetTableRecordBytes() override {
    return std::span<uint8_t, sizeof(TableRecord)>(table_record.data(), table_record.size());
  }
  std::span<uint8_t, kEnterReplyBlockBytes> GetEnterReplyBlock() override {
    return std::span<uint8_t, kEnterReplyBlockBytes>(enter_block.data(), enter_block.size());
  }
};

// A game channel whose SendRequest records the request and plays the next
// scripted answer (or a plain "done" with no data).
class CaptureChannel : public CGameChannel {
 public:
  struct Sent {
    uint32_t id = 0;
    std::string payload;
    int want_reply = 0;
  };
  struct Answer {
    int ok = 1;           // what SendRequest returns
    uint32_t result = 10;  // the result code
    std::string reply;    // the reply bytes (a fresh heap block of exactly this size)
    std::string err_text;  // set when ok is 0
  };

  std::vector<Sent> sent;
  std::deque<Answer> answers;

  int SendRequest(std::string& err_text, uint32_t request_id, uint32_t& length,
                  const void* data, uint32_t& result, uint8_t*& reply, int want_reply) override {
    sent.push_back({request_id,
                    std::string(static_cast<const char*>(data), data ? length : 0), want_reply});
    Answer a;
    if (!answers.empty()) {
      a = answers.front();
      answers.pop_front();
    }
    reply = nullptr;
    length = 0;
    result = a.result;
    if (!a.ok) {
      err_text = a.err_text;
      return 0;
    }
    if (!want_reply) {
      result = 0;
      return 1;
    }
    if (!a.reply.empty()) {
      reply = new uint8_t[a.reply.size()];
      std::memcpy(reply, a.reply.data(), a.reply.size());
      length = uint32_t(a.reply.size());
    }
    GetResultText(err_text, result);
    return 1;
  }
};

}  // namespace test
