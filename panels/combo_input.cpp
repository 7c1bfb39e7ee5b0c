/*
 * Puts a text field and an arrow button over a stretched frame picture and remembers recently
 * offered values in a drop-down list. The button and the list rows raise events on the control's
 * own id, so OnEvent is where a press opens or closes the list and a pick is copied into the
 * field. Rows carry the address of a stored value rather than the text itself, which ties the
 * list's contents to the value store. Layout may run repeatedly and places the parts from the
 * control's current position and width, while the list is made only when the first value arrives.
 */
#include "panels/combo_input.h"

#include <algorithm>
#include <cstring>

#include "engine/core/canvas_object.h"
#include "engine/widgets/button_control.h"
#include "engine/widgets/canvas_sizing.h"
#include "engine/widgets/text_list_item.h"
#include "panels/input_box.h"
#include "panels/text_field.h"

namespace {

// Added to the control's own depth so the field and the button lie over the frame.
constexpr double kComboPartRise = 0.2;
constexpr int32_t kFieldInsetX = 20;  // the field leaves room for the button
constexpr int32_t kFieldInsetY = 4;
constexpr int32_t kStretchColumns = 2;  // the frame's middle strip

}  // namespace

// ---- the list ---------------------------------------------------------------------------

void CComboList::RemoveItem(const char* text) {
  // A null text removes nothing. The id leaves items_ before the object is destroyed, so the
  // layout below does not meet a dying row, and the loop must stop there because the erase
  // invalidated its iterator.
  if (text) {
    for (auto it = items_.begin(); it != items_.end(); ++it) {
      CTextListItem* item = ItemById(*it);
      if (!item || item->GetCaption() != text) continue;
      items_.erase(it);
      RemoveChild(item->GetId());
      DestroyObject(item, true);
      break;
    }
  }
  Layout();
}

// ---- building and layout ------------------------------------------------------------------

void CComboInput::Build() {
  if (body_) return;  // built once
  const ImageFrameRecord picture = BuildInputFrame(this, body_, frame_);
  if (!body_ || !frame_) return;
  const int32_t w0 = picture.image ? picture.width : 0;
  const int32_t h0 = picture.image ? picture.height : 0;

  // The size passed here is provisional: Layout replaces the width with what the button leaves
  // over, but keeps the height chosen here.
  field_ = MakeInputField(this, w0 - kFieldInsetX, h0 - kFieldInsetY, GetZ() + kComboPartRise);

  const ImageFrameRecord arrow = LoadResource(COMBO_BUTTON_IMAGE, 0);
  auto* button = new CButtonControl;
  AddObject(button);
  // Once attached, the button belongs to the object module. One that failed to attach is still
  // ours, so it is deleted and button_ stays null, which the other methods allow for.
  if (button->IsAttached()) {
    const ControlNotifyRecord notify{GetId(), COMBO_EVENT_TOGGLE, 0, 0};
    // No Enter-key clicking; hit only on the picture's own pixels.
    button->Create(&arrow, &notify, 0, 4);
    button->SetSound(1, "SndTouchButton");
    button->SetSound(2, "SndHitButton");
    button->SetNotifyOnPress();
    button->SetZ(GetZ() + kComboPartRise);
    AddChild(button, INPUT_BOX_PART_LINK);
    button_ = button;
  } else {
    delete button;
  }
  Layout();
}

// Layout and the creation of the list both take their width from here, so 0 never reaches them as
// a set width.
int32_t CComboInput::LaidOutWidth() {
  if (width_) return width_;
  const ImageFrameRecord picture = LoadResource(INPUT_BOX_IMAGE, 0);
  return picture.image ? picture.width : 0;
}

void CComboInput::Layout() {
  if (!body_ || !frame_) return;
  const ImageFrameRecord picture = LoadResource(INPUT_BOX_IMAGE, 0);
  const ImageFrameRecord arrow = LoadResource(COMBO_BUTTON_IMAGE, 0);
  const int32_t iw = picture.image ? picture.width : 0;
  const int32_t ih = picture.image ? picture.height : 0;
  const int32_t bw = arrow.image ? arrow.width : 0;
  const int32_t W = LaidOutWidth();

  SizeCanvas(this, body_, W, ih);
  body_->Clear();
  body_->Invalidate();

  // Three slices across: the ends as they are, a narrow middle strip
  // stretched; a box narrower than the picture takes its two ends.
  SizeCanvas(this, frame_, W, ih);
  frame_->Clear();
  // With a picture 101 wide and W 150, half is 50: the ends land at 0 and 100, and two source
  // columns from 50 are stretched over the 50 between them.
  if (iw < W) {
    const int32_t half = iw / 2;
    DrawFrameSlice(frame_, picture, 0, 0, half, ih, 0, 0, half, ih);
    DrawFrameSlice(frame_, picture, half, 0, kStretchColumns, ih, half, 0, W - 2 * half, ih);
    DrawFrameSlice(frame_, picture, iw - half, 0, half, ih, W - half, 0, half, ih);
  } else {
    // The left part takes the odd column: W 51 gives 26 and 25, which together fill the box
    // exactly.
    const int32_t first = (W + 1) / 2, last = W - (W + 1) / 2;
    DrawFrameSlice(frame_, picture, 0, 0, first, ih, 0, 0, first, ih);
    DrawFrameSlice(frame_, picture, iw - last, 0, last, ih, first, 0, last, ih);
  }
  frame_->MoveTo(GetLeft() + W / 2, GetTop() + ih / 2);
  frame_->Show();
  frame_->Invalidate();

  const double row = GetTop() + ih / 2;
  if (field_) {
    // The field gives up the button's width, and its centre moves left by half of that, so the two
    // stand side by side.
    SizeInputField(field_, W - bw, field_->GetTextAreaHeight());
    field_->MoveTo(frame_->GetX() - bw / 2 + 3.0, row);
    field_->Show();
    field_->Invalidate();
  }
  if (button_) {
    button_->MoveTo(frame_->GetRight() - bw / 2 + 1.0, field_ ? field_->GetY() : row);
    button_->Show();
    button_->Invalidate();
  }
}

// The list is not resized here. It takes its width when the first recent value creates it, so set
// the width before adding values.
void CComboInput::SetWidth(int32_t width) {
  if (width < 0) return;
  width_ = width;
  Layout();
}

// ---- values and the list -----------------------------------------------------------------

void CComboInput::AddRecentValue(const char* text) {
  if (!text) return;
  if (!list_) {
    auto* list = new CComboList;
    AddObject(list);
    if (!list->IsAttached()) {
      delete list;
      return;
    }
    list->Create(LaidOutWidth() - 2, COMBO_ROW_HEIGHT, COMBO_FONT_SIZE, COMBO_LIST_COLOUR);
    list->SetTopmost();
    list->SetInputOwner(true);
    list->SetZ(COMBO_LIST_DEPTH);
    list_ = list;
  }
  // A seventh value pushes out the oldest. Its row must go first, since RemoveItem reads the text
  // that pop_front destroys.
  if (values_.size() >= COMBO_MAX_VALUES) {
    list_->RemoveItem(values_.front().c_str());
    values_.pop_front();
  }
  values_.emplace_back(text);
  // The record points at the stored copy, not at the caller's text, because a pick may come long
  // after this call returns.
  const ControlNotifyRecord notify{GetId(), COMBO_EVENT_PICK, uintptr_t(values_.back().c_str()),
                                   uintptr_t(list_)};
  list_->AddItem(text, &notify, COMBO_TEXT_COLOUR);
}

void CComboInput::ToggleList() {
  // Until a value has been added there is no list, and the button does nothing.
  if (!list_) return;
  if (list_->IsVisible()) {
    list_->Hide();
    list_->Invalidate();
    return;
  }
  SetFocusObject(list_->GetBody()->GetId());
  if (button_)
    list_->MoveTo(button_->GetRight() - list_->GetWidth() / 2,
                  button_->GetBottom() + list_->GetHeight() / 2);
  list_->Show();
  list_->Invalidate();
}

const std::string* CComboInput::ValueAt(uintptr_t text) {
  // Addresses are compared and the incoming pointer is never read, so one whose text is gone does
  // no harm here.
  for (const std::string& value : values_)
    if (uintptr_t(value.c_str()) == text) return &value;
  return nullptr;
}

uint32_t CComboInput::OnEvent(EngineEvent* event) {
  if (!event) return 1;
  switch (event->id) {
    case COMBO_EVENT_TOGGLE:
      ToggleList();
      break;
    case COMBO_EVENT_PICK:
      // Only a text of ours: a row on its way out may still send the
      // pointer of a value already dropped.
      if (const std::string* value = ValueAt(event->p1)) {
        // A copy, so the text stays valid whatever the field calls below set off.
        const std::string picked = *value;
        Clear();
        SetText(picked.c_str());
      }
      // The list closes even when the value was no longer found.
      if (list_ && event->p2 == uintptr_t(list_)) {
        list_->Hide();
        list_->Invalidate();
      }
      break;
    default:
      break;
  }
  // Handled events go on to the base class too.
  return CPanelObject::OnEvent(event);
}

// ---- forwarders ---------------------------------------------------------------------------

void CComboInput::SetText(const char* text) {
  if (!field_) return;
  field_->FormatBold(text);
  field_->TakeFocus();
}

void CComboInput::Clear() {
  if (!field_) return;
  field_->Clear();
  field_->RequestRedraw();
}

void CComboInput::Focus() {
  if (field_) field_->TakeFocus();
}

std::string CComboInput::GetText() {
  if (!field_) return {};
  // The field hands over a buffer that must be given back through FreeEventText once copied. A
  // null buffer reads as an empty string.
  char* text = field_->GetPlainText();
  std::string out = text ? text : "";
  FreeEventText(uintptr_t(text));
  return out;
}

void CComboInput::SetMaxLength(int32_t length) {
  if (field_) field_->SetMaxLength(length);
}
