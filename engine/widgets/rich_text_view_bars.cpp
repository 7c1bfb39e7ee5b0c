// The rich-text view's scroll bars: made from the pictures that the core's
// string settings name, shown while the content outgrows the text area, and
// narrowing the text area by their thickness while they show.
#include "engine/core/canvas_object.h"
#include "engine/widgets/rich_text_view.h"
#include "engine/widgets/scroll_bar_control.h"

namespace {

// A bar whose track picture did not load keeps its plain looks at this
// thickness instead of vanishing into a 0-pixel strip.
constexpr int32_t kPlainBarThickness = 16;

}  // namespace

void CRichTextView::CreateScrollBar() {
  if (!background_) return;
  const bool vertical = !(view_flags_ & RICHVIEW_SINGLE_LINE);
  CScrollBarControl*& bar = vertical ? vbar_ : hbar_;
  if (!bar) bar = MakeBar(vertical);
}

CScrollBarControl* CRichTextView::MakeBar(bool vertical) {
  const int32_t first = vertical ? RICHVIEW_VBAR_PICTURES : RICHVIEW_HBAR_PICTURES;
  ImageFrameRecord pictures[5];
  for (int32_t i = 0; i < 5; ++i) {
    const char* name = GetStringSetting(first + i);
    pictures[i] = LoadResource(name ? name : "", 0);
  }
  auto* bar = new CScrollBarControl;
  AddObject(bar);
  const int32_t track = vertical ? pictures[0].width : pictures[0].height;
  const int32_t thickness = track > 0 ? track : kPlainBarThickness;
  if (vertical)
    bar->Create(GetId(), thickness, 100, 1, 0);
  else
    bar->Create(GetId(), 100, thickness, 0, 0);
  background_->AddChild(bar, RICHVIEW_BAR_LINK);
  bar->SetTrackPicture(&pictures[0]);
  bar->SetThumbPicture(&pictures[1]);
  bar->SetThumbGrip(&pictures[2]);
  if (vertical) {
    bar->CreateUpArrow(&pictures[3]);
    bar->CreateDownArrow(&pictures[4]);
  } else {
    bar->CreateLeftArrow(&pictures[3]);
    bar->CreateRightArrow(&pictures[4]);
  }
  bar->Hide();
  return bar;
}

void CRichTextView::DestroyBars() {
  const int32_t widen = BarThickness(true);
  const int32_t deepen = BarThickness(false);
  for (CScrollBarControl** bar : {&vbar_, &hbar_}) {
    if (*bar) DestroyObject(*bar, false);
    *bar = nullptr;
  }
  vbar_shown_ = hbar_shown_ = false;
  if (widen || deepen) ResizeTextArea(text_width_ + widen, text_height_ + deepen);
}

int32_t CRichTextView::BarThickness(bool vertical) {
  CScrollBarControl* bar = vertical ? vbar_ : hbar_;
  if (!bar || !(vertical ? vbar_shown_ : hbar_shown_)) return 0;
  return int32_t(vertical ? bar->GetWidth() : bar->GetHeight());
}

void CRichTextView::PlaceBar(bool vertical, double cx, double cy, int32_t width, int32_t height) {
  CScrollBarControl* bar = vertical ? vbar_ : hbar_;
  if (!bar) return;
  bar->Resize(width, height);
  bar->MoveTo(cx, cy);
}

void CRichTextView::SetBarRange(CScrollBarControl* bar, bool vertical) {
  const int32_t content = vertical ? content_height_ : content_width_;
  const int32_t area = vertical ? text_height_ : text_width_;
  const int32_t position = vertical ? scroll_y_ - first_line_top_ : scroll_x_;
  bar->SetRange(position, content > area ? area : content, content, GetScrollStep());
}

void CRichTextView::UpdateScrollBars() {
  if (!(view_flags_ & RICHVIEW_SCROLL_BARS) || !background_) return;
  for (bool vertical : {true, false}) {
    CScrollBarControl* bar = vertical ? vbar_ : hbar_;
    if (!bar) continue;
    bool& shown = vertical ? vbar_shown_ : hbar_shown_;
    const bool over = vertical ? content_height_ > text_height_ : content_width_ > text_width_;
    if (over && !shown) {
      shown = true;
      bar->SetZ(background_->GetZ() + 0.2);
      bar->Show();
      bar->Invalidate();
      // The text area gives up the shown bar's thickness.
      ResizeTextArea(text_width_, text_height_);
    } else if (!over && shown) {
      const int32_t b = BarThickness(vertical);
      shown = false;
      bar->Hide();
      ResizeTextArea(text_width_ + (vertical ? b : 0), text_height_ + (vertical ? 0 : b));
    } else if (!shown && bar->IsVisible()) {
      // Shown along with the view: a bar the content does not need stays hidden.
      bar->Hide();
    }
    SetBarRange(bar, vertical);
  }
}

bool CRichTextView::OnBarEvent(const EngineEvent* event) {
  switch (event->id) {
    case ORVALIS_EVENT_SCROLL_POSITION: {
      const auto* record = reinterpret_cast<const ScrollPositionRecord*>(event->p1);
      if (!record) return true;
      // The bar counts from the first line top, which dropped lines move
      // down; scroll y counts from the first line ever added.
      const int32_t position = int32_t(record->position);
      ScrollTo(view_flags_ & RICHVIEW_SINGLE_LINE ? position : first_line_top_ + position);
      return true;
    }
    case ORVALIS_EVENT_SCROLL_LINE_BACK:
      ScrollUp();
      return true;
    case ORVALIS_EVENT_SCROLL_LINE_FORWARD:
      ScrollDown();
      return true;
    default:
      return false;
  }
}
