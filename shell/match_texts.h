// The texts of the match screens: the sign-up countdown, the sign-up fee,
// the tables still playing, the welcome line and the result dialog's lines.
// Plain functions over the values, so each text is built in one place.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct MatchResultRecord;

// "比赛倒计时:" then days, hours and minutes from the first that is not 0,
// and the seconds always: 3724 gives "比赛倒计时:1小时2分4秒".
std::string FormatCountdown(int32_t seconds);
// The countdown when the sign-up time is over.
inline constexpr const char* kCountdownOver = "比赛倒计时:0时0分0秒";

// "报名费%d两\r\n" for silver, "报名费%d通宝\r\n" for the platform's coin;
// any other kind gives an empty text.
std::string FormatFeeText(int32_t kind, int32_t amount);

// " 还有%d桌游戏中，前%d名晋级" (with its leading blank) when both are 1 or
// more, "还有%d桌游戏中" when only tables are playing; empty when none are:
// the label is then left as it was.
std::string FormatTablesLeft(int32_t tables, int32_t places);

// The chat's system line of a tables-left text.
std::string FormatTablesLeftNotice(const std::string& text);

// The welcome line in the chat: the grade points still needed and the next
// grade.
std::string FormatMatchWelcome(int32_t points_needed, int32_t next_grade);

// "定局淘汰第%d轮".
std::string FormatMatchRound(int32_t round);

// "第%d名", drawn from the rank glyphs.
std::string FormatMatchRank(int32_t rank);

// The result dialog's lines, each handed to the text view as markup in turn.
std::vector<std::string> MatchResultLines(const MatchResultRecord& result);
