/*
 * Shows the silver in the safe box and leads to the two transfers. SetupTemplate builds in a fixed
 * order: the frame, the content canvas inside it, the texts drawn on that canvas, then the buttons
 * placed from its edges; each later step does nothing if what it stands on is missing. Clicks come
 * back through OnEvent, which opens the save and take dialogs on first use and keeps them. A
 * refresh asks the server and redraws only the content.
 */
#include "panels/safe_box_dlg.h"

#include <cstdio>
#include <string>

#include "engine/core/canvas_object.h"
#include "engine/core/engine_event.h"
#include "engine/widgets/button_control.h"
#include "net/game_channel.h"
#include "panels/deposit_dlg.h"
#include "panels/system_msg_box.h"
#include "shell/game_app_base.h"

namespace {

constexpr const char* kAdvertImage = "保险箱广告";
constexpr const char* kFrameImage = "保险箱框线";
constexpr const char* kTransferButtonImage = "保险箱按钮";
constexpr const char* kOpenFailed = "保险箱打开失败。";
constexpr const char* kNote =
    "您可以在游戏开始之前取出银子划拨到某个游戏，或者从游戏中划出银子存入到保险箱中，确保安全。";

constexpr int32_t kAdvertTop = 4;
constexpr int32_t kGap = 6;
constexpr int32_t kAmountCharWidth = 13;  // the estimate that centres the amount
constexpr int32_t kSafeBoxButtonGap = 12;
constexpr uint32_t kAdvertLine = 0x64A08C;

}  // namespace

void CSafeBoxDlg::MoveTo(double x, double y) { GetBody()->MoveTo(x, y); }

void CSafeBoxDlg::SetFrameSize(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return;
  frame_width_ = width;
  frame_height_ = height;
}

// ---- building ---------------------------------------------------------------------------

void CSafeBoxDlg::SetupTemplate(int32_t amount) {
  // The frame canvas marks the dialog as built, so a second call changes nothing, not even the
  // amount; RefreshAmount or SetAmount does that later.
  if (GetFrameCanvas()) return;  // built once
  SetName(SAFEBOX_NAME);
  SetAmount(amount);
  SetFrameSize(SAFEBOX_WIDTH, SAFEBOX_HEIGHT);
  const ImageFrameRecord frame = LoadResource(MSGBOX_TEMPLATE, 0);
  const ImageFrameRecord centre = LoadResource(MSGBOX_TEMPLATE, 1);
  CreateEx(&frame, &centre, frame_width_, frame_height_);
  if (!GetFrameCanvas()) return;
  SetTitle("保险箱");
  LayoutFrame();
  CreateTexts();
  CreateButtons();
}

void CSafeBoxDlg::LayoutFrame() {
  CCanvasObject* frame = GetFrameCanvas();
  if (!frame || content_) return;
  RECT r{};
  GetLayoutRect(&r);
  const int32_t w = r.right - r.left, h = r.bottom - r.top;
  // A canvas side is at least 1 pixel, even when the frame leaves no room inside.
  CCanvasObject* content = CreateCanvas(w > 0 ? w : 1, h > 0 ? h : 1, ENGINE_EMPTY_COLOUR);
  if (!content) return;
  // Pixels left in the empty colour are transparent, so the frame's centre shows behind the texts.
  content->SetColourKey(ENGINE_EMPTY_COLOUR);
  SetContent(content);
  // MoveTo takes the centre of an object, hence the midpoint of the layout rectangle, which is
  // relative to the frame's top left corner.
  content->MoveTo(frame->GetLeft() + (r.left + r.right) / 2.0,
                  frame->GetTop() + (r.top + r.bottom) / 2.0);
  content_ = content;
}

void CSafeBoxDlg::CreateTexts() {
  if (!content_) return;
  // This also runs on each changed amount, so the old drawing is wiped first. The advert has a
  // canvas of its own and survives; only its border is drawn again.
  content_->Clear();
  const int32_t cw = content_->GetPixelWidth();

  // The advert across the top, framed by thin lines, clickable.
  const ImageFrameRecord advert = LoadResource(kAdvertImage, 0);
  int32_t y = kAdvertTop;
  if (advert.image) {
    const int32_t ax = (cw - advert.width) / 2;
    content_->SetTextColour(kAdvertLine, 1.0);
    // The border lies one pixel outside the picture: in a content 346 wide an advert 300 wide
    // starts at 23, and the lines stand at 22 and 323.
    content_->DrawRect(ax - 1, y - 1, ax + advert.width, y + advert.height, false);
    if (!advert_) {
      advert_ = CreateCanvas(advert.width, advert.height, ENGINE_EMPTY_COLOUR);
      if (advert_) {
        advert_->DrawImage(&advert, 0, 0, 0, 0, 0, 1.0);
        advert_->SetZ(GetZ() + MSGBOX_PART_RISE);
        advert_->SetInputEnabled(true);
        // Marked with the picture's id: a click elsewhere on the dialog raises
        // the same event id and must not open the pay page.
        advert_->AddListener(ORVALIS_EVENT_LBUTTON_CLICK, GetId(), SAFEBOX_EVENT_ADVERT,
                             advert_->GetId(), 0);
        advert_->MoveTo(content_->GetLeft() + ax + advert.width / 2.0,
                        content_->GetTop() + y + advert.height / 2.0);
        AddChild(advert_, MSGBOX_PART_LINK);
        // A redraw can create the advert when the dialog is already on screen; it must then be
        // shown here.
        if (IsVisible()) advert_->Show();
      }
    }
    y += advert.height + kGap;
  }

  // The frame picture with the amount inside.
  const ImageFrameRecord box = LoadResource(kFrameImage, 0);
  // Without the frame picture a box of the same role is assumed, 40 pixels narrower than the
  // content and 64 high, so the amount and the note still find their places.
  const int32_t bw = box.image ? box.width : cw - 40, bh = box.image ? box.height : 64;
  const int32_t bx = (cw - bw) / 2;
  if (box.image) content_->DrawImage(&box, bx, y, box.width, box.height, 0, 1.0);
  content_->SetTextColour(0x000000, 1.0);
  content_->SetFont(12, 400, "宋体");
  content_->DrawText(bx + 12, y + 8, "您在保险箱存有现银：");
  char amount[32];
  std::snprintf(amount, sizeof amount, "%d 两", amount_);
  // The size counts bytes, not characters, so this is only an estimate: ten bytes are taken as 130
  // pixels, and in a content 340 wide the text starts at 105.
  const int32_t estimate = int32_t(std::string(amount).size()) * kAmountCharWidth;
  content_->SetFont(25, 1200, "宋体");
  content_->DrawText((cw - estimate) / 2, y + 28, amount);
  y += bh + kGap;

  // The note under it.
  content_->SetFont(12, 400, "宋体");
  content_->SetMargins(10, 10);
  content_->DrawTextWrapped(kNote, y);
  content_->Invalidate();
}

CButtonControl* CSafeBoxDlg::MakeButton(const char* image, uint32_t event_id,
                                        const char* caption) {
  CButtonControl* button = MakeBoxButton(this, image, event_id);
  // A null caption leaves the picture bare, as for the close box in the corner.
  if (button && caption) button->SetCaption(caption, DEPOSIT_CAPTION_COLOUR, DEPOSIT_CAPTION_SIZE);
  return button;
}

void CSafeBoxDlg::CreateButtons() {
  CCanvasObject* frame = GetFrameCanvas();
  // close_box_ is created last and so marks the buttons as made; until it exists another call
  // would create them again.
  if (!frame || !content_ || close_box_) return;
  take_button_ = MakeButton(kTransferButtonImage, SAFEBOX_EVENT_TAKE, "划拨到游戏");
  save_button_ = MakeButton(kTransferButtonImage, SAFEBOX_EVENT_SAVE, "存入保险箱");
  close_button_ = MakeButton(DEPOSIT_BUTTON_IMAGE, SAFEBOX_EVENT_CLOSE, "关闭");
  close_box_ = MakeButton(MSGBOX_CLOSE_IMAGE, SAFEBOX_EVENT_CLOSE, nullptr);

  // One row along the foot of the content, centred.
  CButtonControl* row[] = {take_button_, save_button_, close_button_};
  // The gap is added only before the second and later buttons. Three buttons 90 wide take 270 + 24
  // = 294, so in a content 366 wide the row starts 36 from the left. A button that could not be
  // made leaves no hole.
  double total = 0;
  int32_t count = 0;
  for (CButtonControl* b : row)
    if (b) total += b->GetWidth() + (count++ ? kSafeBoxButtonGap : 0);
  double x = content_->GetLeft() + (content_->GetPixelWidth() - total) / 2;
  for (CButtonControl* b : row) {
    if (!b) continue;
    b->MoveTo(x + b->GetWidth() / 2, content_->GetBottom() - kGap - b->GetHeight() / 2);
    x += b->GetWidth() + kSafeBoxButtonGap;
  }
  if (close_box_) {
    close_box_->MoveTo(frame->GetLeft() + GetDestRect(FRAME_WHOLE).right -
                           MSGBOX_CLOSE_RIGHT_INSET - close_box_->GetWidth() / 2,
                       frame->GetTop() + MSGBOX_CLOSE_TOP + close_box_->GetHeight() / 2);
  }
  // The first state depends on app_, so SetApp belongs before SetupTemplate; with no app both
  // transfers stay disabled.
  EnableTransfers();
}

void CSafeBoxDlg::EnableTransfers() {
  const bool allowed = app_ && app_->CanTransferSilver();
  // ShowPanel is called only when the state differs, so this can be run often without touching
  // unchanged buttons.
  for (CButtonControl* button : {take_button_, save_button_})
    if (button && button->IsInputEnabled() != allowed) button->ShowPanel(allowed);
}

// ---- the sub-dialogs ----------------------------------------------------------------------

void CSafeBoxDlg::CentreOnView(CEngineObject* object) {
  if (object) object->MoveTo(GetViewWidth() / 2, GetViewHeight() / 2);
}

// The dialog is created on the first call and reused after that. If the object module does not
// take it, it is deleted here and save_ stays null, so the next click tries again.
void CSafeBoxDlg::OpenSaveDialog() {
  if (!save_) {
    auto* dialog = new CSaveDepositDlg;
    AddObject(dialog);
    if (!dialog->IsAttached()) {
      delete dialog;
      return;
    }
    save_ = dialog;
    dialog->SetApp(app_);
    dialog->SetupTemplate(app_ ? app_->GetTitle().c_str() : "");
    // The frame is the dialog's body: it takes the depth once it exists.
    dialog->SetZ(SAVE_DEPOSIT_DEPTH);
    dialog->SetDraggable(true);
  }
  // It is centred at every opening, because the view may have changed size while the dialog was
  // hidden and UpdateLayout skips hidden ones.
  CentreOnView(save_);
  save_->Show();
  save_->FocusAmount();
  save_->Invalidate();
}

// Works as OpenSaveDialog does, with its own depth. Opening one dialog does not hide the other, so
// both can be visible at once.
void CSafeBoxDlg::OpenTakeDialog() {
  if (!take_) {
    auto* dialog = new CTakeDepositDlg;
    AddObject(dialog);
    if (!dialog->IsAttached()) {
      delete dialog;
      return;
    }
    take_ = dialog;
    dialog->SetApp(app_);
    dialog->SetupTemplate(app_ ? app_->GetTitle().c_str() : "");
    // The frame is the dialog's body: it takes the depth once it exists.
    dialog->SetZ(TAKE_DEPOSIT_DEPTH);
    dialog->SetDraggable(true);
  }
  CentreOnView(take_);
  take_->Show();
  take_->FocusAmount();
  take_->Invalidate();
}

// A dialog the player has dragged aside returns to the centre too.
void CSafeBoxDlg::UpdateLayout() {
  for (CEngineObject* dialog : {static_cast<CEngineObject*>(save_), static_cast<CEngineObject*>(take_)}) {
    if (!dialog || !dialog->IsVisible()) continue;
    CentreOnView(dialog);
    dialog->Invalidate();
  }
}

void CSafeBoxDlg::RefreshAmount() {
  CGameChannel* channel = app_ ? app_->GetGameChannel() : nullptr;
  SafeBoxInfo info;
  std::string err;
  // A failed query tells the player and leaves the amount on screen as it was.
  if (!channel || !channel->QuerySafeBox(err, info.Bytes())) {
    ShowDepositBox(app_, kOpenFailed, 0, 0);
    return;
  }
  // SetAmount drops a negative answer, in which case the old amount is drawn again.
  if (info.Silver() != amount_) {
    SetAmount(info.Silver());
    CreateTexts();
  }
}

// ---- events --------------------------------------------------------------------------------

uint32_t CSafeBoxDlg::OnEvent(EngineEvent* event) {
  if (!event) return 1;
  switch (event->id) {
    case SAFEBOX_EVENT_TAKE: OpenTakeDialog(); break;
    case SAFEBOX_EVENT_SAVE: OpenSaveDialog(); break;
    case SAFEBOX_EVENT_CLOSE: HideDialog(); break;
    case SAFEBOX_EVENT_REFRESH: RefreshAmount(); break;
    case SAFEBOX_EVENT_ADVERT:
      if (app_ && advert_ && event->p1 == advert_->GetId()) {
        const std::string url = app_->GetPayUrl();
        if (!url.empty()) app_->SendStringToHall(url.c_str(), 1);
      }
      break;
    default: break;
  }
  // The base class sees every event, including those handled above.
  return SystemDialog::OnEvent(event);
}
