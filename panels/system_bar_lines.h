// The side bar's chat and table lines as markup texts, and the records of
// the table events that carry them.  Each record is read from the event's
// body within the body's length (a short body is refused); each line is made
// from values alone, so that the bar host only finds the names and the road.
// Every name in a line, and every other player's message, shows as written:
// it passes the markup escaper (messages in its chat form, so emoticons and
// '#' colours still work).  Texts from the server stay markup.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"

struct DepositBroadcast {
  int32_t userId = 0;
  int32_t kind = 0;  // 1 taken out, 2 stored, 3 low allowance, 4 reward
  int32_t amount = 0;
  int32_t balance = 0;
  std::optional<int32_t> baseSilver;  // absent from a body that ends before it
};

struct LotteryState {
  int32_t notifier = 0, remaining = 0, played = 0, perDraw = 0, maximum = 0, used = 0;
  std::string text;
};

// The progress record orders its words differently; the line is the state's.
using LotteryProgress = LotteryState;

struct LotteryResult {
  int32_t code = 0, amount = 0, remaining = 0, used = 0, played = 0, perDraw = 0, maximum = 0;
  std::string prizeName;  // 16 bytes at most
  std::string prizeCode;
};

struct LotteryBroadcast {
  int32_t kind = 0;
  std::string sender;  // 32 bytes at most
  std::string message;
};

struct NoticeText {
  std::string text;
};

constexpr int kMemberSkillChairs = 8;
struct MemberSkillNotice {
  uint32_t flags = 0;  // bit 0: valid
  int32_t userIds[kMemberSkillChairs] = {};
  int32_t points[kMemberSkillChairs] = {};
};

struct ChatNotice {
  int32_t sender = 0;
  int32_t kind = 0;  // 2 a server text, 8 a player's chat
  std::string text;
};

struct UserChatText {
  int32_t sender = 0;
  std::string text;
};

// The fixed part of each record, in bytes (the text follows it).
constexpr uint32_t kDepositBytes = 20;           // up to the balance; base silver follows
constexpr uint32_t kLotteryStateBytes = 40;
constexpr uint32_t kLotteryProgressBytes = 24;
constexpr uint32_t kLotteryResultBytes = 48;
constexpr uint32_t kLotteryBroadcastBytes = 52;
constexpr uint32_t kNoticeBytes = 16;
constexpr uint32_t kMemberSkillBytes = 68;
constexpr uint32_t kChatNoticeBytes = 36;
constexpr uint32_t kUserChatBytes = 48;

// Each reader answers nothing for a missing or short body.  A text ends at
// its NUL or at the body's end, a field at its NUL or its size; a text is cut
// so that no half character ends it.
std::optional<DepositBroadcast> ReadDepositBroadcast(const uint8_t* body, uint32_t length);
std::optional<LotteryState> ReadLotteryState(const uint8_t* body, uint32_t length);
std::optional<LotteryProgress> ReadLotteryProgress(const uint8_t* body, uint32_t length);
std::optional<LotteryResult> ReadLotteryResult(const uint8_t* body, uint32_t length);
std::optional<LotteryBroadcast> ReadLotteryBroadcast(const uint8_t* body, uint32_t length);
std::optional<NoticeText> ReadNoticeText(const uint8_t* body, uint32_t length);
std::optional<MemberSkillNotice> ReadMemberSkill(const uint8_t* body, uint32_t length);
std::optional<ChatNotice> ReadChatNotice(const uint8_t* body, uint32_t length);
std::optional<UserChatText> ReadUserChatText(const uint8_t* body, uint32_t length);

// ---- the lines (names as they are; the makers escape them) --------------------

// `random_seat`: a random-table room and this client seated there.
std::string WelcomeLine(bool random_seat, std::string_view room, std::string_view location,
                        int32_t table_no);
std::string RandomTableLine(bool random_seat, int32_t table_no);
std::string TableChangedLine(int32_t table_no);
std::string UserEnterLine(bool random_seat, std::string_view name, int32_t table_no);
std::string UserLeaveLine(bool random_seat, std::string_view name, int32_t table_no);
std::string LookerEnterLine(std::string_view name);
std::string LookerLeaveLine(std::string_view name);
// The kind's line (empty for another kind), then the base silver's line when
// the broadcast's differs from the table's.
std::vector<std::string> DepositLines(const DepositBroadcast& record, std::string_view name,
                                      int32_t table_base_silver);
std::string LotteryStateLine(const LotteryState& record, int32_t own_user_id);
std::string LotteryResultLine(const LotteryResult& record);
// Only a broadcast of kind 1 has a line.
std::optional<std::string> LotteryBroadcastLine(const LotteryBroadcast& record);
std::string NoticeLine(std::string_view text);
std::string MemberSkillLine(std::string_view name, int32_t points, int32_t name_colour);

// How a chat line's author shows: the member mark, the highlighted style.
struct ChatAuthor {
  bool member = false;       // flag 1
  bool highlighted = false;  // flag 0x1000
};
std::string UserMessageLine(ChatAuthor author, std::string_view name, std::string_view text,
                            int32_t name_colour, int32_t text_colour);
// Kind 2: the server's text; kind 8: a player's chat ("我说" for the own
// user).  Nothing for another kind.  A player's chat comes back from the
// server as a markup head of its own (from a leading '<' to the first '>'),
// the player's words and "\r\n": the head is left out, the words show as
// typed (all of a text in another form) and the line always ends.
std::optional<std::string> ChatNoticeLine(int32_t kind, bool own, ChatAuthor author,
                                          std::string_view name, std::string_view text,
                                          int32_t own_colour, int32_t other_colour);
std::string OwnEchoLine(ChatAuthor author, std::string_view text, int32_t own_colour);

// The own chat as it may be sent: at most 60 bytes, 250 for a member, cut
// before a character that would not fit whole.
std::string CutOwnChat(std::string_view text, bool member);

// "%s_%d_%d%d_%d": module, user id, year, month x 100 + day, hour x 10000 +
// minute x 100 + second, none padded.
std::string ScreenshotName(std::string_view module, int32_t user_id, const plat::LocalTime& t);
// The saved line: the folder as a link named 临时目录, or as plain text when
// the path holds what would end the link's tag (',' or '>').
std::string ScreenshotLine(std::string_view folder);
// The line when no screenshot could be saved there: the folder, as text.
std::string ScreenshotFailedLine(std::string_view folder);
std::string AdviceAddress(std::string_view web_host, uint32_t game_kind);
