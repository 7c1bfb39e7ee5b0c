// Any body, with any length up to its size, into each record of the side
// bar's lines: a short body is refused, a read one keeps its texts within
// the body and its fields (whole characters only), and its lines are made.
// Other players' texts in a line read back through the chat's markup with
// no link, picture, load or size.
//
// Input: one byte choosing the record, one byte cutting the length (the
// body's length minus it, never below 0), then the body.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "panels/system_bar_lines.h"
#include "platform/gbk.h"
#include "tests/support/chat_markup_recorder.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

// Whole characters: no lead byte without its trail byte at the end.
void CheckText(const std::string& text, size_t most) {
  check(text.size() <= most);
  for (size_t i = 0; i < text.size();) {
    const size_t step = plat::gbk::is_lead(uint8_t(text[i])) ? 2 : 1;
    check(i + step <= text.size());
    i += step;
  }
  check(text.find('\0') == std::string::npos);
}

// The line read as the chat display reads it: no link, load or size from
// the player's part (the mark and colours are the line's own).
void CheckPlayerLine(const std::string& line) {
  test::ChatMarkupRecorder r;
  r.flags = MARKUP_VIEW_LINKS | MARKUP_VIEW_URL_LOAD;
  r.url_load_result = 1;
  r.max_size = 3000;
  r.format.size = 12;
  ParseMarkup(r, line.c_str());
  check(r.links.empty() && r.loads.empty());
  for (const test::RecordedChar& c : r.chars) check(c.size <= 20);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t which = data[0] % 9;
  const uint32_t body_size = uint32_t(size - 2);
  const uint32_t length = data[1] >= body_size ? 0 : body_size - data[1];
  // The body in a buffer of its own size, so that a read past the length
  // that stays in the buffer is still caught by the checks on lengths.
  const std::string copy(reinterpret_cast<const char*>(data + 2), body_size);
  const uint8_t* body = body_size ? reinterpret_cast<const uint8_t*>(copy.data()) : nullptr;
  const ChatAuthor author{(data[1] & 1) != 0, (data[1] & 2) != 0};
  switch (which) {
    case 0:
      if (auto r = ReadDepositBroadcast(body, length)) {
        check(length >= kDepositBytes);
        DepositLines(*r, "<e=l>x", 5);
      }
      break;
    case 1:
      if (auto r = ReadLotteryState(body, length)) {
        CheckText(r->text, length - kLotteryStateBytes);
        LotteryStateLine(*r, 1);
      }
      break;
    case 2:
      if (auto r = ReadLotteryProgress(body, length)) {
        CheckText(r->text, length - kLotteryProgressBytes);
        LotteryStateLine(*r, 1);
      }
      break;
    case 3:
      if (auto r = ReadLotteryResult(body, length)) {
        CheckText(r->prizeName, 16);
        CheckText(r->prizeCode, length - kLotteryResultBytes);
        LotteryResultLine(*r);
      }
      break;
    case 4:
      if (auto r = ReadLotteryBroadcast(body, length)) {
        CheckText(r->sender, 32);
        CheckText(r->message, length - kLotteryBroadcastBytes);
        r->kind = 1;
        CheckPlayerLine(LotteryBroadcastLine(*r).value());
      }
      break;
    case 5:
      if (auto r = ReadNoticeText(body, length)) {
        CheckText(r->text, length - kNoticeBytes);
        NoticeLine(r->text);
      }
      break;
    case 6:
      if (auto r = ReadMemberSkill(body, length)) {
        check(length >= kMemberSkillBytes);
        MemberSkillLine("<url=x>", r->points[0], 1);
      }
      break;
    case 7:
      if (auto r = ReadChatNotice(body, length)) {
        CheckText(r->text, length - kChatNoticeBytes);
        CheckPlayerLine(ChatNoticeLine(8, r->sender == 1, author, r->text, r->text, 1, 2).value());
      }
      break;
    case 8:
      if (auto r = ReadUserChatText(body, length)) {
        CheckText(r->text, length - kUserChatBytes);
        CheckPlayerLine(UserMessageLine(author, r->text, r->text, 1, 2));
        CheckPlayerLine(OwnEchoLine(author, CutOwnChat(r->text, author.member), 3));
        check(CutOwnChat(r->text, author.member).size() <= (author.member ? 250u : 60u));
      }
      break;
  }
  return 0;
}
