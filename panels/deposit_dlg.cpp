// The amount dialogs' frames, texts, inputs and buttons, and the preset
// dialog whole.  The save and take flow is in deposit_transfer.cpp.
#include "panels/deposit_dlg.h"

#include <cstdio>
#include <string>

#include "engine/core/canvas_object.h"
#include "engine/widgets/button_control.h"
#include "panels/combo_input.h"
#include "panels/input_box.h"
#include "panels/system_msg_box.h"
#include "platform/file_system.h"
#include "platform/log.h"
#include "platform/profile.h"
#include "shell/game_app_base.h"

namespace {

// Taken off on each side, so the content is 30 pixels smaller than the layout rectangle both ways.
constexpr int32_t kContentMargin = 15;
constexpr int32_t kDepositButtonGap = 16;
constexpr int32_t kButtonBottom = 4;  // the buttons' foot above the content's
constexpr int32_t kEntryWidth = 100;

// The preset rows.
constexpr int32_t kRowTop = 34, kRowPitch = 25;
constexpr int32_t kPresetBoxLeft = 40, kPresetBoxWidth = 90;

}  // namespace

// A null text shows nothing, unlike an empty one. With ok_event 0 the box gets no event for OK, so
// pressing it merely closes the matter for the caller.
void ShowDepositBox(CGameAppBase* app, const char* text, uint32_t target, uint32_t ok_event,
                    int32_t style) {
  if (!app || !text) return;
  // A failure that brought no text of its own still says that it failed.
  if (!*text) text = "操作失败！";
  const EngineEvent ok{target, ok_event, 0, 0};
  app->ShowMsgBox(text, ok_event ? &ok : nullptr, nullptr, DEPOSIT_BOX_SECONDS, style,
                  DEPOSIT_BOX_FACE);
}

// The event lives on this stack frame, so the receiver must not keep its address. A name that
// finds no object is passed over silently.
void TellDialog(CGameObject* from, const char* name, uint32_t id) {
  if (!from) return;
  if (CEngineObject* told = from->FindObjectByName(name)) {
    EngineEvent event{0, id, 0, 0};
    told->OnEvent(&event);
  }
}

// ---- the shared frame -------------------------------------------------------------------

void CDepositDlg::MoveTo(double x, double y) { GetBody()->MoveTo(x, y); }

// The false result for a second call is what lets each SetupTemplate be called again without
// making the texts, inputs and buttons twice. The name is set before the frame is made, so it
// stays even when that fails.
bool CDepositDlg::BuildFrame(const char* name, const char* title, int32_t width,
                             int32_t height) {
  if (GetFrameCanvas()) return false;  // built once
  SetName(name);
  const ImageFrameRecord frame = LoadResource(MSGBOX_TEMPLATE, 0);
  const ImageFrameRecord centre = LoadResource(MSGBOX_TEMPLATE, 1);
  CreateEx(&frame, &centre, width, height);
  if (!GetFrameCanvas()) return false;
  SetTitle(title);
  return true;
}

// Creates content_, which the drawing, placing and button methods need and without which they do
// nothing. A layout rectangle 200 by 130 gives a canvas of 170 by 100; one too small for the
// margins still gives at least 1 by 1.
void CDepositDlg::LayoutFrame() {
  CCanvasObject* frame = GetFrameCanvas();
  if (!frame || content_) return;
  RECT r{};
  GetLayoutRect(&r);
  const int32_t w = r.right - r.left - 2 * kContentMargin;
  const int32_t h = r.bottom - r.top - 2 * kContentMargin;
  CCanvasObject* content = CreateCanvas(w > 0 ? w : 1, h > 0 ? h : 1, ENGINE_EMPTY_COLOUR);
  if (!content) return;
  // Pixels still in the fill colour are left out when the canvas is drawn, so the frame shows
  // through around the texts.
  content->SetColourKey(ENGINE_EMPTY_COLOUR);
  SetContent(content);
  content->MoveTo(frame->GetLeft() + (r.left + r.right) / 2.0,
                  frame->GetTop() + (r.top + r.bottom) / 2.0);
  content_ = content;
}

void CDepositDlg::PlaceInContent(CEngineObject* object, double x, double y) {
  if (!object || !content_) return;
  // MoveTo takes the centre, hence the half sizes. An object 90 by 20 placed at (40, 34) gets its
  // centre at (85, 44) of the content. The object must have its final size before this call.
  object->MoveTo(content_->GetLeft() + x + object->GetWidth() / 2,
                 content_->GetTop() + y + object->GetHeight() / 2);
}

void CDepositDlg::DrawContentText(int32_t x, int32_t y, const char* text, int32_t size,
                                  int32_t weight) {
  if (!content_ || !text) return;
  content_->SetTextColour(0x000000, 1.0);
  content_->SetFont(size, weight, "宋体");
  content_->DrawText(x, y, text);
}

void CDepositDlg::DrawRule(int32_t y) {
  if (!content_) return;
  // Lines are drawn in the text colour, so it is set for the rule and put back to black for
  // whatever is drawn next.
  content_->SetTextColour(DEPOSIT_RULE_COLOUR, 1.0);
  content_->DrawLine(0, y, content_->GetPixelWidth() - 1, y);
  content_->SetTextColour(0x000000, 1.0);
}

CButtonControl* CDepositDlg::MakeButton(const char* image, uint32_t event_id) {
  return MakeBoxButton(this, image, event_id);
}

// Needs the frame and the content, and runs once, with ok_ as the mark. The close box sends the
// same event as Cancel, so both ways of leaving take one path in OnEvent.
void CDepositDlg::MakeButtons(uint32_t ok_event, uint32_t cancel_event) {
  CCanvasObject* frame = GetFrameCanvas();
  if (!frame || !content_ || ok_) return;
  ok_ = MakeButton(DEPOSIT_BUTTON_IMAGE, ok_event);
  cancel_ = MakeButton(DEPOSIT_BUTTON_IMAGE, cancel_event);
  const double cw = content_->GetPixelWidth(), ch = content_->GetPixelHeight();
  if (ok_ && cancel_) {
    const double bw = ok_->GetWidth(), bh = ok_->GetHeight();
    // Centres the pair with its gap. In a content 200 wide with buttons of 60, left is (200 - 120
    // - 16) / 2 = 32 and Cancel starts at 108, which leaves 32 on the right as well.
    const double left = (cw - 2 * bw - kDepositButtonGap) / 2;
    PlaceInContent(ok_, left, ch - bh - kButtonBottom);
    PlaceInContent(cancel_, left + bw + kDepositButtonGap, ch - bh - kButtonBottom);
  }
  if (ok_) ok_->SetCaption("确定", DEPOSIT_CAPTION_COLOUR, DEPOSIT_CAPTION_SIZE);
  if (cancel_) cancel_->SetCaption("取消", DEPOSIT_CAPTION_COLOUR, DEPOSIT_CAPTION_SIZE);
  close_ = MakeButton(MSGBOX_CLOSE_IMAGE, cancel_event);
  if (close_) {
    // The close box is placed from the frame's own corner, not the content's, because it sits in
    // the title area outside the content canvas.
    close_->MoveTo(frame->GetLeft() + GetDestRect(FRAME_WHOLE).right - MSGBOX_CLOSE_RIGHT_INSET -
                       close_->GetWidth() / 2,
                   frame->GetTop() + MSGBOX_CLOSE_TOP + close_->GetHeight() / 2);
  }
}

// ---- the preset dialog ------------------------------------------------------------------

void CSetDepositDlg::SetupTemplate() {
  if (!BuildFrame(SET_DEPOSIT_NAME, "快速设银", SET_DEPOSIT_WIDTH, SET_DEPOSIT_HEIGHT)) return;
  LayoutFrame();
  CreateTexts();
  CreateInputs();
  CreateButtons();
}

void CSetDepositDlg::CreateTexts() {
  if (!content_) return;
  content_->Clear();
  content_->SetMargins(0, 0);
  content_->SetTextColour(0x000000, 1.0);
  content_->SetFont(12, 400, "宋体");
  content_->DrawTextWrapped("你可以直接把游戏当前银子设置为下面六个设定值中的一个。", 0);
  // The multiplication comes first so the integer division loses little: a content 240 high puts
  // the rule at 200 + 5 = 205.
  DrawRule(content_->GetPixelHeight() * 5 / 6 + 5);
  content_->Invalidate();
}

// The first box marks the rows as made. Rows start at 34 and follow every 25 pixels, so the sixth
// is at 34 + 5 * 25 = 159. Labels sit 5 lower than the box's top to line up with its text.
void CSetDepositDlg::CreateInputs() {
  if (!content_ || boxes_[0]) return;
  for (int32_t i = 0; i < DEPOSIT_PRESETS; ++i) {
    const int32_t y = kRowTop + i * kRowPitch;
    const std::string label = std::to_string(i + 1) + ".";
    DrawContentText(kPresetBoxLeft - 22, y + 5, label.c_str());
    DrawContentText(kPresetBoxLeft + kPresetBoxWidth + 6, y + 5, "两");
    auto* box = new CInputBox;
    AddObject(box);
    // A box that could not be attached is deleted and its slot stays null; the row is then skipped
    // when amounts are shown or saved.
    if (!box->IsAttached()) {
      delete box;
      continue;
    }
    // The size is set before PlaceInContent, which works from the box's width and height.
    box->SetSize(kPresetBoxWidth, 0);
    box->SetMaxLength(DEPOSIT_AMOUNT_CHARS);
    box->SetZ(GetZ() + MSGBOX_PART_RISE);
    PlaceInContent(box, kPresetBoxLeft, y);
    AddChild(box, MSGBOX_PART_LINK);
    boxes_[i] = box;
  }
  content_->Invalidate();
}

void CSetDepositDlg::CreateButtons() { MakeButtons(DEPOSIT_EVENT_SET_OK, DEPOSIT_EVENT_SET_CANCEL); }

// Null for an index outside 0 to 5, and also for a row whose box was not made.
CInputBox* CSetDepositDlg::GetAmountBox(int32_t index) const {
  return index >= 0 && index < DEPOSIT_PRESETS ? boxes_[index] : nullptr;
}

// The caller's array must hold DEPOSIT_PRESETS values. An amount is kept even when its row has no
// box to show it.
void CSetDepositDlg::SetFixedAmounts(const int32_t* amounts) {
  if (!amounts) return;
  for (int32_t i = 0; i < DEPOSIT_PRESETS; ++i) {
    amounts_[i] = amounts[i];
    if (!boxes_[i]) continue;
    // Room enough for the longest int32_t, eleven characters with the sign, and the closing zero.
    char text[16];
    std::snprintf(text, sizeof text, "%d", amounts[i]);
    boxes_[i]->Clear();
    boxes_[i]->SetText(text);
  }
}

// Reads the whole file, edits the keys in memory and writes the text back, so the file's other
// contents are carried along. The amounts held by the dialog change even if the write fails, and
// the dialog hides in every case.
void CSetDepositDlg::SaveFixedAmounts() {
  const std::string path = app_ ? app_->GetUserDataPath() : std::string();
  std::string text;
  if (const auto bytes = plat::fs::read_file(path)) text.assign(bytes->begin(), bytes->end());
  bool edited = true;
  for (int32_t i = 0; i < DEPOSIT_PRESETS; ++i) {
    // A row without a box keeps both its old amount and its old key.
    if (!boxes_[i]) continue;
    amounts_[i] = ReadDecimalAmount(boxes_[i]->GetText());
    const std::string key = "Fix" + std::to_string(i), value = std::to_string(amounts_[i]);
    // Each edit works on the result of the one before. If one fails, the text stays as it was, but
    // the cleared flag keeps the whole set from being written.
    if (auto next = plat::profile_text::edit(text, "FIXDEPOSIT", key.c_str(), value.c_str()))
      text = std::move(*next);
    else
      edited = false;
  }
  // The six keys go in one replacement: a failed write leaves the old file
  // whole rather than some of the keys changed.
  if (path.empty())
    plat::log_line("the quick-deposit presets were not saved: no user file");
  else if (!edited || !plat::fs::write_file_atomic(path, text))
    plat::log_line("the quick-deposit presets could not be written to %s", path.c_str());
  HideDialog();
}

// OK and Cancel act first, then the event goes on to the base class in either case.
uint32_t CSetDepositDlg::OnEvent(EngineEvent* event) {
  if (!event) return 1;
  if (event->id == DEPOSIT_EVENT_SET_OK) SaveFixedAmounts();
  if (event->id == DEPOSIT_EVENT_SET_CANCEL) HideDialog();
  return CDepositDlg::OnEvent(event);
}

// ---- the save and take dialogs' building -------------------------------------------------

void CAmountDepositDlg::DrawTitleAfter(int32_t x, int32_t y, const char* text) {
  DrawContentText(x, y, text);
  // Counts six pixels a byte, half the font size of 12: a lead text of one two-byte character
  // takes 12, and with the gap of 4 the title starts 16 right of x. The title is drawn 5 higher
  // because its font is larger. The text must not be null, since a string is built from it.
  const int32_t after = x + int32_t(std::string(text).size()) * 6 + 4;
  DrawContentText(after, y - 5, title_.c_str(), 20, 800);
}

// Runs once and needs the content canvas. If the entry cannot be attached, entry_ stays null and
// the recent amounts are not read.
void CAmountDepositDlg::MakeAmountEntry(int32_t x, int32_t y) {
  if (entry_ || !content_) return;
  auto* entry = new CComboInput;
  AddObject(entry);
  if (!entry->IsAttached()) {
    delete entry;
    return;
  }
  entry_ = entry;
  // The width comes first for two reasons: PlaceInContent works from it, and the drop-down list
  // takes it when FillRecentAmounts adds the first value.
  entry->SetWidth(kEntryWidth);
  // Eight digits at most, 99999999, which fits the int32_t amount.
  entry->SetMaxLength(DEPOSIT_AMOUNT_CHARS);
  entry->SetZ(GetZ() + MSGBOX_PART_RISE);
  PlaceInContent(entry, x, y);
  // Layout places the frame, field and button from the entry's own position, so it has to run
  // again after the move.
  entry->Layout();
  AddChild(entry, MSGBOX_PART_LINK);
  ReadRecentAmounts();
  FillRecentAmounts();
}

void CAmountDepositDlg::FocusAmount() {
  if (entry_) entry_->Focus();
}

// Tops of the two text lines, shared by both dialogs: saving has its entry on the second line,
// taking has it on the first.
constexpr int32_t kLineOne = 8, kLineTwo = 44;
constexpr int32_t kEntryLeft = 30;

void CSaveDepositDlg::SetupTemplate(const char* game_title) {
  // The title is stored before the frame is built because CreateTexts draws it. Setting a title
  // later changes the stored string but not the drawn text until CreateTexts runs again.
  SetSourceTitle(game_title);
  if (!BuildFrame(SAVE_DEPOSIT_NAME, "存入保险箱", AMOUNT_DLG_WIDTH, AMOUNT_DLG_HEIGHT)) return;
  LayoutFrame();
  CreateTexts();
  CreateInputs();
  CreateButtons();
}

void CSaveDepositDlg::CreateTexts() {
  if (!content_) return;
  content_->Clear();
  DrawTitleAfter(0, kLineOne + 4, "从");
  DrawContentText(0, kLineTwo + 5, "划出");
  // Starts 4 pixels past the entry's right edge, at 30 + 100 + 4 = 134. Changing the entry's left
  // or width moves this text with it.
  DrawContentText(kEntryLeft + kEntryWidth + 4, kLineTwo + 5, "两存入保险箱");
  DrawRule(content_->GetPixelHeight() * 4 / 6 + 15);
  content_->Invalidate();
}

void CSaveDepositDlg::CreateInputs() { MakeAmountEntry(kEntryLeft, kLineTwo); }

void CSaveDepositDlg::CreateButtons() {
  MakeButtons(DEPOSIT_EVENT_SAVE_OK, DEPOSIT_EVENT_SAVE_CANCEL);
}

void CTakeDepositDlg::SetupTemplate(const char* game_title) {
  // As in the save dialog, the title must be stored before CreateTexts draws it.
  SetTargetTitle(game_title);
  if (!BuildFrame(TAKE_DEPOSIT_NAME, "划拨到游戏", AMOUNT_DLG_WIDTH, AMOUNT_DLG_HEIGHT)) return;
  LayoutFrame();
  CreateTexts();
  CreateInputs();
  CreateButtons();
}

// Further right than in the save dialog, to leave room for the longer text in front of the entry.
constexpr int32_t kTakeEntryLeft = 90;

void CTakeDepositDlg::CreateTexts() {
  if (!content_) return;
  content_->Clear();
  DrawContentText(0, kLineOne + 5, "从保险箱中取出");
  // Placed from the content's right edge rather than from the entry, so a change of the entry's
  // width does not move it.
  DrawContentText(content_->GetPixelWidth() - 14, kLineOne + 5, "两");
  DrawTitleAfter(0, kLineTwo + 4, "到");
  DrawRule(content_->GetPixelHeight() * 4 / 6 + 15);
  content_->Invalidate();
}

void CTakeDepositDlg::CreateInputs() { MakeAmountEntry(kTakeEntryLeft, kLineOne); }

void CTakeDepositDlg::CreateButtons() {
  MakeButtons(DEPOSIT_EVENT_TAKE_OK, DEPOSIT_EVENT_TAKE_CANCEL);
}
