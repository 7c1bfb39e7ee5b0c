/*
 * Turns a chat text into calls on a sink, with one pen (x, y) passed by reference through the
 * walk. LayoutChatTokens clips the text, then takes tokens off the buffer's front until it is
 * empty. Each token starts where the last left the pen, so their order matters.
 */
#include "table/game/chat_layout.h"

#include "platform/gbk.h"
#include "table/game/emoticon_names.h"

bool HasEmoticonCode(std::string_view text) {
  if (text.find('#') == std::string_view::npos) return false;
  for (std::string_view code : EmoticonNames)
    if (text.find(code) != std::string_view::npos) return true;
  return false;
}

std::string ClipChatText(std::string_view text) {
  if (const size_t nul = text.find('\0'); nul != std::string_view::npos) text = text.substr(0, nul);
  if (text.size() <= kChatBufferBytes) return std::string(text);
  return std::string(text.substr(0, plat::gbk::cut(text, kChatBufferBytes)));
}

bool NextChatToken(std::string& buffer, std::string& token) {
  token.clear();
  if (buffer.empty()) return false;
  if (buffer[0] == '#' && buffer.size() >= EMOTICON_CODE_BYTES &&
      HasEmoticonCode(std::string_view(buffer).substr(0, EMOTICON_CODE_BYTES))) {
    token = buffer.substr(0, EMOTICON_CODE_BYTES);
    buffer.erase(0, EMOTICON_CODE_BYTES);
    return true;
  }
  // The search starts at 1, so a "#" that opens no code is taken as text and every call shortens
  // the buffer. GBK trail bytes start at 0x40, so "#" (0x23) never splits a character.
  size_t end = buffer.find('#', 1);
  if (end == std::string::npos) end = buffer.size();
  token = buffer.substr(0, end);
  buffer.erase(0, end);
  return false;
}

void DrawChatRun(std::string_view run, int32_t& x, int32_t& y, int32_t wide_width,
                 int32_t narrow_width, int32_t tall, ChatLayoutSink& sink) {
  for (size_t i = 0; i < run.size();) {
    const bool wide = uint8_t(run[i]) >= 0x80 && i + 1 < run.size();
    const size_t bytes = wide ? 2 : 1;
    const int32_t width = wide ? wide_width : narrow_width;
    // With a width of 14, x 146 still fits (160) and 147 wraps.
    if (x + width > kChatLineWidth) {
      x = 0;
      y += tall ? kChatFaceCell : kChatTextLine;
    }
    sink.DrawCharacter(run.substr(i, bytes), x, y);
    x += width;
    i += bytes;
  }
}

void LayoutChatTokens(std::string_view text, int32_t x, int32_t y, int32_t wide_width,
                      int32_t narrow_width, ChatLayoutSink& sink) {
  std::string buffer = ClipChatText(text), token;
  while (!buffer.empty()) {
    if (NextChatToken(buffer, token))
      sink.PlaceFace("wzf" + token.substr(1), x, y);
    else
      DrawChatRun(token, x, y, wide_width, narrow_width, 1, sink);
  }
}

bool FitChatFace(int32_t& x, int32_t& y, double left, double top, double bottom,
                 int32_t* centre_x, int32_t* centre_y) {
  if (x + kChatFaceCell > kChatLineWidth) {
    x = 0;
    y += kChatFaceCell;
  }
  const int32_t cx = int32_t(left + x + 24.0);
  // The face's lower edge, cy + 24, is top + y + 14, level with the bottom of a 14-pixel text line
  // at the pen.
  const int32_t cy = int32_t(top + y + 14.0 - 24.0);
  if (cy + 24 >= bottom) return false;
  if (centre_x) *centre_x = cx;
  if (centre_y) *centre_y = cy;
  return true;
}
