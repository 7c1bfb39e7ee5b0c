// The chat bubble's own layout of a text with emoticon codes: the text is
// cut into tokens (a code, or the run up to the next "#"), the runs are
// drawn character by character on lines 160 pixels wide, and each code
// becomes a 48-pixel face.  The walk is pure: a sink draws the characters
// and places the faces, so the bubble and its tests share it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The working buffers hold 127 bytes and the terminator.
inline constexpr size_t kChatBufferBytes = 127;
inline constexpr int32_t kChatLineWidth = 160;
inline constexpr int32_t kChatFaceCell = 48;
inline constexpr int32_t kChatTextLine = 14;

// True when the text holds any code of the emoticon table.
bool HasEmoticonCode(std::string_view text);

// The text as the bubble keeps it: at most 127 bytes, cut on a character
// boundary.
std::string ClipChatText(std::string_view text);

// Takes the next token off the front of `buffer` into `token`: a whole code
// (true), or the bytes up to the next "#", at least one (false).  False with
// an empty token when the buffer is empty.
bool NextChatToken(std::string& buffer, std::string& token);

class ChatLayoutSink {
 public:
  virtual ~ChatLayoutSink() = default;
  // One character (one or two bytes) with its top-left corner at (x, y).
  virtual void DrawCharacter(std::string_view character, int32_t x, int32_t y) = 0;
  // A face picture's turn at the pen (x, y), which it may wrap and advance;
  // false when it placed nothing.
  virtual bool PlaceFace(const std::string& picture, int32_t& x, int32_t& y) = 0;
};

// Draws the run's characters from the pen (x, y), wrapping at 160 pixels to
// x 0 and a line of 48 (tall) or 14 pixels.  A byte of 0x80 or more starts a
// wide character, except as the run's last byte, where it is one narrow
// character: nothing past the run is read.
void DrawChatRun(std::string_view run, int32_t& x, int32_t& y, int32_t wide_width,
                 int32_t narrow_width, int32_t tall, ChatLayoutSink& sink);

// The whole walk from the pen (x, y): codes to their faces ("wzf" and the
// two characters), runs drawn tall.
void LayoutChatTokens(std::string_view text, int32_t x, int32_t y, int32_t wide_width,
                      int32_t narrow_width, ChatLayoutSink& sink);

// A face's fit on the text canvas whose top and bottom edges are given: at
// a pen beyond the line it wraps (x 0, y + 48); its centre is
// (left + x + 24, top + y - 10), truncated; false, the wrap kept, when the
// face would reach the canvas's bottom edge.
bool FitChatFace(int32_t& x, int32_t& y, double left, double top, double bottom,
                 int32_t* centre_x, int32_t* centre_y);
