// The scene layer's overlays on the widget bed with box glyphs and the
// manual clock: the message box's lines, size and buttons, the statistics
// box and note, the system board and its hide, the text sink and the shadow.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/core/canvas_object.h"
#include "engine/core/game_core.h"
#include "engine/core/mem_pool.h"
#include "engine/core/object_module.h"
#include "engine/render/gdi_paint_module.h"
#include "engine/scene/game_object.h"
#include "engine/widgets/caption_button.h"
#include "engine/widgets/confirm_box.h"
#include "tests/engine/widgets/widget_probes.h"
#include "tests/support/widget_test_bed.h"

namespace system_overlays_test {

constexpr uint32_t kOkEvent = 80000200, kCancelEvent = 80000201;
constexpr int kLine = 15;  // a line of box glyphs at the overlays' font size

class OverlayTest : public ::testing::Test {
 protected:
  explicit OverlayTest(int width = 320) : bed(width, 240) {}

  // The newest confirm box of the object module.
  CConfirmBox* NewestBox() {
    CConfirmBox* found = nullptr;
    uint32_t seen = 0;
    for (uint32_t id = 1; seen < bed.objects()->GetObjectCount() && id < 100000; ++id)
      if (CEngineObject* object = bed.objects()->FindById(id)) {
        ++seen;
        if (auto* box = dynamic_cast<CConfirmBox*>(object)) found = box;
      }
    return found;
  }
  CConfirmBox* TextBox(const char* text, bool ok, bool cancel, int seconds) {
    const EngineEvent ok_event{owner->GetId(), kOkEvent, 0, 0};
    const EngineEvent cancel_event{owner->GetId(), kCancelEvent, 0, 0};
    caller->CreateTextLines(text, ok ? &ok_event : nullptr, cancel ? &cancel_event : nullptr,
                            seconds);
    return NewestBox();
  }
  CCanvasObject* Board() { return dynamic_cast<CCanvasObject*>(caller->FindSystemBoard()); }
  // Whether any opaque pixel of the band of rows has the colour, give or
  // take the one step that opaque text pixels lose.
  static bool BandHas(CCanvasObject* canvas, int top, int bottom, uint32_t colour) {
    for (int y = top; y < bottom; ++y)
      for (int x = 2; x < canvas->GetPixelWidth() - 2; ++x)
        if (Near(canvas->GetPixelColour(x, y), colour) && canvas->GetPixelAlpha(x, y))
          return true;
    return false;
  }
  static bool Near(uint32_t a, uint32_t b) {
    for (int shift = 0; shift < 24; shift += 8) {
      const int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
      if (d > 1 || d < -1) return false;
    }
    return true;
  }

  test::WidgetTestBed bed;
  CGameObject* caller = bed.root();
  test::EventOwner* owner = bed.Add(new test::EventOwner);
};

TEST_F(OverlayTest, MessageLinesAreCutAtNewlines) {
  // Each line of box glyphs measures 15 pixels; an empty line the renderer's
  // least, 1.  The box adds 70 to the lines' heights.
  const struct {
    const char* text;
    int height;
  } cases[] = {
      {"one\ntwo\nthree", 70 + 3 * kLine},
      {"one\n\ntwo", 70 + 2 * kLine + 1},
      {"one\ntwo\n", 70 + 2 * kLine},
      {"short", 70 + kLine},
      {"", 70},
      {"\n\n", 72},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    CConfirmBox* box = TextBox(c.text, true, false, 0);
    ASSERT_NE(box, nullptr);
    CCanvasObject* canvas = box->GetBackgroundCanvas();
    EXPECT_EQ(canvas->GetPixelWidth(), 200);
    EXPECT_EQ(canvas->GetPixelHeight(), c.height);
    EXPECT_EQ(canvas->GetWidth(), 200);
    EXPECT_EQ(canvas->GetHeight(), c.height);
  }
  // The three lines are drawn one under the other from y = 10, in the text
  // colour on the box colour, inside a black frame.
  bed.core().SetIntSetting(8, 0x00FFFF);
  bed.core().SetIntSetting(9, 0x400000);
  bed.core().SetIntSetting(10, 0x0000FF);
  CCanvasObject* canvas = TextBox("one\ntwo\nthree", true, false, 0)->GetBackgroundCanvas();
  for (int line = 0; line < 3; ++line)
    EXPECT_TRUE(BandHas(canvas, 10 + line * kLine, 10 + (line + 1) * kLine, 0x00FFFF)) << line;
  EXPECT_FALSE(BandHas(canvas, 2, 10, 0x00FFFF));
  EXPECT_FALSE(BandHas(canvas, 10 + 3 * kLine, canvas->GetPixelHeight() - 2, 0x00FFFF));
  // The black frame two pixels thick, then the frame colour over its outer one.
  EXPECT_EQ(canvas->GetPixelColour(0, 0), 0x0000FFu);
  EXPECT_EQ(canvas->GetPixelColour(0, 50), 0x0000FFu);
  EXPECT_EQ(canvas->GetPixelColour(1, 50), 0x000000u);
  EXPECT_EQ(canvas->GetPixelColour(2, 50), 0x400000u);
}

TEST_F(OverlayTest, LongMessageWidensBySteps) {
  const struct {
    int bytes, width;
  } cases[] = {{20, 200}, {200, 250}, {400, 300}, {700, 350}, {1500, 500}, {3000, 500}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    const std::string text(size_t(c.bytes), 'x');
    CCanvasObject* canvas = TextBox(text.c_str(), true, true, 0)->GetBackgroundCanvas();
    EXPECT_EQ(canvas->GetPixelWidth(), c.width);
    const int height = canvas->GetPixelHeight();
    EXPECT_EQ(height, 70 + canvas->MeasureTextHeight(text.c_str(), c.width));
    // Stopped at the first width no narrower than the box is tall, or at 500.
    if (c.width < 500) {
      EXPECT_GE(c.width, height);
    }
    if (c.width > 200) {
      EXPECT_LT(c.width - 50, 70 + canvas->MeasureTextHeight(text.c_str(), c.width - 50));
    }
  }
  // At 500 the box grows only in height.
  EXPECT_GT(NewestBox()->GetBackgroundCanvas()->GetPixelHeight(), 500);
}

TEST_F(OverlayTest, MessageButtonsAndCountdownTakeTheirPlaces) {
  // A one-line box is 200 x 85, centred on the 320 x 240 view: its centre is
  // (160, 120) and the button row at 120 + 42 - 20.
  const int row = 120 + 85 / 2 - 20;
  const struct {
    bool ok, cancel;
    int seconds;
    int ok_x, cancel_x;        // 0: no such button
    int label_x, label_y;      // 0: no label
  } cases[] = {
      {true, true, 5, 160 - 40 - 10, 160 + 40 + 10, 260 - 10, row - 15 - 10},
      {true, true, 0, 110, 210, 0, 0},
      {true, false, 5, 160, 0, 250, row},
      {false, false, 5, 0, 0, 160 + 10, row},
      {false, true, 5, 0, 160, 250, row},  // a Cancel alone stands as an OK alone
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.ok << c.cancel << c.seconds);
    CConfirmBox* box = TextBox("short", c.ok, c.cancel, c.seconds);
    CCanvasObject* canvas = box->GetBackgroundCanvas();
    EXPECT_EQ(canvas->GetX(), 160);
    EXPECT_EQ(canvas->GetY(), 120);
    if (c.ok_x) {
      ASSERT_NE(box->GetOkButton(), nullptr);
      EXPECT_EQ(box->GetOkButton()->GetX(), c.ok_x);
      EXPECT_EQ(box->GetOkButton()->GetY(), row);
    }
    if (c.cancel_x) {
      ASSERT_NE(box->GetCancelButton(), nullptr);
      EXPECT_EQ(box->GetCancelButton()->GetX(), c.cancel_x);
      EXPECT_EQ(box->GetCancelButton()->GetY(), row);
    }
    if (c.label_x) {
      ASSERT_NE(box->GetCountdownCanvas(), nullptr);
      EXPECT_EQ(box->GetCountdownCanvas()->GetX(), c.label_x);
      EXPECT_EQ(box->GetCountdownCanvas()->GetY(), c.label_y);
    } else {
      EXPECT_EQ(box->GetCountdownCanvas(), nullptr);
    }
    box->Close();
    bed.RunFor(1000);
  }
}

TEST_F(OverlayTest, MessageBoxLiesDeepAndFadesIn) {
  CConfirmBox* box = TextBox("hello", true, true, 3);
  EXPECT_EQ(box->GetZ(), 100000.0);
  EXPECT_EQ(box->GetX(), 160);
  EXPECT_EQ(box->GetY(), 120);
  EXPECT_EQ(box->GetAlpha(), 0.0);
  EXPECT_TRUE(box->IsVisible());
  bed.RunFor(100);
  EXPECT_GT(box->GetAlpha(), 0.0);
  EXPECT_LT(box->GetAlpha(), 1.0);
  bed.RunFor(400);
  EXPECT_DOUBLE_EQ(box->GetAlpha(), 1.0);
  // The box itself answers: OK posts the caller's event and the box fades out.
  bed.MouseMove(110, 142);
  bed.Click(110, 142);
  bed.RunFor(100);
  EXPECT_EQ(owner->Count(kOkEvent), 1u);
  EXPECT_TRUE(box->IsClosing());
}

TEST_F(OverlayTest, DetailsShowTheCurrentValues) {
  const uint32_t running = bed.objects()->GetRunningActionCount();
  caller->ShowSystemDetails();
  CConfirmBox* box = NewestBox();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->GetOkButton(), nullptr);
  EXPECT_EQ(box->GetCancelButton(), nullptr);
  EXPECT_EQ(box->GetCountdownCanvas(), nullptr);
  CCanvasObject* canvas = box->GetBackgroundCanvas();
  ASSERT_EQ(canvas->GetPixelWidth(), 300);
  ASSERT_EQ(canvas->GetPixelHeight(), 200);
  EXPECT_EQ(canvas->GetX(), 160);
  EXPECT_EQ(canvas->GetY(), 120);
  EXPECT_EQ(box->GetAlpha(), 0.0);

  // Each text drawn on its own at its point gives the same pixels.  The
  // bytes handed out change as the box posts its fade, after it drew them:
  // of that line only the label is compared.
  char lines[6][96];
  std::snprintf(lines[0], 96, "<size=20>系统详情");
  std::snprintf(lines[1], 96, "实体:%d", int(bed.objects()->GetObjectCount()));
  std::snprintf(lines[2], 96, "事件:%d", int(running));
  std::snprintf(lines[3], 96, "内存申请:%ld Byte", long(CMemPool::ReservedBytes()));
  std::snprintf(lines[4], 96, "内存使用:%ld Byte", long(CMemPool::HandedOutBytes()));
  std::snprintf(lines[5], 96, "FPS:%.1f 帧", bed.paint()->GetFps());
  const int points[6][2] = {{100, 0}, {10, 20}, {10, 40}, {10, 60}, {10, 80}, {10, 100}};
  CCanvasObject* expected = caller->CreateCanvas(300, 200, 0x008000);
  expected->SetTextColour(0xFFFFFF, 1.0);
  expected->SetFont(15, 400, "宋体");
  expected->DrawBorder(0x000000, 1);
  for (int i = 0; i < 6; ++i) expected->DrawText(points[i][0], points[i][1], lines[i]);
  const int label_right = 10 + 4 * 15 + 8;  // four characters and a colon
  int differing = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 300; ++x)
      if (y < 80 || y >= 95 || x < label_right)
        differing += canvas->GetPixelColour(x, y) != expected->GetPixelColour(x, y);
  EXPECT_EQ(differing, 0);
  EXPECT_TRUE(BandHas(canvas, 20, 35, 0xFFFFFF));
  EXPECT_TRUE(BandHas(canvas, 100, 115, 0xFFFFFF));
}

TEST_F(OverlayTest, NoteRefreshesOnceASecondUntilHidden) {
  bed.Frames();
  const uint32_t idle = bed.objects()->GetRunningActionCount();
  caller->ShowSystemNote(true);
  caller->ShowSystemNote(true);
  bed.Frames(2);
  auto* note = dynamic_cast<CCanvasObject*>(caller->FindObjectByName("object_systemnote"));
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(bed.objects()->GetRunningActionCount(), idle + 1);
  EXPECT_TRUE(note->IsVisible());
  EXPECT_EQ(note->GetX(), 50.0);
  EXPECT_EQ(note->GetY(), 50.0);
  EXPECT_EQ(note->GetPixelWidth(), 100);
  bed.RunFor(1100);
  EXPECT_TRUE(BandHas(note, 0, 15, 0x0000FF));   // 实体
  EXPECT_TRUE(BandHas(note, 20, 35, 0x0000FF));  // 事件
  EXPECT_TRUE(BandHas(note, 40, 55, 0x0000FF));  // FPS
  EXPECT_EQ(bed.objects()->GetRunningActionCount(), idle + 1);

  caller->ShowSystemNote(false);
  bed.Frames(2);
  EXPECT_FALSE(note->IsVisible());
  EXPECT_EQ(bed.objects()->GetRunningActionCount(), idle);
  EXPECT_EQ(caller->FindObjectByName("object_systemnote"), note);  // hidden, not destroyed
}

// Twenty Chinese characters, forty bytes.
constexpr const char* kTwenty = "系统通知系统通知系统通知系统通知系统通知";

class BoardSizeTest : public OverlayTest, public testing::WithParamInterface<int> {
 protected:
  BoardSizeTest() : OverlayTest(GetParam()) {}
};

TEST_P(BoardSizeTest, BoardWidthIsEstimatedFromTheBytes) {
  caller->ShowSystemBoard(kTwenty, 0);
  CCanvasObject* board = Board();
  ASSERT_NE(board, nullptr);
  // 15 x 40 / 2 = 300 unless half the view is narrower; the text takes one
  // line of 15 in 300 pixels, two in 160.
  const int text_width = GetParam() / 2 < 300 ? GetParam() / 2 : 300;
  const int text_height = text_width < 300 ? 30 : 15;
  EXPECT_EQ(board->GetPixelWidth(), text_width + 20);
  EXPECT_EQ(board->GetPixelHeight(), text_height + 20);
  EXPECT_EQ(board->GetWidth(), text_width + 20);
  EXPECT_EQ(board->GetHeight(), text_height + 20);
  EXPECT_EQ(board->GetX(), GetParam() / 2);
  EXPECT_EQ(board->GetY(), 120);
  EXPECT_EQ(board->GetAlpha(), 0.0);
  EXPECT_EQ(board->GetPixelColour(0, 5), 0xFFFFFFu);
  EXPECT_EQ(board->GetPixelColour(1, 5), 0x000000u);
  EXPECT_EQ(board->GetPixelColour(2, 5), 0x008000u);
  EXPECT_TRUE(BandHas(board, 10, 25, 0x000000));
  bed.RunFor(500);
  EXPECT_DOUBLE_EQ(board->GetAlpha(), 1.0);
}

INSTANTIATE_TEST_SUITE_P(Views, BoardSizeTest, testing::Values(320, 640, 1000));

TEST_F(OverlayTest, BoardHidesAtTheEarliestPendingTime) {
  caller->ShowSystemBoard("first", 2);
  CCanvasObject* board = Board();
  bed.RunFor(1000);
  caller->ShowSystemBoard(kTwenty, 10);  // cancels nothing
  EXPECT_EQ(Board(), board);
  EXPECT_EQ(board->GetPixelWidth(), 160 + 20);
  bed.RunFor(800);
  EXPECT_TRUE(board->IsVisible());
  bed.RunFor(400);
  EXPECT_FALSE(board->IsVisible());

  // Shown again without a text: the last contents, and no timer of its own
  // (the ten-second wait still hides it at its time).
  caller->ShowSystemBoard(nullptr, 0);
  EXPECT_TRUE(board->IsVisible());
  EXPECT_EQ(board->GetPixelWidth(), 180);
  EXPECT_TRUE(BandHas(board, 10, 25, 0x000000));
  bed.RunFor(8500);
  EXPECT_TRUE(board->IsVisible());
  bed.RunFor(500);
  EXPECT_FALSE(board->IsVisible());
}

TEST_F(OverlayTest, HideSystemBoardCancelsThePendingHide) {
  EXPECT_EQ(caller->FindSystemBoard(), nullptr);
  caller->HideSystemBoard();  // none yet: nothing happens
  bed.Frames();
  const uint32_t idle = bed.objects()->GetRunningActionCount();
  caller->ShowSystemBoard("text", 1);
  bed.Frames();
  EXPECT_EQ(bed.objects()->GetRunningActionCount(), idle + 2);  // fade and wait
  caller->HideSystemBoard();
  CCanvasObject* board = Board();
  EXPECT_FALSE(board->IsVisible());
  bed.Frames(2);
  EXPECT_EQ(bed.objects()->GetRunningActionCount(), idle);
  caller->ShowSystemBoard(nullptr, 0);
  bed.RunFor(2000);
  EXPECT_TRUE(board->IsVisible());
  EXPECT_DOUBLE_EQ(board->GetAlpha(), 1.0);
}

TEST_F(OverlayTest, BoardTextGoesToTheRegisteredSink) {
  // No sink: nothing is sent and the caller keeps its text.
  uintptr_t text = NewEventText("kept");
  caller->SetSystemBoardText(text, 4);
  EXPECT_TRUE(owner->received.empty());
  FreeEventText(text);

  // A sink with an event of its own: delivered before the call returns.
  bed.core().SetIntSetting(16, int32_t(owner->GetId()));
  bed.core().SetIntSetting(17, 80000300);
  caller->SetSystemBoardText(11, 12);
  ASSERT_EQ(owner->received.size(), 1u);
  EXPECT_EQ(owner->received[0].id, 80000300u);
  EXPECT_EQ(owner->received[0].p1, 11u);
  EXPECT_EQ(owner->received[0].p2, 12u);

  // Event id 0 switches the sink off as well.
  bed.core().SetIntSetting(17, 0);
  caller->SetSystemBoardText(13, 14);
  EXPECT_EQ(owner->received.size(), 1u);

  // The default text event: a plain object takes the text over and frees it
  // (the leak checker watches this).
  CGameObject* sink = bed.Add(new CGameObject);
  bed.core().SetIntSetting(16, int32_t(sink->GetId()));
  bed.core().SetIntSetting(17, int32_t(ORVALIS_EVENT_TEXT));
  caller->SetSystemBoardText(NewEventText("handed over"), 0);
}

TEST_F(OverlayTest, GlowIsASoftShadowBehindThePicture) {
  CCanvasObject* square = caller->CreateCanvas(10, 10, 0x0000FF);
  square->MoveTo(50, 50);
  square->SetZ(5.0);
  square->Show();
  CCanvasObject* glow = caller->CreateGlow(square);
  ASSERT_NE(glow, nullptr);
  ASSERT_EQ(glow->GetPixelWidth(), 12);
  ASSERT_EQ(glow->GetPixelHeight(), 12);
  const struct {
    int x, y, alpha;
  } cases[] = {{0, 0, 63},   {0, 5, 127},  {1, 5, 170},  {2, 2, 255},  {9, 9, 255},
               {5, 5, 255},  {11, 11, 63}, {1, 1, 113}, {11, 5, 127}, {5, 0, 127}};
  for (const auto& c : cases) {
    EXPECT_EQ(glow->GetPixelAlpha(c.x, c.y), c.alpha) << c.x << "," << c.y;
    EXPECT_EQ(glow->GetPixelColour(c.x, c.y), 0x000000u) << c.x << "," << c.y;
  }
  EXPECT_EQ(glow->GetX(), 52);
  EXPECT_EQ(glow->GetY(), 52);
  EXPECT_LT(glow->GetZ(), 5.0);
  EXPECT_NEAR(glow->GetZ(), 5.0 - 0.0000001, 1e-9);
  EXPECT_EQ(square->GetChildLink(glow->GetId()), 0x1BC0EBu);
  // It follows the square.
  square->MoveTo(100, 80);
  EXPECT_EQ(glow->GetX(), 102);
  EXPECT_EQ(glow->GetY(), 82);

  // A shape's shadow follows the shape's alpha.
  CCanvasObject* dot = caller->CreateCanvas(3, 3, ENGINE_EMPTY_COLOUR);
  dot->SetPixel(1, 1, 0xFFFFFF);
  CCanvasObject* dot_glow = caller->CreateGlow(dot);
  ASSERT_NE(dot_glow, nullptr);
  EXPECT_EQ(dot_glow->GetPixelAlpha(2, 2), 255 / 9);
  EXPECT_EQ(dot_glow->GetPixelAlpha(0, 0), 0);

  EXPECT_EQ(caller->CreateGlow(caller->CreateObject()), nullptr);
  EXPECT_EQ(caller->CreateGlow(nullptr), nullptr);
}

}  // namespace system_overlays_test
