// The chat display: the scrolling text area of the side bar's chat bar,
// where every chat line, table line and system notice ends up.  A rich-text
// view that reads the chat's own markup (sizes in twentieths of a point, a
// link form for the text after a tag, emoticon codes as animations), opens
// clicked folders itself, places its scroll bar a little further right and
// draws its background picture as a horizontal three-slice.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/widgets/rich_text_view.h"
#include "panels/chat_markup.h"

class CGameAppBase;

// The scroll bar's centre lies this much further right than the view puts it.
constexpr int32_t CHATBOX_BAR_SHIFT = 5;
constexpr int32_t CHATBOX_DEFAULT_SIZE = 12;
// The middle column of a three-sliced background picture.
constexpr int32_t CHATBOX_SLICE_COLUMNS = 2;

// Black, "宋体" 12, not bold, italic or underlined: the chat display's
// format, which the match list takes too.
void ResetChatFormat(CRichTextView& view);

class CChatBox : public CRichTextView {
 public:
  // The application whose URL opener takes the links that are no folder.
  void SetApp(CGameAppBase* app) { app_ = app; }

  void ParseMarkup(const char* text) override;
  bool ApplyFormatTag(std::string_view tag) override;
  // A tag holding '#' is an emoticon code: "wzf" + its four bytes, shown as
  // an animation when that picture exists.  Any other tag is the view's.
  bool ApplyObjectTag(std::string_view tag) override;
  // A folder opens in the desktop's file browser; anything else, and a
  // folder that does not open, goes to the application's URL opener when
  // the web views' host filter allows it (the advert bar's list file), and
  // is dropped (logged) otherwise.
  void OpenUrl(const char* target) override;
  // Black, "宋体" 12, not bold, italic or underlined.
  virtual void ResetFormat();
  void ResizeTextArea(int32_t width, int32_t height) override;
  void DrawBackgroundPicture(const ImageFrameRecord* image, int32_t x, int32_t y, int32_t width,
                             int32_t height) override;
  void OnFocusLost() override;
  // Following the newest line, the pane starts at a line's top: no line is
  // shown cut at the top (the room left over stays empty at the bottom).
  void AutoScroll() override;
  // The scroll moved down to the top of the first line that starts inside
  // the pane when a line above it shows cut.
  void AlignTopLine();

  const char* ScanResume(const char* after_tag) override { return scan_.Resume(after_tag); }
  // A lead byte as the text's last byte shows alone rather than vanishing.
  void AppendLoneLeadByte(const char* at) override { CRichTextView::AppendTextRun(at); }

 private:
  CGameAppBase* app_ = nullptr;
  ChatScan scan_;
};
