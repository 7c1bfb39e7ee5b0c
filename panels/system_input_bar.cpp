// The input bar's making, layout, chat line and quick phrases.  The quick
// deposit and the dialogs are in system_input_bar_deposit.cpp.
#include "panels/system_input_bar.h"

#include <algorithm>

#include "engine/core/canvas_object.h"
#include "engine/widgets/button_control.h"
#include "engine/widgets/canvas_sizing.h"
#include "engine/widgets/rich_edit.h"
#include "engine/widgets/text_list.h"
#include "panels/input_box.h"
#include "panels/num_key_pad_dlg.h"
#include "panels/popup_menu.h"
#include "panels/safe_box_dlg.h"
#include "panels/deposit_dlg.h"

namespace {

constexpr uint32_t kColourKey = 0xFF00FF;
constexpr uint32_t kBarBodyLink = 0x1BC0EB;
constexpr uint32_t kBarPartLink = 0x1BC0AB;
constexpr int32_t kSliceColumns = 2;
constexpr int32_t kFirstButtonCentre = 20;
constexpr int32_t kButtonTop = 6;
constexpr int32_t kBarButtonGap = 10;
constexpr int32_t kInputBoxLeft = 10, kInputBoxTop = 32;
constexpr int32_t kInputBoxSpare = 28;  // beside the send button
constexpr int32_t kFieldGap = 8;
constexpr int32_t kSendRightInset = 10;

constexpr int32_t kPhraseWidth = 200, kPhraseHeight = 20, kPhraseFont = 12;
constexpr uint32_t kPhraseBackground = 0x2E7412;
constexpr uint32_t kPhraseColour = 0xA40755;

// A missing picture measures 0, so the callers clamp to 1 where a canvas needs a size.
int32_t PictureWidth(const ImageFrameRecord& p) { return p.image ? p.width : 0; }
int32_t PictureHeight(const ImageFrameRecord& p) { return p.image ? p.height : 0; }

// The picture across `width` columns of the canvas: three slices (the
// halves, and the two middle columns stretched) when it is narrower, else
// its left and right parts.
void DrawAcross(CCanvasObject* canvas, const ImageFrameRecord& picture, int32_t width) {
  if (!canvas || !picture.image || width <= 0) return;
  const int32_t iw = picture.width, ih = picture.height;
  if (iw < width) {
    // A picture 100 wide over 300 columns: 50 at the left, source columns 50 and 51 stretched over
    // the 200 between, 50 at the right.
    const int32_t half = iw / 2;
    DrawFrameSlice(canvas, picture, 0, 0, half, ih, 0, 0, half, ih);
    // The min keeps the slice inside a picture only one or two columns wide.
    DrawFrameSlice(canvas, picture, half, 0, std::min(kSliceColumns, iw - half), ih, half, 0,
                   width - 2 * half, ih);
    DrawFrameSlice(canvas, picture, iw - half, 0, half, ih, width - half, 0, half, ih);
  } else {
    // An odd width gives the extra column to the left part: 101 splits into 51 and 50.
    const int32_t first = (width + 1) / 2, last = width - first;
    DrawFrameSlice(canvas, picture, 0, 0, first, ih, 0, 0, first, ih);
    DrawFrameSlice(canvas, picture, iw - last, 0, last, ih, first, 0, last, ih);
  }
}

}  // namespace

CSystemInputBar::~CSystemInputBar() = default;

uint32_t CSystemInputBar::HostId() {
  CEngineObject* host = FindObjectByName(INPUT_BAR_HOST);
  return host ? host->GetId() : 0;
}

CEngineObject* CSystemInputBar::GetBarButton(int32_t index) const {
  return index >= 0 && index < INPUT_BAR_BUTTONS ? buttons_[index] : nullptr;
}

// ---- making ------------------------------------------------------------------------------

void CSystemInputBar::Build() {
  if (body_) return;  // built once
  SetName(INPUT_BAR_NAME);
  const ImageFrameRecord bar = LoadResource(INPUT_BAR_IMAGE, 0);
  const ImageFrameRecord box = LoadResource(INPUT_BOX_IMAGE, 0);
  const ImageFrameRecord phrase = LoadResource(INPUT_BAR_PHRASE_IMAGE, 0);
  const ImageFrameRecord send = LoadResource(INPUT_BAR_SEND_IMAGE, 0);

  body_ = CreateCanvas(std::max(PictureWidth(bar), 1), std::max(PictureHeight(bar), 1), kColourKey);
  // body_ is also the built mark: when it cannot be made nothing else is, and a later Build starts
  // over.
  if (!body_) return;
  body_->SetColourKey(kColourKey);
  if (bar.image) body_->DrawImage(&bar, 0, 0, 0, 0, 0, 1.0);
  body_->Show();
  SetBody(body_, kBarBodyLink);

  box_ = CreateCanvas(std::max(PictureWidth(box), 1), std::max(PictureHeight(box), 1), kColourKey);
  if (box_) {
    box_->SetColourKey(kColourKey);
    if (box.image) box_->DrawImage(&box, 0, 0, 0, 0, 0, 1.0);
    // Depths rise by tenths from the box over the field to the buttons, so these overlapping parts
    // each have their own.
    box_->SetZ(GetZ() + 0.1);
    box_->Show();
    AddChild(box_, kBarPartLink);
  }

  // Read once and copied into the field and both buttons, so the host must be findable by name
  // before Build runs.
  const uint32_t host = HostId();
  auto* field = new CRichEdit;
  AddObject(field);
  if (field->IsAttached()) {
    field->CreateEdit(INPUT_BAR_FIELD_WIDTH, std::max(PictureHeight(box) - 4, 1),
                      INPUT_BAR_FIELD_FLAGS);
    field->SetBackgroundColour(kColourKey);
    field->SetTextColour(INPUT_BAR_TEXT_COLOUR);
    field->SetZ(GetZ() + 0.2);
    field->SetSendTarget(host, INPUT_BAR_EVENT_TEXT, false);
    field->Show();
    AddChild(field, kBarPartLink);
    field_ = field;
  } else {
    delete field;
  }

  // Deletes the button and returns null when it cannot be attached, so each later use tests the
  // pointer.
  auto make_button = [&](const ImageFrameRecord& picture, uint32_t event_id) -> CButtonControl* {
    auto* button = new CButtonControl;
    AddObject(button);
    if (!button->IsAttached()) {
      delete button;
      return nullptr;
    }
    const ControlNotifyRecord notify{host, event_id, 0, 0};
    button->Create(&picture, &notify, 0, 4);
    button->SetSound(1, "SndTouchButton");
    button->SetSound(2, "SndHitButton");
    button->SetZ(GetZ() + 0.3);
    button->Show();
    AddChild(button, kBarPartLink);
    return button;
  };
  phrase_button_ = make_button(phrase, INPUT_BAR_EVENT_PHRASES);
  if (phrase_button_) phrase_button_->SetNotifyOnPress();
  send_ = make_button(send, INPUT_BAR_EVENT_SEND);
  // Last, since it moves the parts made above.
  Layout();
}

void CSystemInputBar::SetSize(int32_t width, int32_t height) {
  if (width < 0 || height < 0) return;
  // Stored even before the bar is built: Layout returns early then, and Build's own Layout call
  // picks the size up.
  width_ = width;
  height_ = height;
  Layout();
}

// ---- layout ------------------------------------------------------------------------------

void CSystemInputBar::DrawBackground(int32_t width, int32_t height) {
  // body_ is not tested here; Layout, the caller, has done so.
  SizeCanvas(this, body_, width, height);
  body_->Clear();
  DrawAcross(body_, LoadResource(INPUT_BAR_IMAGE, 0), width);
  body_->Invalidate();
}

void CSystemInputBar::DrawInputBox(int32_t width) {
  if (!box_) return;
  const ImageFrameRecord box = LoadResource(INPUT_BOX_IMAGE, 0);
  // A narrow bar can bring the width to zero or below: the canvas is then kept one pixel wide and
  // DrawAcross draws nothing.
  SizeCanvas(this, box_, std::max(width, 1), std::max(PictureHeight(box), 1));
  box_->Clear();
  DrawAcross(box_, box, width);
  box_->Invalidate();
}

void CSystemInputBar::Layout() {
  if (!body_) return;
  const ImageFrameRecord bar = LoadResource(INPUT_BAR_IMAGE, 0);
  const int32_t W = width_ ? width_ : std::max(PictureWidth(bar), 1);
  const int32_t H = height_ ? height_ : std::max(PictureHeight(bar), 1);
  // Taken before the body is resized; the moves of the bar's parts all start from this corner.
  const double left = GetLeft(), top = GetTop();

  // The bar buttons in a row along the top.
  double x = kFirstButtonCentre;
  // x is the centre of the button about to be placed. Three buttons 24 wide get the centres 20, 54
  // and 88, with 10 pixels between them; empty slots take no room.
  for (CEngineObject* button : buttons_) {
    if (!button) continue;
    button->MoveTo(left + x, top + kButtonTop + button->GetHeight() / 2);
    // The store draws an object where it last heard of it.
    button->Invalidate();
    x = double(int32_t(x + button->GetWidth() + kBarButtonGap));
  }

  // The background keeps its top-left corner.
  DrawBackground(W, H);
  body_->MoveTo(left + W / 2.0, top + H / 2.0);

  const int32_t send_w = PictureWidth(LoadResource(INPUT_BAR_SEND_IMAGE, 0));
  const int32_t phrase_w = PictureWidth(LoadResource(INPUT_BAR_PHRASE_IMAGE, 0));
  // With W 300 and a send button 50 wide, B is 222: the box covers 10 to 232 and the button 240 to
  // 290.
  const int32_t B = W - kInputBoxSpare - send_w;
  DrawInputBox(B);
  const double box_h = box_ ? box_->GetHeight() : 0;
  const double box_cy = top + kInputBoxTop + box_h / 2;
  if (box_) box_->MoveTo(left + kInputBoxLeft + B / 2.0, box_cy);

  if (field_) {
    // Room is left at the box's right end for the phrase button: B 222 and a button of 20 give
    // 194.
    const int32_t fw = std::max(B - phrase_w - kFieldGap, 1);
    field_->SetBackgroundSize(fw, field_->GetTextAreaHeight());
    field_->ResizeTextArea(fw, field_->GetTextAreaHeight());
    field_->MoveTo(left + kInputBoxLeft + fw / 2.0 + 2, box_cy);
    field_->RequestRedraw();
  }
  if (phrase_button_) {
    phrase_button_->MoveTo(left + kInputBoxLeft + B - phrase_button_->GetWidth() / 2, box_cy);
    phrase_button_->Invalidate();
  }
  if (send_) {
    send_->MoveTo(left + W - kSendRightInset - send_->GetWidth() / 2, box_cy);
    send_->Invalidate();
  }

  // Only dialogs on screen are moved; a hidden one is centred when it is next opened.
  for (CEngineObject* dialog : {static_cast<CEngineObject*>(safe_box_),
                                static_cast<CEngineObject*>(set_deposit_),
                                static_cast<CEngineObject*>(key_pad_)}) {
    if (dialog && dialog->IsVisible()) CentreOnView(dialog);
  }
  if (safe_box_ && safe_box_->IsVisible()) safe_box_->UpdateLayout();
}

void CSystemInputBar::CentreOnView(CEngineObject* object) {
  if (!object) return;
  object->MoveTo(GetViewWidth() / 2, GetViewHeight() / 2);
  object->Invalidate();
}

bool CSystemInputBar::AddBarButton(CEngineObject* button) {
  if (!button) return false;
  // Takes the first free slot. The button is not made a child and is not owned here.
  for (CEngineObject*& slot : buttons_) {
    if (slot) continue;
    slot = button;
    Layout();
    return true;
  }
  return false;
}

void CSystemInputBar::RemoveBarButton(CEngineObject* button) {
  if (!button) return;
  // std::remove keeps the order of the rest: A, B, C without B becomes A, C, and the slots left
  // over at the end are set to null below.
  CEngineObject** end = std::remove(std::begin(buttons_), std::end(buttons_), button);
  if (end == std::end(buttons_)) return;
  std::fill(end, std::end(buttons_), nullptr);
  Layout();
}

bool CSystemInputBar::HasBarButton(const CEngineObject* button) const {
  // Null is refused first, as it would match any empty slot.
  return button && std::find(std::begin(buttons_), std::end(buttons_), button) != std::end(buttons_);
}

// ---- the chat line -------------------------------------------------------------------------

void CSystemInputBar::InsertText(const char* markup) {
  if (!field_ || !markup) return;
  field_->InsertMarkup(markup);
  field_->TakeFocus();
}

void CSystemInputBar::ClearInput() {
  if (!field_) return;
  field_->Clear();
  field_->RequestRedraw();
}

void CSystemInputBar::SubmitInput() {
  // Goes to the send target set in Build: the host receives INPUT_BAR_EVENT_TEXT. The field is not
  // cleared here.
  if (field_) field_->SendText();
}

// The view counts the breaks between lines, and none at all in a one-line
// field: a field holding text holds at least one line.
int32_t CSystemInputBar::HasInputText() {
  if (!field_) return 0;
  if (const int32_t lines = field_->GetLineCount()) return lines;
  return field_->GetItemCount() > 0 ? 1 : 0;
}

// ---- quick phrases -------------------------------------------------------------------------

void CSystemInputBar::AddQuickPhrase(const char* text) {
  if (!text) return;
  // The list is made with the first phrase; until then ToggleQuickPhrases does nothing.
  if (!phrase_list_) {
    auto* list = new CTextList;
    AddObject(list);
    if (!list->IsAttached()) {
      delete list;
      return;
    }
    list->Create(kPhraseWidth, kPhraseHeight, kPhraseFont, kPhraseBackground);
    list->SetTopmost();
    list->SetInputOwner(true);
    list->SetZ(INPUT_BAR_PHRASE_DEPTH);
    phrase_list_ = list;
  }
  // Stored before the record is filled, because the record carries the address of this copy; the
  // caller's text may be gone when the row is picked.
  phrases_.emplace_back(text);
  const ControlNotifyRecord notify{HostId(), INPUT_BAR_EVENT_PHRASE,
                                   uintptr_t(phrases_.back().c_str()), uintptr_t(phrase_list_)};
  phrase_list_->AddItem(text, &notify, kPhraseColour);
}

void CSystemInputBar::ToggleQuickPhrases() {
  if (!phrase_list_) return;
  if (phrase_list_->IsVisible()) {
    phrase_list_->Hide();
    phrase_list_->Invalidate();
    return;
  }
  SetFocusObject(phrase_list_->GetBody()->GetId());
  // The list's right edge lines up with the button's and its bottom touches the button's top: a
  // list 200 by 100 at right 400 and top 600 is centred on (300, 550). Without a button it stays
  // where it was.
  if (phrase_button_)
    phrase_list_->MoveTo(phrase_button_->GetRight() - phrase_list_->GetWidth() / 2,
                         phrase_button_->GetTop() - phrase_list_->GetHeight() / 2);
  phrase_list_->Show();
  phrase_list_->Invalidate();
}
