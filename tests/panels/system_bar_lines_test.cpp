// The chat and table lines as bytes: every line form from its values, the
// records read from bodies within their lengths, the own chat's cut, the
// screenshot's name and line.  Literals here are GBK, as the lines are.
#include "panels/system_bar_lines.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace system_bar_lines_test {

// A body: 32-bit words, then raw bytes.
struct Body {
  std::vector<uint8_t> bytes;
  // Appends each word low byte first, so 501 (0x1F5) becomes F5 01 00 00. The cast to unsigned
  // comes before the shift, which gives a negative word its two's complement bytes: -8 becomes F8
  // FF FF FF. Returning the body itself lets a record be written as one chain of calls in field
  // order.
  Body& Words(std::initializer_list<int32_t> words) {
    for (int32_t w : words)
      for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(uint32_t(w) >> (8 * i)));
    return *this;
  }
  // Pads the text with NULs up to the field width: "Cat" in a field of 32 is followed by 29 NULs.
  // A text as long as the field gets no NUL, and a longer one is not cut, so the caller must keep
  // it within the field or all that follows shifts.
  Body& Raw(std::string_view text, size_t field = 0) {
    bytes.insert(bytes.end(), text.begin(), text.end());
    for (size_t i = text.size(); i < field; ++i) bytes.push_back(0);
    return *this;
  }
  // The empty text in a field of 1 pads to exactly one NUL, which is the terminator of the text
  // before it.
  Body& Text(std::string_view text) { return Raw(text).Raw("", 1); }
  uint32_t size() const { return uint32_t(bytes.size()); }
  // The pointer lasts as long as the body and until the next append. A temporary body may be
  // handed to a reader within one expression, but must not be kept past it.
  const uint8_t* data() const { return bytes.data(); }
};

// One row of a table: the line as built, the bytes expected, and the name printed when they
// differ. The builders run while the table is being initialised, before the loop compares
// anything.
struct LineCase {
  const char* name;
  std::string line;
  std::string want;
};

TEST(SystemBarLines, EveryTableLineForm) {
  // The 300 and 1200 here are the amount and the total that appear in the deposit lines. The kind
  // and the base silver are replaced for each row by the helper below.
  DepositBroadcast d{501, 1, 300, 1200, 0};
  // Joins the lines with a bar after each, so their number can be read from the result. A lone "|"
  // is one empty line, and "| ..." is an empty line followed by the base silver's line. That
  // second line comes when the record carries a base silver that differs from the table's: 50
  // against 40 gives it, 50 against 50 or no value does not.
  auto deposit = [&](int32_t kind, std::optional<int32_t> base, int32_t table_base) {
    DepositBroadcast r = d;
    r.kind = kind;
    r.baseSilver = base;
    std::string all;
    for (const std::string& line : DepositLines(r, "Bob", table_base)) all += line + "|";
    return all;
  };
  // Table numbers go in counted from zero and come out counted from one, so 4 reads as table 5.
  // Names and broadcast messages are escaped, with '#' put before '<' and '>' and each '#' of a
  // name doubled, while the notice and the lottery state's text keep their tags. The lottery
  // result's numbers are given in the record's order, not the line's: 1, 2, 3, 4, 5 are remaining,
  // used, played, per draw and maximum, so the line shows them as 1, 3, 4, 5, 2.
  const LineCase cases[] = {
      {"welcome", WelcomeLine(false, "新手房", "大厅一", 4),
       " 欢迎来到 <s=180,c=10715996,e=b>新手房\r\n<> 您的位置：大厅一 第5桌\r\n"},
      {"welcome at a random table", WelcomeLine(true, "新手房", "大厅一", 4),
       " 欢迎来到 <s=180,c=10715996,e=b>新手房\r\n<> 您的位置：大厅一\r\n"},
      {"random seat", RandomTableLine(true, 2), " <c=255>随机分桌成功，游戏开始\r\n"},
      {"random table", RandomTableLine(false, 2), " <c=255>您已经被随机分配到第3桌\r\n"},
      {"table changed", TableChangedLine(0), " <c=255>您已经被换到第1桌\r\n"},
      {"enter", UserEnterLine(false, "Bob", 6), " <c=255>Bob进入第7桌 \r\n"},
      {"enter, random", UserEnterLine(true, "Bob", 6), " <c=255>Bob进入 \r\n"},
      {"leave", UserLeaveLine(false, "Bob", 6), " <c=255>Bob离开第7桌 \r\n"},
      {"leave, random", UserLeaveLine(true, "Bob", 6), " <c=255>Bob离开 \r\n"},
      {"looker enters", LookerEnterLine("Ann"), " <c=2906200>Ann进入旁观 \r\n"},
      {"looker leaves", LookerLeaveLine("Ann"), " <c=2906200>Ann退出旁观 \r\n"},
      {"a name is text", UserEnterLine(true, "<e=l>a#b", 0), " <c=255>#<e=l#>a##b进入 \r\n"},
      {"taken out", deposit(1, 0, 0),
       " <z=tv系统通知> <c=255>Bob<>从保险箱中取出<c=255>300<>两银子, 现有<c=255>1200<>两银子 \r\n|"},
      {"stored", deposit(2, 0, 0),
       " <z=tv系统通知> <c=255>Bob<>存入<c=255>300<>两银子到保险箱, 现有<c=255>1200<>两银子 \r\n|"},
      {"low allowance always to the game", deposit(3, 0, 0),
       " <z=tv系统通知> <c=255>Bob<>领取了低保到游戏, 共<c=255>300<>两银子 \r\n|"},
      {"reward", deposit(4, 0, 0),
       " <z=tv系统通知> <c=255>Bob<>领取了<c=255>300<>两银子奖励到游戏, 现有<c=255>1200<>两银子 \r\n|"},
      {"another kind: an empty text", deposit(7, 0, 0), "|"},
      {"a new base silver", deposit(7, 50, 40), "| <z=tv系统通知> 当前基础银为<c=255>50<>两 \r\n|"},
      {"the same base silver", deposit(7, 50, 50), "|"},
      {"a body without the base silver", deposit(7, std::nullopt, 40), "|"},
      {"lottery state, text", LotteryStateLine({1, 2, 3, 4, 5, 6, "<c=255>抽奖"}, 77),
       "<c=255>抽奖"},
      {"lottery state, numbers", LotteryStateLine({1, 2, 3, 4, 5, 6, ""}, 77),
       "myID=77, ntfID=1, \r\n剩余：2, 已玩：3, 4局一抽, 最大：5, 已用：6\r\n"},
      {"lottery result, a message", LotteryResultLine({0, 0, 1, 2, 3, 4, 5, "没中", "X"}),
       " <z=tv系统通知> 没中\r\n"},
      {"lottery result, refused", LotteryResultLine({-3, 9, 1, 2, 3, 4, 5, "不行", ""}),
       " <z=tv系统通知> 不行\r\n"},
      {"lottery result, a prize", LotteryResultLine({1, 100, 1, 2, 3, 4, 5, "银子", ""}),
       "抽中银子100\r\n剩余：1, 已玩：3, 4局一抽, 最大：5, 已用：2\r\n"},
      {"lottery result, a coded prize", LotteryResultLine({1, 100, 1, 2, 3, 4, 5, "卡", "A7"}),
       "抽中卡, 代号A7\r\n剩余：1, 已玩：3, 4局一抽, 最大：5, 已用：2\r\n"},
      {"lottery broadcast", LotteryBroadcastLine({1, "Cat", "中了<e=l>x"}).value_or("none"),
       " <z=tv系统通知> 收到广播[抽奖]\r\n来自:Cat, 信息:中了#<e=l#>x\r\n"},
      {"lottery broadcast of another kind", LotteryBroadcastLine({2, "Cat", "x"}).value_or("none"),
       "none"},
      {"notice", NoticeLine("<c=255>维护"), " <z=tv系统通知> <c=255>维护\r\n"},
      {"member skill", MemberSkillLine("Bob", 30, 16150832),
       " <m=tv星钻><c=16150832>Bob<>发动<c=16150832>会员积分保护卡<>技能，补回<c=255>30<>分\r\n"},
  };
  // A mismatch does not stop the loop, so one run reports every row that differs.
  for (const LineCase& c : cases) EXPECT_EQ(c.line, c.want) << c.name;
}

TEST(SystemBarLines, EveryChatLineForm) {
  // The first flag puts the picture tag before the name. The second replaces the words' colour
  // with the red, bold, larger style and leaves the name's colour alone.
  const ChatAuthor plain{}, member{true, false}, bright{false, true};
  // Kind 2 passes the text through untouched, kind 8 builds a line from the author and the words,
  // and kind 3 gives no line. For kind 8 the leading colour tag is dropped when the text also ends
  // in "\r\n"; what remains is escaped and given a line end of its own. A line end inside the
  // words turns into one space per byte, so "a\r\nb" becomes "a", two spaces, "b" and cannot start
  // a forged line.
  const LineCase cases[] = {
      {"another's message", UserMessageLine(plain, "Bob", "hi", 16150832, 4210752),
       " <c=16150832>Bob说: <c=4210752>hi\n"},
      {"a member's", UserMessageLine(member, "Bob", "hi", 16150832, 4210752),
       " <m=tv星钻><c=16150832>Bob说: <c=4210752>hi\n"},
      {"a highlighted one's", UserMessageLine(bright, "Bob", "hi", 16150832, 4210752),
       " <c=16150832>Bob说: <c=255,e=b,s=240>hi\n"},
      {"no name", UserMessageLine(plain, "", "hi", 1, 2), " <c=1>说: <c=2>hi\n"},
      {"server chat", ChatNoticeLine(2, false, plain, "", "<c=255>公告", 1, 2).value_or("none"),
       "<c=255>公告"},
      {"own chat back", ChatNoticeLine(8, true, plain, "Me", "<c=0>ok\r\n", 4227072, 2).value_or("none"),
       " <c=4227072>我说: ok\r\n"},
      {"own member chat back", ChatNoticeLine(8, true, member, "Me", "<c=0>ok\r\n", 4227072, 2).value_or("none"),
       " <m=tv星钻><c=4227072>我说: ok\r\n"},
      {"another's chat", ChatNoticeLine(8, false, bright, "Bob", "<c=0>ok\r\n", 1, 16150832).value_or("none"),
       " <c=16150832>Bob说: <c=255,e=b,s=240>ok\r\n"},
      // A server that sends the words alone: the line still ends.
      {"words alone", ChatNoticeLine(8, false, plain, "Bob", "ok", 1, 2).value_or("none"),
       " <c=2>Bob说: ok\r\n"},
      {"a '>' inside the words", ChatNoticeLine(8, false, plain, "Bob", "<c=0>a>b\r\n", 1, 2).value_or("none"),
       " <c=2>Bob说: a#>b\r\n"},
      // Without the server's line end a leading tag is the player's own.
      {"a tag of the words", ChatNoticeLine(8, false, plain, "Bob", "<c=0>a\n", 1, 2).value_or("none"),
       " <c=2>Bob说: #<c=0#>a\r\n"},
      {"another kind", ChatNoticeLine(3, false, plain, "Bob", "ok", 1, 2).value_or("none"), "none"},
      {"offline echo", OwnEchoLine(plain, "hello", 4227072),
       " <c=4227072>我说: <c=4227072>hello<><>\r\n"},
      {"a member's echo", OwnEchoLine(member, "hello", 4227072),
       "<m=tv星钻><c=4227072>我说: <c=4227072>hello<><>\r\n"},
      {"a highlighted echo", OwnEchoLine(bright, "hello", 4227072),
       " <c=4227072>我说: <c=255,e=b,s=240>hello<><>\r\n"},
      // Emoticons and '#' colours stay; tags, links and sizes show as text.
      {"emoticons stay", UserMessageLine(plain, "B", "#嗯哈#r红", 1, 2), " <c=1>B说: <c=2>#嗯哈#r红\n"},
      {"hostile link", UserMessageLine(plain, "B", "<e=l>temp<>", 1, 2),
       " <c=1>B说: <c=2>#<e=l#>temp#<#>\n"},
      {"hostile url", UserMessageLine(plain, "B", "<url=http://x>", 1, 2),
       " <c=1>B说: <c=2>#<url=http://x#>\n"},
      {"hostile size", ChatNoticeLine(8, false, plain, "B", "<c=0><s=300>big\r\n", 1, 2).value_or("none"),
       " <c=2>B说: #<s=300#>big\r\n"},
      {"a line end inside the words", ChatNoticeLine(8, false, plain, "B", "<c=0>a\r\nb\r\n", 1, 2).value_or("none"),
       " <c=2>B说: a  b\r\n"},
  };
  for (const LineCase& c : cases) EXPECT_EQ(c.line, c.want) << c.name;
}

TEST(SystemBarLines, OwnChatIsCutOnACharacterBoundary) {
  // With false the limit is 60 bytes. Plain ASCII is cut exactly there, as each byte is a whole
  // character.
  const std::string seventy(70, 'a');
  EXPECT_EQ(CutOwnChat(seventy, false), std::string(60, 'a'));
  // A Chinese character over bytes 60 and 61 (the 60th and 61st) stays out.
  const std::string split = std::string(59, 'a') + "中文abc";
  // The result is 59 bytes and not 60, because the 60th byte is the first half of a two-byte
  // character. The ASCII after that character is not pulled forward to fill the gap.
  EXPECT_EQ(CutOwnChat(split, false), std::string(59, 'a'));
  // 100 + 50 + 42 single bytes and four characters of two bytes make 200, which is above the limit
  // of 60 and below the 250 that applies with true.
  const std::string two_hundred = std::string(100, 'b') + std::string(50, 'c') + "中文中文" +
                                  std::string(42, 'd');
  // Guards the literal's encoding: in UTF-8 the four characters would take 12 bytes and the sum
  // would be 204.
  ASSERT_EQ(two_hundred.size(), 200u);
  EXPECT_EQ(CutOwnChat(two_hundred, true), two_hundred);
  EXPECT_EQ(CutOwnChat(std::string(300, 'e'), true), std::string(250, 'e'));
  EXPECT_EQ(CutOwnChat("", false), "");
}

TEST(SystemBarLines, RecordsAreReadWithinTheirLength) {
  // Each reader refuses a body one byte short of its fixed part, and a null.
  EXPECT_FALSE(ReadDepositBroadcast(Body().Words({1, 0, 1, 2}).data(), 16));
  // The length given would be ample, so it is the null pointer that causes the refusal.
  EXPECT_FALSE(ReadLotteryState(nullptr, 100));
  // Ten words put the text at byte 40. The same body serves all the refusals below, since there
  // the length decides and not the content.
  const Body state = Body().Words({1, 2, 3, 4, 5, 6, 0, 0, 0, 0}).Text("抽奖开始");
  EXPECT_FALSE(ReadLotteryState(state.data(), kLotteryStateBytes - 1));
  EXPECT_FALSE(ReadLotteryProgress(state.data(), kLotteryProgressBytes - 1));
  EXPECT_FALSE(ReadLotteryResult(state.data(), kLotteryResultBytes - 1));
  EXPECT_FALSE(ReadLotteryBroadcast(state.data(), kLotteryBroadcastBytes - 1));
  EXPECT_FALSE(ReadNoticeText(state.data(), kNoticeBytes - 1));
  EXPECT_FALSE(ReadMemberSkill(state.data(), kMemberSkillBytes - 1));
  EXPECT_FALSE(ReadChatNotice(state.data(), kChatNoticeBytes - 1));
  EXPECT_FALSE(ReadUserChatText(state.data(), kUserChatBytes - 1));

  const std::optional<LotteryState> s = ReadLotteryState(state.data(), state.size());
  // Stops the test here if the read failed, because the lines below dereference the optional.
  ASSERT_TRUE(s);
  EXPECT_EQ(s->text, "抽奖开始");
  // The words hold 1 to 6 in record order, so a field read from the wrong place shows up as a
  // number out of sequence.
  EXPECT_EQ(std::vector<int32_t>({s->notifier, s->remaining, s->played, s->perDraw, s->maximum,
                                  s->used}),
            std::vector<int32_t>({1, 2, 3, 4, 5, 6}));
  // The progress record's own order: notifier, maximum, per draw,
  // remaining, played, used.
  const std::optional<LotteryProgress> p = ReadLotteryProgress(state.data(), state.size());
  // The same bytes read as the other record: word 2 is the maximum here, where the state record
  // has the remaining draws.
  EXPECT_EQ(std::vector<int32_t>({p->notifier, p->maximum, p->perDraw, p->remaining, p->played,
                                  p->used}),
            std::vector<int32_t>({1, 2, 3, 4, 5, 6}));
  // A text without its NUL ends with the body, never half a character.
  const Body cut = Body().Words({0, 0, 0, 0}).Raw("ab中");
  // The body is 16 bytes of words, "ab" and a two-byte character. One byte less leaves that
  // character's first half at the end, and the reader drops it.
  EXPECT_EQ(ReadNoticeText(cut.data(), cut.size() - 1)->text, "ab");
  // A body of just the fixed part is valid and has an empty text; one byte less was refused above.
  EXPECT_EQ(ReadNoticeText(cut.data(), kNoticeBytes)->text, "");

  // The prize name is 16 bytes at most, the sender 32, NUL or not.
  const Body result =
      Body().Words({0, 1, 100, 7, 8, 9, 10, 11}).Raw(std::string(16, 'n')).Text("C9");
  // The name fills its 16 bytes without a NUL, so the reader has to stop at the field's width or
  // the code "C9" would run into the name.
  const std::optional<LotteryResult> r = ReadLotteryResult(result.data(), result.size());
  EXPECT_EQ(r->prizeName, std::string(16, 'n'));
  EXPECT_EQ(r->prizeCode, "C9");
  // These are the second to eighth words. All differ, so two swapped fields cannot pass unnoticed.
  EXPECT_EQ(std::vector<int32_t>({r->code, r->amount, r->remaining, r->used, r->played,
                                  r->perDraw, r->maximum}),
            std::vector<int32_t>({1, 100, 7, 8, 9, 10, 11}));
  // Five words and the 32 bytes of the sender put the message at byte 52. The sender has no NUL,
  // so its width alone keeps "msg" out of it.
  const Body broadcast = Body().Words({0, 0, 0, 0, 1}).Raw(std::string(32, 's')).Text("msg");
  const std::optional<LotteryBroadcast> b = ReadLotteryBroadcast(broadcast.data(), broadcast.size());
  EXPECT_EQ(b->sender, std::string(32, 's'));
  EXPECT_EQ(b->message, "msg");

  const Body deposit = Body().Words({501, 0, 2, 300, 1200, 50, 0});
  // The base silver is the sixth word, bytes 20 to 23. A body of 20 bytes is still accepted, with
  // no value instead of 0, which keeps an absent base silver apart from a base silver of zero.
  EXPECT_EQ(ReadDepositBroadcast(deposit.data(), 20)->baseSilver, std::nullopt);
  EXPECT_EQ(ReadDepositBroadcast(deposit.data(), 24)->baseSilver, 50);
  // The sender is the first word, the kind the third, and the text starts after nine words, at
  // byte 36.
  const Body chat = Body().Words({9, 0, 8, 0, 0, 0, 0, 0, 0}).Text("hey");
  const std::optional<ChatNotice> n = ReadChatNotice(chat.data(), chat.size());
  EXPECT_EQ(n->sender, 9);
  EXPECT_EQ(n->kind, 8);
  EXPECT_EQ(n->text, "hey");
  // One word, then eight user ids, then eight points. The last of each array is checked, since a
  // wrong offset or count would show there: id 18 is the ninth word and -8 the seventeenth, which
  // must be read as signed.
  const Body skill = Body().Words({1, 11, 12, 13, 14, 15, 16, 17, 18, 1, 2, 3, 4, 5, 6, 7, -8});
  const std::optional<MemberSkillNotice> m = ReadMemberSkill(skill.data(), skill.size());
  EXPECT_EQ(m->userIds[7], 18);
  EXPECT_EQ(m->points[7], -8);
}

TEST(SystemBarLines, ScreenshotNameLineAndTheAdvicePage) {
  // The time is written as one number without leading zeros: 9:30:12 is 9 * 10000 + 30 * 100 + 12
  // = 93012, and five seconds past midnight is just 5. The month is not padded but the day is, so
  // 9 March follows the year as 309.
  EXPECT_EQ(ScreenshotName("vrsk", 1001, {2026, 3, 9, 9, 30, 12, 0, 1}), "vrsk_1001_2026309_93012");
  EXPECT_EQ(ScreenshotName("vrsk", 7, {2026, 12, 31, 0, 0, 5, 0, 1}), "vrsk_7_20261231_5");
  EXPECT_EQ(ScreenshotLine("/opt/t/temp\\"),
            " <z=tv系统通知><c=255> 游戏截图已保存到<url_text=/opt/t/temp\\,临时目录><c=255>\r\n");
  // A path the tag cannot hold shows as text, with no link.
  EXPECT_EQ(ScreenshotLine("/a,b>c/"), " <z=tv系统通知><c=255> 游戏截图已保存到/a,b#>c/<c=255>\r\n");
  EXPECT_EQ(AdviceAddress("http://h.example", 42), "http://h.example/advice.aspx?gameid=42");
}

// The fuzz seeds: one body of each record (a record byte, a cut byte, the
// body), short and hostile ones among them.  Written when
// TAVREL_WRITE_CORPUS names a folder; otherwise checked against the stored ones.
TEST(SystemBarLinesCorpus, FuzzSeedsAreOneBodyOfEachRecord) {
  // The number is the record byte put before the body. A row's position gives its seed both its
  // file name and its cut byte, so new rows belong at the end; one in the middle would shift every
  // seed after it.
  const std::pair<int, Body> bodies[] = {
      {0, Body().Words({501, 0, 2, 300, 1200, 50, 0})},
      {0, Body().Words({501, 0, 2, 300})},
      {1, Body().Words({1, 2, 3, 4, 5, 6, 0, 0, 0, 0}).Text("抽奖")},
      {2, Body().Words({1, 2, 3, 4, 5, 6}).Raw("ab\xD6")},
      {3, Body().Words({0, 1, 100, 7, 8, 9, 10, 11}).Raw(std::string(16, 'n')).Text("C9")},
      {4, Body().Words({0, 0, 0, 0, 1}).Raw("Cat", 32).Text("<e=l>temp<>")},
      {5, Body().Words({0, 0, 0, 0}).Text("<c=255>维护")},
      {6, Body().Words({1, 11, 12, 13, 14, 15, 16, 17, 18, 1, 2, 3, 4, 5, 6, 7, -8})},
      {7, Body().Words({9, 0, 8, 0, 0, 0, 0, 0, 0}).Text("<url=http://x>#嗯哈")},
      {8, Body().Words({9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}).Text("<s=300>" + std::string(80, 'z'))},
  };
  std::vector<std::pair<std::string, std::string>> seeds;
  int index = 0;
  for (const auto& [record, body] : bodies) {
    char name[32];
    // The index goes up here, before the cut byte is taken from it: case_00 gets cut byte 1,
    // case_01 gets 0, and so on in turn.
    std::snprintf(name, sizeof name, "case_%02d", index++);
    // The braces make a string of these two bytes. Parentheses would mean a count and a fill
    // character.
    std::string seed{char(record), char(index % 2)};
    // The size is passed because the words contain NUL bytes, at which a plain C string would end.
    seed.append(reinterpret_cast<const char*>(body.data()), body.size());
    seeds.emplace_back(name, seed);
  }
  // The seeds are written before the check below, so naming the stored folder refreshes it and
  // passes in one run. Naming another folder leaves the stored seeds as they were, and they are
  // still compared.
  if (const char* write_to = std::getenv("TAVREL_WRITE_CORPUS"))
    for (const auto& [name, bytes] : seeds) test::write_text(std::string(write_to) + "/" + name, bytes);
  const char* source = std::getenv("TAVREL_SOURCE_DIR");
  // A null pointer must not reach the std::string built from it in the loop.
  ASSERT_NE(source, nullptr);
  for (const auto& [name, bytes] : seeds)
    EXPECT_EQ(test::read_text(std::string(source) + "/fuzz/corpus/bar_records/" + name), bytes)
        << name;
}

}  // namespace system_bar_lines_test
