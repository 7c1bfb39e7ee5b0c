// Web views without a web engine: the recorder that tests and CI use (its
// journal, the navigation hook, completion and scripted errors at the next
// pass) and the link panel of the interactive backend, run headless here
// (it presents its picture and opens its page only on a click).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "platform/journal.h"
#include "platform/message_loop.h"
#include "platform/messages.h"
#include "platform/input.h"
#include "platform/web_view.h"
#include "platform/window.h"
#include "tests/support/headless_platform.h"

namespace web_view_test {

struct NullProc : plat::WindowProc {
  intptr_t on_message(plat::Hwnd, uint32_t, uintptr_t, uintptr_t) override { return 0; }
};

// A frame window, and the events a view reported, as "kind url [status]".
class WebViewTest : public ::testing::Test {
 protected:
  WebViewTest() {
    plat::WindowParams p;
    p.rect = plat::Rect{0, 0, 400, 300};
    p.visible = true;
    frame = plat::create_window(plat::WindowClass{"frame"}, p, &proc);
  }

  // The handlers capture the fixture and append to seen, so one list shows the order across all
  // kinds of event. A view must not outlive the fixture.
  plat::WebView::Events Events() {
    plat::WebView::Events e;
    e.before_navigate = [this](std::string_view url) {
      seen.push_back("before " + std::string(url));
      // True cancels the navigation, so a test picks the outcome by putting "blocked" in the URL.
      return std::string(url).find("blocked") != std::string::npos;
    };
    e.document_complete = [this](std::string_view url) {
      seen.push_back("complete " + std::string(url));
    };
    e.navigate_error = [this](std::string_view url, int status) {
      seen.push_back("error " + std::string(url) + " " + std::to_string(status));
    };
    return e;
  }

  // The web-view journal as "text detail".
  static std::vector<std::string> Calls() {
    // An entry without detail stays its bare text, so "create" has no trailing space. The numeric
    // values of an entry are left out.
    std::vector<std::string> out;
    for (const plat::JournalEntry& e : plat::Journal::entries(plat::JournalKind::web_view))
      out.push_back(e.detail.empty() ? e.text : e.text + " " + e.detail);
    return out;
  }

  // Members are built in this order before the constructor's body runs, so the platform and the
  // procedure exist when the frame is created.
  test::HeadlessPlatform platform;
  NullProc proc;
  plat::Hwnd frame = 0;
  std::vector<std::string> seen;
};

TEST_F(WebViewTest, TheRecorderAsksTheHookAndCompletesAtTheNextPass) {
  std::unique_ptr<plat::WebView> view = plat::create_web_view(frame, {10, 20, 210, 120}, Events());
  ASSERT_TRUE(view);
  EXPECT_TRUE(plat::is_window(view->window()));
  EXPECT_EQ(plat::window_rect(view->window()), (plat::Rect{10, 20, 210, 120}));

  view->navigate("http://blocked.example/");
  view->navigate("http://ads.example/a.htm");
  // No pass has run yet: the hook is called inside navigate itself, while the completion has to
  // wait for the pump.
  EXPECT_EQ(seen, (std::vector<std::string>{"before http://blocked.example/",
                                            "before http://ads.example/a.htm"}));
  EXPECT_FALSE(view->run_command("刷新排名"));  // no page yet
  plat::pump();
  EXPECT_EQ(seen.back(), "complete http://ads.example/a.htm");
  EXPECT_TRUE(view->run_command("刷新排名"));
  EXPECT_TRUE(view->click_element_by_text("关闭"));

  view->refresh(3);
  view->move({0, 0, 50, 60});
  view->show(false);
  plat::pump();
  // This text was already last before the refresh, so it proves little alone; the second
  // "complete" at the end of the journal shows that the refresh completed.
  EXPECT_EQ(seen.back(), "complete http://ads.example/a.htm");
  EXPECT_FALSE(plat::is_visible(view->window()));
  // The whole list is compared, so a new kind of journal entry changes this test. The command
  // refused before the page completed is journalled like the accepted one, and hiding the view is
  // written as "show".
  EXPECT_EQ(Calls(), (std::vector<std::string>{
                         "create", "navigate http://blocked.example/",
                         "cancel http://blocked.example/", "navigate http://ads.example/a.htm",
                         "command 刷新排名", "complete http://ads.example/a.htm",
                         "command 刷新排名", "click 关闭", "refresh http://ads.example/a.htm",
                         "move", "show", "complete http://ads.example/a.htm"}));
}

TEST_F(WebViewTest, ExtrasAreJournalledAndALaterPageReplacesAnEarlierOne) {
  std::unique_ptr<plat::WebView> view = plat::create_web_view(frame, {0, 0, 100, 100}, Events());
  plat::NavigateExtras extras;
  extras.flags = 4;
  extras.frame = "_top";
  extras.headers = "X-A: 1\r\n";
  extras.post_data = {1, 2, 3};
  view->navigate("http://a.example/", extras);
  // Navigates again before any pass, while the first page's completion is still pending.
  view->navigate("http://b.example/");
  plat::Journal::clear();
  plat::pump();
  // A second pass gives a leftover completion of the first page the chance to show itself; the
  // count below must still be 0.
  plat::pump();
  EXPECT_EQ(seen.back(), "complete http://b.example/");
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "complete http://a.example/"), 0);
  // Emptied so that the entries of the next navigation come first and can be read by index.
  plat::Journal::clear();
  view->navigate("http://c.example/", extras);
  const auto entries = plat::Journal::entries(plat::JournalKind::web_view);
  ASSERT_GE(entries.size(), 2u);
  // The flags, 4, then the size of the post data: three bytes give 3.
  EXPECT_EQ(entries[0].values, (std::vector<int64_t>{4, 3}));
  EXPECT_EQ(entries[1].text, "navigate extras");
  EXPECT_EQ(entries[1].detail, "_top");
}

TEST_F(WebViewTest, AScriptedErrorComesBeforeTheErrorPageCompletes) {
  // Scripted for this URL before the navigation; the error is then reported in the pass that would
  // complete the page.
  plat::script_web_view_error("http://down.example/", 404);
  std::unique_ptr<plat::WebView> view = plat::create_web_view(frame, {0, 0, 100, 100}, Events());
  view->navigate("http://down.example/");
  plat::pump();
  EXPECT_EQ(seen, (std::vector<std::string>{"before http://down.example/",
                                            "error http://down.example/ 404",
                                            "complete http://down.example/"}));
  // The completion event alone does not make a page usable: after an error, commands are refused
  // although "complete" was seen.
  EXPECT_FALSE(view->run_command("x"));  // the page failed
}

TEST_F(WebViewTest, AViewDestroyedByItsOwnEventTouchesNothingAfter) {
  plat::script_web_view_error("http://down.example/", 500);
  // Declared empty before the handler, which captures it by reference and destroys the view from
  // inside the view's own call.
  std::unique_ptr<plat::WebView> view;
  plat::WebView::Events e = Events();
  e.navigate_error = [&](std::string_view, int) { view.reset(); };
  view = plat::create_web_view(frame, {0, 0, 100, 100}, e);
  // The handle is taken now, because after the pump there is no view left to ask.
  const plat::Hwnd w = view->window();
  view->navigate("http://down.example/");
  plat::pump();
  EXPECT_FALSE(view);
  EXPECT_FALSE(plat::is_window(w));
  EXPECT_EQ(std::count(seen.begin(), seen.end(), "complete http://down.example/"), 0);
}

TEST_F(WebViewTest, AViewNeedsAParentAndGoesWithIt) {
  EXPECT_FALSE(plat::create_web_view(0, {0, 0, 10, 10}, Events()));
  std::unique_ptr<plat::WebView> view = plat::create_web_view(frame, {0, 0, 100, 100}, Events());
  const plat::Hwnd w = view->window();
  // Leaves a completion pending, so the frame is destroyed with work still queued for its child.
  view->navigate("http://a.example/");
  plat::destroy_window(frame);
  EXPECT_FALSE(plat::is_window(w));
  // The view object survives its window and reports handle 0; the owner may still drop it later,
  // as the reset below does.
  EXPECT_EQ(view->window(), 0u);
  plat::pump();  // the completion's post went with the window
  view.reset();
  // Only the "before" from navigate: neither the pump nor the reset added an event.
  EXPECT_EQ(seen.size(), 1u);
}

TEST_F(WebViewTest, TheLinkPanelShowsItsPageAndOpensItOnlyOnAClick) {
  std::unique_ptr<plat::WebView> panel = plat::create_link_panel(frame, {20, 30, 220, 130}, Events());
  ASSERT_TRUE(panel);
  const plat::Hwnd w = panel->window();
  EXPECT_TRUE(plat::is_visible(w));
  panel->navigate("http://blocked.example/");
  panel->navigate("http://ads.example/page?x=1");
  // The panel keeps the page it had, so the completion and the click below still belong to the ads
  // page.
  panel->navigate("javascript:void(0)");  // no page of its own
  plat::pump();
  EXPECT_EQ(seen.back(), "complete http://ads.example/page?x=1");
  // Painted (presented as a child's picture), never opened by itself.
  bool presented = false;
  for (const plat::JournalEntry& e : plat::Journal::entries(plat::JournalKind::present))
    presented = presented || e.owner == w;
  EXPECT_TRUE(presented);
  EXPECT_TRUE(plat::Journal::entries(plat::JournalKind::open_url).empty());
  // The panel only shows a link and holds no document, so both calls fail even after its page has
  // completed.
  EXPECT_FALSE(panel->run_command("刷新排名"));
  EXPECT_FALSE(panel->click_element_by_text("关闭"));

  // A press outside the panel released inside it opens nothing.
  plat::inject_mouse(w, plat::MouseAction::release, {50, 50});
  plat::pump();
  EXPECT_TRUE(plat::Journal::entries(plat::JournalKind::open_url).empty());
  plat::inject_mouse(w, plat::MouseAction::press, {50, 50});
  // The release is ten pixels from the press but still inside the panel, which is enough for a
  // click.
  plat::inject_mouse(w, plat::MouseAction::release, {60, 50});
  plat::pump();
  const auto opened = plat::Journal::entries(plat::JournalKind::open_url);
  // Exactly one, counted over the whole test: the lone release added nothing, and the press and
  // release together opened the page once.
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].text, "http://ads.example/page?x=1");
}

// An owner that opens pages itself (the application's opener, which tells
// the player when the desktop cannot) gets the click's page; the panel then
// opens nothing of its own.
TEST_F(WebViewTest, TheLinkPanelHandsItsClickToTheOwnersOpener) {
  std::vector<std::string> asked;
  plat::WebView::Events events = Events();
  // The URL arrives as a view, so it is copied into a string here to be read after the call.
  events.open_in_browser = [&asked](std::string_view url) { asked.emplace_back(url); };
  std::unique_ptr<plat::WebView> panel =
      plat::create_link_panel(frame, {0, 0, 100, 50}, events);
  panel->navigate("http://ads.example/help");
  plat::pump();
  plat::inject_mouse(panel->window(), plat::MouseAction::press, {5, 5});
  plat::inject_mouse(panel->window(), plat::MouseAction::release, {5, 5});
  plat::pump();
  EXPECT_EQ(asked, std::vector<std::string>{"http://ads.example/help"});
  // With an opener set, the click must reach it alone; an entry here would mean the page was
  // opened twice.
  EXPECT_TRUE(plat::Journal::entries(plat::JournalKind::open_url).empty());
}

TEST_F(WebViewTest, TheLinkPanelWithoutAWebPageOpensNothing) {
  std::unique_ptr<plat::WebView> panel = plat::create_link_panel(frame, {0, 0, 100, 50}, Events());
  // This address is not a web page, so a full click has nothing to open.
  panel->navigate("about:blank");
  plat::pump();
  plat::inject_mouse(panel->window(), plat::MouseAction::press, {5, 5});
  plat::inject_mouse(panel->window(), plat::MouseAction::release, {5, 5});
  plat::pump();
  EXPECT_TRUE(plat::Journal::entries(plat::JournalKind::open_url).empty());
}

// The panel's picture: a grey frame around white, the host in dark ink
// above the centre and the link in blue below it; no page, no text.
TEST(LinkPanelPictureTest, HostAboveTheBlueLinkInsideAFrame) {
  test::HeadlessPlatform platform;
  const auto pixel = [](const plat::Surface& s, int x, int y) {
    // Four bytes a pixel and no padding between rows: in a 200 by 100 surface, pixel 199,99 starts
    // at (99 * 200 + 199) * 4 = 79996, the last four bytes of 80000.
    const uint8_t* p = &s.bits[(size_t(y) * s.width + x) * 4];
    // The bytes lie in the order blue, green, red, and red ends up in the low byte: FF 00 00 in
    // memory reads as 0xFF0000, pure blue.
    return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];  // COLORREF
  };
  // Counts matching pixels from row top up to, but not including, bottom. The columns leave out
  // the frame by themselves; the rows do so only if the caller picks them inside it.
  const auto count = [&](const plat::Surface& s, int top, int bottom, auto pred) {
    int n = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = 1; x + 1 < s.width; ++x) n += pred(pixel(s, x, y));  // inside the frame
    return n;
  };
  plat::Surface page(200, 100), blank(200, 100);
  plat::draw_link_panel(page, "ads.example.com");
  plat::draw_link_panel(blank, "");
  // The frame and the white ground are drawn with or without a host.
  for (const plat::Surface* s : {&page, &blank}) {
    EXPECT_EQ(pixel(*s, 0, 0), 0xC8C8C8u);
    EXPECT_EQ(pixel(*s, 199, 99), 0xC8C8C8u);
    EXPECT_EQ(pixel(*s, 1, 1), 0xFFFFFFu);
  }
  // Tests only red and green, so pure blue passes as dark too; that is why the host's row is also
  // checked for having no blue.
  const auto dark = [](uint32_t c) { return (c & 0xFF) < 0x80 && (c >> 8 & 0xFF) < 0x80; };
  // Low red keeps out white and the grey frame, whose blue is high as well.
  const auto blue = [](uint32_t c) { return (c >> 16 & 0xFF) > 0x80 && (c & 0xFF) < 0x40; };
  // A lower bound, not an exact count, so the glyphs may vary. The rows depend on the height of
  // 100: 35 to 46 lie above the centre at 50, 53 to 65 below it.
  EXPECT_GT(count(page, 35, 47, dark), 20);   // the host's row
  EXPECT_EQ(count(page, 35, 47, blue), 0);
  EXPECT_GT(count(page, 53, 66, blue), 20);   // the link's row, underlined
  // Rows 1 to 98 are everything inside the frame: an empty host leaves out the link as well as the
  // name.
  EXPECT_EQ(count(blank, 1, 99, [](uint32_t c) { return c != 0xFFFFFF; }), 0);
}

}  // namespace web_view_test
