// The client's URL scheme: the tests of a URL, its http form, the exact
// commands, what dispatching posts (to the view, and to the hall stand-in
// on the bus) and where opening a page leads, signed or not.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/deadline.h"
#include "platform/event.h"
#include "platform/journal.h"
#include "platform/message_loop.h"
#include "platform/window.h"
#include "shell/advert_html_ctrl.h"
#include "shell/url_scheme_handler.h"
#include "tests/support/card_test_app.h"
#include "tests/support/hall_stub.h"
#include "tests/support/headless_platform.h"

namespace url_scheme_handler_test {

TEST(AppendUrlQueryTest, JoinsWithTheRightSeparator) {
  const struct {
    const char* url;
    const char* query;
    const char* joined;
  } cases[] = {
      {"http://a/b", "uid=1", "http://a/b?uid=1"},
      {"http://a/b?x=1", "uid=1", "http://a/b?x=1&uid=1"},
      {"http://a/b?", "uid=1", "http://a/b?&uid=1"},
      {"http://a/b", "", "http://a/b"},
      {"", "q", "?q"},
  };
  for (const auto& c : cases) EXPECT_EQ(AppendUrlQuery(c.url, c.query), c.joined) << c.url;
}

// The handlers get neither a view nor an application, so the answers must come from the URL's text
// alone. A scheme is matched as a prefix, but "about:blank" must be the whole URL, so
// "about:blank#x" fails. A command needs exactly one closing slash: without it, or with two, the
// URL is still of the app scheme but is no command.
TEST(UrlSchemeTest, TestsIgnoreCaseAndCommandsAreExact) {
  const struct {
    const char* url;
    bool old_scheme, new_scheme, blank, http, app;
    const char* command;  // the command it is, or ""
  } cases[] = {
      {"tvyold://host/page", true, false, false, false, false, ""},
      {"TVYOLD://host/page", true, false, false, false, false, ""},
      {"TvyNew:x", false, true, false, false, false, ""},
      {"about:blank", false, false, true, false, false, ""},
      {"ABOUT:BLANK", false, false, true, false, false, ""},
      {"about:blank#x", false, false, false, false, false, ""},
      {"HTTP://a/", false, false, false, true, false, ""},
      {"https://a/", false, false, false, false, false, ""},
      {"tvyapp://changeclothing/", false, false, false, false, true, "changeclothing"},
      {"TVYAPP://ChangeClothing/", false, false, false, false, true, "changeclothing"},
      {"tvyapp://changeclothing", false, false, false, false, true, ""},
      {"tvyapp://changeclothing//", false, false, false, false, true, ""},
      {"tvyapp://becomemember/", false, false, false, false, true, "becomemember"},
      {"tvyapp://memberclose/", false, false, false, false, true, "memberclose"},
      {"tvyapp:", false, false, false, false, true, ""},
      {"tvyol", false, false, false, false, false, ""},
      {"", false, false, false, false, false, ""},
      {"\xB2\xE2\xCA\xD4:tvyold", false, false, false, false, false, ""},
  };
  for (const auto& c : cases) {
    CUrlSchemeHandler h(c.url, nullptr, nullptr);
    EXPECT_EQ(h.IsOldScheme(), c.old_scheme) << c.url;
    EXPECT_EQ(h.IsNewScheme(), c.new_scheme) << c.url;
    EXPECT_EQ(h.IsAboutBlank(), c.blank) << c.url;
    EXPECT_EQ(h.IsHttp(), c.http) << c.url;
    EXPECT_EQ(h.IsAppScheme(), c.app) << c.url;
    // Each URL is asked about all three words, so a row with a command also shows that the other
    // two are refused, and a row with "" expects three refusals.
    for (const char* word : {"changeclothing", "becomemember", "memberclose"})
      EXPECT_EQ(h.IsCommand(word), std::string(c.command) == word) << c.url << " " << word;
  }
}

// Whatever stands before the first colon gives way to "http" and the rest is kept as it is, so the
// later colon in "c=d:e" survives. Without a colon the whole text is replaced, which leaves just
// "http".
TEST(UrlSchemeTest, TheHttpFormStartsAtTheFirstColon) {
  const struct {
    const char* url;
    const char* http;
  } cases[] = {
      {"tvyold://a/b", "http://a/b"},
      {"TVYNEW://a/b?c=d:e", "http://a/b?c=d:e"},
      {"tvyold:", "http:"},
      {"no colon at all", "http"},
      {"", "http"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CUrlSchemeHandler(c.url, nullptr, nullptr).ToHttpUrl(), c.http) << c.url;
}

// Answers 0 to every message: the frame is only there to be the control's parent.
struct NullProc : plat::WindowProc {
  intptr_t on_message(plat::Hwnd, uint32_t, uintptr_t, uintptr_t) override { return 0; }
};

// A frame window with the control over it, for an application offline or
// online (no hall: the signature is empty, and nothing waits for it).
class UrlOpenTest : public ::testing::Test {
 protected:
  UrlOpenTest() : ctrl(&app) {
    // The id 5000 is the one that the signed addresses below carry as "uid=5000".
    app.SetOwnUser(5000, 2);
    plat::WindowParams p;
    p.rect = plat::Rect{0, 0, 400, 300};
    frame = plat::create_window(plat::WindowClass{"frame"}, p, &proc);
    // An ASSERT cannot be used in a constructor, so a failed Create is reported here and the test
    // body still runs.
    EXPECT_TRUE(ctrl.Create(frame, plat::Rect{0, 0, 200, 100}));
  }

  // The addresses the view was sent to since the journal was last cleared, in order. Web view
  // entries with another text are left out.
  std::vector<std::string> Navigations() const {
    std::vector<std::string> out;
    for (const plat::JournalEntry& e : plat::Journal::entries(plat::JournalKind::web_view))
      if (e.text == "navigate") out.push_back(e.detail);
    return out;
  }

  // The opener runs on a worker: its address, once it came.
  std::vector<std::string> WaitForOpened() {
    plat::Deadline until(10000);
    // Nothing sets this event, so waiting on it is only a pause between two looks at the journal.
    // If no address comes before the deadline, the result is empty and the caller's comparison
    // fails instead of hanging.
    plat::Event idle(plat::Reset::manual, false);
    std::vector<std::string> opened;
    while (opened.empty() && !until.passed()) {
      idle.wait_for(5);
      for (const auto& e : plat::Journal::entries(plat::JournalKind::open_url))
        opened.push_back(e.text);
    }
    return opened;
  }

  // The order matters: members are destroyed from the last to the first, so the control goes while
  // the application it points to, the frame's procedure and the platform still exist.
  test::HeadlessPlatform platform;
  test::CardTestApp app;
  NullProc proc;
  plat::Hwnd frame = 0;
  CAdvertHtmlCtrl ctrl;
};

TEST_F(UrlOpenTest, AnOldSchemePageOpensInTheSameViewSignedWhenOnline) {
  for (bool offline : {false, true}) {
    app.SetOffline(offline);
    // Without this the offline pass would also find the navigations of the online one.
    plat::Journal::clear();
    ctrl.Navigate2("TVYOLD://host/page?x=1");
    plat::pump();  // the open message
    plat::pump();  // the signed page completes
    // The view is first sent to the address as typed, then to its http form. This URL already has
    // a query, so the signature is joined with '&'; offline nothing is added.
    EXPECT_EQ(Navigations(),
              (std::vector<std::string>{"TVYOLD://host/page?x=1",
                                        offline ? "http://host/page?x=1"
                                                : "http://host/page?x=1&uid=5000&sign="}))
        << offline;
    EXPECT_TRUE(ctrl.IsLoaded());
  }
}

TEST_F(UrlOpenTest, ANewSchemePageReachesTheOpenerSignedWhenOnline) {
  ctrl.Navigate2("tvynew://shop.example/buy");
  plat::pump();
  EXPECT_EQ(WaitForOpened(),
            std::vector<std::string>{"http://shop.example/buy?uid=5000&sign="});
  EXPECT_EQ(Navigations().size(), 1u);  // the view stays where it was

  app.SetOffline(true);
  // The online address must go first, or WaitForOpened would return at once with it and never wait
  // for the offline one.
  plat::Journal::clear();
  ctrl.Navigate2("tvynew://shop.example/buy");
  plat::pump();
  EXPECT_EQ(WaitForOpened(), std::vector<std::string>{"http://shop.example/buy"});
}

TEST_F(UrlOpenTest, AHandlerWhoseViewWentBeforeDeliveryIsFreed) {
  // Under the leak checker: the post's dropper frees the handler.
  ctrl.Navigate2("tvyold://host/page");
  // The open message is still queued when the window goes, so the pump finds no view to deliver it
  // to, and no http address follows the first navigation.
  ctrl.DestroyWindow();
  plat::pump();
  EXPECT_EQ(Navigations(), std::vector<std::string>{"tvyold://host/page"});
  // Posting to a control without a window is refused. The handler is null here, so the refusal
  // leaves nothing to free.
  EXPECT_FALSE(PostUrlSchemeHandler(ctrl.GetSafeHwnd(), nullptr));
}

TEST(UrlSchemeHallTest, CommandsReachTheHallWithTheOwnUserId) {
  test::HeadlessPlatform platform;
  test::HallStub hall(platform.folders().bus());
  ASSERT_NE(hall.handle(), 0u);
  test::CardTestApp app;
  app.SetOwnUser(5000, 2);
  const struct {
    const char* url;
    bool handled;
  } cases[] = {
      {"tvyapp://changeclothing/", true}, {"TVYAPP://BECOMEMEMBER/", true},
      {"tvyapp://memberclose/", true},    {"tvyapp://changeclothing", false},
      {"http://a.example/", false},
  };
  for (const auto& c : cases) {
    // There is no view here, only the application: the commands are dispatched without one. The
    // handler lives on the stack, so it must not end up posted, since a posted handler is freed
    // along with its message.
    CUrlSchemeHandler h(c.url, nullptr, &app);
    EXPECT_EQ(h.Dispatch(), c.handled) << c.url;
    EXPECT_FALSE(h.IsPosted());
  }
  // In order, and nothing for the others.
  EXPECT_EQ(hall.wait_for("post"), "post 0x86EF 5000 0");
  EXPECT_EQ(hall.wait_for("post"), "post 0x86F0 5000 0");
  // Three commands were handled but only two posts came: "memberclose" answers true and sends the
  // hall nothing. The shorter wait is spent in full when the test passes, as it looks for silence.
  EXPECT_EQ(hall.wait_for("post", 300), "");
}

}  // namespace url_scheme_handler_test
