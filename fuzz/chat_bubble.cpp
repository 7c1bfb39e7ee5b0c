// Any bytes through the chat bubble's token walk and layout: the kept text
// is at most 127 bytes and a prefix of the input; every byte of it is drawn
// once as a character or taken into a face's code, in order; characters are
// one byte or a GBK pair; the pen never starts a character beyond the line;
// a face never lands on or past the canvas's bottom edge.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "table/game/chat_layout.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

class CheckingSink : public ChatLayoutSink {
 public:
  explicit CheckingSink(std::string_view kept) : kept_(kept) {}
  void DrawCharacter(std::string_view c, int32_t x, int32_t y) override {
    check(c.size() == 1 || c.size() == 2);
    check(c.size() == 1 || uint8_t(c[0]) >= 0x80);
    check(x >= 0 && x < kChatLineWidth && y >= 0);
    check(kept_.substr(taken_, c.size()) == c);
    taken_ += c.size();
  }
  bool PlaceFace(const std::string& picture, int32_t& x, int32_t& y) override {
    check(picture.size() == 7 && picture.compare(0, 3, "wzf") == 0);
    check(kept_.substr(taken_, 5) == "#" + picture.substr(3));
    taken_ += 5;
    int32_t cx = 0, cy = 0;
    if (FitChatFace(x, y, 0, 0, 75, &cx, &cy)) {
      check(cy + 24 < 75 && cx >= 24);
      x += kChatFaceCell;
    }
    check(x >= 0 && x <= kChatLineWidth && y >= 0);
    return true;
  }
  size_t taken() const { return taken_; }

 private:
  std::string_view kept_;
  size_t taken_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string kept = ClipChatText(input);
  check(kept.size() <= kChatBufferBytes && input.substr(0, kept.size()) == kept);
  check(kept.find('\0') == std::string::npos);
  CheckingSink sink(kept);
  const int32_t wide = size ? 1 + data[0] % 30 : 14, narrow = size > 1 ? 1 + data[1] % 15 : 7;
  LayoutChatTokens(input, 30, 34, wide, narrow, sink);
  check(sink.taken() == kept.size());
  (void)HasEmoticonCode(input);
  return 0;
}
