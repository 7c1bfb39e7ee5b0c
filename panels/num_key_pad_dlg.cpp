/*
 * Builds the key pad once, turns its button events into password digits and reduces them to one
 * number. SetupTemplate makes the frame, then the box, the close button and the twelve keys, whose
 * events come back through OnEvent. The array order_ ties a key's position to its digit, so
 * LayoutKeys shuffles and relabels together and AppendDigit looks the digit up there. Submit reads
 * the challenge and the request code, so both are to be set before OK is pressed.
 */
#include "panels/num_key_pad_dlg.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "engine/core/canvas_object.h"
#include "engine/widgets/button_control.h"
#include "panels/input_box.h"
#include "panels/system_msg_box.h"
#include "panels/text_field.h"
#include "platform/random.h"
#include "shell/frame_app_services.h"

namespace {

constexpr const char* kTitle = "请输入保护密码";
constexpr const char* kLengthText = "保护密码至少要有%d位,不能超过%d位。";
constexpr const char* kLengthFace = "wzf打牌";
constexpr int32_t kLengthSeconds = 10;
constexpr int32_t kLengthStyle = 0x30;

// The keys: four columns and three rows under a band that holds the box.
constexpr int32_t kColumns = 4;
// Offsets inside the content area. The last column ends at 12 + 3 * 44 + 2 * 17 = 178 and the last
// row at 56 + 2 * 41 + 2 * 15 = 168, which leaves 12 free of the 190 by 180 pad.
constexpr int32_t kKeyLeft = 12, kKeyTop = 56;
constexpr int32_t kKeyStepX = 44, kKeyStepY = 41;
constexpr int32_t kKeyHalfW = 17, kKeyHalfH = 15;
constexpr uint32_t kCaptionColour = 0x2D22;
constexpr int32_t kKeyCaptionSize = 18;
constexpr int32_t kOkCaptionSize = 14;
// Indexes into keys_ that follow the digit keys 0 to 9; they must move if KEYPAD_DIGIT_KEYS
// changes.
constexpr int32_t kBackKey = 10, kOkKey = 11;

constexpr int32_t kPasswordBoxWidth = 166, kPasswordBoxHeight = 32;

}  // namespace

// ---- building -------------------------------------------------------------------------

void CNumKeyPadDlg::SetupTemplate(int32_t challenge) {
  // A second call returns before the challenge is stored; a built key pad takes a new one through
  // SetChallenge.
  if (GetFrameCanvas()) return;  // built once
  SetName(KEYPAD_NAME);
  challenge_ = challenge;
  const ImageFrameRecord frame = LoadResource(MSGBOX_TEMPLATE, 0);
  const ImageFrameRecord centre = LoadResource(MSGBOX_TEMPLATE, 1);
  CreateEx(&frame, &centre, KEYPAD_WIDTH, KEYPAD_HEIGHT);
  // Without a frame there is nothing to place parts on, and the guard at the top lets a later call
  // try again.
  if (!GetFrameCanvas()) return;
  SetTitle(kTitle);
  CreateInputs();
  CreateButtons();
}

// MoveTo takes an object's centre, so half the size is added: a box 166 wide at x = 12 gets its
// centre 95 from the content's left edge.
void CNumKeyPadDlg::PlaceInContent(CEngineObject* object, double x, double y) {
  CCanvasObject* frame = GetFrameCanvas();
  if (!object || !frame) return;
  const RECT& content = GetDestRect(FRAME_CENTRE);
  object->MoveTo(frame->GetLeft() + content.left + x + object->GetWidth() / 2,
                 frame->GetTop() + content.top + y + object->GetHeight() / 2);
}

// A box that could not be attached is deleted here and box_ stays null, after which AppendDigit
// and DeleteLastDigit ignore their keys.
void CNumKeyPadDlg::CreateInputs() {
  if (box_ || !GetFrameCanvas()) return;
  auto* box = new CInputBox;
  AddObject(box);
  if (!box->IsAttached()) {
    delete box;
    return;
  }
  box_ = box;
  // Sized before it is placed, because the centring reads the size back: (190 - 166) / 2 and (56 -
  // 32) / 2 both give 12.
  box->SetSize(kPasswordBoxWidth, kPasswordBoxHeight);
  // Not editable, no bold, no scroll bar: only the keys change it.
  box->SetFieldFlags(box->GetFieldFlags() & ~(TEXT_FIELD_DEFAULT_FLAGS));
  box->SetMaxLength(KEYPAD_MAX_DIGITS);
  box->SetZ(GetZ() + MSGBOX_PART_RISE);
  // Centred in the band above the keys.
  PlaceInContent(box, (KEYPAD_WIDTH - box->GetWidth()) / 2, (kKeyTop - box->GetHeight()) / 2);
  AddChild(box, MSGBOX_PART_LINK);
  box->Focus();
}

// Makes one button that reports to this dialog with the given event and p1. Returns null when the
// picture is missing or the button cannot be attached, so callers must check.
CButtonControl* CNumKeyPadDlg::MakeKey(const char* image, uint32_t event_id, uintptr_t p1) {
  // A missing picture leaves the key out (the loader logs it).
  const ImageFrameRecord picture = LoadResource(image, 0);
  if (!picture.image) return nullptr;
  auto* button = new CButtonControl;
  AddObject(button);
  if (!button->IsAttached()) {
    delete button;
    return nullptr;
  }
  // The target is the key pad's own id, which brings each press back to OnEvent.
  const ControlNotifyRecord notify{GetId(), event_id, p1, 0};
  button->Create(&picture, &notify, 0, 0);
  button->SetSound(1, MSGBOX_HOVER_SOUND);
  button->SetSound(2, MSGBOX_PRESS_SOUND);
  button->SetZ(GetZ() + MSGBOX_PART_RISE);
  AddChild(button, MSGBOX_PART_LINK);
  return button;
}

void CNumKeyPadDlg::CreateButtons() {
  CCanvasObject* frame = GetFrameCanvas();
  if (!frame || close_) return;
  close_ = MakeKey(MSGBOX_CLOSE_IMAGE, KEYPAD_EVENT_CLOSE, 0);
  if (close_) {
    close_->MoveTo(frame->GetLeft() + GetDestRect(FRAME_WHOLE).right - MSGBOX_CLOSE_RIGHT_INSET -
                       close_->GetWidth() / 2,
                   frame->GetTop() + MSGBOX_CLOSE_TOP + close_->GetHeight() / 2);
  }
  const RECT& content = GetDestRect(FRAME_CENTRE);
  // Key i stands in column i % 4 and row i / 4. Key 6 is in column 2, row 1, with its centre at 12
  // + 88 + 17 = 117 and 56 + 41 + 15 = 112 in the content area.
  for (int32_t i = 0; i < KEYPAD_KEYS; ++i) {
    const uint32_t event = i < KEYPAD_DIGIT_KEYS ? KEYPAD_EVENT_DIGIT
                           : i == kBackKey       ? KEYPAD_EVENT_BACK
                                                 : KEYPAD_EVENT_OK;
    // A digit key sends its position, not its digit, so the event stays right after every shuffle.
    CButtonControl* key = MakeKey(KEYPAD_KEY_IMAGE, event, i < KEYPAD_DIGIT_KEYS ? uintptr_t(i) : 0);
    keys_[i] = key;
    if (!key) continue;
    const int32_t column = i % kColumns, row = i / kColumns;
    key->MoveTo(frame->GetLeft() + content.left + kKeyLeft + column * kKeyStepX + kKeyHalfW,
                frame->GetTop() + content.top + kKeyTop + row * kKeyStepY + kKeyHalfH);
  }
  if (keys_[kBackKey]) keys_[kBackKey]->SetCaption("←", kCaptionColour, kKeyCaptionSize);
  if (keys_[kOkKey]) keys_[kOkKey]->SetCaption("确定", kCaptionColour, kOkCaptionSize);
  LabelKeys(order_, KEYPAD_DIGIT_KEYS);
}

CButtonControl* CNumKeyPadDlg::GetKey(int32_t index) const {
  return index >= 0 && index < KEYPAD_KEYS ? keys_[index] : nullptr;
}

// ---- showing ---------------------------------------------------------------------------

void CNumKeyPadDlg::MoveTo(double x, double y) { GetBody()->MoveTo(x, y); }

// Shuffled before the base class shows the dialog, so the player does not see the old order first.
// Digits already typed are stored as characters and do not change with the keys.
void CNumKeyPadDlg::Show() {
  LayoutKeys();
  SystemDialog::Show();
}

// With a key missing, neither the order nor the labels change, so the two still agree.
void CNumKeyPadDlg::LayoutKeys() {
  for (CButtonControl* key : keys_)
    if (!key) return;
  ShuffleKeys(order_, KEYPAD_DIGIT_KEYS);
  LabelKeys(order_, KEYPAD_DIGIT_KEYS);
}

// The one generator of the program, seeded once: two showings in the same
// second differ (a generator seeded from the clock at each showing gave
// them the same order).
void CNumKeyPadDlg::ShuffleKeys(int32_t* order, int32_t count) {
  // Only swaps are made, so the array keeps the same digits and each one stays on exactly one key.
  if (!order || count < 2) return;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t j = int32_t(plat::random_below(uint32_t(count)));
    std::swap(order[i], order[j]);
  }
}

// Writes order[i] on key i and skips keys that were not made. The order passed must be the one
// AppendDigit reads, or a key would enter another digit than it shows.
void CNumKeyPadDlg::LabelKeys(const int32_t* order, int32_t count) {
  if (!order) return;
  for (int32_t i = 0; i < count && i < KEYPAD_KEYS; ++i) {
    CButtonControl* key = keys_[i];
    if (!key) continue;
    if (CCanvasObject* caption = key->GetCaptionCanvas()) caption->Clear();
    char digit[16];
    std::snprintf(digit, sizeof digit, "%d", order[i]);
    key->SetCaption(digit, kCaptionColour, kKeyCaptionSize);
  }
}

// ---- the password ------------------------------------------------------------------------

int32_t CNumKeyPadDlg::PasswordLength() const {
  return int32_t(strnlen(password_, sizeof password_));
}

// Takes the key's position: with order_ starting 3, 7, key 1 appends '7'.
void CNumKeyPadDlg::AppendDigit(int32_t key) {
  if (key < 0 || key >= KEYPAD_DIGIT_KEYS || !box_) return;
  const int32_t n = PasswordLength();
  if (n >= KEYPAD_MAX_DIGITS) return;
  // The index n is at most 15 in an array of 20 zeroed bytes, so a terminating zero always follows
  // the last digit.
  password_[n] = char('0' + order_[key]);
  ShowMask();
}

void CNumKeyPadDlg::DeleteLastDigit() {
  if (!box_) return;
  const int32_t n = PasswordLength();
  if (n < 1 || n > KEYPAD_MAX_DIGITS) return;
  password_[n - 1] = 0;
  ShowMask();
}

// Clears the whole array, not just the first byte, so no digit stays behind the terminator.
void CNumKeyPadDlg::ClearDigits() {
  std::memset(password_, 0, sizeof password_);
  if (box_) box_->Clear();
}

void CNumKeyPadDlg::ShowMask() {
  if (!box_) return;
  box_->Clear();
  const int32_t n = PasswordLength();
  if (n <= KEYPAD_MAX_DIGITS) box_->SetText(std::string(size_t(n), '*').c_str());
}

// "1234567890" with challenge 123456789 gives 1234 + 5678 + 90 = 7002, then 12345 and 6789 are
// added: 26136. Null digits count as an empty password.
int32_t CNumKeyPadDlg::FoldPassword(const char* digits, int32_t challenge) {
  int32_t sum = 0;
  const size_t n = digits ? strnlen(digits, KEYPAD_MAX_DIGITS) : 0;
  for (size_t at = 0; at < n; at += 4) {
    int32_t group = 0;
    for (size_t i = at; i < at + 4 && i < n; ++i)
      if (digits[i] >= '0' && digits[i] <= '9') group = group * 10 + (digits[i] - '0');
    sum += group;
  }
  // At most 4 x 9999 plus the quotient's 214748 and the remainder's 9999:
  // no sum overflows, whatever the challenge.
  return sum + challenge / 10000 + challenge % 10000;
}

// A wrong length leaves the digits and the key pad as they are, so the player can go on typing.
void CNumKeyPadDlg::Submit() {
  const int32_t n = PasswordLength();
  if (n < KEYPAD_MIN_DIGITS || n > KEYPAD_MAX_DIGITS) {
    char text[128];
    std::snprintf(text, sizeof text, kLengthText, KEYPAD_MIN_DIGITS, KEYPAD_MAX_DIGITS);
    if (app_) app_->ShowMsgBox(text, nullptr, nullptr, kLengthSeconds, kLengthStyle, kLengthFace);
    return;
  }
  // Stored before anyone is told, because OnEvent is called directly and the receiver may read
  // GetValue during that call.
  answer_ = FoldPassword(password_, challenge_);
  // Nothing reads the digits after this: they go at once.
  ClearDigits();

  const char* target = nullptr;
  uint32_t event_id = 0;
  if (request_code_ == KEYPAD_FOR_TAKE_DIALOG) {
    target = "TakeDepositDlg";
    event_id = KEYPAD_TAKE_DIALOG_EVENT;
  } else if (request_code_ == KEYPAD_FOR_INPUT_BAR) {
    target = "InputBar";
    event_id = KEYPAD_INPUT_BAR_EVENT;
  }
  // With another request code, or when no object has that name, nobody is told, but the answer is
  // kept and the dialog still hides.
  if (target) {
    if (CEngineObject* told = FindObjectByName(target)) {
      EngineEvent ready{0, event_id, 0, 0};
      told->OnEvent(&ready);
    }
  }
  HideDialog();
}

// ---- events -----------------------------------------------------------------------------

uint32_t CNumKeyPadDlg::OnEvent(EngineEvent* event) {
  if (!event) return 1;
  switch (event->id) {
    case KEYPAD_EVENT_OK:
      Submit();
      break;
    case KEYPAD_EVENT_CLOSE:
      // Nobody is told; the digits go with the key pad.
      ClearDigits();
      HideDialog();
      break;
    case KEYPAD_EVENT_DIGIT:
      // Compared at full width before the cast, so a large p1 cannot be cut down to a valid key;
      // -1 makes AppendDigit ignore it.
      AppendDigit(event->p1 < uintptr_t(KEYPAD_DIGIT_KEYS) ? int32_t(event->p1) : -1);
      break;
    case KEYPAD_EVENT_BACK:
      DeleteLastDigit();
      break;
    default:
      break;
  }
  // The base class gets every event, including those handled above.
  return SystemDialog::OnEvent(event);
}
