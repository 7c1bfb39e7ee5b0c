/*
 * Builds each text from its arguments alone and keeps no state, so the calls need no order. The
 * chat and result lines carry markup in which a <c=...> tag colours what follows it, so a line
 * that highlights a number has to switch the colour back afterwards.
 */
#include "shell/match_texts.h"

#include "engine/core/format_text.h"
#include "shell/hall_records.h"
#include "shell/match_records.h"

namespace {

// The welcome line's colours and the result lines' (COLORREF).
constexpr int kWelcomeColour = 527845;
// A COLORREF has red in its low byte, so 16711680 (0xFF0000) is blue, 65535 yellow and 16776960
// cyan.
constexpr int kWelcomePointsColour = 16711680;
constexpr int kPrizeColour = 65535;
constexpr int kGradePointsColour = 16776960;

}  // namespace

std::string FormatCountdown(int32_t seconds) {
  const int32_t s = seconds;
  const int32_t days = s / 86400;
  const int32_t hours = (s % 86400) / 3600;
  // For 3724 the hour is taken off first: 3724 - 3600 = 124 seconds, which makes 2 minutes.
  const int32_t minutes = (s % 86400 - hours * 3600) / 60;
  std::string text = "比赛倒计时:";
  if (days > 0) text += FormatText("%d天", int(days));
  // Once a larger unit is shown the smaller ones follow even at 0: 86405 gives 1天0小时0分5秒.
  if (hours > 0 || days > 0) text += FormatText("%d小时", int(hours));
  if (minutes > 0 || days > 0 || hours > 0) text += FormatText("%d分", int(minutes));
  text += FormatText("%d秒", int(s % 60));
  return text;
}

std::string FormatFeeText(int32_t kind, int32_t amount) {
  switch (kind) {
    case kMatchFeeSilver: return FormatText("报名费%d两\r\n", int(amount));
    case kMatchFeeCoin: return FormatText("报名费%d通宝\r\n", int(amount));
    default: return {};
  }
}

std::string FormatTablesLeft(int32_t tables, int32_t places) {
  // With 3 tables and 0 places the second form is used; with 0 tables the text is empty whatever
  // the places.
  if (tables >= 1 && places >= 1)
    return FormatText(" 还有%d桌游戏中，前%d名晋级", int(tables), int(places));
  if (tables > 0) return FormatText("还有%d桌游戏中", int(tables));
  return {};
}

std::string FormatTablesLeftNotice(const std::string& text) {
  return " <z=tv系统通知><c=255> " + text;
}

std::string FormatMatchWelcome(int32_t points_needed, int32_t next_grade) {
  return FormatText(" <z=tv系统通知><c=%d> 欢迎加入比赛,您还需要获得:\r\n<c=%d>%d段位分<c=%d>升入"
                "<z=bit_Duan,%d><m=wzf加油>\r\n",
                kWelcomeColour, kWelcomePointsColour, int(points_needed), kWelcomeColour,
                int(next_grade));
}

std::string FormatMatchRound(int32_t round) { return FormatText("定局淘汰第%d轮", int(round)); }

std::string FormatMatchRank(int32_t rank) { return FormatText("第%d名", int(rank)); }

std::vector<std::string> MatchResultLines(const MatchResultRecord& r) {
  std::vector<std::string> lines{"\r\n"};
  // The prize text goes into the markup whole: it is the server's own line.
  if (r.prizeCount > 0) lines.push_back("  <c=" + std::to_string(kPrizeColour) + ">" + r.prizeText + "\r\n");
  if (r.silver != 0) lines.push_back(FormatText("  银两   +%d\r\n", int(r.silver)));
  if (r.tickets != 0) lines.push_back(FormatText("  奖券   +%d\r\n", int(r.tickets)));
  // Added even when no prize line came before it, so the result holds at least two entries.
  lines.push_back("\r\n");
  if (r.gradePoints > 0)
    lines.push_back(FormatText("  <c=%d>段位分   +%d", kGradePointsColour, int(r.gradePoints)));
  return lines;
}
