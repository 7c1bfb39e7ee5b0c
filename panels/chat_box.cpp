#include "panels/chat_box.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/canvas_object.h"
#include "engine/widgets/rich_inline_object.h"
#include "engine/widgets/scroll_bar_control.h"
#include "platform/file_system.h"
#include "platform/log.h"
#include "platform/process.h"
#include "shell/game_app_base.h"
#include "shell/platform_helpers.h"
#include "shell/url_list_file.h"

void CChatBox::ParseMarkup(const char* text) {
  scan_ = {};
  CRichTextView::ParseMarkup(text);
}

bool CChatBox::ApplyFormatTag(std::string_view tag) {
  return ApplyChatFormatTag(*this, tag, scan_);
}

bool CChatBox::ApplyObjectTag(std::string_view tag) {
  if (tag.find('#') == std::string_view::npos) return CRichTextView::ApplyObjectTag(tag);
  const std::string_view code = ChatEmoticonCode(tag);
  if (code.empty()) return false;
  const std::string name = "wzf" + std::string(code);
  if (!LoadResource(name.c_str(), 0).image) return false;  // shown as text
  auto* face = new CRichInlineObject;
  AddObject(face);
  if (!face->IsAttached()) {
    delete face;
    return false;
  }
  face->SetAnimation(name.c_str(), 0, 0);
  face->SetAltText(("#" + std::string(code)).c_str());
  AppendRunItem(AppendObject(face));
  return true;
}

void CChatBox::OpenUrl(const char* target) {
  if (!target) return;
  // The desktop's handler opens folders and web addresses only, never a
  // file or a program: a clicked path can run nothing.
  if (plat::fs::is_directory(target) && plat::open_with_default_handler(target)) return;
  // Links come from the server's markup: they open only where the web views'
  // host filter would let a page go.
  if (!IsUrlAllowedByListFile(target, GetAdvertDomainFile())) {
    plat::log_line("chat: the link \"%.200s\" is not on the allowed hosts; not opened", target);
    return;
  }
  if (app_) app_->OpenUrl(target, true);
}

void ResetChatFormat(CRichTextView& view) {
  view.SetTextColour(0);
  FormatState& format = view.GetFormat();
  constexpr uint32_t kStyles = MARKUP_STYLE_BOLD | MARKUP_STYLE_ITALIC | MARKUP_STYLE_UNDERLINE;
  if (std::strcmp(format.face, "宋体") != 0 || format.size != CHATBOX_DEFAULT_SIZE ||
      (format.style & kStyles) != 0) {
    std::snprintf(format.face, sizeof format.face, "%s", "宋体");
    format.size = CHATBOX_DEFAULT_SIZE;
    format.style &= ~kStyles;
  }
}

void CChatBox::ResetFormat() { ResetChatFormat(*this); }

void CChatBox::ResizeTextArea(int32_t width, int32_t height) {
  CRichTextView::ResizeTextArea(width, height);
  // At the newest line the pane keeps its top line whole.
  if ((GetViewFlags() & RICHVIEW_FOLLOW) && !GetCaretItem() && scroll_y_ >= MaxScrollY())
    AlignTopLine();
  if (vbar_ && vbar_shown_ && text_canvas_ && width > 0 && height > 0)
    vbar_->MoveBy(CHATBOX_BAR_SHIFT, 0);
}

// A picture narrower than the area: its left half at the left edge, its
// two columns after that half stretched over the middle, its right half at
// the right edge.
void CChatBox::DrawBackgroundPicture(const ImageFrameRecord* image, int32_t x, int32_t y,
                                     int32_t width, int32_t height) {
  if (!background_ || !image || !image->image || image->width >= width) {
    CRichTextView::DrawBackgroundPicture(image, x, y, width, height);
    return;
  }
  const int32_t half = image->width / 2;
  auto slice = [&](int32_t from, int32_t columns, int32_t at, int32_t span) {
    if (columns <= 0 || span <= 0) return;
    ImageFrameRecord part = *image;
    part.source_x = image->source_x + from;
    part.width = columns;
    background_->DrawImage(&part, at, y, span, height, 0.0, 1.0);
  };
  const int32_t middle = std::min(CHATBOX_SLICE_COLUMNS, image->width - half);
  slice(0, half, x, half);
  slice(half, middle, x + half, width - 2 * half);
  slice(image->width - half, half, x + width - half, half);
  background_->Invalidate();
}

void CChatBox::AutoScroll() {
  CRichTextView::AutoScroll();
  if (!(GetViewFlags() & RICHVIEW_FOLLOW) || GetCaretItem()) return;
  AlignTopLine();
}

void CChatBox::AlignTopLine() {
  if ((GetViewFlags() & RICHVIEW_SINGLE_LINE) || GetContentHeight() < GetTextAreaHeight()) return;
  // The lines before the top line end above the edge; the top line shows
  // cut when it starts above the edge and reaches over it.
  RichItem* line = TopLine();
  if (!line || line->line_top >= scroll_y_) return;
  bool cut = false;
  RichItem* item = line;
  for (; item && item->line_top == line->line_top; item = item->next)
    if (!(item->flags & RICH_ITEM_HIDDEN) && item->y + item->height > scroll_y_) cut = true;
  // The scroll moves down to the next line's top.
  if (!cut || !item) return;
  scroll_y_ = item->line_top;
  RequestRedraw();
}

void CChatBox::OnFocusLost() {
  CRichTextView::OnFocusLost();
  UpdateScrollBars();
}
