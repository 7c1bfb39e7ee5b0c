// The game channel's requests through a channel that captures what they send
// and answers from a script: exact payloads, the preconditions that send
// nothing, and what every answer does.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "net/net_log.h"
#include "tests/support/fake_game_app.h"
#include "tests/support/headless_platform.h"
#include "tests/support/words.h"

namespace game_requests_test {

using test::WireWords;

using test::CaptureChannel;
using test::FakeGameApp;
using Answer = CaptureChannel::Answer;

// Expected payload bytes, written at offsets over zeros.
struct Bytes {
  // Sized once by the constructor. The setters replace bytes in place, so the length stays right
  // only while offset plus data fits; std::string::replace would lengthen the string for data that
  // runs over the end.
  std::string b;
  explicit Bytes(size_t n) : b(n, '\0') {}
  // Writes one 32-bit word, low byte first: w(4, 501) puts F5 01 00 00 at offsets 4 to 7.
  Bytes& w(size_t offset, uint32_t v) {
    b.replace(offset, 4, WireWords({v}));
    return *this;
  }
  // Copies the text without a terminator; the zeros already in the buffer end it and pad its
  // field.
  Bytes& s(size_t offset, const std::string& text) {
    b.replace(offset, text.size(), text);
    return *this;
  }
  Bytes& machine(size_t offset) { return s(offset, "MACHINE-0001"); }
  // The fake application's {user, room, table, chair}.
  Bytes& prefix() { return w(0, 0x11223344).w(4, 501).w(8, 17).w(12, 3); }
};

// Every request here runs without a network. The channel reads its state from the fake
// application, records each payload in sent, and takes its reply from answers, so a test sets up
// the application, queues an answer, makes the call, and then looks at the return value, err and
// the application's recorded calls.
class GameRequests : public testing::Test {
 protected:
  void SetUp() override { channel.SetGameApp(&app); }

  // Queues an answer whose send succeeded, with no error text. Failed sends and server texts need
  // the other fields, so those tests assign channel.answers themselves, which also drops whatever
  // was still queued.
  Answer& Answer1(uint32_t result, std::string reply = {}) {
    channel.answers.push_back({1, result, std::move(reply), {}});
    return channel.answers.back();
  }

  test::HeadlessPlatform platform;  // the tick is fixed
  FakeGameApp app;
  CaptureChannel channel;
  std::string err;
};

using Call = std::function<int(CaptureChannel&)>;

// One request: the call that makes it, and the id, reply flag and complete payload that must come
// out of it. The bytes are compared whole, so a stray value in a padding area fails the row too.
struct PayloadCase {
  const char* name;
  Call call;
  uint32_t id;
  int want_reply;
  std::string bytes;
};

// The 108-byte record that EnterGame sends in each room. It is shared by the payload table and by
// the test that expects a further field behind it.
std::string EnterRecord() {
  return Bytes(108)
      .w(0, 0x11223344).w(4, 0x1005).w(8, 88).w(12, 501).w(16, 17).w(20, 3).machine(24)
      .w(88, 76076).b;
}

TEST_F(GameRequests, EveryRequestSendsItsExactPayload) {
  std::string e;
  // The save row sends this 600 at offset 20. The allowance rows further down pass the same
  // variable as their output, so the save row has to stay ahead of them.
  int32_t amount = 600;
  uint32_t result = 0;
  uint8_t box[32], pass[24], config[124];
  uint8_t reason[64];
  // The values 1 to 64 are all different and none is zero, so a shifted or shortened copy can't
  // match.
  for (int i = 0; i < 64; ++i) reason[i] = uint8_t(i + 1);
  // Five words, 20 bytes, with no data behind them although the last word says 8. The
  // message-state rows expect 20 at offset 28, which is the size passed in and not the count in
  // the header.
  const std::string header = WireWords({501, 0x11223344, 19840331, 0, 8});
  // Where a value depends on the argument there is a row for each side. Calling player 42 writes 5
  // at offset 20, while 43, whom the application doesn't know, gives 0xFFFFFFFF, that is -1. At
  // offset 16 the quit notice for user 99 has 1, and the leave for the own user id has 0.
  const std::vector<PayloadCase> cases = {
      {"leave query", [&](auto& c) { return c.QueryLeave(e); }, 201130, 1, Bytes(32).prefix().b},
      {"table refresh", [&](auto& c) { return c.Request201140(e); }, 201140, 1,
       Bytes(32).prefix().b},
      {"enter match", [&](auto& c) { return c.EnterGameEx(e); }, 201220, 1,
       Bytes(176).w(0, 0x11223344).w(4, 0x1005).w(8, 88).w(12, 0xABCD).w(16, 501).w(20, 17)
           .w(24, 3).machine(28).w(60, 0).w(64, 74074).w(68, 76076).b},
      {"enter without user field", [&](auto& c) { return c.EnterGame(e); }, 200110, 1,
       EnterRecord()},
      {"start check", [&](auto& c) { return c.Request201165(e); }, 201165, 1,
       Bytes(32).prefix().b},
      {"silver reward", [&](auto& c) { return c.TakeSilverReward(e, 500); }, 201303, 1,
       Bytes(192).w(0, 0x11223344).w(4, 88).w(8, 501).w(12, 17).w(16, 3).w(20, 500)
           .machine(28).b},
      {"start", [&](auto& c) { return c.SendStartGame(); }, 201160, 0, Bytes(32).prefix().b},
      {"201161", [&](auto& c) { return c.Request201161(); }, 201161, 0, Bytes(32).prefix().b},
      {"quit notice for another user", [&](auto& c) { return c.Request201120(99, 7); }, 201120,
       0,
       Bytes(96).w(0, 99).w(4, 501).w(8, 17).w(12, 7).w(16, 1).w(20, 17).w(24, 3)
           .w(28, 0x11223344).machine(32).b},
      {"leave for oneself", [&](auto& c) { return c.LeaveGame(e, 0x11223344, 2); }, 201125, 1,
       Bytes(96).w(0, 0x11223344).w(4, 501).w(8, 17).w(12, 2).w(16, 0).w(20, 17).w(24, 3)
           .w(28, 0x11223344).machine(32).b},
      {"text message", [&](auto& c) { return c.Request201210("hello"); }, 201210, 0,
       Bytes(128).prefix().machine(16).s(48, "hello").b},
      {"chat", [&](auto& c) { return c.SendChat("hi all"); }, 201211, 0,
       Bytes(128).prefix().machine(16).s(48, "hi all").b},
      {"call a seated player", [&](auto& c) { return c.CallPlayer(42); }, 201200, 0,
       Bytes(40).prefix().w(16, 42).w(20, 5).b},
      {"call an unknown player", [&](auto& c) { return c.CallPlayer(43); }, 201200, 0,
       Bytes(40).prefix().w(16, 43).w(20, 0xFFFFFFFF).b},
      {"201180", [&](auto& c) { return c.Request201180(9); }, 201180, 0,
       Bytes(36).prefix().w(16, 9).b},
      {"pulse", [&](auto& c) { return c.SendPulse(); }, 201020, 0,
       Bytes(16).w(0, 0x11223344).b},
      {"201221", [&](auto& c) { return c.Request201221(); }, 201221, 0,
       Bytes(32).w(0, 0x11223344).w(4, 0xABCD).w(8, 501).w(12, 76076).b},
      {"message state of a game message",
       [&](auto& c) {
         // For notice 229500 the third word of the header, 19840331, is copied to offset 24 of the
         // report.
         return c.ReportMessageState(229500, reinterpret_cast<const uint8_t*>(header.data()),
                                     uint32_t(header.size()));
       },
       201162, 0,
       Bytes(128).w(0, 0x11223344).w(4, 501).w(8, 17).w(12, 17).w(16, 0).w(20, 229500)
           .w(24, 19840331).w(28, 20).w(32, 0xFFFFF000).w(36, 229500).w(40, 19840330)
           .w(44, 48).w(48, 1000).b},
      {"message state of another notice",
       [&](auto& c) {
         // The same bytes under another notice id: offset 24 must stay zero, because only a game
         // message is read as having this header.
         return c.ReportMessageState(201211, reinterpret_cast<const uint8_t*>(header.data()),
                                     uint32_t(header.size()));
       },
       201162, 0,
       Bytes(128).w(0, 0x11223344).w(4, 501).w(8, 17).w(12, 17).w(20, 201211).w(28, 20)
           .w(32, 0xFFFFF000).w(36, 229500).w(40, 19840330).w(44, 48).w(48, 1000).b},
      {"201230", [&](auto& c) { return c.Request201230(6); }, 201230, 0,
       Bytes(32).w(0, 501).w(4, 0x11223344).w(8, 6).b},
      {"match sign-up", [&](auto& c) { return c.Request201231(); }, 201231, 0,
       Bytes(56).w(0, 0x11223344).w(4, 88).w(8, 501).b},
      {"match give-up", [&](auto& c) { return c.Request201232(); }, 201232, 0,
       Bytes(56).w(0, 0x11223344).w(4, 88).w(8, 501).b},
      {"forced exit", [&](auto& c) { return c.Request201212(reason); }, 201212, 0,
       Bytes(84).prefix().s(20, std::string(reinterpret_cast<char*>(reason), 64)).b},
      {"exit answer", [&](auto& c) { return c.AnswerExitRequest(42, 1); }, 201213, 0,
       Bytes(40).prefix().w(16, 42).w(20, 1).b},
      {"look-on answer", [&](auto& c) { return c.AnswerLookOn(42, 0); }, 229560, 0,
       Bytes(40).prefix().w(16, 42).b},
      {"214102", [&](auto& c) { return c.Request214102(); }, 214102, 0,
       Bytes(428).prefix().s(28, "Player").machine(60).b},
      {"214104", [&](auto& c) { return c.Request214104(); }, 214104, 0,
       Bytes(428).prefix().s(28, "Player").machine(60).b},
      {"change table", [&](auto& c) { return c.ChangeTable(e); }, 201300, 1,
       Bytes(32).prefix().b},
      {"safe box", [&](auto& c) { return c.QuerySafeBox(e, box); }, 200040, 1,
       Bytes(76).w(0, 0x11223344).w(4, 88).machine(12).b},
      {"save", [&](auto& c) { return c.SaveToSafeBox(e, amount, result); }, 200042, 1,
       Bytes(112).w(0, 0x11223344).w(4, 88).w(8, 501).w(12, 17).w(16, 3).w(20, 600)
           .machine(48).w(80, 1234).w(84, 1).b},
      {"take", [&](auto& c) { return c.TakeFromSafeBox(e, 700, 31337); }, 200041, 1,
       Bytes(112).w(0, 0x11223344).w(4, 88).w(8, 501).w(12, 17).w(16, 3).w(20, 700)
           .w(24, 31337).machine(48).w(80, 1234).w(84, 2).b},
      {"password challenge", [&](auto& c) { return c.QuerySafeBoxPassword(e, pass, result); },
       200043, 1, Bytes(76).w(0, 0x11223344).w(4, 88).machine(12).b},
      {"allowance settings", [&](auto& c) { return c.GetAllowanceConfig(e, 4, config); },
       214010, 1, Bytes(320).prefix().w(20, 4).b},
      {"allowance", [&](auto& c) { return c.TakeAllowance(e, 3, 1, amount); }, 214000, 1,
       Bytes(104).prefix().s(16, "Player").w(52, 3).w(56, 1).b},
      {"allowance, second form", [&](auto& c) { return c.TakeAllowance2(e, 3, 0, amount); },
       214001, 1, Bytes(136).prefix().s(16, "Player").w(52, 3).machine(72).b},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Rows share one channel, so the list is emptied for sent[0] to be this row's request. The
    // size is asserted before the element is read, as a call that sent nothing would leave no
    // element there.
    channel.sent.clear();
    c.call(channel);
    ASSERT_EQ(channel.sent.size(), 1u);
    EXPECT_EQ(channel.sent[0].id, c.id);
    EXPECT_EQ(channel.sent[0].want_reply, c.want_reply);
    // Both sides are compared as printed text, so that zeros and other unprintable bytes appear as
    // escapes when a row fails.
    EXPECT_EQ(testing::PrintToString(channel.sent[0].payload), testing::PrintToString(c.bytes));
  }
}

// Runs EnterGame twice, first with only the user-record option set and then with every option but
// that one. The payload is 108 + 136 = 244 bytes the first time and 108 the second, so no other
// option bit may add the field.
TEST_F(GameRequests, EnterSendsTheUserFieldOnlyWhenTheRoomAsksForIt) {
  app.room_options = kRoomOptionSendUserRecord;
  channel.EnterGame(err);
  ASSERT_EQ(channel.sent.size(), 1u);
  // The record, then the compact own record in a 136-byte field.
  EXPECT_EQ(channel.sent[0].payload,
            EnterRecord() + Bytes(136).w(0, 0x11223344).w(4, 0x1005).b);
  // The list isn't cleared between the two calls, which is why the second request is sent[1].
  app.room_options = ~kRoomOptionSendUserRecord;
  channel.EnterGame(err);
  EXPECT_EQ(channel.sent[1].payload.size(), 108u);
}

// The limit counts bytes, but the cut has to respect double-byte characters. With 59 plain bytes
// the wide character takes bytes 60 and 61 and is kept, and the y behind it is dropped. With 60
// plain bytes it would take 61 and 62, so cutting at 61 would leave a lone lead byte, and only 60
// bytes go out.
TEST_F(GameRequests, ChatSendsAtMost61BytesAndNeverHalfACharacter) {
  const std::string wide = "\xC4\xE3";  // one double-byte character
  struct Case {
    // Input to SendChat. The last row is only three bytes long, so it shows that a lead byte with
    // nothing behind it is removed even when no cut is needed.
    const char* name;
    std::string text;
    std::string sent;
  } cases[] = {
      {"short", "abc", "abc"},
      {"long plain text is cut at 61", std::string(70, 'x'), std::string(61, 'x')},
      {"a character ending at byte 61 fits", std::string(59, 'x') + wide + "y",
       std::string(59, 'x') + wide},
      {"a character across byte 61 is left out", std::string(60, 'x') + wide,
       std::string(60, 'x')},
      {"a lead byte before the end is left out", "ab\xC4", "ab"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    channel.sent.clear();
    EXPECT_EQ(channel.SendChat(c.text.c_str()), 1);
    ASSERT_EQ(channel.sent.size(), 1u);
    const std::string& p = channel.sent[0].payload;
    ASSERT_EQ(p.size(), 128u);
    // The text field starts at 48, behind the 16-byte prefix and 32 bytes for the machine text,
    // and is 80 bytes long. Whatever the cut left out must be zero there, not leftover text.
    EXPECT_EQ(p.substr(48), c.sent + std::string(80 - c.sent.size(), '\0'));
  }
}

// Each row breaks one precondition of one call, and the call must return 0 before anything reaches
// the channel. Most refusals are silent and leave err empty; transfers the room forbids and a
// missing own record must give a text.
TEST_F(GameRequests, RefusedPreconditionsSendNothing) {
  // Not zero, so that a refused allowance claim can be told from a sent one, which clears the
  // amount before its answer is read.
  int32_t amount = 55;
  uint32_t result = 0;
  uint8_t box[32] = {};
  struct Case {
    const char* name;
    // Changes the default application just enough to cause the refusal. Request201302 needs both
    // option bits 0x80 and 0x2, so there is a row with each bit alone.
    std::function<void(FakeGameApp&)> setup;
    Call call;
    const char* err;
  } cases[] = {
      {"onlooker changes table", [](auto& a) { a.looker = true; },
       [&](auto& c) { return c.ChangeTable(err); }, ""},
      {"onlooker opens the safe box", [](auto& a) { a.looker = true; },
       [&](auto& c) { return c.QuerySafeBox(err, box); }, ""},
      {"onlooker claims the allowance", [](auto& a) { a.looker = true; },
       [&](auto& c) { return c.TakeAllowance(err, 0, 1, amount); }, ""},
      {"allowance of kind 2", [](auto&) {}, [&](auto& c) { return c.TakeAllowance2(err, 0, 2, amount); },
       ""},
      {"random-table start check without bit 0x80", [](auto& a) { a.room_options = 0x2; },
       [&](auto& c) { return c.Request201302(err); }, ""},
      {"random-table start check without bit 2", [](auto& a) { a.room_options = 0x80; },
       [&](auto& c) { return c.Request201302(err); }, ""},
      {"random-table start check by an onlooker",
       [](auto& a) {
         // 0x82 is 0x80 and 0x2 together, so the option check passes and only the onlooker flag
         // can be what refuses the call.
         a.room_options = 0x82;
         a.looker = true;
       },
       [&](auto& c) { return c.Request201302(err); }, ""},
      // A transfer the room does not allow is never silent: it says so.
      {"save without transfers allowed", [](auto& a) { a.safe_box_allowed = false; },
       [&](auto& c) { return c.SaveToSafeBox(err, amount, result); },
       "系统禁止在【Tavrel】里存放银子。"},
      {"take without transfers allowed", [](auto& a) { a.safe_box_allowed = false; },
       [&](auto& c) { return c.TakeFromSafeBox(err, 10, 0); }, "系统禁止在【Tavrel】里存放银子。"},
      {"reward below 0", [](auto&) {}, [&](auto& c) { return c.TakeSilverReward(err, -1); }, ""},
      {"enter without own record", [](auto& a) { a.has_own_record = false; },
       [&](auto& c) { return c.EnterGame(err); }, "对象不存在。"},
      {"enter a match without own record", [](auto& a) { a.has_own_record = false; },
       [&](auto& c) { return c.EnterGameEx(err); }, "对象不存在。"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new application for each row, so that one row's setup can't be the reason for the next
    // row's refusal.
    FakeGameApp fresh;
    c.setup(fresh);
    channel.SetGameApp(&fresh);
    channel.sent.clear();
    // err is shared by the rows and a silent refusal doesn't touch it, so a text from the row
    // before would be taken for this one's.
    err.clear();
    EXPECT_EQ(c.call(channel), 0);
    EXPECT_TRUE(channel.sent.empty());
    EXPECT_EQ(err, c.err);
    EXPECT_EQ(amount, 55) << "a refused call keeps the caller's amount";
  }
}

// One answer to EnterGame and what it must lead to: the return value, the application calls in
// order, and the text. The text counts only for rows that return 0; a row that returns 1 must
// leave err empty.
struct ReplyCase {
  const char* name;
  bool looker;
  Answer answer;
  int returns;
  std::vector<std::string> calls;
  std::string err;
};

// Only 210200, 210210 and 210220 enter. For these SetEnterReplyValue comes first, with 1 only when
// a player who isn't an onlooker gets 210210, and then the handler named after the code. Any other
// outcome calls nothing and must end with a reason in err: the client's own text for the code, the
// server's text, or a sentence that quotes the number.
TEST_F(GameRequests, EnterRepliesCallTheApplication) {
  // Three words, 12 bytes, which is the length behind the colon in the expected handler calls.
  const std::string reply = WireWords({1, 2, 3});
  const std::vector<ReplyCase> cases = {
      {"entered", false, {1, 210200, reply, ""}, 1,
       {"SetEnterReplyValue:0", "OnEnterReply210200:12"}, ""},
      {"entered a table in play", false, {1, 210210, reply, ""}, 1,
       {"SetEnterReplyValue:1", "OnEnterReply210210:12"}, ""},
      {"looking on at a table in play", true, {1, 210210, reply, ""}, 1,
       {"SetEnterReplyValue:0", "OnEnterReply210210:12"}, ""},
      {"entered a finished table", false, {1, 210220, reply, ""}, 1,
       {"SetEnterReplyValue:0", "OnEnterReply210220:12"}, ""},
      {"result still being filed", false, {1, 210087, "", ""}, 0, {},
       "进入游戏失败，请等待本局结果提交。"},
      {"another result keeps its text", false, {1, 210020, "", ""}, 0, {},
       "没有空余的旁观位置。"},
      {"failed send", false, {0, 0, "", "请求发送失败。"}, 0, {}, "服务器未回应登入请求!"},
      {"time-out", false, {0, 1030, "", "请求处理超时。"}, 0, {}, "服务器未回应登入请求!"},
      {"the server's own text", false, {0, 60031, "", "房间已满"}, 0, {}, "房间已满"},
      {"the server's empty text", false, {0, 60031, "", ""}, 0, {},
       "服务器拒绝了进入请求，没有说明原因。"},
      {"a server code of the wider table", false, {1, 60040, "", ""}, 0, {},
       "对不起，此房间已关闭，请到别的房间。"},
      {"a code no table knows", false, {1, 10100, "", ""}, 0, {},
       "服务器没有接受进入请求（回应代码 10100）。"},
      {"the done code, which enters nothing", false, {1, 10, "", ""}, 0, {},
       "服务器没有接受进入请求（回应代码 10）。"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    app.looker = c.looker;
    app.calls.clear();
    err = "no connection";  // what the caller held is never the reason
    channel.answers = {c.answer};
    EXPECT_EQ(channel.EnterGame(err), c.returns);
    // EnterGame also has the application pack the user record. That belongs to building the
    // request, so it is taken out before the calls made for the answer are compared.
    std::erase(app.calls, "PackUserRecord");
    EXPECT_EQ(app.calls, c.calls);
    EXPECT_EQ(err, c.returns ? "" : c.err);
    // Answered: every result but a failed send (a text reply is the server's).
    EXPECT_TRUE(channel.LastEnterAnswer().asked);
    // The flag tells whether the server spoke, not whether the call worked. The time-out row has
    // ok 0 and result 1030 and so counts as unanswered, while 60031 has ok 0 too but carries the
    // server's words. The result is kept in either case.
    EXPECT_EQ(channel.LastEnterAnswer().answered, c.answer.ok || c.answer.result == 60031);
    EXPECT_EQ(channel.LastEnterAnswer().result, c.answer.result);
  }
}

// The destination size limits each copy. Of 2000 bytes only kEnterReplyBlockBytes arrive, and of a
// table reply 100 bytes too long only sizeof(TableRecord). A reply shorter than the record is
// copied as far as it goes.
TEST_F(GameRequests, EnterCopiesTheReplyIntoItsRecordAndNoFurther) {
  // A reply larger than the block fills it and stops there.
  Answer1(210200, std::string(2000, '\x5A'));
  EXPECT_EQ(channel.EnterGame(err), 1);
  EXPECT_EQ(app.enter_block, std::vector<uint8_t>(kEnterReplyBlockBytes, 0x5A));
  // A short one overwrites only its own bytes.
  Answer1(210220, "abc");
  EXPECT_EQ(channel.EnterGame(err), 1);
  // The fake fills its table record with 0xEE, so the fourth byte shows that nothing was written
  // behind the three that came. The safe box query differs here: it zeroes the rest of its record.
  EXPECT_EQ(std::string(app.table_record.begin(), app.table_record.begin() + 4), "abc\xEE");
  Answer1(210220, std::string(sizeof(TableRecord) + 100, '\x11'));
  EXPECT_EQ(channel.EnterGame(err), 1);
  EXPECT_EQ(app.table_record, std::vector<uint8_t>(sizeof(TableRecord), 0x11));
}

// For a seated player in a random-table room the reply holds several entries: the word at offset 8
// chooses one, and entry n starts at 60 + 136 * n. Entry 1 starts at 196, so a reply of 199 bytes
// has three bytes of it, 1, 2 and 3, and the record's fourth byte stays 0xEE. In the other cases
// the record is filled from the start of the reply.
TEST_F(GameRequests, RandomTableEnterCopiesFromTheChosenEntry) {
  struct Case {
    const char* name;
    bool random_room;
    bool looker;
    // Comes from the server and so can have any value. Entry 5 would start at 60 + 680 = 740, past
    // a reply of 300 bytes. 0xFFFFFFFF read as -1 would give 60 - 136 = -76, in front of the
    // reply. Both must copy nothing.
    uint32_t entry;
    size_t reply_size;
    // True for both out-of-range entries as well: the seats are updated from the reply even when
    // no table record could be copied.
    bool updates_seats;
    std::string table_head;  // the first bytes of the table record afterwards
  } cases[] = {
      {"entry 1 of a random room", true, false, 1, 60 + 136 + 3, true, "\x01\x02\x03\xEE"},
      {"an entry past the end copies nothing", true, false, 5, 300, true, "\xEE\xEE\xEE\xEE"},
      {"a huge entry does not wrap round", true, false, 0xFFFFFFFF, 300, true,
       "\xEE\xEE\xEE\xEE"},
      {"an onlooker takes the whole reply", true, true, 1, 300, false, std::string("\x00\x00\x00\x00", 4)},
      {"a fixed-table room takes the whole reply", false, false, 1, 300, false,
       std::string("\x00\x00\x00\x00", 4)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeGameApp fresh;
    fresh.room_options = c.random_room ? kRoomOptionRandomTable : 0;
    fresh.looker = c.looker;
    channel.SetGameApp(&fresh);
    std::string reply(c.reply_size, '\0');
    reply.replace(8, 4, WireWords({c.entry}));
    // Numbers the bytes from 196 on as 1, 2, 3 and so on, and everything before them but the entry
    // word stays zero. The first bytes of the record therefore tell which offset the copy started
    // from.
    for (size_t i = 60 + 136; i < reply.size(); ++i) reply[i] = char(i - 60 - 136 + 1);
    Answer1(210210, reply);
    EXPECT_EQ(channel.EnterGame(err), 1);
    EXPECT_EQ(std::string(fresh.table_record.begin(), fresh.table_record.begin() + 4),
              c.table_head);
    // The number behind the colon is the length handed over, so this also checks that the
    // application gets the whole reply and not just the chosen entry.
    const bool updated = std::find(fresh.calls.begin(), fresh.calls.end(),
                                   "UpdateOtherSeats:" + std::to_string(c.reply_size)) !=
                         fresh.calls.end();
    EXPECT_EQ(updated, c.updates_seats);
  }
}

// Each listed code leads to exactly one application call and a return of 1, also where the answer
// means the player did not get in, such as 210521. A return of 1 from EnterGameEx therefore says
// that the application has dealt with the answer, and 0 says that err holds the reason.
TEST_F(GameRequests, MatchEnterRepliesCallTheirOperation) {
  const std::pair<uint32_t, const char*> codes[] = {
      {210500, "OnMatchEntered"},        {210521, "OnMatchNoSignUp"},
      {210530, "CloseAfterText"},        {210531, "OnMatchWashout"},
      {210533, "OnMatchStarted"},        {210534, "OnMatchEnd"},
      {210536, "OnMatchSystemCancel"},   {210537, "OnMatchSelfCancel"},
      {210538, "OnMatchWaitSignUpCheck"}, {210539, "OnMatchSystemRejected"},
      {210540, "OnMatchLate"},
  };
  for (const auto& [code, call] : codes) {
    SCOPED_TRACE(call);
    app.calls.clear();
    // The two bytes are there to be counted: the expected calls end in ":2", the length of the
    // reply passed on.
    Answer1(code, "xy");
    EXPECT_EQ(channel.EnterGameEx(err), 1);
    EXPECT_EQ(app.calls, std::vector<std::string>{std::string(call) + ":2"});
  }
  app.calls.clear();
  // 210535 lies in the middle of the handled codes but has no operation of its own, only a text
  // and a return of 0.
  Answer1(210535);
  EXPECT_EQ(channel.EnterGameEx(err), 0);
  EXPECT_TRUE(app.calls.empty());
  EXPECT_EQ(err, "进入游戏失败，请重新开始。");
  // A match answer the client does not know, or none with the done code.
  Answer1(kResultDone);
  err = "no connection";
  EXPECT_EQ(channel.EnterGameEx(err), 0);
  EXPECT_EQ(err, "服务器没有接受进入请求（回应代码 10）。");
  Answer1(60017);
  EXPECT_EQ(channel.EnterGameEx(err), 0);
  EXPECT_EQ(err, "该功能暂不支持。");
  EXPECT_EQ(channel.LastEnterAnswer().result, 60017u);
  EXPECT_TRUE(channel.LastEnterAnswer().answered);
  // A failed send must replace its own error text with the no-answer one, as EnterGame does.
  channel.answers = {{0, 0, "", "请求发送失败。"}};
  EXPECT_EQ(channel.EnterGameEx(err), 0);
  EXPECT_EQ(err, "服务器未回应登入请求!");
}

// LeaveGame returns 1 when the server holds the player back, with the reason in err. It returns 0
// both when leaving is allowed and when the send failed, and only the text tells these two apart.
// QueryLeave returns 1 for 210030 alone among the codes tried, and stores the reply's first word
// as the room flags whichever code came.
TEST_F(GameRequests, LeaveAndLeaveQueryAnswers) {
  struct Case {
    const char* name;
    Answer answer;
    int returns;
    std::string err;
  } cases[] = {
      {"keep playing", {1, 210086, "", ""}, 1,
       "生命不息，战斗不止，请继续游戏。\r\n(如果游戏中有玩家长时间不活动，请您等待2分钟后再退出)"},
      {"random seat wait", {1, 210085, WireWords({30}), ""}, 1,
       "系统已经为您分配了随机桌位，\r\n\r\n必须再等 30 秒钟才能离开。"},
      {"random seat wait without its word", {1, 210085, "", ""}, 1,
       "系统已经为您分配了随机桌位，\r\n\r\n必须再等 0 秒钟才能离开。"},
      {"result being filed", {1, 210087, "", ""}, 1, "离开游戏失败，请等待本局结果提交。"},
      {"allowed", {1, 10, "", ""}, 0, ""},
      {"failed send", {0, 0, "", "请求发送失败。"}, 0, "请求发送失败。"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    err.clear();
    // Assigned rather than appended, so that each row starts with its own answer and no other.
    channel.answers = {c.answer};
    EXPECT_EQ(channel.LeaveGame(err, app.user_id, 0), c.returns);
    EXPECT_EQ(err, c.err);
  }

  Answer1(210030, WireWords({0x55}));
  EXPECT_EQ(channel.QueryLeave(err), 1);
  EXPECT_EQ(app.room_flags, 0x55u);
  // Two bytes, low one first, make 0x0201 once the upper half is filled with zeros.
  Answer1(10, "\x01\x02");  // a short word reads its missing bytes as 0
  EXPECT_EQ(channel.QueryLeave(err), 0);
  EXPECT_EQ(app.room_flags, 0x0201u);
  Answer1(210030);  // no data: the flags stay
  EXPECT_EQ(channel.QueryLeave(err), 1);
  EXPECT_EQ(app.room_flags, 0x0201u);
}

// A reply that is too short is still used, with zeros for what is lacking, but it must leave a
// trace in the log. The 60095 text needs the amount used and the limit, 16 bytes, and gets 4: used
// becomes 5 and the limit 0, so the text names a limit of 0 and says it is exceeded.
TEST_F(GameRequests, ShortReplyLeavesOneLogLine) {
  std::vector<std::string> lines;
  SetLogCapture([&](std::string_view line) { lines.emplace_back(line); });
  Answer1(60095, WireWords({5}));  // wants two 64-bit words
  channel.TakeFromSafeBox(err, 1, 0);
  // The capture refers to the local list, so it has to be taken off before the test can return,
  // and the assertion below may do that early.
  SetLogCapture(nullptr);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("request 200041"), std::string::npos) << lines[0];
  EXPECT_EQ(err, "系统限定每月划入游戏不能超过0两，\r\n本月您已经超限，到下个月才能划银。");
}

// Covers the answers where the application often does the talking: a start check that passes or
// fails on silver and a table change asked too often leave err empty and make a call instead. The
// prompts get the reply data, whose length stands behind the colon.
TEST_F(GameRequests, RewardTableChangeAndStartCheckAnswers) {
  struct Case {
    const char* name;
    Call call;
    Answer answer;
    int returns;
    std::string err;
    // Application calls in order, with any system text added last as "system:" and the text, so
    // one comparison covers both.
    std::vector<std::string> calls;
  } cases[] = {
      {"reward done", [&](auto& c) { return c.TakeSilverReward(err, 5); }, {1, 10, "", ""}, 1,
       "", {}},
      {"reward failed", [&](auto& c) { return c.TakeSilverReward(err, 5); },
       {1, 10100, "", ""}, 0, "请求处理失败。", {}},
      {"reward over the room's limit", [&](auto& c) { return c.TakeSilverReward(err, 5); },
       {1, 229604, WireWords({8000}), ""}, 0, "高于房间最高银子限制【8000两】。", {}},
      {"reward in a room without silver", [&](auto& c) { return c.TakeSilverReward(err, 5); },
       {1, 60042, "", ""}, 0, "系统禁止在【Tavrel】里存放银子。", {}},
      {"reward with a general error", [&](auto& c) { return c.TakeSilverReward(err, 5); },
       {1, 1020, "", ""}, 0, "密码错误。", {}},
      {"table changed", [&](auto& c) { return c.ChangeTable(err); }, {1, 10, "", ""}, 1, "", {}},
      {"table changes too often", [&](auto& c) { return c.ChangeTable(err); },
       {1, 210550, "", ""}, 0, "", {"system: <z=tv系统通知> <c=255>您的换桌操作过于频繁，请稍等片刻!\r\n"}},
      {"table change refused", [&](auto& c) { return c.ChangeTable(err); }, {1, 1000, "", ""},
       0, "对象不存在。", {}},
      {"start check passed", [&](auto& c) { return c.Request201165(err); }, {1, 10, "", ""}, 1,
       "", {"OnStartCheckPassed"}},
      {"too little silver", [&](auto& c) { return c.Request201165(err); },
       {1, 210541, "abcd", ""}, 0, "", {"PromptTooLittleSilver:4"}},
      {"too much silver", [&](auto& c) { return c.Request201165(err); },
       {1, 210542, "ab", ""}, 0, "", {"PromptTooMuchSilver:2"}},
      {"random-table check passed", [&](auto& c) { return c.Request201302(err); },
       {1, 10, "", ""}, 1, "", {"OnStartCheckPassed"}},
      {"random-table too little silver", [&](auto& c) { return c.Request201302(err); },
       {1, 210541, "", ""}, 0, "", {"PromptTooLittleSilver:0"}},
      {"table refreshed", [&](auto& c) { return c.Request201140(err); }, {1, 10, "tbl", ""}, 1,
       "", {}},
      {"table refresh without data", [&](auto& c) { return c.Request201140(err); },
       {1, 10, "", ""}, 0, "", {}},
  };
  // Both bits that Request201302 asks for; without them its rows would be refused before any
  // answer was read.
  app.room_options = 0x82;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    err.clear();
    app.calls.clear();
    app.system_text.clear();
    channel.answers = {c.answer};
    EXPECT_EQ(c.call(channel), c.returns);
    EXPECT_EQ(err, c.err);
    std::vector<std::string> calls = app.calls;
    if (!app.system_text.empty()) calls.push_back("system:" + app.system_text);
    EXPECT_EQ(calls, c.calls);
  }
  // Checked after the loop, so it covers two rows: the refresh wrote its three bytes over the 0xEE
  // fill, and the later refresh without data left them alone.
  EXPECT_EQ(std::string(app.table_record.begin(), app.table_record.begin() + 4), "tbl\xEE");
}

// Each code is answered once to a take and once to a save, because the two word many codes
// differently. 60086 and 60095 limit what goes into the game, so only the take explains them;
// 60070, 60071 and 60092 hold back what goes out, so only the save does. The other side falls back
// to its general failure text.
TEST_F(GameRequests, SafeBoxTransferAnswers) {
  const std::string title_day = "系统限定每日划入【Tavrel】不能超过1000两，\r\n";
  struct Case {
    uint32_t code;
    // Holds the numbers for the text. For 60086 they are used and limit: 400 and 1000 leave 600.
    // For 60095 both are 64-bit with the low word first: {0, 1} is 4294967296 and {0xDCD65000, 1}
    // is 8000000000, which leaves 3705032704, so 32-bit arithmetic would give wrong figures in the
    // text.
    std::string reply;
    std::string take;  // take's text (returns 1 only for 10)
    std::string save;
  } cases[] = {
      {10, "", "银子已经成功划入您指定的游戏。", ""},
      {60042, "", "系统禁止在【Tavrel】里存放银子。", "系统禁止在【Tavrel】里存放银子。"},
      {60005, "", "您的保险箱里的银子不够。", "您的划帐数额超过现在拥有的金额。"},
      {1011, "", "保护密码计算结果错误。", "操作失败！"},
      {60029, "", "由于您连续的保护密码计算结果错误,系统禁止您在这段时间内取银子。",
       "操作失败！"},
      {229601, "", "正在玩的游戏不能划帐。", "正在玩的游戏不能划帐。"},
      {229600, "", "已经准备的游戏不能划帐。", "已经准备的游戏不能划帐。"},
      {229604, WireWords({9000}), "高于房间最高银子限制【9000两】。", "操作失败！"},
      {229603, WireWords({100}), "操作失败！", "低于房间最低银子限制【100两】。"},
      {60086, WireWords({1000, 1000}), title_day + "今天您已经超限，到明天才能划银。", "操作失败！"},
      {60086, WireWords({400, 1000}), title_day + "今天您最多还可以划入600两。", "操作失败！"},
      {60095, WireWords({0, 1, 0xDCD65000, 1}),  // 4294967296 used of 8000000000
       "系统限定每月划入游戏总额不能超过8000000000两，\r\n本月您最多还可以划入3705032704两。",
       "操作失败！"},
      {60095, WireWords({5, 0, 5, 0}),
       "系统限定每月划入游戏不能超过5两，\r\n本月您已经超限，到下个月才能划银。", "操作失败！"},
      {60070, WireWords({3}), "操作失败！",
       "很抱歉，由于您在初次进入游戏房间时获赠了银两，\r\n请您至少玩 3 局才能转出。"},
      {60071, WireWords({45}), "操作失败！",
       "很抱歉，由于您在初次进入游戏房间时获赠了银两，\r\n请您至少玩 45 分钟才能转出。"},
      {60092, WireWords({500, 200}), "操作失败！",
       "很抱歉，由于您在初次进入游戏房间时获赠了银两,系统只允许你转出300两。(至少保留200两)"},
      {60087, "", "服务器繁忙！", "服务器繁忙！"},
      {12345, "", "操作失败！", "操作失败！"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    err.clear();
    Answer1(c.code, c.reply);
    EXPECT_EQ(channel.TakeFromSafeBox(err, 100, 0), c.code == 10 ? 1 : 0);
    EXPECT_EQ(err, c.take);
    err.clear();
    // The take used up the first answer, so the save needs one of its own.
    Answer1(c.code, c.reply);
    int32_t amount = 1000;
    uint32_t result = 0;
    EXPECT_EQ(channel.SaveToSafeBox(err, amount, result), c.code == 10 ? 1 : 0);
    EXPECT_EQ(err, c.save);
    // The caller gets the raw code on success and failure alike.
    EXPECT_EQ(result, c.code);
    // For 60092 the reply says 500 and 200, and the save puts the difference, 300, into the
    // caller's amount as the most that can be moved. With every other code the 1000 that was asked
    // for must stay.
    EXPECT_EQ(amount, c.code == 60092 ? 300 : 1000);
  }
}

// A copy needs both the done code and some data. It then fills the caller's record completely,
// cutting a long reply and zeroing what a short one lacks. In the other cases the record isn't
// touched, not even when a refusal comes with data.
TEST_F(GameRequests, SafeBoxQueriesCopyWithinTheirRecords) {
  struct Case {
    const char* name;
    uint32_t code;
    std::string reply;
    int returns;
    std::string record;  // the caller's 32 bytes afterwards
  } cases[] = {
      {"full", 10, std::string(32, 'q'), 1, std::string(32, 'q')},
      {"longer than the record", 10, std::string(100, 'q'), 1, std::string(32, 'q')},
      {"short: the rest is zero", 10, "abcde", 1, "abcde" + std::string(27, '\0')},
      {"no data", 10, "", 0, std::string(32, '\x77')},
      {"refused", 60040, "abc", 0, std::string(32, '\x77')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    uint8_t box[32];
    // 0x77 stands for the caller's old content: it shows apart an untouched record, one filled
    // with zeros and one filled from the reply.
    std::memset(box, 0x77, sizeof box);
    err.clear();
    Answer1(c.code, c.reply);
    EXPECT_EQ(channel.QuerySafeBox(err, box), c.returns);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(box), 32), c.record);
    // Only the refusal is checked for its text; the other rows all have the done code.
    if (c.code == 60040) {
      EXPECT_EQ(err, "对不起，此房间已关闭，请到别的房间。");
    }
  }
  // The password challenge: 24 bytes, the code to the caller, onlookers too.
  app.looker = true;
  uint8_t pass[24];
  uint32_t result = 0;
  // Six bytes more than the array holds, which the copy has to leave out.
  Answer1(10, std::string(30, 'p'));
  EXPECT_EQ(channel.QuerySafeBoxPassword(err, pass, result), 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(pass), 24), std::string(24, 'p'));
  Answer1(60017);
  EXPECT_EQ(channel.QuerySafeBoxPassword(err, pass, result), 0);
  EXPECT_EQ(result, 60017u);
  EXPECT_EQ(err, "该功能暂不支持。");
}

// The amount is taken from the reply only with the done code. A claim refused with 1000 leaves 0
// although its reply says 250, and a reply of one byte, 7, still reads as the amount 7.
TEST_F(GameRequests, AllowanceAnswers) {
  int32_t amount = 99;
  Answer1(10, WireWords({250}));
  EXPECT_EQ(channel.TakeAllowance(err, 0, 1, amount), 1);
  EXPECT_EQ(amount, 250);
  Answer1(1000, WireWords({250}));
  EXPECT_EQ(channel.TakeAllowance2(err, 0, 0, amount), 0);
  EXPECT_EQ(amount, 0) << "a sent claim clears the amount first";
  Answer1(10, "\x07");
  EXPECT_EQ(channel.TakeAllowance(err, 0, 0, amount), 1);
  EXPECT_EQ(amount, 7);

  uint8_t config[124];
  std::memset(config, 0x77, sizeof config);
  Answer1(10, "cfg");
  EXPECT_EQ(channel.GetAllowanceConfig(err, 1, config), 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(config), 124), "cfg" + std::string(121, '\0'));
  // The buffer holds cfg and zeros at this point, so 124 times c proves a full copy, cut off at
  // the end of the array.
  Answer1(10, std::string(500, 'c'));
  EXPECT_EQ(channel.GetAllowanceConfig(err, 1, config), 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(config), 124), std::string(124, 'c'));
  Answer1(60087, "zzz");
  EXPECT_EQ(channel.GetAllowanceConfig(err, 1, config), 0);
  // The refused query must leave the settings of the call before, so its zzz doesn't show.
  EXPECT_EQ(config[0], 'c');
}

// The same number can mean different things in the two tables: 1011 is an invalid parameter in the
// general one and a plain failure in the safe box one, and 60023 is worded differently in each.
// Callers therefore can't swap one function for the other.
TEST_F(GameRequests, ErrorTextTables) {
  const std::pair<uint32_t, const char*> safe_box[] = {
      {60017, "该功能暂不支持。"},
      {60023, "请求失败，请您重新登录大厅进行身份验证。"},
      {60027, "请求失败，请您重新登录大厅进行身份验证。"},
      {60101, "帐户已被禁用，请与管理员联系。"},
      {1000, "操作失败！"},
      {0, "操作失败！"},
  };
  for (const auto& [code, text] : safe_box) {
    // Preset so that a code which leaves the string alone can be told from one that clears it.
    std::string t = "before";
    channel.GetSafeBoxErrorText(t, code);
    EXPECT_EQ(t, text) << code;
  }
  // Codes without an entry here, 60029 and 10, must leave the caller's text as it was; there is no
  // general failure text to fall back on.
  const std::pair<uint32_t, const char*> general[] = {
      {1000, "对象不存在。"},
      {1011, "无效的参数。"},
      {60023, "与服务器连接已经断开。"},
      {60061, "真实姓名无效，请准确输入您本人的真实姓名。"},
      {60101, "帐户已被禁用，请与管理员联系。"},
      {60029, "before"},
      {10, "before"},
  };
  for (const auto& [code, text] : general) {
    std::string t = "before";
    channel.GetErrorText(t, code);
    EXPECT_EQ(t, text) << code;
  }
}

// A channel that never got SetGameApp has no user, room or chair to put in a payload. A request
// that waits, one that doesn't and one with an output amount must each return 0 before anything is
// sent.
TEST_F(GameRequests, WithoutAnApplicationNothingIsSent) {
  CaptureChannel bare;
  int32_t amount = 0;
  EXPECT_EQ(bare.EnterGame(err), 0);
  EXPECT_EQ(bare.SendChat("x"), 0);
  EXPECT_EQ(bare.TakeAllowance(err, 0, 0, amount), 0);
  EXPECT_TRUE(bare.sent.empty());
}

}  // namespace game_requests_test
