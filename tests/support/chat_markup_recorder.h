// The markup recorder reading the chat's markup: the chat's format keys and
// scan, and emoticon codes recorded in the text as "{code}" when their
// picture "wzf" + code is among the resources.  Header-only, so that the fuzz
// target records the same way the tests do.
#pragma once

#include <string>
#include <string_view>

#include "panels/chat_markup.h"
#include "tests/support/markup_recorder.h"

namespace test {

class ChatMarkupRecorder : public MarkupRecorder {
 public:
  ChatScan scan;
  int faces = 0;

  bool ApplyFormatTag(std::string_view tag) override { return ApplyChatFormatTag(*this, tag, scan); }
  const char* ScanResume(const char* after_tag) override { return scan.Resume(after_tag); }
  void AppendLoneLeadByte(const char* at) override { AppendTextRun(at, 1); }
  bool ApplyObjectTag(std::string_view tag) override {
    if (tag.find('#') == std::string_view::npos) return MarkupRecorder::ApplyObjectTag(tag);
    const std::string_view code = ChatEmoticonCode(tag);
    if (code.empty() || !resources.count("wzf" + std::string(code))) return false;
    const std::string shown = "{" + std::string(code) + "}";
    AppendTextRun(shown.c_str(), static_cast<int32_t>(shown.size()));
    ++faces;
    return true;
  }
};

}  // namespace test
