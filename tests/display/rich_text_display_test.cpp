// The rich-text view in a real SDL window on the X server: lines in several
// sizes, colours and styles with the installed fonts, more of them than the
// view holds, so that its vertical scroll bar shows.  The X server shows what
// the engine drew, and the headless backend draws the same picture.
#include <gtest/gtest.h>

#include <string>

#include "engine/widgets/rich_text_view.h"
#include "platform/window.h"
#include "tests/display/display_check.h"
#include "tests/support/widget_test_bed.h"

namespace rich_text_display_test {

constexpr int kW = 240, kH = 160;
constexpr int kViewW = 220, kViewH = 140;
constexpr uint32_t kBackground = 0xF0F8FF;  // COLORREF
constexpr int kBarW = 12;
constexpr uint32_t kBarGreys[5] = {0x606060, 0x909090, 0xA0A0A0, 0x303030, 0x404040};

struct Run {
  const char* text;
  int32_t size;
  uint32_t colour;
  uint32_t style;
};

class RichTextScene {
 public:
  plat::Hwnd Draw() {
    plat::set_main_window(engine.window());
    // The bar's track, thumb, grip and arrows, in greys of their own.
    const char* const bar[] = {"vb_track", "vb_thumb", "vb_grip", "vb_up", "vb_down"};
    for (int i = 0; i < 5; ++i) {
      const uint32_t grey = kBarGreys[i];
      engine.AddPicture(bar[i], kBarW, i < 2 ? 40 : kBarW, {grey, grey, grey, grey});
      engine.core().SetStringSetting(RICHVIEW_VBAR_PICTURES + i, bar[i]);
    }
    auto* view = engine.Add(new CRichTextView);
    view->Create(kViewW, kViewH,
                 RICHVIEW_DEFAULT_FLAGS | RICHVIEW_REDRAW_AT_ONCE | RICHVIEW_SCROLL_BARS, 0);
    view->MoveTo(kW / 2.0, kH / 2.0);
    view->SetBackgroundColour(kBackground);
    view->Show();
    view->Invalidate();
    const Run runs[] = {
        {"系统通知: ", 12, 0x0000FF, RICH_ITEM_BOLD},
        {"欢迎来到牌桌\n", 12, 0x000000, 0},
        {"Large 大字 ", 20, 0x008000, 0},
        {"small 小字\n", 10, 0x800080, 0},
        {"italic 斜体 ", 14, 0x804000, RICH_ITEM_ITALIC},
        {"underline 下划线\n", 14, 0xC00000, RICH_ITEM_UNDERLINE},
    };
    for (int round = 0; round < 3; ++round)
      for (const Run& run : runs) {
        FormatState& format = view->GetFormat();
        format.size = run.size;
        format.colour = run.colour;
        format.style = run.style;
        std::snprintf(format.face, sizeof format.face, "%s", round == 1 ? "黑体" : "宋体");
        const std::string text = run.text;
        for (size_t i = 0; i < text.size();) i += size_t(view->AppendTextRun(text.c_str() + i));
        view->FinishLayout();
      }
    // The first drawing shows the bar, whose narrowing lays the text out
    // again (following its end); then back to the top.
    view->DoRedraw(false);
    view->ScrollToTop();
    view->DoRedraw(false);
    engine.RunFor(100);
    return engine.window();
  }

  test::WidgetEngine engine{kW, kH};
};

TEST(RichTextDisplay, XServerShowsTheFormattedTextAsTheEngineDrewIt) {
  const test::Rgb expected = test::DrawHeadless<RichTextScene>();
  ASSERT_EQ(expected.size(), size_t(kW * kH));
  // Some text in each colour family was drawn on the background.
  int coloured = 0;
  for (uint32_t rgb : expected) coloured += rgb != 0xFFF8F0 && rgb != 0x000000;
  EXPECT_GT(coloured, kViewW * kViewH / 20);
  // The content outgrows the view: the bar's up arrow stands in its top
  // right corner, and the text no longer reaches under it.
  const int left = (kW - kViewW) / 2, top = (kH - kViewH) / 2;
  EXPECT_EQ(expected[size_t((top + 2) * kW + left + kViewW - kBarW / 2)], 0x303030u);

  const test::Rgb shown = test::ShowOnXServer<RichTextScene>(kW, kH, expected);
  EXPECT_EQ(test::CountMismatches("rich_text_display", shown, expected, kW, kH), 0)
      << "see render-failures/rich_text_display_{shown,expected}.png";
}

// A notice read from markup: a picture, an animation, colours, bold text and
// a blue underlined link.  The animation's frames are alike, so that the X
// server and the headless drawing agree whatever frame each reached.
constexpr int kNoticeW = 240, kNoticeH = 100;

class MarkupNoticeScene {
 public:
  plat::Hwnd Draw() {
    plat::set_main_window(engine.window());
    engine.AddPicture("notice", 24, 16, {0x2040C0});
    engine.AddPicture("star", 14, 14, {0x00C0E0, 0x00C0E0, 0x00C0E0});
    view = engine.Add(new CRichTextView);
    view->Create(220, 80, RICHVIEW_DEFAULT_FLAGS | RICHVIEW_REDRAW_AT_ONCE, 0);
    view->MoveTo(kNoticeW / 2.0, kNoticeH / 2.0);
    view->SetBackgroundColour(kBackground);
    view->SetFlag400(true);
    view->Show();
    view->Invalidate();
    view->GetFormat().size = 14;
    view->InsertMarkup(
        " <z=notice> <c=255,e=b>系统通知<>: 欢迎 <m=star> #g高手<> 进入!\r\n"
        "<size=16,color=804000>查看 <url_text=http://tavrel/help,规则说明>, 祝您愉快");
    view->DoRedraw(false);
    engine.RunFor(100);
    return engine.window();
  }

  test::WidgetEngine engine{kNoticeW, kNoticeH};
  CRichTextView* view = nullptr;
};

TEST(RichTextDisplay, XServerShowsAMarkupNoticeAsTheEngineDrewIt) {
  const test::Rgb expected = test::DrawHeadless<MarkupNoticeScene>();
  ASSERT_EQ(expected.size(), size_t(kNoticeW * kNoticeH));
  // The picture and the animation in their own sizes; red, green and the
  // link's blue.
  auto count = [&](uint32_t rgb) {
    int n = 0;
    for (uint32_t p : expected) n += p == rgb;
    return n;
  };
  EXPECT_EQ(count(0xC04020), 24 * 16);
  EXPECT_EQ(count(0xE0C000), 14 * 14);
  // Text is smoothed: count the pixels where one channel stands out.
  auto strong = [&](int shift) {
    int n = 0;
    for (uint32_t p : expected) {
      const uint32_t c = p >> shift & 0xFF, others = (p & ~(0xFFu << shift)) & 0xFFFFFF;
      n += c > 0xC0 && (others & 0xFF) < 0x60 && (others >> 8 & 0xFF) < 0x60 &&
           (others >> 16 & 0xFF) < 0x60;
    }
    return n;
  };
  EXPECT_GT(strong(16), 20);  // red
  EXPECT_GT(strong(8), 20);   // green
  EXPECT_GT(strong(0), 40);   // the link's blue

  const test::Rgb shown = test::ShowOnXServer<MarkupNoticeScene>(kNoticeW, kNoticeH, expected);
  EXPECT_EQ(test::CountMismatches("rich_text_markup_display", shown, expected, kNoticeW, kNoticeH),
            0)
      << "see render-failures/rich_text_markup_display_{shown,expected}.png";
}

}  // namespace rich_text_display_test
