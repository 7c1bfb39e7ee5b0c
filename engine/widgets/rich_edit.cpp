/*
 * Turns key and character events into edits of a rich-text view's item list and hands the result
 * out as plain text. OnEvent passes key downs to OnKeyInput, which leads to caret moves,
 * deletions, history steps or sending, and characters to OnCharInput, which inserts them.
 * InsertMarkup enforces the length: it sets run_room_, TakesRunItem stops the run by it, and
 * CutToMaxLength trims the tail. A hint is ordinary text in the same list, so user input must go
 * through ClearHint first.
 */
#include "engine/widgets/rich_edit.h"

#include <string>

#include "engine/core/canvas_object.h"
#include "engine/core/input_module.h"
#include "platform/input.h"
#include "platform/key_map.h"

namespace {

enum : uint32_t {
  kKeyBackspace = 8,
  kKeyTab = 9,
  kKeyEnter = 13,
  kKeyEscape = 27,
  kKeyLeft = 37,
  kKeyUp = 38,
  kKeyRight = 39,
  kKeyDown = 40,
  kKeyDelete = 46,
  kKeyV = 86,
};

// The creation parameter every edit box passes to the view.
constexpr uintptr_t kCreateParam = 0x200;

// The text an inline object stands for in the plain text.
const char kObjectText[] = "[控件]";

}  // namespace

// Tests the flags in the same order as GetPlainText, so the sum over the items is the byte length
// of the plain text. An item with neither byte flag counts as an object.
int32_t CRichEdit::ItemLength(const RichItem* item) {
  if (item->flags & RICH_ITEM_DOUBLE_BYTE) return 2;
  if (item->flags & RICH_ITEM_SINGLE_BYTE) return 1;
  return RICHEDIT_OBJECT_LENGTH;
}

void CRichEdit::CreateEdit(int32_t width, int32_t height, uint32_t flags) {
  Create(width, height, flags | RICHEDIT_FLAGS, kCreateParam);
  SetDefaultFontSize(height - 2);
  SetInputOwner(true);
  ListenOnBody(ORVALIS_EVENT_CHAR, true);
  RequestRedraw();
}

void CRichEdit::SetSendTarget(uint32_t target, uint32_t event_id, bool hide_after_send) {
  send_target_ = target;
  send_event_ = event_id;
  hide_after_send_ = hide_after_send;
}

uint32_t CRichEdit::OnEvent(EngineEvent* event) {
  if (!event) return 1;
  const auto* record = reinterpret_cast<const MouseState*>(event->p2);
  switch (event->id) {
    case ORVALIS_EVENT_KEY_DOWN:
      if (record) OnKeyInput(record);
      return 1;
    case ORVALIS_EVENT_CHAR:
      if (record) OnCharInput(record);
      return 1;
    default:
      return CRichTextView::OnEvent(event);
  }
}

// ---- Keys and characters -------------------------------------------------

void CRichEdit::OnKeyInput(const MouseState* record) {
  ClearHint();
  const uint32_t key = record->last_key_down;
  key_control_ = record->flags & MOUSE_FLAG_CONTROL;
  // A key OnKeyDown does not take, answered with 0, falls through to the view's own key handling.
  // key_control_ holds only for this one dispatch and is reset after it.
  if (!OnKeyDown(key, record->key_data)) OnViewKeyDown(key);
  key_control_ = false;
}

uint32_t CRichEdit::OnKeyDown(uint32_t key, uint32_t) {
  switch (key) {
    case kKeyBackspace:
      DeleteBackward();
      if (view_flags_ & RICHVIEW_SEND_EVERY_CHANGE) SendText();
      return 1;
    case kKeyTab:
      FocusNextEdit();
      return 1;
    case kKeyEnter:
      InsertNewLine();
      return 1;
    case kKeyEscape:
      DropFocus();
      return 1;
    case kKeyLeft:
      MoveCaretLeft();
      return 1;
    case kKeyUp:
      // Up and Down belong to the history only when StepHistory accepts them; otherwise they move
      // the caret between lines.
      if (!StepHistory(-1)) MoveCaretUp();
      return 1;
    case kKeyRight:
      MoveCaretRight();
      return 1;
    case kKeyDown:
      if (!StepHistory(1)) MoveCaretDown();
      return 1;
    case kKeyDelete:
      DeleteForward();
      if (view_flags_ & RICHVIEW_SEND_EVERY_CHANGE) SendText();
      return 1;
    case kKeyV:
      // Without Control this is a plain letter: it is not taken here, and its text comes with the
      // character event.
      if (!ControlHeld()) return 0;
      Paste();
      return 1;
    default:
      return 0;
  }
}

void CRichEdit::OnCharInput(const MouseState* record) {
  // Text committed by an input method comes without a key of its own.
  ClearHint();
  // The low byte comes first: 0x41 gives "A", and 0xB0C4 gives the two bytes C4 B0 of one
  // double-byte character.
  const char text[3] = {char(record->character & 0xFF), char((record->character >> 8) & 0xFF),
                        0};
  if (!text[0]) return;
  InsertMarkup(text);
  if (view_flags_ & RICHVIEW_SEND_EVERY_CHANGE) SendText();
}

void CRichEdit::OnMouseDown(int32_t x, int32_t y) {
  CRichTextView::OnMouseDown(x, y);
  ClearHint();
}

bool CRichEdit::ApplyObjectTag(std::string_view tag) {
  if (tag.empty() || tag[0] == '#') return false;
  // The keys match anywhere in the tag, so "zoom=2" counts as an object tag through its "m=" and
  // vanishes from the text.
  for (std::string_view key : {"z=", "m=", "url_btn="})
    if (tag.find(key) != std::string_view::npos) return true;
  return false;
}

// ---- Length-limited insertion --------------------------------------------

int32_t CRichEdit::GetTextLength() {
  int32_t length = 0;
  for (const RichItem* item = first_; item; item = item->next) length += ItemLength(item);
  return length;
}

void CRichEdit::InsertMarkup(const char* text) {
  if (!text || !text[0]) return;
  if (max_length_ <= 0) {
    CRichTextView::InsertMarkup(text);
    return;
  }
  // A selection goes first: typing over it in a full box replaces it.
  int32_t kept = GetTextLength();
  if (HasSelection())
    for (const RichItem* item = selection_start_; item && item != selection_end_;
         item = item->next)
      kept -= ItemLength(item);
  // Refused before HandleInsertionPoint, so a full box keeps its text and selection untouched.
  // With a maximum of 10, 10 bytes of text and 3 of them selected, kept is 7 and the insertion
  // goes on.
  if (kept >= max_length_) {
    OnLengthLimit();
    return;
  }
  HandleInsertionPoint();
  // The excess is cut from the end of the whole text: the run may fill what
  // the text before the caret leaves, and the tail behind the caret keeps
  // what the run leaves of it.
  int64_t before = 0;
  for (const RichItem* item = first_; item && item != caret_item_; item = item->next)
    before += ItemLength(item);
  // With a maximum of 10, 9 single-byte characters and the caret after the fourth, the run may
  // take 6. If it brings 3, the text grows to 12 and CutToMaxLength removes the last 2.
  run_room_ = before < max_length_ ? max_length_ - before : 0;
  CRichTextView::InsertMarkup(text);
  // Back to no limit, or later insertions that bypass this method, such as the hint, would be
  // measured against a stale room.
  run_room_ = -1;
  if (CutToMaxLength()) RequestRedraw();
}

bool CRichEdit::TakesRunItem(const RichItem* item) {
  if (run_room_ < 0) return true;
  const int32_t length = ItemLength(item);
  if (length > run_room_) {
    // Every later item would stand behind this one: none may follow it.
    run_room_ = 0;
    return false;
  }
  run_room_ -= length;
  return true;
}

bool CRichEdit::CutToMaxLength() {
  if (max_length_ <= 0) return false;
  int64_t length = 0;
  // A null caret item means the caret stands at the end of the text, which is still a valid place
  // after the cut.
  bool caret_kept = caret_item_ == nullptr;
  for (RichItem* item = first_; item; item = item->next) {
    length += ItemLength(item);
    // Items go whole: 9 bytes followed by a double-byte character make 11, so a maximum of 10
    // leaves 9.
    if (length > max_length_) {
      RichItem* caret = caret_item_;
      DeleteRange(item, nullptr);
      // The old caret is put back only if its item stands before the cut; otherwise it would point
      // at a deleted item.
      if (caret_kept) caret_item_ = caret;
      return true;
    }
    if (item == caret_item_) caret_kept = true;
  }
  return false;
}

// ---- Enter, sending and history ------------------------------------------

void CRichEdit::InsertNewLine() {
  // Without both a target and an event id, even a single-line box takes Enter as a line break.
  // Sending does not clear the box here.
  if ((view_flags_ & RICHVIEW_SINGLE_LINE) && send_target_ && send_event_) {
    SendText();
    if (hide_after_send_) {
      Hide();
      Invalidate();
    }
    return;
  }
  InsertMarkup("\r\n");
}

char* CRichEdit::GetPlainText() {
  std::string text;
  text.reserve(size_t(GetTextLength()));
  for (const RichItem* item = first_; item; item = item->next) {
    if (item->flags & RICH_ITEM_DOUBLE_BYTE)
      text.append(item->content.bytes, 2);
    else if (item->flags & RICH_ITEM_SINGLE_BYTE)
      text += item->content.bytes[0];
    else
      text += kObjectText;
  }
  return reinterpret_cast<char*>(NewEventText(text.c_str()));
}

void CRichEdit::SendText() {
  char* text = GetPlainText();
  if (!text) return;
  // The line is remembered whether or not anyone receives it, and the index is set past it for
  // StepHistory.
  if (view_flags_ & RICHVIEW_INPUT_HISTORY) {
    history_.emplace_back(text);
    history_index_ = int32_t(history_.size());
  }
  // The buffer changes hands with the event, so the receiver must exist; otherwise nobody would
  // free it.
  if (send_target_ && send_event_ && FindObjectById(send_target_)) {
    EngineEvent event{send_target_, send_event_, uintptr_t(text), uintptr_t(this)};
    SendEvent(&event);
    return;
  }
  // Nobody receives the text: it is ours to free.
  FreeEventText(uintptr_t(text));
}

void CRichEdit::AddHistory(const char* text) {
  if (!(view_flags_ & RICHVIEW_INPUT_HISTORY)) return;
  history_.emplace_back(text ? text : "");
  history_index_ = int32_t(history_.size());
}

bool CRichEdit::StepHistory(int32_t step) {
  if (!(view_flags_ & RICHVIEW_SINGLE_LINE) || !(view_flags_ & RICHVIEW_INPUT_HISTORY) ||
      history_.empty())
    return false;
  // The index stands one past the newest entry after a send, so that the
  // first Up shows the newest line.
  const auto n = int32_t(history_.size());
  // Adding n before the second remainder keeps the index from going negative. With 3 entries, Up
  // goes from 3 to 2, and from 0 to -1, which wraps to 2, the newest.
  history_index_ = ((history_index_ + step) % n + n) % n;
  Clear();
  InsertMarkup(history_[size_t(history_index_)].c_str());
  // Left selected, so that typing replaces the recalled line.
  SelectAll();
  return true;
}

void CRichEdit::Paste() {
  PasteFromClipboard();
  if (view_flags_ & RICHVIEW_SEND_EVERY_CHANGE) SendText();
}

// ---- Focus, input and hint -----------------------------------------------

void CRichEdit::FocusNextEdit() {
  // The neighbour is kept as an id and looked up on each use, so no pointer to a destroyed box is
  // held. If the lookup gives no edit box, Tab does nothing.
  if (auto* next = dynamic_cast<CRichEdit*>(FindObjectById(next_edit_))) next->TakeFocus();
}

void CRichEdit::DropFocus() {
  // The engine reports the loss, which hides the caret.
  SetFocusObject(0);
}

// Only the view flag changes; the items keep their real characters, and GetPlainText and SendText
// still deliver them.
void CRichEdit::SetPasswordMode(bool on) {
  if (on)
    view_flags_ |= RICHVIEW_PASSWORD;
  else
    view_flags_ &= ~RICHVIEW_PASSWORD;
  RequestRedraw();
}

void CRichEdit::SetNextEdit(CRichEdit* next) { next_edit_ = next ? next->GetId() : 0; }

void CRichEdit::TakeFocus() {
  BringToFront();
  SetFocusObject(FocusId());
  // The hint goes before the caret is shown, because clearing it changes the items and with them
  // caret_item_.
  ClearHint();
  ShowCaretAt(caret_item_);
}

void CRichEdit::DisableInput() {
  view_flags_ &= ~RICHVIEW_SELECTABLE;
  ListenOnBody(ORVALIS_EVENT_KEY_DOWN, false);
  ListenOnBody(ORVALIS_EVENT_CHAR, false);
}

void CRichEdit::EnableInput() {
  view_flags_ |= RICHVIEW_SELECTABLE;
  for (uint32_t trigger : {ORVALIS_EVENT_KEY_DOWN, ORVALIS_EVENT_CHAR}) {
    // Taken off before it is put on, so that repeated calls do not pile up listeners and deliver a
    // key or character twice.
    ListenOnBody(trigger, false);
    ListenOnBody(trigger, true);
  }
}

void CRichEdit::ShowHint(const char* text, uint32_t colour) {
  Clear();
  const uint32_t typing_colour = GetFormat().colour;
  SetTextColour(colour);
  // Calls the base directly, so the hint is not held to the maximum length. The typing colour is
  // saved before and restored after, so that the user's text does not take the hint's colour.
  CRichTextView::InsertMarkup(text);
  hint_shown_ = true;
  SetTextColour(typing_colour);
}

void CRichEdit::ClearHint() {
  // Without this test every key press would wipe what the user has typed.
  if (!hint_shown_) return;
  hint_shown_ = false;
  Clear();
}
