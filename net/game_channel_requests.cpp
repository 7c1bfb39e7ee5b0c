// The game channel's requests: each builds its fixed little-endian record,
// sends it and turns the reply into a result, a text, a copy into the
// application's records or a call of the application.  Every reply is read
// within its length: a word past the end reads 0.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/format_text.h"
#include "net/game_channel.h"
#include "net/net_log.h"
#include "platform/clock.h"

namespace {

constexpr const char* kNoOwnRecord = "对象不存在。";
constexpr const char* kEnterNoAnswer = "服务器未回应登入请求!";
// A text reply whose text is empty.
constexpr const char* kEnterRefusedUnsaid = "服务器拒绝了进入请求，没有说明原因。";
constexpr size_t kChatTextField = 80;
// The text takes bytes 48 to 108 of a 128-byte record at most, so 19 zero bytes or more follow it
// and it always ends in a NUL.
constexpr size_t kChatTextBytes = 61;

// A zeroed request record written word by word.
class Payload {
 public:
  // Bytes that no builder writes go out as 0; the gaps in the layouts below rely on this.
  explicit Payload(size_t size) : bytes_(size, 0) {}
  // Nothing checks the offset: offset + 4 must lie within the size given to the constructor.
  // Returning the object lets the calls be chained.
  Payload& word(size_t offset, uint32_t value) {
    WriteU32(&bytes_[offset], value);
    return *this;
  }
  // Up to field - 1 bytes of the text; the field always ends in a NUL.
  Payload& text(size_t offset, size_t field, const char* value) {
    // The field's last byte is not written and keeps the constructor's 0: a 40-byte name in a
    // 32-byte field becomes 31 bytes and a NUL. A null value leaves the field zero.
    if (value) std::memcpy(&bytes_[offset], value, strnlen(value, field - 1));
    return *this;
  }
  uint8_t* at(size_t offset) { return &bytes_[offset]; }
  std::span<const uint8_t> all() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// The words of one reply, read within its length.  The first read past the
// end leaves one log line.
class ReplyWords {
 public:
  ReplyWords(uint32_t request_id, const uint8_t* reply, uint32_t length)
      : request_id_(request_id), reply_(reply), length_(reply ? length : 0) {}

  // The index counts words, not bytes: word(2) reads bytes 8 to 11. int64 counts in units of 8, so
  // int64(1) reads bytes 8 to 15.
  uint32_t word(size_t index) { return uint32_t(read(index * 4, 4)); }
  int64_t int64(size_t index) { return int64_t(read(index * 8, 8)); }

 private:
  // Puts the value together from its lowest byte up and takes only the bytes that exist. Of a
  // 6-byte reply, word(1) gets bytes 4 and 5, and its upper half stays 0.
  uint64_t read(size_t offset, size_t size) {
    uint64_t value = 0;
    if (offset + size > length_ && !logged_) {
      logged_ = true;
      LogPrintf("request %u: the reply has %u bytes, too few for the word at %zu",
                request_id_, length_, offset);
    }
    for (size_t i = 0; i < size && offset + i < length_; ++i)
      value |= uint64_t(reply_[offset + i]) << (8 * i);
    return value;
  }

  uint32_t request_id_;
  const uint8_t* reply_;
  uint32_t length_;
  bool logged_ = false;
};

// The first `out.size()` bytes of the reply; bytes the reply lacks are zero.
void CopyZeroFilled(std::span<uint8_t> out, const uint8_t* reply, uint32_t length) {
  // Clearing first gives a short or missing reply a defined tail; the minimum keeps the copy
  // inside both buffers. A 20-byte reply for a 32-byte field leaves 12 zeros.
  std::memset(out.data(), 0, out.size());
  if (reply) std::memcpy(out.data(), reply, std::min<size_t>(out.size(), length));
}

// How many bytes of a GBK text fit in `limit` bytes without cutting a
// double-byte character (a lead byte is 0x81 or more).
size_t WholeCharacters(const char* text, size_t limit) {
  // With a limit of 61, 31 double-byte characters (62 bytes) stop at 60, since the last pair would
  // need byte 62. A lead byte right before the NUL is left out as well.
  size_t n = 0;
  while (n < limit && text[n] != '\0') {
    const auto byte = static_cast<unsigned char>(text[n]);
    if (byte < 0x81) {
      n += 1;
    } else {
      if (n + 2 > limit || text[n + 1] == '\0') break;
      n += 2;
    }
  }
  return n;
}

void FillMachineId(CGameAppServices& app, uint8_t* field) {
  // The whole array is copied, whatever the id's length. Where another field follows, the builders
  // put it 32 bytes further on (24 and 56, 28 and 60, 48 and 80), so kMachineIdBytes must not
  // exceed 32.
  char id[kMachineIdBytes] = {};
  app.GetMachineUniqueID(id);
  std::memcpy(field, id, sizeof id);
}

// The four words every table request opens with.
Payload Prefixed(CGameAppServices& app, size_t size) {
  // `size` must be at least 16. The callers add their own fields from offset 16 on; records with
  // another order, such as LeaveRecord, are built without this helper.
  Payload p(size);
  p.word(0, app.GetUserId()).word(4, app.GetRoomId()).word(8, app.GetTableNo());
  p.word(12, app.GetMyChair());
  return p;
}

}  // namespace

// --- the request road ------------------------------------------------------

template <class OnReply>
int CGameChannel::Exchange(std::string& err_text, uint32_t id, std::span<const uint8_t> payload,
                           OnReply&& on_reply, uint32_t* code) {
  // Sends through SendRequest with a wait, which replaces `length` by the reply's. The unique_ptr
  // takes the block before the first return, so it is freed on each path, and `on_reply` must copy
  // what it wants to keep. The template is defined here, so its callers have to be in this source.
  uint32_t length = uint32_t(payload.size());
  uint32_t result = 0;
  uint8_t* block = nullptr;
  const int ok = SendRequest(err_text, id, length, payload.data(), result, block, 1);
  const std::unique_ptr<uint8_t[]> reply(block);
  if (code) *code = result;
  if (!ok) return 0;
  // A null block is passed on with length 0; the handlers can therefore take length > 0 as proof
  // of a body.
  return on_reply(result, reply.get(), reply ? length : 0u);
}

int CGameChannel::SendOnly(uint32_t id, std::span<const uint8_t> payload) {
  // The reason for a failed send is dropped here; callers get only 1 or 0. Without a wait
  // SendRequest gives no reply, and delete[] of null does nothing.
  std::string err_text;
  uint32_t length = uint32_t(payload.size());
  uint32_t result = 0;
  uint8_t* reply = nullptr;
  const int ok = SendRequest(err_text, id, length, payload.data(), result, reply, 0);
  delete[] reply;
  return ok;
}

void CGameChannel::CopyIntoTableRecord(const uint8_t* bytes, uint64_t length) {
  // The application is used without a test, so callers check it first. A reply longer than the
  // record is cut, and a shorter one leaves the record's remaining bytes as they were, unlike
  // CopyZeroFilled.
  const auto record = GetGameApp()->GetTableRecordBytes();
  if (bytes && length > 0)
    std::memcpy(record.data(), bytes, size_t(std::min<uint64_t>(length, record.size())));
}

// --- leave, table refresh, enter --------------------------------------------

int CGameChannel::QueryLeave(std::string& err_text) {
  CGameAppServices* app = GetGameApp();
  if (!app) return 0;
  const Payload p = Prefixed(*app, 32);
  // The room flags are taken from any answer that has a body, whatever its result; only 210030
  // makes the call return 1.
  return Exchange(err_text, 201130, p.all(), [&](uint32_t result, const uint8_t* reply,
                                                 uint32_t length) {
    if (length > 0) app->SetRoomFlags(ReplyWords(201130, reply, length).word(0));
    return result == 210030 ? 1 : 0;
  });
}

int CGameChannel::Request201140(std::string& err_text) {
  CGameAppServices* app = GetGameApp();
  if (!app) return 0;
  const Payload p = Prefixed(*app, 32);
  return Exchange(err_text, 201140, p.all(), [&](uint32_t result, const uint8_t* reply,
                                                 uint32_t length) {
    if (result != kResultDone || length == 0) return 0;
    CopyIntoTableRecord(reply, length);
    return 1;
  });
}

bool CGameChannel::BuildEnterRecordSmall(std::span<uint8_t, kEnterUserFieldBytes> out) {
  CGameAppServices* app = GetGameApp();
  const uint8_t* own = app ? app->GetOwnUserRecord() : nullptr;
  if (!own) return false;
  std::memset(out.data(), 0, out.size());
  // The compact record fills the front of the field and the rest stays 0. The span checks nothing,
  // so `own` must point at no fewer than kUserRecordBytes bytes.
  app->PackUserRecord(out.first<kCompactUserRecordBytes>(),
                      std::span<const uint8_t, kUserRecordBytes>(own, kUserRecordBytes));
  return true;
}

bool CGameChannel::BuildEnterRecord(std::span<uint8_t, kEnterRecordBytes> out) {
  CGameAppServices* app = GetGameApp();
  const uint8_t* own = app ? app->GetOwnUserRecord() : nullptr;
  if (!own) return false;
  uint8_t* r = out.data();
  std::memset(r, 0, out.size());
  // The first two words of the own user record are copied as they stand. Bytes 60 to 71, 76 to 87
  // and 92 to 107 are not written below and stay 0.
  WriteU32(r + 0, ReadU32(own));
  WriteU32(r + 4, ReadU32(own + 4));
  WriteU32(r + 8, app->GetGameKind());
  WriteU32(r + 12, app->GetRoomId());
  WriteU32(r + 16, app->GetTableNo());
  WriteU32(r + 20, app->GetMyChair());
  FillMachineId(*app, r + 24);
  WriteU32(r + 56, app->IsLooker() ? 1 : 0);
  WriteU32(r + 72, app->GetEnterValue());
  WriteU32(r + 88, app->GetRoomWord76());
  return true;
}

bool CGameChannel::BuildEnterRecordEx(std::span<uint8_t, kEnterRecordExBytes> out) {
  CGameAppServices* app = GetGameApp();
  const uint8_t* own = app ? app->GetOwnUserRecord() : nullptr;
  if (!own) return false;
  uint8_t* r = out.data();
  std::memset(r, 0, out.size());
  WriteU32(r + 0, ReadU32(own));
  WriteU32(r + 4, ReadU32(own + 4));
  WriteU32(r + 8, app->GetGameKind());
  // This extra word moves the fields after it 4 bytes up compared with BuildEnterRecord: the room
  // goes from 12 to 16, the machine id from 24 to 28, the looker flag from 56 to 60.
  WriteU32(r + 12, app->GetSnapshotValue());
  WriteU32(r + 16, app->GetRoomId());
  WriteU32(r + 20, app->GetTableNo());
  WriteU32(r + 24, app->GetMyChair());
  FillMachineId(*app, r + 28);
  WriteU32(r + 60, app->IsLooker() ? 1 : 0);
  WriteU32(r + 64, app->GetRoomWord74());
  WriteU32(r + 68, app->GetRoomWord76());
  return true;
}

int CGameChannel::EnterGame(std::string& err_text) {
  // Cleared first, so that an early return leaves `asked` false rather than the last attempt's
  // answer.
  last_enter_ = {};
  CGameAppServices* app = GetGameApp();
  uint8_t record[kEnterRecordBytes + kEnterUserFieldBytes];
  // Both parts are built side by side in one buffer, 108 + 136 = 244 bytes. The user part must be
  // buildable even where the room option keeps it from being sent.
  if (!app || !BuildEnterRecord(std::span(record).first<kEnterRecordBytes>()) ||
      !BuildEnterRecordSmall(std::span(record).last<kEnterUserFieldBytes>())) {
    err_text = kNoOwnRecord;
    return 0;
  }
  const bool with_user = (app->GetRoomOptions() & kRoomOptionSendUserRecord) != 0;
  uint32_t length = with_user ? sizeof record : kEnterRecordBytes;
  uint32_t result = 0;
  uint8_t* block = nullptr;
  // Whatever the caller's text held, the answer alone names the reason.
  err_text.clear();
  const int ok = SendRequest(err_text, 200110, length, record, result, block, 1);
  const std::unique_ptr<uint8_t[]> reply(block);
  if (!ok) return EnterNotAnswered(err_text, result);
  last_enter_ = {true, true, result};
  if (!reply) length = 0;
  // In the three accepted cases the reply value and the stored records are set before the callback
  // runs, so the callback finds them up to date. The reply is freed on return; the application has
  // to copy what it keeps.
  switch (result) {
    case 210200:
      app->SetEnterReplyValue(0);
      StoreReplyData(reply.get(), length);
      app->OnEnterReply210200(reply.get(), length);
      return 1;
    case 210210:
      app->SetEnterReplyValue(app->IsLooker() ? 0 : 1);
      StoreReplyData2(reply.get(), length);
      app->OnEnterReply210210(reply.get(), length);
      return 1;
    case 210220:
      app->SetEnterReplyValue(0);
      StoreReplyData3(reply.get(), length);
      app->OnEnterReply210220(reply.get(), length);
      return 1;
    case 210087:
      err_text = "进入游戏失败，请等待本局结果提交。";
      return 0;
    default:
      NameEnterRefusal(err_text, result);
      return 0;
  }
}

int CGameChannel::EnterGameEx(std::string& err_text) {
  last_enter_ = {};
  CGameAppServices* app = GetGameApp();
  uint8_t record[kEnterRecordExBytes];
  if (!app || !BuildEnterRecordEx(record)) {
    err_text = kNoOwnRecord;
    return 0;
  }
  uint32_t length = sizeof record;
  uint32_t result = 0;
  uint8_t* block = nullptr;
  err_text.clear();
  const int ok = SendRequest(err_text, 201220, length, record, result, block, 1);
  const std::unique_ptr<uint8_t[]> reply(block);
  if (!ok) return EnterNotAnswered(err_text, result);
  last_enter_ = {true, true, result};
  if (!reply) length = 0;
  using Handler = void (CGameAppServices::*)(const uint8_t*, uint32_t);
  // Maps a result code to the application call that deals with it. A match returns 1 for every
  // entry, OnMatchEnd and OnMatchLate included: 1 means that the application took the answer over,
  // not that the player got in. A new code needs a line here, or it ends as a refusal.
  static constexpr struct {
    uint32_t code;
    Handler handler;
  } kHandlers[] = {
      {210500, &CGameAppServices::OnMatchEntered},
      {210521, &CGameAppServices::OnMatchNoSignUp},
      {210530, &CGameAppServices::CloseAfterText},
      {210531, &CGameAppServices::OnMatchWashout},
      {210533, &CGameAppServices::OnMatchStarted},
      {210534, &CGameAppServices::OnMatchEnd},
      {210536, &CGameAppServices::OnMatchSystemCancel},
      {210537, &CGameAppServices::OnMatchSelfCancel},
      {210538, &CGameAppServices::OnMatchWaitSignUpCheck},
      {210539, &CGameAppServices::OnMatchSystemRejected},
      {210540, &CGameAppServices::OnMatchLate},
  };
  for (const auto& h : kHandlers) {
    if (h.code == result) {
      (app->*h.handler)(reply.get(), length);
      return 1;
    }
  }
  // Code 210535 is not in the table and comes here; SendRequest has given it a text by then, so
  // that text stays.
  NameEnterRefusal(err_text, result);
  return 0;
}

// Called when SendRequest returned 0. A time-out's own text is replaced by the general one, while
// last_enter_ keeps the code, such as 1030. Only a text reply counts as answered. The fixed 0 lets
// the callers return this call directly.
int CGameChannel::EnterNotAnswered(std::string& err_text, uint32_t result) {
  // A text the server sent in place of the reply says more than ours; an
  // empty one still says the server refused.
  last_enter_ = {true, result == kResultTextReply, result};
  if (result != kResultTextReply)
    err_text = kEnterNoAnswer;
  else if (err_text.empty())
    err_text = kEnterRefusedUnsaid;
  return 0;
}

void CGameChannel::NameEnterRefusal(std::string& err_text, uint32_t result) {
  // The result texts first, then the wider table of server codes; a code
  // neither knows is named by its number.
  if (err_text.empty()) GetErrorText(err_text, result);
  if (!err_text.empty()) return;
  char text[96];
  std::snprintf(text, sizeof text, "服务器没有接受进入请求（回应代码 %u）。", unsigned(result));
  err_text = text;
}

void CGameChannel::StoreReplyData(const uint8_t* reply, uint32_t length) {
  CGameAppServices* app = GetGameApp();
  if (!app || !reply || length == 0) return;
  const auto block = app->GetEnterReplyBlock();
  std::memcpy(block.data(), reply, std::min<size_t>(length, block.size()));
}

void CGameChannel::StoreReplyData2(const uint8_t* reply, uint32_t length) {
  CGameAppServices* app = GetGameApp();
  if (!app || !reply || length == 0) return;
  const bool random_table = (app->GetRoomOptions() & kRoomOptionRandomTable) != 0;
  // Without random tables, or for a looker, the reply is stored from its first byte. Otherwise the
  // record begins at an offset that the reply itself names.
  if (!random_table || app->IsLooker()) {
    CopyIntoTableRecord(reply, length);
    return;
  }
  app->UpdateOtherSeats(reply, length);
  // The server's word picks one 136-byte entry; in 64 bits it cannot wrap
  // round to a small offset.
  const uint64_t from = 60 + 136 * uint64_t(ReplyWords(200110, reply, length).word(2));
  // With word 2 equal to 3, `from` is 60 + 408 = 468. An offset at or past the end copies nothing,
  // and testing it first keeps the subtraction from wrapping. The copy runs to the end of the
  // reply, cut to the table record's size.
  if (from < length) CopyIntoTableRecord(reply + from, length - from);
}

void CGameChannel::StoreReplyData3(const uint8_t* reply, uint32_t length) {
  if (GetGameApp()) CopyIntoTableRecord(reply, length);
}

// --- start checks, rewards, leave -------------------------------------------

namespace {

int StartCheckAnswer(CGameAppServices& app, uint32_t result, const uint8_t* reply,
                     uint32_t length) {
  // Shared by Request201165 and Request201302. The two silver codes are put to the player through
  // the application, and err_text is not touched here.
  switch (result) {
    case 210541: app.PromptTooLittleSilver(reply, length); return 0;
    case 210542: app.PromptTooMuchSilver(reply, length); return 0;
    case kResultDone: app.OnStartCheckPassed(); return 1;
    default: return 0;
  }
}

}  // namespace

int CGameChannel::Request201165(std::string& err_text) {
  CGameAppServices* app = GetGameApp();
  if (!app) return 0;
  const Payload p = Prefixed(*app, 32);
  return Exchange(err_text, 201165, p.all(), [&](uint32_t result, const uint8_t* reply,
                                                 uint32_t length) {
    return StartCheckAnswer(*app, result, reply, length);
  });
}

int CGameChannel::Request201302(std::string& err_text) {
  CGameAppServices* app = GetGameApp();
  if (!app || app->IsLooker()) return 0;
  const uint32_t needed = kRoomOptionStartCheck | kRoomOptionStartCheck2;
  // Both option bits must be set: comparing with `needed` refuses a room that has only one of
  // them, which a test for non-zero would let through.
  if ((app->GetRoomOptions() & needed) != needed) return 0;
  const Payload p = Prefixed(*app, 32);
  return Exchange(err_text, 201302, p.all(), [&](uint32_t result, const uint8_t* reply,
                                                 uint32_t length) {
    return StartCheckAnswer(*app, result, reply, length);
  });
}

int CGameChannel::TakeSilverReward(std::string& err_text, int32_t amount) {
  CGameAppServices* app = GetGameApp();
  // Zero is allowed. A negative amount would go out as a huge unsigned word: -1 as 0xFFFFFFFF.
  if (!app || amount < 0) return 0;
  Payload p(192);
  p.word(0, app->GetUserId()).word(4, app->GetGameKind()).word(8, app->GetRoomId());
  p.word(12, app->GetTableNo()).word(16, app->GetMyChair()).word(20, uint32_t(amount));
  FillMachineId(*app, p.at(28));
  return Exchange(err_text, 201303, p.all(), [&](uint32_t result, const uint8_t* reply,
                                                 uint32_t length) {
    switch (result) {
      case kResultDone: return 1;
      case kResultRequestFailed: err_text = "请求处理失败。"; break;
      case 229604:
        err_text = FormatText("高于房间最高银子限制【%d两】。",
                          int32_t(ReplyWords(201303, reply, length).word(0)));
        break;
      case 60042: err_text = FormatText("系统禁止在【%s】里存放银子。", app->GetWindowTitle()); break;
      default: GetErrorText(err_text, result); break;
    }
    return 0;
  });
}

int CGameChannel::SendStartGame() {
  CGameAppServices* app = GetGameApp();
  // The temporary payload lives until the end of this statement, so the span from all() stays
  // valid during the send.
  return app ? SendOnly(201160, Prefixed(*app, 32).all()) : 0;
}

int CGameChannel::Request201161() {
  CGameAppServices* app = GetGameApp();
  return app ? SendOnly(201161, Prefixed(*app, 32).all()) : 0;
}

namespace {

Payload LeaveRecord(CGameAppServices& app, uint32_t user_id, uint32_t value) {
  const uint32_t own = app.GetUserId();
  Payload p(96);
  p.word(0, user_id).word(4, app.GetRoomId()).word(8, app.GetTableNo()).word(12, value);
  // Word 16 is 1 when the record names somebody other than this client, whose own id follows at
  // 28. The table number stands at both 8 and 20.
  p.word(16, user_id != own ? 1 : 0).word(20, app.GetTableNo()).word(24, app.GetMyChair());
  p.word(28, own);
  FillMachineId(app, p.at(32));
  return p;
}

}  // namespace

int CGameChannel::Request201120(uint32_t user_id, uint32_t value) {
  CGameAppServices* app = GetGameApp();
  return app ? SendOnly(201120, LeaveRecord(*app, user_id, value).all()) : 0;
}

int CGameChannel::LeaveGame(std::string& err_text, uint32_t user_id, uint32_t value) {
  CGameAppServices* app = GetGameApp();
  if (!app) return 0;
  const Payload p = LeaveRecord(*app, user_id, value);
  return Exchange(err_text, 201125, p.all(), [&](uint32_t result, const uint8_t* reply,
                                                 uint32_t length) {
    // Returns 1 only for the three codes whose text tells the player to play on or wait. Any other
    // result, kResultDone included, gives 0, as does a failed send.
    switch (result) {
      case 210086:
        err_text = "生命不息，战斗不止，请继续游戏。\r\n(如果游戏中有玩家长时间不活动，请您等待2分钟后再退出)";
        return 1;
      case 210085:
        err_text = FormatText("系统已经为您分配了随机桌位，\r\n\r\n必须再等 %d 秒钟才能离开。",
                          int32_t(ReplyWords(201125, reply, length).word(0)));
        return 1;
      case 210087:
        err_text = "离开游戏失败，请等待本局结果提交。";
        return 1;
      default:
        return 0;
    }
  });
}

// --- messages without reply --------------------------------------------------

int CGameChannel::TextRequest(uint32_t id, const char* text) {
  CGameAppServices* app = GetGameApp();
  if (!app) return 0;
  Payload p = Prefixed(*app, 128);
  FillMachineId(*app, p.at(16));
  // Never half a double-byte character: a reader that takes a lead byte with
  // the next one would swallow the terminator.
  if (text) std::memcpy(p.at(48), text, WholeCharacters(text, kChatTextBytes));
  // Ties the text offset to the record size: changing one of them alone stops the build.
  static_assert(48 + kChatTextField == 128);
  return SendOnly(id, p.all());
}

int CGameChannel::Request201210(const char* text) { return TextRequest(201210, text); }

int CGameChannel::SendChat(const char* text) { return TextRequest(201211, text); }

int CGameChannel::CallPlayer(uint32_t user_id) {
  CGameAppServices* app = GetGameApp();
  if (!app) return 0;
  Payload p = Prefixed(*app, 40);
  // The cast keeps the bits of a negative chair, so -1 would be sent as 0xFFFFFFFF.
  p.word(16, user_id).word(20, uint32_t(app->FindUserChair(user_id)));
  return SendOnly(201200, p.all());
}

int CGameChannel::Request201180(uint32_t value) {
  CGameAppServices* app = GetGameApp();
  if (!app) return 0;
  Payload p = Prefixed(*app, 36);
  p.word(16, value);
  return SendOnly(201180, p.all());
}

int CGameChannel::SendPulse() {
  CGameAppServices* app = GetGameApp();
  if (!app) return 0;
  uint32_t average_ms = 0, max_ms = 0;
  // Taking the figures clears the counters before the send, so those of a pulse that fails are not
  // repeated in the next. The pulse itself waits for no reply and adds nothing to them.
  TakeReplyStatistics(average_ms, max_ms);
  Payload p(16);
  p.word(0, app->GetUserId()).word(4, average_ms).word(8, max_ms);
  return SendOnly(201020, p.all());
}

int CGameChannel::Request201221() {
  CGameAppServices* app = GetGameApp();
  if (!app) return 0;
  Payload p(32);
  p.word(0, app->GetUserId()).word(4, app->GetSnapshotValue()).word(8, app->GetRoomId());
  p.word(12, app->GetRoomWord76());
  return SendOnly(201221, p.all());
}

int CGameChannel::ReportMessageState(uint32_t notify_id, const uint8_t* data, uint32_t length) {
  CGameAppServices* app = GetGameApp();
  if (!app) return 0;
  constexpr uint32_t kGameMessageNotify = 229500;
  // The game message id is the game-message header's third word, when there.
  const uint32_t game_id =
      notify_id == kGameMessageNotify && data && length >= 12 ? ReadU32(data + 8) : 0;
  uint32_t last[4] = {};
  app->GetLastNotification(last);
  Payload p(128);
  p.word(0, app->GetUserId()).word(4, app->GetRoomId()).word(8, app->GetTableNo());
  p.word(12, app->GetTableNo()).word(16, app->IsLooker() ? 1 : 0).word(20, notify_id);
  p.word(24, game_id).word(28, length).word(32, plat::Clock::tick_ms());
  for (size_t i = 0; i < 4; ++i) p.word(36 + 4 * i, last[i]);
  return SendOnly(201162, p.all());
}

int CGameChannel::Request201230(uint32_t value) {
  CGameAppServices* app = GetGameApp();
  if (!app) return 0;
  Payload p(32);
  // The room comes first and the user second here, the reverse of the order in Prefixed.
  p.word(0, app->GetRoomId()).word(4, app->GetUserId()).word(8, value);
  return SendOnly(201230, p.all());
}

namespace {

Payload MatchEntry(CGameAppServices& app) {
  // Three words in a 56-byte record; the other 44 bytes go out as 0. Request201231 and
  // Request201232 differ only in the id they send it under.
  Payload p(56);
  p.word(0, app.GetUserId()).word(4, app.GetGameKind()).word(8, app.GetRoomId());
  return p;
}

}  // namespace

int CGameChannel::Request201231() {
  CGameAppServices* app = GetGameApp();
  return app ? SendOnly(201231, MatchEntry(*app).all()) : 0;
}

int CGameChannel::Request201232() {
  CGameAppServices* app = GetGameApp();
  return app ? SendOnly(201232, MatchEntry(*app).all()) : 0;
}

int CGameChannel::Request201212(std::span<const uint8_t, 64> reason) {
  CGameAppServices* app = GetGameApp();
  if (!app) return 0;
  Payload p = Prefixed(*app, 84);
  // 20 + 64 = 84, so the reason fills the record to its last byte. The word at 16 before it stays
  // 0.
  std::memcpy(p.at(20), reason.data(), reason.size());
  return SendOnly(201212, p.all());
}

int CGameChannel::AnswerExitRequest(uint32_t user_id, uint32_t answer) {
  CGameAppServices* app = GetGameApp();
  if (!app) return 0;
  Payload p = Prefixed(*app, 40);
  p.word(16, user_id).word(20, answer);
  return SendOnly(201213, p.all());
}

int CGameChannel::AnswerLookOn(uint32_t a, uint32_t b) {
  CGameAppServices* app = GetGameApp();
  if (!app) return 0;
  Payload p = Prefixed(*app, 40);
  p.word(16, a).word(20, b);
  return SendOnly(229560, p.all());
}

namespace {

Payload NamedRecord(CGameAppServices& app) {
  Payload p = Prefixed(app, 428);
  // At most 31 bytes of the name, then a NUL; the machine id starts right behind the field, at 28
  // + 32 = 60.
  p.text(28, 32, app.GetOwnUserName());
  FillMachineId(app, p.at(60));
  return p;
}

}  // namespace

int CGameChannel::Request214102() {
  CGameAppServices* app = GetGameApp();
  if (!app) return 0;
  // The outcome of the send is not looked at: 1 means that an application was set, not that the
  // request went out. Request214104 does the same.
  SendOnly(214102, NamedRecord(*app).all());
  return 1;
}

int CGameChannel::Request214104() {
  CGameAppServices* app = GetGameApp();
  if (!app) return 0;
  SendOnly(214104, NamedRecord(*app).all());
  return 1;
}

// --- table change, safe box, allowance ---------------------------------------

int CGameChannel::ChangeTable(std::string& err_text) {
  CGameAppServices* app = GetGameApp();
  if (!app || app->IsLooker()) return 0;
  const Payload p = Prefixed(*app, 32);
  // A change asked for too often, code 210550, is told through the application's system text and
  // not through err_text.
  return Exchange(err_text, 201300, p.all(), [&](uint32_t result, const uint8_t*, uint32_t) {
    if (result == kResultDone) return 1;
    if (result == 210550)
      app->ShowSystemText(" <z=tv系统通知> <c=255>您的换桌操作过于频繁，请稍等片刻!\r\n");
    return 0;
  });
}

namespace {

Payload SafeBoxQuery(CGameAppServices& app) {
  Payload p(76);
  p.word(0, app.GetUserId()).word(4, app.GetGameKind());
  FillMachineId(app, p.at(12));
  return p;
}

}  // namespace

int CGameChannel::QuerySafeBox(std::string& err_text, std::span<uint8_t, 32> out) {
  CGameAppServices* app = GetGameApp();
  if (!app || app->IsLooker()) return 0;
  const Payload p = SafeBoxQuery(*app);
  return Exchange(err_text, 200040, p.all(), [&](uint32_t result, const uint8_t* reply,
                                                 uint32_t length) {
    // `out` is written only on success. Done with an empty body ends in the general failure text,
    // as code 10 has no entry of its own.
    if (result == kResultDone && length > 0) {
      CopyZeroFilled(out, reply, length);
      return 1;
    }
    GetSafeBoxErrorText(err_text, result);
    return 0;
  });
}

int CGameChannel::QuerySafeBoxPassword(std::string& err_text, std::span<uint8_t, 24> out,
                                       uint32_t& result) {
  CGameAppServices* app = GetGameApp();
  if (!app) return 0;
  const Payload p = SafeBoxQuery(*app);
  auto on_reply = [&](uint32_t code, const uint8_t* reply, uint32_t length) {
    if (code == kResultDone && length > 0) {
      CopyZeroFilled(out, reply, length);
      return 1;
    }
    GetSafeBoxErrorText(err_text, code);
    return 0;
  };
  // `result` gets the local codes of a failed send too; without an application it keeps the
  // caller's value.
  return Exchange(err_text, 200043, p.all(), on_reply, &result);
}

int CGameChannel::SaveToSafeBox(std::string& err_text, int32_t& amount, uint32_t& result) {
  // `amount` is passed by reference because code 60092 writes back how much may be moved.
  // TakeFromSafeBox works on its own copies of amount and result, so its caller sees neither
  // change.
  return SafeBoxTransfer(err_text, 200042, amount, 0, result);
}

int CGameChannel::TakeFromSafeBox(std::string& err_text, int32_t amount, uint32_t check) {
  uint32_t result = 0;
  return SafeBoxTransfer(err_text, 200041, amount, check, result);
}

int CGameChannel::SafeBoxTransfer(std::string& err_text, uint32_t id, int32_t& amount,
                                  uint32_t check, uint32_t& result) {
  CGameAppServices* app = GetGameApp();
  const bool take = id == 200041;
  if (!app) {
    err_text = "请求发送失败。";
    return 0;
  }
  if (!app->IsSafeBoxAllowed()) {
    // Not sent: the room (as the client knows it now) has no safe box, or
    // the player only looks on.  The player is told so, as by the server.
    LogPrintf("safe-box %s of %d not sent: no safe box for this seat in this room",
              take ? "take" : "save", int(amount));
    err_text = FormatText("系统禁止在【%s】里存放银子。", app->GetWindowTitle());
    return 0;
  }
  Payload p(112);
  p.word(0, app->GetUserId()).word(4, app->GetGameKind()).word(8, app->GetRoomId());
  p.word(12, app->GetTableNo()).word(16, app->GetMyChair()).word(20, uint32_t(amount));
  // A save sends 0 here, whatever `check` holds. The direction goes out again as the word at 84: 2
  // to take, 1 to save.
  p.word(24, take ? check : 0);
  FillMachineId(*app, p.at(48));
  p.word(80, uint32_t(app->GetOwnSeatSilver())).word(84, take ? 2 : 1);
  auto on_reply = [&](uint32_t code, const uint8_t* reply, uint32_t length) {
    ReplyWords words(id, reply, length);
    const char* title = app->GetWindowTitle();
    // Codes handled in both directions come first, then those of one direction. What neither
    // switch returns for ends at GetSafeBoxErrorText, which has a text for every code.
    switch (code) {
      case kResultDone:
        if (take) err_text = "银子已经成功划入您指定的游戏。";
        return 1;
      case 60042: err_text = FormatText("系统禁止在【%s】里存放银子。", title); return 0;
      case 60005:
        err_text = take ? "您的保险箱里的银子不够。" : "您的划帐数额超过现在拥有的金额。";
        return 0;
      case 229601: err_text = "正在玩的游戏不能划帐。"; return 0;
      case 229600: err_text = "已经准备的游戏不能划帐。"; return 0;
      default: break;
    }
    if (take) {
      switch (code) {
        case 1011: err_text = "保护密码计算结果错误。"; return 0;
        case 60029:
          err_text = "由于您连续的保护密码计算结果错误,系统禁止您在这段时间内取银子。";
          return 0;
        case 229604:
          err_text = FormatText("高于房间最高银子限制【%d两】。", int32_t(words.word(0)));
          return 0;
        case 60086: {
          const int32_t used = int32_t(words.word(0));
          const int32_t limit = int32_t(words.word(1));
          // In 64 bits, because limit - used can leave the 32-bit range. A limit of 5000 with 3200
          // used leaves 1800; 5000 used leaves 0 and gives the text for tomorrow.
          const int64_t remaining = int64_t(limit) - used;
          if (remaining < 1)
            err_text = FormatText("系统限定每日划入【%s】不能超过%d两，\r\n今天您已经超限，到明天才能划银。",
                              title, limit);
          else
            err_text = FormatText("系统限定每日划入【%s】不能超过%d两，\r\n今天您最多还可以划入%" PRId64 "两。",
                              title, limit, remaining);
          return 0;
        }
        case 60095: {
          const int64_t used = words.int64(0);
          const int64_t limit = words.int64(1);
          // Wrapping, as the server's own 64-bit arithmetic would.
          const auto remaining = int64_t(uint64_t(limit) - uint64_t(used));
          if (remaining <= 0)
            err_text = FormatText("系统限定每月划入游戏不能超过%" PRId64 "两，\r\n本月您已经超限，到下个月才能划银。",
                              limit);
          else
            err_text = FormatText("系统限定每月划入游戏总额不能超过%" PRId64 "两，\r\n本月您最多还可以划入%" PRId64 "两。",
                              limit, remaining);
          return 0;
        }
        default: break;
      }
    } else {
      switch (code) {
        case 229603:
          err_text = FormatText("低于房间最低银子限制【%d两】。", int32_t(words.word(0)));
          return 0;
        case 60070:
          err_text = FormatText("很抱歉，由于您在初次进入游戏房间时获赠了银两，\r\n请您至少玩 %d 局才能转出。",
                            int32_t(words.word(0)));
          return 0;
        case 60071:
          err_text = FormatText("很抱歉，由于您在初次进入游戏房间时获赠了银两，\r\n请您至少玩 %d 分钟才能转出。",
                            int32_t(words.word(0)));
          return 0;
        case 60092: {
          const uint32_t a = words.word(0);
          const uint32_t b = words.word(1);
          // Unsigned subtraction cannot overflow, as a signed one could. With a = 5000 and b =
          // 2000 the caller's amount becomes 3000, and the text names 3000 to move and 2000 to
          // keep.
          amount = int32_t(a - b);
          err_text = FormatText("很抱歉，由于您在初次进入游戏房间时获赠了银两,系统只允许你转出%d两。(至少保留%d两)",
                            amount, int32_t(b));
          return 0;
        }
        default: break;
      }
    }
    GetSafeBoxErrorText(err_text, code);
    return 0;
  };
  return Exchange(err_text, id, p.all(), on_reply, &result);
}

int CGameChannel::GetAllowanceConfig(std::string& err_text, uint32_t value,
                                     std::span<uint8_t, 124> out) {
  CGameAppServices* app = GetGameApp();
  if (!app) return 0;
  Payload p = Prefixed(*app, 320);
  p.word(20, value);
  return Exchange(err_text, 214010, p.all(), [&](uint32_t result, const uint8_t* reply,
                                                 uint32_t length) {
    if (result != kResultDone || length == 0) return 0;
    CopyZeroFilled(out, reply, length);
    return 1;
  });
}

int CGameChannel::TakeAllowance(std::string& err_text, uint32_t value, uint32_t kind,
                                int32_t& amount) {
  return AllowanceRequest(err_text, 214000, value, kind, amount);
}

int CGameChannel::TakeAllowance2(std::string& err_text, uint32_t value, uint32_t kind,
                                 int32_t& amount) {
  return AllowanceRequest(err_text, 214001, value, kind, amount);
}

int CGameChannel::AllowanceRequest(std::string& err_text, uint32_t id, uint32_t value,
                                   uint32_t kind, int32_t& amount) {
  CGameAppServices* app = GetGameApp();
  // A refused call leaves the caller's amount as it was.
  if (!app || kind > 1 || app->IsLooker()) return 0;
  // From here on a failure leaves the amount at 0, so an old figure cannot pass for a grant.
  amount = 0;
  const bool second = id == 214001;
  Payload p = Prefixed(*app, second ? 136 : 104);
  // The name field covers bytes 16 to 51 and holds up to 35 bytes and a NUL, so the value at 52
  // follows it directly.
  p.text(16, 36, app->GetOwnUserName()).word(52, value).word(56, kind);
  if (second) FillMachineId(*app, p.at(72));
  return Exchange(err_text, id, p.all(), [&](uint32_t result, const uint8_t* reply,
                                             uint32_t length) {
    if (result != kResultDone) return 0;
    amount = int32_t(ReplyWords(id, reply, length).word(0));
    return 1;
  });
}

// --- texts -------------------------------------------------------------------

void CGameChannel::GetSafeBoxErrorText(std::string& err_text, uint32_t code) {
  // The default sets a text for any other code, so a text that SendRequest or the caller left is
  // replaced in each case.
  switch (code) {
    case 60017: err_text = "该功能暂不支持。"; break;
    case 60019: err_text = "非常抱歉，系统正在维护中，请稍候再操作。"; break;
    case 60023:
    case 60027: err_text = "请求失败，请您重新登录大厅进行身份验证。"; break;
    case 60038: err_text = "密码位数不正确。"; break;
    case 60039: err_text = "请先登录游戏大厅。"; break;
    case 60040: err_text = "对不起，此房间已关闭，请到别的房间。"; break;
    case 60050: err_text = "该房间暂时关闭，请换一个房间。"; break;
    case 60078: err_text = "房间未开放。"; break;
    case 60087: err_text = "服务器繁忙！"; break;
    case 60101: err_text = "帐户已被禁用，请与管理员联系。"; break;
    default: err_text = "操作失败！"; break;
  }
}

void CGameChannel::GetErrorText(std::string& err_text, uint32_t code) {
  // An unknown code leaves err_text alone, and NameEnterRefusal depends on it: with a default
  // here, its text with the code's number would never appear. Some codes read differently from the
  // safe box table, 60023 for one, so the two cannot simply be merged.
  switch (code) {
    case 1000: err_text = "对象不存在。"; break;
    case 1001: err_text = "对象已存在。"; break;
    case 1010: err_text = "请求处理失败。"; break;
    case 1011: err_text = "无效的参数。"; break;
    case 1020: err_text = "密码错误。"; break;
    case 10000: err_text = "不支持的请求。"; break;
    case 60017: err_text = "该功能暂不支持。"; break;
    case 60019: err_text = "非常抱歉，系统正在维护中，请稍候再操作。"; break;
    case 60021: err_text = "密码太简单，容易被盗号，请换一个密码。"; break;
    case 60023: err_text = "与服务器连接已经断开。"; break;
    case 60027: err_text = "请求失败，请您重新登录大厅进行身份验证。"; break;
    case 60035: err_text = "没有许可！"; break;
    case 60038: err_text = "密码位数不正确。"; break;
    case 60039: err_text = "请先登录游戏大厅。"; break;
    case 60040: err_text = "对不起，此房间已关闭，请到别的房间。"; break;
    case 60043: err_text = "用户名位数不正确。"; break;
    case 60050: err_text = "该房间暂时关闭，请换一个房间。"; break;
    case 60060: err_text = "身份证号码无效，请准确输入您本人的身份证号码。"; break;
    case 60061: err_text = "真实姓名无效，请准确输入您本人的真实姓名。"; break;
    case 60078: err_text = "房间未开放。"; break;
    case 60087: err_text = "服务器繁忙！"; break;
    case 60101: err_text = "帐户已被禁用，请与管理员联系。"; break;
    default: break;
  }
}
