// The table window's boards over the view: the message board, the board that
// asks whether to leave the match, the auto-play animation, and the quit box
// with a link.
#include "engine/core/canvas_object.h"
#include "engine/core/image_object.h"
#include "engine/widgets/button_control.h"
#include "shell/game_app_base.h"
#include "shell/game_table_wnd.h"
#include "shell/table_boxes.h"

namespace {

constexpr const char* kSystemBoard = "bit_systemboard";
// The same depth PlaceBoardOnView uses, and below 90000, where the depths of the pop-up boxes
// start.
constexpr double kAutoPlayDepth = 52000.0;
// Where the message text starts on the board, and its margins.
constexpr int32_t kMessageTextTop = 50;
constexpr int32_t kMessageMargin = 20;
// Its OK button, centred this far down, and the room kept above it.
constexpr const char* kMessageOkButton = "btn_gameset_ok";
constexpr int32_t kMessageOkCentreY = 163;
constexpr int32_t kMessageTextGap = 4;

// A canvas of the picture's size whose key colour is transparent, topmost and
// draggable; none when the engine has no room for it.
CCanvasObject* NewBoardCanvas(CGameObject* owner, const ImageFrameRecord& picture) {
  // The canvas is filled with the very colour made transparent next, so whatever the picture
  // leaves uncovered does not show. The two colours must stay equal.
  CCanvasObject* board = owner->CreateCanvas(picture.width, picture.height, kFrameKeyColour);
  if (!board) return nullptr;
  board->SetColourKey(kFrameKeyColour);
  board->SetTopmost();
  board->SetDraggable(true);
  return board;
}

}  // namespace

// The board and its button are made once, but picture, font and text are drawn anew on each call
// because the words change. Without the picture nothing happens, and a board already showing keeps
// its old message.
void CGameTableWnd::ShowMessageBoard(const char* text, uint32_t colour, int size) {
  const ImageFrameRecord picture = LoadResource(kSystemBoard, 0);
  if (!picture.image) return;
  if (!messageBoard) {
    messageBoard = NewBoardCanvas(this, picture);
    if (!messageBoard) return;
    messageBoard->SetMargins(kMessageMargin, kMessageMargin);
    // OK sends the hide event to the board itself, so the window needs no event case of its own
    // for it.
    AddBoardButton(messageBoard, kMessageOkButton,
                   EngineEvent{messageBoard->GetId(), ORVALIS_EVENT_HIDE, 0, 0},
                   messageBoard->GetLeft() + 135, messageBoard->GetTop() + kMessageOkCentreY, 0,
                   false);
    messageBoard->SetTopmost();
  }
  messageBoard->SetFont(size, 400, "宋体");
  messageBoard->SetTextColour(colour, 1.0);
  // Line spacing is a quarter of the font size in whole pixels: size 18 gives 4.
  messageBoard->SetSpacing(0, size / 4);
  messageBoard->Clear();
  messageBoard->DrawImage(&picture, 0, 0, -1, -1, 0, 1.0);
  // The text keeps above the OK button: a longer one ends in dots there.
  const ImageFrameRecord ok = LoadResource(kMessageOkButton, 0);
  // With an OK picture 30 pixels high the text must end above 163 - 15 - 4 = 144; without the
  // picture the limit is 159.
  const int32_t bottom = kMessageOkCentreY - (ok.image ? ok.height / 2 : 0) - kMessageTextGap;
  if (text) messageBoard->DrawTextWrappedAbove(text, kMessageTextTop, bottom);
  const RECT r = GameViewArea();
  // A view from top 25 to bottom 625 puts the board at y = 25 + 600 / 3 = 225.
  messageBoard->MoveTo(r.left + (r.right - r.left) / 2.0, r.top + (r.bottom - r.top) / 3.0);
  messageBoard->Show();
  messageBoard->Invalidate();
  CViewObject::PlaySound("snd_dang", 1, nullptr);
}

// Everything on this board is fixed, so it is drawn only when made; later calls just centre it in
// the current view and show it.
void CGameTableWnd::ShowQuitConfirmBoard() {
  if (!quitBoard) {
    const ImageFrameRecord board = LoadResource(kSystemBoard, 0);
    if (!board.image) return;
    quitBoard = NewBoardCanvas(this, board);
    if (!quitBoard) return;
    quitBoard->DrawImage(&board, 0, 0, 0, 0, 0, 1.0);
    const ImageFrameRecord words = LoadResource("bit_SureQuit", 0);
    if (words.image) quitBoard->DrawImage(&words, 23, 67, -1, -1, 0, 1.0);
    // OK, also reached by the Enter key, reports to the window, while Cancel below only hides the
    // board.
    AddBoardButton(quitBoard, "btn_gameset_ok", EngineEvent{GetId(), kTableEventQuitBoardOk, 0, 0},
                   quitBoard->GetLeft() + 145, quitBoard->GetTop() + 163, BUTTON_FLAG_ENTER_KEY,
                   false);
    AddBoardButton(quitBoard, "btn_gameset_cancel",
                   EngineEvent{quitBoard->GetId(), ORVALIS_EVENT_HIDE, 0, 0},
                   quitBoard->GetLeft() + 200, quitBoard->GetTop() + 163, 0, false);
    quitBoard->SetTopmost();
  }
  const RECT r = GameViewArea();
  quitBoard->MoveTo((r.left + r.right) / 2.0, (r.top + r.bottom) / 2.0);
  quitBoard->Show();
  quitBoard->Invalidate();
}

void CGameTableWnd::ShowAutoPlaying(int32_t on) {
  if (!autoPlaying) {
    const ImageFrameRecord picture = LoadResource("animation_autoplaying", 0);
    // A failed creation leaves the member null, so the next call tries again.
    if (!picture.image || !(autoPlaying = CreateImage(&picture))) return;
    autoPlaying->SetZ(kAutoPlayDepth);
  }
  if (!on) {
    CancelActionsOf(autoPlaying->GetId());
    autoPlaying->Hide();
    autoPlaying->Invalidate();
    return;
  }
  // Turning it on twice must not leave two animations running on the same image, so the earlier
  // one is cancelled before the new start.
  CancelActionsOf(autoPlaying->GetId());
  double x = 0, y = 0;
  AutoPlayMarkPoint(&x, &y);
  autoPlaying->MoveTo(x, y);
  StartFrameAnimation(autoPlaying, 0, 0xFFFFFFFF, 0, 0, nullptr);
  autoPlaying->Show();
  autoPlaying->Invalidate();
}

// Averaging the edges keeps the view's offset: left 4 and right 804 give x = 404, where half the
// width would give 400.
void CGameTableWnd::AutoPlayMarkPoint(double* x, double* y) {
  const RECT r = GameViewArea();
  *x = (r.left + r.right) / 2.0;
  *y = (r.top + r.bottom) / 2.0;
}

// Returns 1 only when the box was shown; without an application or its table boxes the answer is
// 0.
int CGameTableWnd::ShowQuitBox2(const char* text, const char* link, int link_flag, int seconds,
                                int style, const char* face, const char* ok_image,
                                const char* cancel_image) {
  const EngineEvent ok{GetId(), kTableEventQuitConfirmed, 0, 0};
  const EngineEvent cancel{GetId(), kTableEventQuitBoardOk, 0, 0};
  CTableBoxes* boxes = app_ ? app_->GetTableBoxes() : nullptr;
  return boxes && boxes->ShowMessageBox(this, app_, text, &ok, &cancel, seconds, uint32_t(style),
                                        face, ok_image, cancel_image, link, link_flag)
             ? 1
             : 0;
}
