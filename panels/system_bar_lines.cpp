/*
 * Turns event bodies into records and values into markup lines. A reader first checks that the
 * fixed part is all there, then copies words and texts from set offsets, so a record does not
 * depend on the body afterwards. A line maker works from its arguments alone and keeps no state,
 * which lets the host call it with values from any source. Player names and chat words pass the
 * escaper on their way into a line, while server texts go in as markup. Texts are GBK, so they are
 * cut by whole characters and not by bytes.
 */
#include "panels/system_bar_lines.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/core/format_text.h"
#include "net/markup_escape.h"
#include "platform/gbk.h"

namespace {


// Does no range check: the caller must have made sure with Fits that offset + 4 lies within the
// body. The copy also allows an offset that is not aligned for a 32-bit read.
int32_t Word(const uint8_t* body, uint32_t offset) {
  uint32_t v = 0;
  std::memcpy(&v, body + offset, 4);  // the wire is little-endian, as is the host
  return int32_t(v);
}

// The longest head of at most `most` bytes that ends on a character
// boundary: a lead byte takes the next byte with it, whole or not at all.
size_t WholeCharacters(std::string_view text, size_t most) {
  most = std::min(most, text.size());
  size_t at = 0;
  // Walks from the start because the second byte of a GBK character can look like a lead byte, so
  // a boundary cannot be told from the middle. With three two-byte characters and a limit of 5, at
  // goes 0, 2, 4; the next step would reach 6, so the answer is 4.
  while (at < most) {
    const size_t step = plat::gbk::is_lead(uint8_t(text[at])) ? 2 : 1;
    if (at + step > most) break;
    at += step;
  }
  return at;
}

// The text of at most `size` bytes at `offset`: to its NUL, whole characters.
std::string Text(const uint8_t* body, uint32_t offset, uint32_t size) {
  const char* at = reinterpret_cast<const char*>(body + offset);
  // strnlen stops at size when there is no NUL, so a field filled to its last byte is read whole
  // and no further.
  const std::string_view text(at, strnlen(at, size));
  // Here the cut only drops a lead byte left alone at the end, as when a field's size splits a
  // character.
  return std::string(text.substr(0, WholeCharacters(text, text.size())));
}

// The text from `offset` to the body's end.
std::string Tail(const uint8_t* body, uint32_t length, uint32_t offset) {
  // The subtraction is unsigned, so length must be at least offset; the readers' Fits check sees
  // to that. With both equal the text is empty.
  return Text(body, offset, length - offset);
}

// Tests the pointer as well as the length, so a null body is refused whatever length comes with
// it.
bool Fits(const uint8_t* body, uint32_t length, uint32_t need) { return body && length >= need; }

std::string Name(std::string_view name) { return EscapeMarkup(name, MarkupEscape::kName); }
std::string Chat(std::string_view text) { return EscapeMarkup(text, MarkupEscape::kChat); }

// The player's words of a chat the server brings back.  The server's form is
// its head (a leading tag), the words and "\r\n": the head and the line end
// are cut off.  A text in any other form is all words (but for a line end).
std::string_view ServerChatWords(std::string_view text) {
  constexpr std::string_view kLineEnd = "\r\n";
  // '>' (0x3E) is never the second byte of a GBK character.
  const size_t gt = text.find('>');
  // The size test keeps the '>' and the line end from overlapping. In "<c=1>hi\r\n" the '>' is at
  // 4 and the size is 9, so 2 bytes from 5 are kept: "hi". The first '>' ends the head, so one
  // typed by the player stays among the words.
  if (!text.empty() && text.front() == '<' && gt != std::string_view::npos &&
      text.size() >= gt + 1 + kLineEnd.size() && text.ends_with(kLineEnd))
    text = text.substr(gt + 1, text.size() - gt - 1 - kLineEnd.size());
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  // Still a view into the caller's text, valid only as long as that text lives.
  return text;
}

constexpr const char* kMemberMark = "<m=tv星钻>";
constexpr const char* kHighlighted = "<c=255,e=b,s=240>";
constexpr const char* kNoticeHead = " <z=tv系统通知> ";
constexpr int32_t kRed = 255;
constexpr int32_t kLookerColour = 2906200;
constexpr int32_t kRoomNameColour = 10715996;

// " <m=tv星钻>" for a member, else one blank.
std::string Prefix(const ChatAuthor& author) {
  // Both results begin with a blank, so the callers add none of their own.
  return author.member ? std::string(" ") + kMemberMark : std::string(" ");
}

}  // namespace

// ---- records ------------------------------------------------------------------

std::optional<DepositBroadcast> ReadDepositBroadcast(const uint8_t* body, uint32_t length) {
  if (!Fits(body, length, kDepositBytes)) return std::nullopt;
  DepositBroadcast r;
  r.userId = Word(body, 0);
  r.kind = Word(body, 8);
  r.amount = Word(body, 12);
  r.balance = Word(body, 16);
  // A body of 20 to 23 bytes leaves the base silver unset; from 24 bytes on, the word at offset 20
  // fits whole.
  if (length >= kDepositBytes + 4) r.baseSilver = Word(body, 20);
  return r;
}

std::optional<LotteryState> ReadLotteryState(const uint8_t* body, uint32_t length) {
  if (!Fits(body, length, kLotteryStateBytes)) return std::nullopt;
  LotteryState r;
  r.notifier = Word(body, 0);
  r.remaining = Word(body, 4);
  r.played = Word(body, 8);
  r.perDraw = Word(body, 12);
  r.maximum = Word(body, 16);
  r.used = Word(body, 20);
  // The last word read ends at byte 24 but the text begins at 40; the bytes between are passed
  // over.
  r.text = Tail(body, length, kLotteryStateBytes);
  return r;
}

std::optional<LotteryProgress> ReadLotteryProgress(const uint8_t* body, uint32_t length) {
  if (!Fits(body, length, kLotteryProgressBytes)) return std::nullopt;
  LotteryProgress r;
  r.notifier = Word(body, 0);
  // Maximum and draw size come before remaining and played here, the reverse of the state record.
  // The fields are filled by name, so both records can share one type.
  r.maximum = Word(body, 4);
  r.perDraw = Word(body, 8);
  r.remaining = Word(body, 12);
  r.played = Word(body, 16);
  r.used = Word(body, 20);
  r.text = Tail(body, length, kLotteryProgressBytes);
  return r;
}

std::optional<LotteryResult> ReadLotteryResult(const uint8_t* body, uint32_t length) {
  if (!Fits(body, length, kLotteryResultBytes)) return std::nullopt;
  LotteryResult r;
  r.code = Word(body, 4);
  r.amount = Word(body, 8);
  r.remaining = Word(body, 12);
  r.used = Word(body, 16);
  r.played = Word(body, 20);
  r.perDraw = Word(body, 24);
  r.maximum = Word(body, 28);
  // The name field takes bytes 32 to 47, and the code begins right after it at 48, the end of the
  // fixed part.
  r.prizeName = Text(body, 32, 16);
  r.prizeCode = Tail(body, length, kLotteryResultBytes);
  return r;
}

std::optional<LotteryBroadcast> ReadLotteryBroadcast(const uint8_t* body, uint32_t length) {
  if (!Fits(body, length, kLotteryBroadcastBytes)) return std::nullopt;
  LotteryBroadcast r;
  // The first 16 bytes are not read. The sender's field runs from 20 to 51, so the message begins
  // at 52.
  r.kind = Word(body, 16);
  r.sender = Text(body, 20, 32);
  r.message = Tail(body, length, kLotteryBroadcastBytes);
  return r;
}

std::optional<NoticeText> ReadNoticeText(const uint8_t* body, uint32_t length) {
  if (!Fits(body, length, kNoticeBytes)) return std::nullopt;
  return NoticeText{Tail(body, length, kNoticeBytes)};
}

std::optional<MemberSkillNotice> ReadMemberSkill(const uint8_t* body, uint32_t length) {
  if (!Fits(body, length, kMemberSkillBytes)) return std::nullopt;
  MemberSkillNotice r;
  r.flags = uint32_t(Word(body, 0));
  // Eight ids fill bytes 4 to 35 and eight points bytes 36 to 67, which makes the 68 bytes checked
  // above. The start at 36 holds only for 8 chairs; another count would move it.
  for (int i = 0; i < kMemberSkillChairs; ++i) {
    r.userIds[i] = Word(body, 4 + 4 * uint32_t(i));
    r.points[i] = Word(body, 36 + 4 * uint32_t(i));
  }
  return r;
}

std::optional<ChatNotice> ReadChatNotice(const uint8_t* body, uint32_t length) {
  if (!Fits(body, length, kChatNoticeBytes)) return std::nullopt;
  ChatNotice r;
  r.sender = Word(body, 0);
  r.kind = Word(body, 8);
  r.text = Tail(body, length, kChatNoticeBytes);
  return r;
}

std::optional<UserChatText> ReadUserChatText(const uint8_t* body, uint32_t length) {
  if (!Fits(body, length, kUserChatBytes)) return std::nullopt;
  UserChatText r;
  r.sender = Word(body, 0);
  // Only the sender's word is read from the 48 fixed bytes before the text.
  r.text = Tail(body, length, kUserChatBytes);
  return r;
}

// ---- table lines ----------------------------------------------------------------

std::string WelcomeLine(bool random_seat, std::string_view room, std::string_view location,
                        int32_t table_no) {
  // A view need not end in NUL, which %s requires, hence the two copies.
  const std::string r(room), l(location);
  if (random_seat)
    return FormatText(" 欢迎来到 <s=180,c=%d,e=b>%s\r\n<> 您的位置：%s\r\n", kRoomNameColour,
                  r.c_str(), l.c_str());
  // Table numbers count from 0 inside the program and from 1 on screen: table 0 is shown as 1.
  return FormatText(" 欢迎来到 <s=180,c=%d,e=b>%s\r\n<> 您的位置：%s 第%d桌\r\n", kRoomNameColour,
                r.c_str(), l.c_str(), table_no + 1);
}

std::string RandomTableLine(bool random_seat, int32_t table_no) {
  // In a random room the line tells that the game starts and gives no table number.
  if (random_seat) return " <c=255>随机分桌成功，游戏开始\r\n";
  return FormatText(" <c=255>您已经被随机分配到第%d桌\r\n", table_no + 1);
}

std::string TableChangedLine(int32_t table_no) {
  return FormatText(" <c=255>您已经被换到第%d桌\r\n", table_no + 1);
}

std::string UserEnterLine(bool random_seat, std::string_view name, int32_t table_no) {
  // The escaped name is a temporary that lives until the call returns, so its c_str() may be used
  // here but not kept.
  if (random_seat) return FormatText(" <c=%d>%s进入 \r\n", kRed, Name(name).c_str());
  return FormatText(" <c=%d>%s进入第%d桌 \r\n", kRed, Name(name).c_str(), table_no + 1);
}

std::string UserLeaveLine(bool random_seat, std::string_view name, int32_t table_no) {
  if (random_seat) return FormatText(" <c=%d>%s离开 \r\n", kRed, Name(name).c_str());
  return FormatText(" <c=%d>%s离开第%d桌 \r\n", kRed, Name(name).c_str(), table_no + 1);
}

std::string LookerEnterLine(std::string_view name) {
  return FormatText(" <c=%d>%s进入旁观 \r\n", kLookerColour, Name(name).c_str());
}

std::string LookerLeaveLine(std::string_view name) {
  return FormatText(" <c=%d>%s退出旁观 \r\n", kLookerColour, Name(name).c_str());
}

std::vector<std::string> DepositLines(const DepositBroadcast& r, std::string_view name,
                                      int32_t table_base_silver) {
  const std::string n = Name(name);
  std::vector<std::string> out;
  switch (r.kind) {
    case 1:
      out.push_back(FormatText(" <z=tv系统通知> <c=255>%s<>从保险箱中取出<c=255>%d<>两银子, "
                           "现有<c=255>%d<>两银子 \r\n",
                           n.c_str(), r.amount, r.balance));
      break;
    case 2:
      out.push_back(FormatText(" <z=tv系统通知> <c=255>%s<>存入<c=255>%d<>两银子到保险箱, "
                           "现有<c=255>%d<>两银子 \r\n",
                           n.c_str(), r.amount, r.balance));
      break;
    case 3:
      // This kind shows the amount alone; the balance is in the record but not in the line.
      out.push_back(FormatText(" <z=tv系统通知> <c=255>%s<>领取了低保到%s, 共<c=255>%d<>两银子 \r\n",
                           n.c_str(), "游戏", r.amount));
      break;
    case 4:
      out.push_back(FormatText(" <z=tv系统通知> <c=255>%s<>领取了<c=255>%d<>两银子奖励到游戏, "
                           "现有<c=255>%d<>两银子 \r\n",
                           n.c_str(), r.amount, r.balance));
      break;
    // An unknown kind still adds an entry, an empty one, so the first entry is the kind's line and
    // a second one is the base silver's.
    default: out.emplace_back(); break;
  }
  // The first test guards the reads after it, as the value may be absent. With 200 in the record
  // and 100 at the table the line is added; with 200 at both, or 0 in the record, it is not.
  if (r.baseSilver && *r.baseSilver > 0 && *r.baseSilver != table_base_silver)
    out.push_back(FormatText(" <z=tv系统通知> 当前基础银为<c=255>%d<>两 \r\n", *r.baseSilver));
  return out;
}

std::string LotteryStateLine(const LotteryState& r, int32_t own_user_id) {
  // A text from the server replaces the numbers entirely and goes out unchanged, with no line end
  // added.
  if (!r.text.empty()) return r.text;
  return FormatText("myID=%d, ntfID=%d, \r\n剩余：%d, 已玩：%d, %d局一抽, 最大：%d, 已用：%d\r\n",
                own_user_id, r.notifier, r.remaining, r.played, r.perDraw, r.maximum, r.used);
}

std::string LotteryResultLine(const LotteryResult& r) {
  // In these cases prizeName is shown alone as the message, with no counts. Code 0 with amount 5
  // does not stop here and is shown as a draw.
  if (r.code < 0 || (r.code == 0 && r.amount == 0))
    return FormatText(" <z=tv系统通知> %s\r\n", r.prizeName.c_str());
  // Without a prize code the amount follows the name directly, so a name X with amount 5 reads X5.
  // With a code, the code is shown in its place and the amount is left out.
  if (r.prizeCode.empty())
    return FormatText("抽中%s%d\r\n剩余：%d, 已玩：%d, %d局一抽, 最大：%d, 已用：%d\r\n",
                  r.prizeName.c_str(), r.amount, r.remaining, r.played, r.perDraw, r.maximum,
                  r.used);
  return FormatText("抽中%s, 代号%s\r\n剩余：%d, 已玩：%d, %d局一抽, 最大：%d, 已用：%d\r\n",
                r.prizeName.c_str(), r.prizeCode.c_str(), r.remaining, r.played, r.perDraw,
                r.maximum, r.used);
}

std::optional<std::string> LotteryBroadcastLine(const LotteryBroadcast& r) {
  if (r.kind != 1) return std::nullopt;
  // The sender and the message are both escaped, so markup written in them shows as text.
  return FormatText(" <z=tv系统通知> 收到广播[抽奖]\r\n来自:%s, 信息:%s\r\n", Name(r.sender).c_str(),
                Chat(r.message).c_str());
}

std::string NoticeLine(std::string_view text) {
  // The text is not escaped: tags in a server notice keep their effect.
  return kNoticeHead + std::string(text) + "\r\n";
}

std::string MemberSkillLine(std::string_view name, int32_t points, int32_t name_colour) {
  return FormatText(" <m=tv星钻><c=%d>%s<>发动<c=%d>会员积分保护卡<>技能，补回<c=%d>%d<>分\r\n",
                name_colour, Name(name).c_str(), name_colour, kRed, points);
}

// ---- chat lines -------------------------------------------------------------------

std::string UserMessageLine(ChatAuthor author, std::string_view name, std::string_view text,
                            int32_t name_colour, int32_t text_colour) {
  // The first colour tag covers the name; the style chosen next takes over for the words.
  const std::string prefix = Prefix(author) + FormatText("<c=%d>", name_colour);
  const std::string style = author.highlighted ? kHighlighted : FormatText("<c=%d>", text_colour);
  return FormatText("%s%s说: %s%s\n", prefix.c_str(), Name(name).c_str(), style.c_str(),
                Chat(text).c_str());
}

std::optional<std::string> ChatNoticeLine(int32_t kind, bool own, ChatAuthor author,
                                          std::string_view name, std::string_view text,
                                          int32_t own_colour, int32_t other_colour) {
  // The server's text is returned as it came, without prefix, escaping or an added line end.
  if (kind == 2) return std::string(text);
  if (kind != 8) return std::nullopt;
  const std::string prefix = Prefix(author);
  // Without the highlight no new style is opened, so the words keep the colour set before the
  // name.
  const char* style = author.highlighted ? kHighlighted : "";
  // The head is cut off before escaping, since the escaper would change the very '<' and '>' that
  // the cut looks for. The cut also removes the line end, so one is added back here.
  const std::string words = Chat(ServerChatWords(text)) + "\r\n";
  // The own line says 我说 in place of the name, so name is not used on this path.
  if (own)
    return FormatText("%s<c=%d>我说: %s%s", prefix.c_str(), own_colour, style, words.c_str());
  return FormatText("%s<c=%d>%s说: %s%s", prefix.c_str(), other_colour, Name(name).c_str(), style,
                words.c_str());
}

std::string OwnEchoLine(ChatAuthor author, std::string_view text, int32_t own_colour) {
  // The member mark without the leading blank, as the echo has always had it.
  const std::string prefix = author.member ? kMemberMark : " ";
  const std::string style = author.highlighted ? kHighlighted : FormatText("<c=%d>", own_colour);
  // Two tags are opened, the colour and the style, and the two <> before the line end close them.
  return FormatText("%s<c=%d>我说: %s%s<><>\r\n", prefix.c_str(), own_colour, style.c_str(),
                Chat(text).c_str());
}

std::string CutOwnChat(std::string_view text, bool member) {
  // Cut by whole characters: a cut by bytes could leave half of one at the
  // end, which would swallow the text's end where it is shown.
  return std::string(text.substr(0, WholeCharacters(text, member ? 250 : 60)));
}

// ---- screenshots and the advice page -------------------------------------------------

std::string ScreenshotName(std::string_view module, int32_t user_id, const plat::LocalTime& t) {
  // The parts are joined as plain numbers: 9:05:02 gives 9 x 10000 + 5 x 100 + 2 = 90502. Two
  // pictures taken by one user within the same second get the same name.
  return FormatText("%s_%d_%d%d_%d", std::string(module).c_str(), user_id, t.year,
                t.month * 100 + t.day, t.hour * 10000 + t.minute * 100 + t.second);
}

std::string ScreenshotLine(std::string_view folder) {
  // A ',' or '>' would end the link's tag inside the path: the path shows as
  // text then, with no link.
  if (folder.find_first_of(",>") != std::string_view::npos)
    return FormatText(" <z=tv系统通知><c=255> 游戏截图已保存到%s<c=255>\r\n", Name(folder).c_str());
  // Inside the tag the path is a value and not shown text, so it goes in without escaping; the
  // comma parts it from the words shown for the link.
  return FormatText(" <z=tv系统通知><c=255> 游戏截图已保存到<url_text=%s,临时目录><c=255>\r\n",
                std::string(folder).c_str());
}

std::string ScreenshotFailedLine(std::string_view folder) {
  // The folder is shown as text only, so it is escaped whatever characters it holds, and no check
  // for ',' or '>' is needed.
  return FormatText(" <z=tv系统通知><c=255> 游戏截图未能保存到%s：磁盘已满或无法写入，"
                    "请腾出磁盘空间后再截图。<c=255>\r\n",
                    Name(folder).c_str());
}

std::string AdviceAddress(std::string_view web_host, uint32_t game_kind) {
  // The kind is printed as a signed number, so one above 2147483647 would come out negative:
  // 4294967295 gives gameid=-1.
  return std::string(web_host) + FormatText("/advice.aspx?gameid=%d", int32_t(game_kind));
}
