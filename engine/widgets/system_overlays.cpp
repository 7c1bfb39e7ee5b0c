// The overlays the scene layer draws without skin pictures: the message box,
// the statistics box and note, the system board, the text sink and the drop
// shadow.  They stand on the confirm box, which is why they live here.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/canvas_object.h"
#include "engine/core/game_core.h"
#include "engine/core/image_holder.h"
#include "engine/core/mem_pool.h"
#include "engine/core/object_module.h"
#include "engine/render/paint_module.h"
#include "engine/scene/game_object.h"
#include "engine/scene/timed_actions.h"
#include "engine/widgets/caption_button.h"
#include "engine/widgets/confirm_box.h"

namespace {

// Builds overlays from plain canvases: a text box with up to two buttons, a statistics box, a
// self-refreshing statistics note, a message board and a blurred shadow behind an image. Note and
// board are looked up by name, so repeated calls reuse one canvas, while the two boxes are made
// anew through NewBox. Boxes and board are centred in the view and handed to FadeIn. Timed work is
// posted against the canvas it changes, so cancelling that canvas's actions stops it.
constexpr const char* kNoteName = "object_systemnote";
constexpr const char* kBoardName = "object-systemboard";
constexpr const char* kFace = "宋体";
constexpr int32_t kFontSize = 15;
constexpr int32_t kFontWeight = 400;

// Numbers passed to GetIntSetting: 8 to 10 colour the box of CreateTextLines, 16 and 17 name the
// receiver and the event of SetSystemBoardText.
constexpr int32_t kTextColourSetting = 8;
constexpr int32_t kBoxColourSetting = 9;
constexpr int32_t kFrameColourSetting = 10;
constexpr int32_t kSinkSetting = 16;
constexpr int32_t kSinkEventSetting = 17;

constexpr uint32_t kDarkGreen = 0x008000;
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kRed = 0x0000FF;

constexpr double kOverlayDepth = 100000.0;
constexpr int32_t kBoxMinWidth = 200, kBoxMaxWidth = 500, kBoxWidthStep = 50;
constexpr int32_t kBoxExtraHeight = 70;   // above and below the text: margin and buttons
constexpr int32_t kBoxMargin = 10;
constexpr int32_t kButtonRowRise = 20;    // the button row above the bottom edge
constexpr int32_t kButtonGap = 10;        // from the centre line to each button
constexpr uint32_t kNoteInterval = 1000;  // ms between two refreshes of the note
constexpr uint32_t kGlowLink = 0x1BC0EB;
constexpr double kGlowDepthStep = 0.0000001;

// The lines of a text: each run of bytes before a newline is one line (an
// empty run an empty line), and the bytes after the last newline one more
// when there are any.  A GBK trail byte is never a newline, so bytes do.
std::vector<std::string> SplitLines(const char* text) {
  std::vector<std::string> lines;
  if (!text) return lines;
  const char* start = text;
  for (const char* p = text; *p; ++p) {
    if (*p != '\n') continue;
    lines.emplace_back(start, p);
    start = p + 1;
  }
  // "a\n\nb" gives "a", an empty line and "b"; "a\n" gives "a" alone, because start then stands on
  // the terminating zero.
  if (*start) lines.emplace_back(start);
  return lines;
}

// Starts from the 70 pixels around the text, so even a text without lines gives a height that
// CreateTextLines can divide by.
int32_t LinesHeight(CCanvasObject* canvas, const std::vector<std::string>& lines,
                    int32_t width) {
  int32_t height = kBoxExtraHeight;
  for (const std::string& line : lines) height += canvas->MeasureTextHeight(line.c_str(), width);
  return height;
}

// Alpha goes to 0 before Show, so the object does not flash at full strength before the pulse
// raises it.
void FadeIn(CGameObject* owner, CEngineObject* object) {
  object->SetAlpha(0.0);
  object->Show();
  object->Invalidate();
  owner->StartAlphaPulse(object, 0.1, 1.0, 0, nullptr);
}

// A new confirm box registered under `owner`, or null when the object module
// would not take it.
CConfirmBox* NewBox(CGameObject* owner) {
  auto* box = new CConfirmBox;
  owner->AddObject(box);
  if (!box->IsAttached()) {
    delete box;
    return nullptr;
  }
  return box;
}

// Gives null for a null core, an absent module or one of another type; the caller then prints 0
// for its figures.
template <typename Module>
Module* FindModule(GameCore* core, uint32_t id) {
  return core ? dynamic_cast<Module*>(core->GetModule(id)) : nullptr;
}

}  // namespace

// The box starts at 10 by 10 because its real size is known only once the text has been measured,
// and the font and margins must be set before that.
void CGameObject::CreateTextLines(const char* text, const EngineEvent* ok,
                                  const EngineEvent* cancel, int32_t seconds) {
  CConfirmBox* box = NewBox(this);
  if (!box) return;
  CCanvasObject* canvas = box->Create(10, 10, ok, cancel, seconds);
  if (!canvas) return;
  canvas->SetTextColour(uint32_t(GetIntSetting(kTextColourSetting)), 1.0);
  canvas->SetFont(kFontSize, kFontWeight, kFace);
  canvas->SetMargins(kBoxMargin, kBoxMargin);

  const std::vector<std::string> lines = SplitLines(text);
  int32_t width = kBoxMinWidth;
  int32_t height = LinesHeight(canvas, lines, width);
  // The integer quotient is 0 while the box is narrower than high. At 200 by 260 it widens to 250;
  // if the text then needs 230, 250 / 230 is 1 and the loop ends. At 500 it stops whatever the
  // height.
  while (width / height == 0 && width < kBoxMaxWidth) {
    width += kBoxWidthStep;
    height = LinesHeight(canvas, lines, width);
  }
  canvas->ScalePixels(width, height);
  canvas->Resize(width, height);
  canvas->SetFillColour(uint32_t(GetIntSetting(kBoxColourSetting)));
  canvas->Clear();
  // The wider black border goes first; drawn second, it would cover the one-pixel frame.
  canvas->DrawBorder(kBlack, 2);
  canvas->DrawBorder(uint32_t(GetIntSetting(kFrameColourSetting)), 1);
  // Steps by the same measure as LinesHeight at the same width. Text of height 100 runs from 10 to
  // 110 in a box of 170, which leaves 60 below it for the buttons.
  int32_t y = kBoxMargin;
  for (const std::string& line : lines) {
    canvas->DrawTextWrapped(line.c_str(), y);
    y += canvas->MeasureTextHeight(line.c_str(), width);
  }

  // Parts are placed from the canvas's present centre, before the box moves to the middle of the
  // view. In a box 170 high the button row lies 85 - 20 = 65 below that centre.
  const int32_t cx = int32_t(canvas->GetX()), cy = int32_t(canvas->GetY());
  const int32_t row = cy + height / 2 - kButtonRowRise;
  const int32_t right = cx + width / 2;
  CCaptionButton* ok_button = box->GetOkButton();
  CCaptionButton* cancel_button = box->GetCancelButton();
  CCanvasObject* countdown = box->GetCountdownCanvas();
  if (ok_button && cancel_button) {
    // Positions are centres, hence the half widths: an OK button 60 wide stands at cx - 40, its
    // right edge 10 short of the centre line, and Cancel mirrors it.
    ok_button->MoveTo(cx - int32_t(ok_button->GetWidth()) / 2 - kButtonGap, row);
    cancel_button->MoveTo(cx + int32_t(cancel_button->GetWidth()) / 2 + kButtonGap, row);
    // Beside two buttons the countdown goes above the row. With OK centred at 100 and 24 high, a
    // countdown 16 high is centred at 80, so its lower edge meets the button's top at 88.
    if (countdown)
      countdown->MoveTo(right - kButtonGap, int32_t(ok_button->GetY()) -
                                                int32_t(ok_button->GetHeight()) / 2 -
                                                int32_t(countdown->GetHeight()) / 2);
  } else if (CCaptionButton* lone = ok_button ? ok_button : cancel_button) {
    // A Cancel alone stands where an OK alone would, not at the box's origin.
    lone->MoveTo(cx, row);
    if (countdown) countdown->MoveTo(right - kButtonGap, row);
  } else if (countdown) {
    countdown->MoveTo(cx + int32_t(countdown->GetHeight()) / 2, row);
  }

  box->SetZ(kOverlayDepth);
  box->MoveTo(GetViewWidth() / 2, GetViewHeight() / 2);
  FadeIn(this, box);
}

// The figures are read once, while the box is drawn, and do not change afterwards; ShowSystemNote
// is the one that keeps refreshing.
void CGameObject::ShowSystemDetails() {
  CConfirmBox* box = NewBox(this);
  if (!box) return;
  CCanvasObject* canvas = box->Create(300, 200, nullptr, nullptr, -1);
  if (!canvas) return;
  canvas->SetFillColour(kDarkGreen);
  canvas->Clear();
  canvas->DrawBorder(kBlack, 1);
  canvas->SetTextColour(kWhite, 1.0);
  canvas->SetFont(kFontSize, kFontWeight, kFace);

  CObjectModule* objects = GetObjectModule();
  CPaintModule* paint = GetPaintModule();
  char line[96];
  canvas->DrawText(100, 0, "<size=20>系统详情");
  // The casts in these calls make the argument match its conversion, since snprintf cannot convert
  // it.
  std::snprintf(line, sizeof line, "实体:%d", objects ? int(objects->GetObjectCount()) : 0);
  canvas->DrawText(10, 20, line);
  std::snprintf(line, sizeof line, "事件:%d",
                objects ? int(objects->GetRunningActionCount()) : 0);
  canvas->DrawText(10, 40, line);
  std::snprintf(line, sizeof line, "内存申请:%ld Byte", long(CMemPool::ReservedBytes()));
  canvas->DrawText(10, 60, line);
  std::snprintf(line, sizeof line, "内存使用:%ld Byte", long(CMemPool::HandedOutBytes()));
  canvas->DrawText(10, 80, line);
  std::snprintf(line, sizeof line, "FPS:%.1f 帧", paint ? paint->GetFps() : 0.0);
  canvas->DrawText(10, 100, line);

  box->MoveTo(GetViewWidth() / 2, GetViewHeight() / 2);
  FadeIn(this, box);
}

// The note is made on the first call even when show is false, and later calls find it by its name.
void CGameObject::ShowSystemNote(bool show) {
  auto* note = dynamic_cast<CCanvasObject*>(FindObjectByName(kNoteName));
  if (!note) {
    note = CreateCanvas(100, 100, ENGINE_EMPTY_COLOUR);
    if (!note) return;
    note->SetTopmost();
    note->MoveTo(50.0, 50.0);
    note->SetName(kNoteName);
    note->SetTextColour(kRed, 1.0);
    note->SetFont(kFontSize, kFontWeight, kFace);
    note->Invalidate();
  }
  // Done for both outcomes: hiding ends the refresh, and showing again replaces the running
  // refresh instead of adding a second one.
  CancelActionsOf(note->GetId());
  if (!show) {
    note->Hide();
    note->Invalidate();
    return;
  }
  note->BringToFront();
  note->Show();
  note->Invalidate();
  // A refresh of its own rather than a starter's: it never ends by itself.
  PostAction(note, kNoteInterval, FormatSystemStats, nullptr, 0, nullptr);
}

// Called through a plain function pointer without a CGameObject, so the modules come from core. It
// returns 1 when the target is no canvas and 0 after a refresh.
uint32_t CGameObject::FormatSystemStats(CEngineObject* target, void*, GameCore* core, uint32_t) {
  auto* note = dynamic_cast<CCanvasObject*>(target);
  if (!note) return 1;
  auto* objects = FindModule<CObjectModule>(core, ORVALIS_MODULE_OBJECT);
  auto* paint = FindModule<CPaintModule>(core, ORVALIS_MODULE_PAINT);
  // Without this the new figures would be drawn over the old ones.
  note->Clear();
  note->BringToFront();
  char line[64];
  std::snprintf(line, sizeof line, "实体:%ld", objects ? long(objects->GetObjectCount()) : 0L);
  note->DrawText(0, 0, line);
  std::snprintf(line, sizeof line, "事件:%ld",
                objects ? long(objects->GetRunningActionCount()) : 0L);
  note->DrawText(0, 20, line);
  std::snprintf(line, sizeof line, "FPS :%0.1f", paint ? paint->GetFps() : 0.0);
  note->DrawText(0, 40, line);
  note->Invalidate();
  return 0;
}

// Null text keeps what the board already shows and just raises, centres and fades it in again.
void CGameObject::ShowSystemBoard(const char* text, int32_t seconds) {
  auto* board = dynamic_cast<CCanvasObject*>(FindSystemBoard());
  if (!board) {
    board = CreateCanvas(10, 10, ENGINE_EMPTY_COLOUR);
    if (!board) return;
    board->SetTopmost();
    board->SetName(kBoardName);
    board->SetTextColour(kBlack, 1.0);
    board->SetFont(kFontSize, kFontWeight, kFace);
    board->SetDraggable(true);
  }
  if (text) {
    TextStyle format{};
    board->GetTextFormat(&format);
    // A double-byte character is one font size wide, a single byte half.
    const int64_t estimate = int64_t(format.size) * int64_t(std::strlen(text)) / 2;
    // At size 15, eight bytes are estimated at 60 pixels. Long text is capped at half the view,
    // and the estimate is narrowed to 32 bits only when it is below that cap.
    const int32_t half_view = GetViewWidth() / 2;
    int32_t width = estimate < half_view ? int32_t(estimate) : half_view;
    // Measured at the text's own width; the margins are added to both sides afterwards, so 60
    // becomes 80.
    int32_t height = board->MeasureTextHeight(text, width);
    width += 2 * kBoxMargin;
    height += 2 * kBoxMargin;
    board->ScalePixels(width, height);
    board->Resize(width, height);
    board->SetFillColour(kDarkGreen);
    board->SetMargins(kBoxMargin, kBoxMargin);
    board->Clear();
    board->DrawText(0, kBoxMargin, text);
    board->DrawBorder(kBlack, 2);
    board->DrawBorder(kWhite, 1);
  }
  board->BringToFront();
  board->Show();
  board->MoveTo(GetViewWidth() / 2, GetViewHeight() / 2);
  FadeIn(this, board);
  // Below 1 no wait is posted, and the board stays until something else hides it.
  if (seconds >= 1) {
    // The wait belongs to the board, so that HideSystemBoard cancels it.
    const EngineEvent hide{board->GetId(), ORVALIS_EVENT_HIDE, 0, 0};
    const uint32_t ms = uint32_t(seconds) * 1000;
    const WaitParams params{ms};
    PostAction(board, ms, WaitFramesActionStep, &params, sizeof params, &hide);
  }
}

// Does not touch the board: it forwards both values as an event to the object whose id is in the
// settings, and does nothing unless receiver and event are both set.
void CGameObject::SetSystemBoardText(uintptr_t p1, uintptr_t p2) {
  const int32_t sink = GetIntSetting(kSinkSetting);
  const int32_t event_id = GetIntSetting(kSinkEventSetting);
  if (sink == 0 || event_id == 0) return;
  EngineEvent event{uint32_t(sink), uint32_t(event_id), p1, p2};
  SendEvent(&event);
}

// Cancelling drops the wait posted by ShowSystemBoard, which could otherwise hide a board shown
// again soon after. The canvas is kept for reuse.
void CGameObject::HideSystemBoard() {
  CEngineObject* board = FindSystemBoard();
  if (!board) return;
  CancelActionsOf(board->GetId());
  board->Hide();
  board->Invalidate();
}

CEngineObject* CGameObject::FindSystemBoard() { return FindObjectByName(kBoardName); }

// Copies the image's alpha into a black silhouette, blurs it and attaches it to the object as a
// child. Returns null when there is no image, it is not to be drawn, or it has no area.
CCanvasObject* CGameObject::CreateGlow(CEngineObject* object) {
  CImageHolder* image = object ? object->GetImage() : nullptr;
  if (!image || image->SkipDraw()) return nullptr;
  const int32_t w = image->GetWidth(), h = image->GetHeight();
  if (w < 1 || h < 1) return nullptr;
  // One more pixel on each side gives the 3 x 3 blur room to spread.
  const int32_t big_w = w + 2, big_h = h + 2;
  CCanvasObject* shadow = CreateCanvas(big_w, big_h, ENGINE_EMPTY_COLOUR);
  if (!shadow) return nullptr;
  // For an object at left 100 and 40 wide the centre is 122, so the 42-wide shadow starts at 101
  // and its silhouette at 102: two pixels right of the object, and likewise down.
  shadow->MoveTo(int32_t(object->GetLeft()) + w / 2 + 2, int32_t(object->GetTop()) + h / 2 + 2);
  shadow->SetZ(object->GetZ() - kGlowDepthStep);
  if (object->IsVisible()) shadow->Show();
  object->AddChild(shadow, kGlowLink);

  // The silhouette, one pixel in from each side: black with the source's alpha.
  const size_t count = size_t(big_w) * size_t(big_h);
  std::vector<uint8_t> pixels(count * 4, 0);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      pixels[(size_t(y + 1) * big_w + size_t(x + 1)) * 4 + 3] = image->GetPixelAlpha(x, y);

  // A 3 x 3 mean of each byte, from its summed-area table; the window is
  // cut at the edges and the mean taken over what is left.
  std::vector<uint32_t> sums(count);
  // Reading 0 left of and above the table lets the window formula work at the first column and
  // row; the far sides are clamped by the caller.
  auto sum_at = [&](int32_t x, int32_t y) -> uint32_t {
    return x < 0 || y < 0 ? 0 : sums[size_t(y) * big_w + size_t(x)];
  };
  // The table is finished for a channel before its bytes are overwritten, so the blur can work in
  // place without averaging values already blurred.
  for (int channel = 0; channel < 4; ++channel) {
    for (int32_t y = 0; y < big_h; ++y) {
      uint32_t row = 0;
      for (int32_t x = 0; x < big_w; ++x) {
        row += pixels[(size_t(y) * big_w + size_t(x)) * 4 + channel];
        sums[size_t(y) * big_w + size_t(x)] = row + sum_at(x, y - 1);
      }
    }
    for (int32_t y = 0; y < big_h; ++y) {
      const int32_t y0 = y > 0 ? y - 1 : 0, y1 = y + 1 < big_h ? y + 1 : big_h - 1;
      for (int32_t x = 0; x < big_w; ++x) {
        const int32_t x0 = x > 0 ? x - 1 : 0, x1 = x + 1 < big_w ? x + 1 : big_w - 1;
        // The sum up to the window's far corner, less the parts left and above, plus the corner
        // taken off twice. A lone alpha of 255 gives 255 / 9 = 28 inside; a window at a corner has
        // 4 cells.
        const uint32_t total =
            sum_at(x1, y1) - sum_at(x0 - 1, y1) - sum_at(x1, y0 - 1) + sum_at(x0 - 1, y0 - 1);
        const uint32_t cells = uint32_t(x1 - x0 + 1) * uint32_t(y1 - y0 + 1);
        pixels[(size_t(y) * big_w + size_t(x)) * 4 + channel] = uint8_t(total / cells);
      }
    }
  }

  ImageRecord* record = shadow->GetImage()->GetImageRecord();
  // The row copy relies on a buffer of exactly this size at four bytes a pixel; otherwise the
  // shadow is returned without the silhouette.
  if (record && record->pixels && record->width == big_w && record->height == big_h) {
    for (int32_t y = 0; y < big_h; ++y)
      std::memcpy(record->pixels + size_t(y) * big_w * 4, pixels.data() + size_t(y) * big_w * 4,
                  size_t(big_w) * 4);
    shadow->GetImage()->MarkChanged();
  }
  shadow->Invalidate();
  return shadow;
}
