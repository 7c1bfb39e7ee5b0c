// The rich-text view's model: creation, flags, the item pool and face table,
// insertion, deletion, hiding, the line limit and clearing.
#include "engine/widgets/rich_text_view.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/core/canvas_object.h"

namespace {

// A null name becomes an empty one. strncpy leaves no NUL when the name fills the field, so the
// last byte is set by hand and longer names are cut to 31 bytes.
void CopyName(char* out, const char* name) {
  std::strncpy(out, name ? name : "", RICH_FACE_NAME_SIZE - 1);
  out[RICH_FACE_NAME_SIZE - 1] = 0;
}

}  // namespace

CRichTextView::CRichTextView() {
  pool_.Init(sizeof(RichItem), RICHVIEW_ITEMS_PER_BLOCK);
}

CRichTextView::~CRichTextView() {
  // Items go with the pool.  Their inline objects and the regions' link items
  // belong to the object module and go with the view, drawn or not.
  if (!IsAttached()) return;
  // The ids are collected before anything is destroyed, so no chain or map is being walked while
  // DestroyObject runs. The pending run is walked as well, since its items may already hold
  // objects that never reached the laid-out chain.
  std::vector<uint32_t> ids;
  for (RichItem* chain : {first_, run_first_})
    for (RichItem* item = chain; item; item = item->next)
      if ((item->flags & RICH_ITEM_OBJECT) && item->content.object_id)
        ids.push_back(item->content.object_id);
  for (const auto& [item, link] : link_regions_) ids.push_back(link);
  for (uint32_t id : ids)
    if (CEngineObject* object = FindObjectById(id)) DestroyObject(object, false);
}

// The order matters: SetViewFlags hangs the selection canvas on the text canvas, so both canvases
// must exist first. If either cannot be made, the view stays without flags, faces or font size
// from here.
void CRichTextView::Create(int32_t width, int32_t height, uint32_t flags, uintptr_t) {
  Resize(width, height);
  background_ = CreateCanvas(width, height, RICHVIEW_BACKGROUND_FILL);
  text_canvas_ = CreateCanvas(width, height, RICHVIEW_COLOUR_KEY);
  if (!background_ || !text_canvas_) return;
  text_canvas_->SetColourKey(RICHVIEW_COLOUR_KEY);
  text_canvas_->Clear();
  text_canvas_->SetZ(background_->GetZ() + 0.01);
  SetBody(background_, RICHVIEW_BODY_LINK);
  background_->AddChild(text_canvas_, RICHVIEW_TEXT_LINK);
  SetViewFlags(flags);
  ResizeTextArea(width, height);
  AddFontFace("宋体");
  AddFontFace("黑体");
  AddFontFace("幼圆");
  SetDefaultFontSize(GetIntSetting(RICHVIEW_FONT_SIZE_SETTING));
  Clear();
}

// May be called again on a live view: the parts that go with the flags are made or dropped to
// match the new value. The selection canvas is the exception, as it is kept once made.
void CRichTextView::SetViewFlags(uint32_t flags) {
  view_flags_ = flags;
  SetInputOwner(true);
  for (uint32_t trigger : {ORVALIS_EVENT_MOUSE_MOVE, ORVALIS_EVENT_FOCUS_LOST,
                           ORVALIS_EVENT_WHEEL_UP, ORVALIS_EVENT_WHEEL_DOWN}) {
    // Removing first keeps a repeated call from registering the same trigger twice.
    RemoveListener(trigger);
    AddListener(trigger, GetId(), trigger, 0, 0);
    ListenOnBody(trigger, true);
  }
  if (flags & RICHVIEW_SELECTABLE) EnableSelection(true);
  // Made once, at a token size, and only when the text canvas is there to be its parent. It sits
  // 0.01 above the text, so the highlight covers the characters.
  if ((flags & RICHVIEW_SELECTABLE) && !selection_canvas_ && text_canvas_) {
    selection_canvas_ = CreateCanvas(10, 10, RICHVIEW_COLOUR_KEY);
    if (selection_canvas_) {
      selection_canvas_->SetColourKey(RICHVIEW_COLOUR_KEY);
      selection_canvas_->Clear();
      selection_canvas_->SetZ(text_canvas_->GetZ() + 0.01);
      selection_canvas_->SetTextColour(RICHVIEW_SELECTION_COLOUR, 1.0);
      selection_canvas_->AddFlags(0x800);
      text_canvas_->AddChild(selection_canvas_, RICHVIEW_SELECTION_LINK);
    }
  }
  if ((flags & RICHVIEW_SELECTABLE) && (flags & RICHVIEW_CARET)) CreateCaret();
  if (flags & RICHVIEW_SCROLL_BARS) {
    CreateScrollBar();
    UpdateScrollBars();
  } else {
    DestroyBars();
  }
  if (flags & RICHVIEW_EXTRA_OBJECT) {
    CreateExtraObject();
  } else if (extra_object_) {
    DestroyObject(extra_object_, false);
    extra_object_ = nullptr;
  }
}

// This is the same bit as MARKUP_VIEW_LINKS, which the markup reader sees through ViewFlags(), so
// it decides whether later markup makes links. Items already in the view are untouched, and none
// of the set-up in SetViewFlags is run.
void CRichTextView::SetFlag400(bool on) {
  if (on)
    view_flags_ |= RICHVIEW_FLAG_400;
  else
    view_flags_ &= ~RICHVIEW_FLAG_400;
}

// The size is unchanged; ResizeTextArea is called again so that the text area is set up with the
// new offset.
void CRichTextView::SetTextOffset(int32_t x, int32_t y) {
  text_offset_x_ = x;
  text_offset_y_ = y;
  ResizeTextArea(text_width_, text_height_);
}

void CRichTextView::SetDefaultFontSize(int32_t size) { format_.size = size; }

// Only characters appended later take the colour, because an item copies it when it is made. The
// caret is refilled at once to match.
void CRichTextView::SetTextColour(uint32_t colour) {
  format_.colour = colour;
  if (caret_canvas_) {
    caret_canvas_->SetFillColour(colour);
    caret_canvas_->Clear();
    caret_canvas_->Invalidate();
  }
}

// Inline objects stand one small step above the text canvas, or above the view itself while there
// is no canvas.
double CRichTextView::GetObjectDepth() {
  return (text_canvas_ ? text_canvas_->GetZ() : GetZ()) + 0.01;
}

void CRichTextView::SetMaxLines(int32_t lines) {
  max_lines_ = lines;
  TrimToMaxLines();
}

// ---- Faces -------------------------------------------------------------

int32_t CRichTextView::AddFontFace(const char* name) {
  // Equal names are not looked for here; FindOrAddFontFace does that. A full table leaves the
  // count as it was.
  if (faces_.count < FontFaceTable::kEntries) CopyName(faces_.names[faces_.count++], name);
  return faces_.count;
}

// The answer points into the table itself and is kept in the item's face field, so an entry must
// stay in place while items use it.
const char* CRichTextView::FindOrAddFontFace(const char* name) {
  char key[RICH_FACE_NAME_SIZE];
  // The name is cut the way the table stores it before comparing. A 40-byte name compared uncut
  // would never equal its 31-byte entry, and every character would add another one.
  CopyName(key, name);
  for (int32_t i = 0; i < faces_.count; ++i)
    if (std::strcmp(faces_.names[i], key) == 0) return faces_.names[i];
  if (faces_.count < FontFaceTable::kEntries) {
    AddFontFace(key);
    return faces_.names[faces_.count - 1];
  }
  // No room: the character is drawn in the table's first face.
  return faces_.names[0];
}

// ---- Items -------------------------------------------------------------

RichItem* CRichTextView::NewItem() {
  // The pool gives raw memory, so the item is constructed in place; FreeItem runs the destructor
  // by hand before giving the block back.
  void* block = pool_.Alloc(sizeof(RichItem));
  if (!block) return nullptr;
  return new (block) RichItem{};
}

int32_t CRichTextView::AppendTextRun(const char* bytes) {
  if (!bytes || !bytes[0]) return 0;
  RichItem* item = NewItem();
  if (!item) return 0;
  // A size below 1 would wrap the 16-bit width and height.
  const int32_t size = std::clamp(format_.size, 1, int32_t(UINT16_MAX));
  const auto lead = uint8_t(bytes[0]);
  int32_t used = 1;
  // In GBK a lead byte is 0x81 or above. A lead byte followed by the NUL is taken as a single
  // byte, so that the scan never steps over the end of the text.
  if (lead < 0x81 || !bytes[1]) {
    item->width = uint16_t(size / 2);
    item->flags = RICH_ITEM_SINGLE_BYTE;
    item->extra_advance = format_.letter_spacing;
    if (lead == 10) item->flags |= RICH_ITEM_LINE_BREAK;
    item->content.bytes[0] = bytes[0];
  } else {
    item->width = uint16_t(size);
    item->flags = RICH_ITEM_DOUBLE_BYTE;
    // A double-byte character takes twice the letter spacing, so it stays as wide as two
    // single-byte ones. At size 16 with spacing 1, a single byte advances 8 + 1 = 9 and a double
    // byte 16 + 2 = 18.
    item->extra_advance = 2 * format_.letter_spacing;
    item->content.bytes[0] = bytes[0];
    item->content.bytes[1] = bytes[1];
    used = 2;
  }
  item->height = uint16_t(size);
  // The bits that tell what kind of item this is are masked out of the style. A stray object bit,
  // for instance, would make FreeItem read the character's bytes as an object id.
  item->flags |= format_.style & ~(RICH_ITEM_SINGLE_BYTE | RICH_ITEM_DOUBLE_BYTE |
                                   RICH_ITEM_OBJECT | RICH_ITEM_LINE_BREAK | RICH_ITEM_HIDDEN);
  item->colour = format_.colour;
  item->face = FindOrAddFontFace(format_.face);
  // The item may be refused and freed in this call, so it must not be used afterwards. The bytes
  // still count as used, which lets the caller move on.
  AppendRunItem(item);
  return used;
}

RichItem* CRichTextView::AppendObject(CEngineObject* object) {
  if (!object) return nullptr;
  if (GetFlags() & OBJECT_FLAG_TOPMOST) object->SetTopmost();
  object->SetClipRect(GetTextRect());
  object->SetZ(GetObjectDepth());
  object->Invalidate();
  RichItem* item = NewItem();
  if (!item) return nullptr;
  // Of the style only the link bits apply to an object; bold, italic and the like are left out.
  item->flags = RICH_ITEM_OBJECT | (format_.style & (RICH_ITEM_LINK | RICH_ITEM_LINK_FIRST |
                                                     RICH_ITEM_LINK_LAST));
  item->width = uint16_t(std::clamp(object->GetWidth(), 0.0, double(UINT16_MAX)));
  item->height = uint16_t(std::clamp(object->GetHeight(), 0.0, double(UINT16_MAX)));
  item->content.object_id = object->GetId();
  item->extra_advance = 2 * format_.letter_spacing;
  item->colour = format_.colour;
  item->face = faces_.names[0];
  return item;
}

// Takes ownership of the item. One that TakesRunItem refuses is freed at once, and an inline
// object it holds is destroyed with it. Null is accepted, so a failed AppendObject can be passed
// straight in.
void CRichTextView::AppendRunItem(RichItem* item) {
  if (!item) return;
  if (!TakesRunItem(item)) {
    FreeItem(item);
    return;
  }
  item->next = nullptr;
  if (run_last_)
    run_last_->next = item;
  else
    run_first_ = item;
  run_last_ = item;
  ++run_count_;
}

void CRichTextView::AddLinkRegion(RichItem* first, uint32_t link_object_id) {
  if (first) link_regions_[first] = link_object_id;
}

// Moves the pending run into the text. Without a caret item the run goes to the end and only the
// new items are laid out; otherwise it goes in before the caret item, and everything from there on
// is laid out again.
void CRichTextView::FinishLayout() {
  RichItem* run = run_first_;
  const int32_t count = run_count_;
  run_first_ = run_last_ = nullptr;
  run_count_ = 0;
  if (!run) return;
  RichItem* run_end = run;
  while (run_end->next) run_end = run_end->next;
  if (!caret_item_ || !first_) {
    if (last_)
      last_->next = run;
    else
      first_ = run;
    const RichPoint next = LayoutItems(next_x_, next_y_, run, count);
    next_x_ = next.x;
    next_y_ = next.y;
    last_ = run_end;
    item_count_ += count;
    // Positions count from the first line ever added, so the top of the dropped lines is taken
    // off. A last item at y 1020 with height 20 and a first line top of 400 give a content height
    // of 640.
    content_height_ = last_->y + last_->height - first_line_top_;
    TrimToMaxLines();
    return;
  }
  // The caret item becomes the head of the tail and is linked back after the run. caret_item_
  // itself does not change, so the caret ends up behind the inserted text.
  RichItem* tail = CutBefore(caret_item_);
  AppendChain(run);
  AppendChain(tail);
  Recount();
  TrimToMaxLines();
}

// Settles where new items go. In a view without RICHVIEW_CARET the caret item is forgotten, which
// sends FinishLayout down its append path; with a caret, a selection is deleted first so that the
// new text replaces it.
void CRichTextView::HandleInsertionPoint() {
  if (selection_start_ && selection_start_ != selection_end_) {
    if (view_flags_ & RICHVIEW_CARET) {
      DeleteForward();
      ClearSelection();
    } else {
      caret_item_ = nullptr;
    }
  } else if (!(view_flags_ & RICHVIEW_CARET)) {
    caret_item_ = nullptr;
  }
}

void CRichTextView::InsertMarkup(const char* text) {
  if (!text || !text[0]) return;
  // Must come before the parse, because FinishLayout chooses between appending and inserting by
  // the caret item this leaves.
  HandleInsertionPoint();
  ParseMarkup(text);
  AutoScroll();
  RequestRedraw();
}

void CRichTextView::InsertMarkupAndFree(char* text) {
  InsertMarkup(text);
  // Runs for an empty text too, where InsertMarkup returns early, so the caller's text is released
  // either way.
  FreeEventText(uintptr_t(text));
}

void CRichTextView::InsertObject(CEngineObject* object) {
  if (!object) return;
  if (object->GetWidth() > text_width_ || object->GetHeight() > text_height_) {
    EngineEvent fit{object->GetId(), RICHVIEW_EVENT_FIT_OBJECT, uintptr_t(text_width_),
                    uintptr_t(text_height_)};
    // Sent before AppendObject, which copies the object's width and height into the item; a later
    // change of size would not reach the layout.
    object->SendEvent(&fit);
  }
  HandleInsertionPoint();
  run_first_ = run_last_ = nullptr;
  run_count_ = 0;
  AppendRunItem(AppendObject(object));
  FinishLayout();
  AutoScroll();
  RequestRedraw();
}

RichItem* CRichTextView::ItemAt(int32_t index) {
  if (index < 0 || index >= item_count_) return nullptr;
  RichItem* item = first_;
  for (int32_t i = 0; item && i < index; ++i) item = item->next;
  return item;
}

// ---- Deleting ----------------------------------------------------------

RichItem* CRichTextView::CutBefore(RichItem* from) {
  top_line_ = prior_top_line_ = nullptr;  // the lines from `from` on are laid out again
  RichItem* prev = nullptr;
  RichItem* line_first = first_;
  int32_t line_height = 0;
  RichItem* item = first_;
  // Walks to `from` while rebuilding the state of the line it stands in: the line's first item and
  // the height of the visible items before `from`. Items of one line share line_top, so a change
  // of it starts a new line.
  for (; item && item != from; prev = item, item = item->next) {
    if (!prev || item->line_top != prev->line_top) {
      line_first = item;
      line_height = 0;
    }
    if (!(item->flags & RICH_ITEM_HIDDEN))
      line_height = std::max(line_height, item->y + item->height - item->line_top);
  }
  // Nothing of the chain or the layout cursor has been changed yet, so a null answer leaves the
  // text whole. A null `from` ends here too.
  if (!item) return nullptr;  // not in the chain
  next_x_ = from->x;
  next_y_ = from->line_top;
  // When items remain before `from` in its line, that line is reopened and filled on from `from`'s
  // x. Otherwise `from` began the line, and the cursor goes to x 0 at the same top.
  if (prev && prev->line_top == from->line_top) {
    open_line_first_ = line_first;
    line_height_ = line_height;
  } else {
    open_line_first_ = nullptr;
    line_height_ = 0;
    next_x_ = 0;
  }
  LowerRedrawMarker(0, from->line_top - 1);
  if (prev)
    prev->next = nullptr;
  else
    first_ = nullptr;
  last_ = prev;
  return from;
}

// Leaves item_count_ alone, so callers have to bring the counts up to date themselves.
void CRichTextView::AppendChain(RichItem* chain) {
  if (!chain) return;
  int32_t count = 0;
  RichItem* end = chain;
  for (RichItem* item = chain; item; item = item->next, ++count) end = item;
  if (last_)
    last_->next = chain;
  else
    first_ = chain;
  const RichPoint next = LayoutItems(next_x_, next_y_, chain, count);
  next_x_ = next.x;
  next_y_ = next.y;
  last_ = end;
}

// `to` must stand after `from`, or be null for the end of the text, because the loop frees items
// until it meets `to`. With A B C D, from B to D: A stays, B and C are freed, and D is linked
// after A, laid out again and made the caret item.
void CRichTextView::DeleteRange(RichItem* from, RichItem* to) {
  if (!from) return;
  if (from == to) to = from->next;
  RichItem* chain = CutBefore(from);
  if (!chain) return;
  RichItem* prev = last_;
  for (RichItem* item = chain; item && item != to;) {
    RichItem* next = item->next;
    // Pointers to an item are dropped before its block goes back to the pool, which may hand the
    // same address out again.
    if (item == caret_item_) caret_item_ = nullptr;
    if (item == selection_start_ || item == selection_end_) ClearSelection();
    if (item == open_line_first_) open_line_first_ = nullptr;
    FreeItem(item);
    item = next;
  }
  AppendChain(to);
  // The caret takes the place of the deleted items: the item now after `prev`, or the first one
  // when the deletion began at the start. Null here means the end of the text.
  caret_item_ = prev ? prev->next : first_;
  Recount();
}

void CRichTextView::DeleteItem(RichItem* item) {
  if (item) DeleteRange(item, item->next);
}

void CRichTextView::DeleteItemAt(int32_t index) { DeleteItem(ItemAt(index)); }

// Releases what the item owns but does not unlink it. The caller must have read `next` beforehand
// and must repair the chain, the counts, the caret and the selection itself.
void CRichTextView::FreeItem(RichItem* item) {
  if (!item) return;
  if (item == top_line_) top_line_ = nullptr;
  if (item == prior_top_line_) prior_top_line_ = nullptr;
  if ((item->flags & RICH_ITEM_OBJECT) && item->content.object_id) {
    if (CEngineObject* object = FindObjectById(item->content.object_id))
      DestroyObject(object, false);
  }
  // Only the first item of a link is a key in link_regions_, so the link object goes with that
  // item and not with the others.
  if ((item->flags & (RICH_ITEM_LINK | RICH_ITEM_LINK_FIRST)) ==
      (RICH_ITEM_LINK | RICH_ITEM_LINK_FIRST)) {
    auto found = link_regions_.find(item);
    if (found != link_regions_.end()) {
      if (CEngineObject* link = FindObjectById(found->second)) DestroyObject(link, false);
      link_regions_.erase(found);
    }
  }
  if (hovered_link_ && item->content.object_id == hovered_link_) hovered_link_ = 0;
  item->~RichItem();
  pool_.Free(item);
}

void CRichTextView::RemoveObject(uint32_t object_id, bool destroy) {
  RichItem* item = first_;
  while (item && !((item->flags & RICH_ITEM_OBJECT) && item->content.object_id == object_id))
    item = item->next;
  // An item whose object was detached carries id 0, so a search for 0 could match it; the check on
  // object_id refuses that.
  if (!item || !object_id) return;
  if (!destroy) {
    // With the id cleared and the region gone, the FreeItem reached through DeleteItem finds
    // nothing to destroy, and the object outlives its item.
    item->content.object_id = 0;
    link_regions_.erase(item);
    // A detached object no longer follows the text canvas.
    if (text_canvas_) text_canvas_->RemoveChild(object_id);
    std::erase(attached_objects_, object_id);
  }
  DeleteItem(item);
}

// Sets the flag and hides the object at once, but neither lays the text out again nor asks for a
// drawing.
void CRichTextView::HideItemAt(int32_t index) {
  RichItem* item = ItemAt(index);
  if (!item) return;
  item->flags |= RICH_ITEM_HIDDEN;
  if (item->flags & RICH_ITEM_OBJECT)
    if (CEngineObject* object = FindObjectById(item->content.object_id)) object->Hide();
}

void CRichTextView::ShowItemAt(int32_t index) {
  if (RichItem* item = ItemAt(index)) item->flags &= ~RICH_ITEM_HIDDEN;
}

void CRichTextView::ShowAllItems() {
  for (RichItem* item = first_; item; item = item->next) item->flags &= ~RICH_ITEM_HIDDEN;
}

// ---- The line limit ----------------------------------------------------

bool CRichTextView::RemoveFirstLine() {
  // The last remaining line is never dropped, whatever the limit. This also ends the loop in
  // TrimToMaxLines when the limit is 0 or less.
  if (line_count_ <= 1 || !first_) return false;
  // Every item of the first line goes, hidden ones too: a hidden item keeps
  // its own height, so matching bottoms could leave it behind as a stale
  // first item.
  const int32_t top = first_->line_top;
  int32_t bottom = top;
  int32_t removed = 0;
  RichItem* item = first_;
  while (item && item->line_top == top) {
    if (!(item->flags & RICH_ITEM_HIDDEN)) bottom = std::max(bottom, item->y + item->height);
    RichItem* next = item->next;
    if (item == caret_item_) caret_item_ = nullptr;
    if (item == selection_start_ || item == selection_end_) ClearSelection();
    if (item == open_line_first_) open_line_first_ = nullptr;
    // Must come before FreeItem, which would otherwise destroy the link object while later items
    // of the link are still shown.
    HandLinkRegionOn(item);
    FreeItem(item);
    ++removed;
    item = next;
  }
  first_ = item;
  if (!first_) last_ = nullptr;
  item_count_ -= removed;
  --line_count_;
  // The remaining items keep their positions and only the top moves. With a first line top of 40,
  // a bottom of 60 and a content height of 200, the height becomes 180 and the top 60, and a
  // scroll position of 45 is pushed down to 60.
  content_height_ -= bottom - first_line_top_;
  first_line_top_ = bottom;
  scroll_y_ = std::max(scroll_y_, first_line_top_);
  return true;
}

// A link that goes on past a dropped item keeps its link: the next item of
// the link starts the region in its place, so what is left of a wrapped link
// still opens it.
void CRichTextView::HandLinkRegionOn(RichItem* item) {
  constexpr uint32_t kStarts = RICH_ITEM_LINK | RICH_ITEM_LINK_FIRST;
  // Goes on only for an item that starts a link and does not also end it; a link of one character
  // simply goes with its item.
  if ((item->flags & (kStarts | RICH_ITEM_LINK_LAST)) != kStarts) return;
  RichItem* next = item->next;
  // A following item flagged as first belongs to another link with its own region, so it must not
  // take this one over.
  if (!next || !(next->flags & RICH_ITEM_LINK) || (next->flags & RICH_ITEM_LINK_FIRST)) return;
  const auto found = link_regions_.find(item);
  if (found == link_regions_.end()) return;
  const uint32_t link = found->second;
  link_regions_.erase(found);
  // RemoveFirstLine calls this item by item, so the region travels along the line. If a link
  // "abcd" wraps after "b", it passes from a to b and then from b to c, which stays.
  item->flags &= ~RICH_ITEM_LINK_FIRST;
  next->flags |= RICH_ITEM_LINK_FIRST;
  link_regions_[next] = link;
}

void CRichTextView::TrimToMaxLines() {
  while (line_count_ > max_lines_ && RemoveFirstLine()) {
  }
  // Text taller than the pane gets room below its last line: the bottom margin or, in a caret
  // view, the step to the next line if that is larger. It is added to content_height_, so
  // MaxScrollY grows by the same amount.
  if (content_height_ > text_height_) {
    int32_t extra = bottom_margin_;
    if ((view_flags_ & RICHVIEW_CARET) && last_)
      extra = std::max(extra, NextLineTop(last_->line_top, last_->y + last_->height -
                                                               last_->line_top) -
                                  last_->line_top);
    content_height_ += extra;
  } else if (content_height_ < text_height_) {
    // The top of the text, not 0: after dropped lines 0 lies above it.
    scroll_y_ = first_line_top_;
  }
}

// ---- Clearing ----------------------------------------------------------

void CRichTextView::Clear() {
  // Everything that can be reached through items is released before the pool is reset, since the
  // reset makes all item pointers invalid. The flags, the canvases and the format state stay as
  // they are.
  ClearTextCanvas();
  ClearSelection();
  for (RichItem* item = first_; item;) {
    RichItem* next = item->next;
    FreeItem(item);
    item = next;
  }
  for (RichItem* item = run_first_; item;) {
    RichItem* next = item->next;
    FreeItem(item);
    item = next;
  }
  // Takes the link objects whose regions FreeItem did not remove with their first item.
  for (auto& [item, link] : link_regions_)
    if (CEngineObject* object = FindObjectById(link)) DestroyObject(object, false);
  link_regions_.clear();
  next_x_ = next_y_ = 0;
  first_line_top_ = 0;
  scroll_x_ = scroll_y_ = 0;
  // No scroll position comes near this value, so the next drawing copies nothing of the old text
  // from the pixel cache.
  cache_origin_ = RICHVIEW_NO_CACHE;
  content_width_ = content_height_ = 0;
  line_height_ = 0;
  open_line_first_ = nullptr;
  top_line_ = prior_top_line_ = nullptr;
  line_count_ = item_count_ = 0;
  caret_item_ = first_ = last_ = nullptr;
  run_first_ = run_last_ = nullptr;
  run_count_ = 0;
  hovered_link_ = 0;
  pool_.Reset();
  // Entries after the second are given up for new names. This is only possible once the items are
  // gone, because their face fields point into the table.
  faces_.count = std::min(faces_.count, 2);
  UpdateScrollBars();
  if (IsCaretShown()) ShowCaretAt(nullptr);
}
