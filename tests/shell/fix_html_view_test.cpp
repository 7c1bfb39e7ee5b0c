// The filtered web view: the list file (written by the list tool and by the
// writer it shares with the program), the host rules of the filter, and
// refused or missing lists.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/journal.h"
#include "platform/message_loop.h"
#include "platform/window.h"
#include "shell/fix_html_view.h"
#include "shell/url_list_file.h"
#include "tests/support/child_process.h"
#include "tests/support/headless_platform.h"
#include "tests/support/temp_folder.h"

namespace fix_html_view_test {

// The build may define the macro as a string literal naming the tool; without it the bare program
// name is used.
std::string ListTool() {
#ifdef TAVREL_URL_LIST_PROGRAM
  return TAVREL_URL_LIST_PROGRAM;
#else
  return "tavrel_url_list";
#endif
}

// Replaces the list file with one holding these hosts. The folder must exist, so the tests create
// it first. A failed assertion leaves this helper but not the calling test, which runs on with the
// old file.
void WriteList(const std::string& path, const std::vector<std::string>& hosts) {
  const auto bytes = WriteUrlList(hosts);
  ASSERT_TRUE(bytes);
  ASSERT_TRUE(plat::fs::write_file_atomic(path, std::span<const uint8_t>(*bytes)));
}

class FixHtmlViewTest : public ::testing::Test {
 protected:
  // The body runs after the members below are built, so `list` already holds its path. It is
  // declared before `view` and not changed later, so the pointer stays valid as long as the view
  // lives. The file itself does not exist yet; each test decides what to put there.
  FixHtmlViewTest() { view.SetUrlListFile(list.c_str()); }

  test::HeadlessPlatform platform;
  test::TempFolder files;
  std::string list = files / "Share/advert/domain.dat";
  CFixHtmlView view;
};

TEST_F(FixHtmlViewTest, TheToolWritesAListTheFilterReads) {
  ASSERT_TRUE(plat::fs::create_directories(files / "Share/advert"));
  // The hosts are given in mixed case and come back in lower case, which lets the filter match a
  // URL whatever its case.
  test::ChildProcess tool({ListTool(), list, "w.x.Y.z", "Mid.Example.Com", "top.org", "intranet"});
  EXPECT_EQ(tool.read_line(), "4 hosts written to " + list);
  EXPECT_EQ(tool.stop(), 0);
  std::vector<std::string> hosts;
  EXPECT_EQ(view.LoadUrlList(hosts), 4u);
  EXPECT_EQ(hosts, (std::vector<std::string>{"w.x.y.z", "mid.example.com", "top.org",
                                             "intranet"}));

  const struct {
    const char* url;
    bool allowed;
  } cases[] = {
      {"http://w.x.y.z/page", true},          // listed whole
      {"HTTP://W.X.Y.Z", true},
      {"http://a.mid.example.com/", true},    // without its first label
      {"http://b.a.mid.example.com/", false},  // neither
      {"http://a.b.top.org/x", true},         // its last two labels
      {"http://b.top.org/x", true},
      {"http://top.org", true},
      {"http://q.w.x.y.z/", true},
      {"http://x.y.z/", false},
      {"http://intranet/", true},             // no dot: only when listed
      {"http://other/", false},
      {"http://org/", false},
      {"https://top.org/", false},            // only http:// is taken off
      {"http://top.org:8080/", false},        // a port is part of the host
      {"javascript:void(0)", true},           // always
      {"JavaScript:go()", true},
      {"tvyapp://changeclothing", false},     // its host is the scheme
      {"http:///path", false},
      {"", false},
      {"\xB2\xE2.top.org", true},             // GBK bytes are kept as they are
  };
  for (const auto& c : cases) EXPECT_EQ(view.IsUrlAllowed(c.url), c.allowed) << c.url;
  // A host far longer than a list record must not be cut or overrun a buffer: its last two labels
  // still match top.org, and without a dot it is simply a host that is not listed.
  const std::string long_host(5000, 'a');
  EXPECT_TRUE(view.IsUrlAllowed(("http://" + long_host + ".top.org/x").c_str()));
  EXPECT_FALSE(view.IsUrlAllowed(("http://" + long_host).c_str()));

  // A host of four labels against lists of one host each.
  const struct {
    const char* listed;
    bool allowed;
  } four_labels[] = {
      {"w.x.y.z", true}, {"x.y.z", true}, {"y.z", true}, {"z", false}, {"v.w.x.y.z", false},
      {"w.x.y", false},
  };
  // The same view answers after each rewrite, so a changed file has to take effect without another
  // SetUrlListFile call. Three labels, x.y.z, match here because they are the host without its
  // first label, while z alone is too short to be tried.
  for (const auto& c : four_labels) {
    WriteList(list, {c.listed});
    EXPECT_EQ(view.IsUrlAllowed("http://w.x.y.z/index.htm"), c.allowed) << c.listed;
  }
  WriteList(list, {"w.x.y.z", "mid.example.com", "top.org", "intranet"});

  // Reading stops at a piece under a record; a reading stays what it was.
  auto bytes = plat::fs::read_file(list);
  ASSERT_TRUE(bytes);
  // One missing byte makes the last record incomplete, so three hosts remain and intranet is the
  // one lost. The whole records before it still count.
  bytes->resize(bytes->size() - 1);
  ASSERT_TRUE(plat::fs::write_file_atomic(list, std::span<const uint8_t>(*bytes)));
  hosts.clear();
  EXPECT_EQ(view.LoadUrlList(hosts), 3u);
  EXPECT_FALSE(view.IsUrlAllowed("http://intranet/"));
}

TEST_F(FixHtmlViewTest, TheToolRefusesAnOverlongHost) {
  // One byte over the longest host, 63, fails the whole run: the valid a.b before it does not lead
  // to a shorter list.
  test::ChildProcess tool({ListTool(), list, "a.b", std::string(64, 'h')});
  EXPECT_EQ(tool.stop(), 1);
  EXPECT_FALSE(plat::fs::exists(list));
}

TEST_F(FixHtmlViewTest, ARecordIsReadToItsSixtyThirdByteAtMost) {
  // A record needs room for its closing NUL, so 64 bytes are one too many. An empty host or one
  // with a NUL inside is refused as well, since it could not be read back as it was given.
  EXPECT_FALSE(WriteUrlList({std::string(64, 'a')}));
  EXPECT_FALSE(WriteUrlList({""}));
  EXPECT_FALSE(WriteUrlList({std::string("a\0b", 3)}));
  const auto longest = WriteUrlList({std::string(63, 'A')});
  ASSERT_TRUE(longest);
  EXPECT_EQ(ReadUrlList(*longest), std::vector<std::string>{std::string(63, 'a')});
  // Garbage deciphers to records without a NUL: 63 bytes each, never more.
  const std::vector<uint8_t> garbage(64 * 3 + 10, 0xA7);
  // The input is three records of 64 bytes and 10 bytes over; the rest is dropped.
  const std::vector<std::string> hosts = ReadUrlList(garbage);
  ASSERT_EQ(hosts.size(), 3u);
  for (const std::string& h : hosts) EXPECT_LE(h.size(), 63u);
}

TEST_F(FixHtmlViewTest, AMissingBadOrHugeListRefusesEveryPageAndLogsOnce) {
  // Counts the log lines of a refusal; each comparison adds 0 or 1.
  const auto refusals = [&] {
    size_t n = 0;
    for (const std::string& line : platform.log_lines())
      n += line.find("every page is refused") != std::string::npos;
    return n;
  };
  // Both pages are refused but share one log line, as the list stays unusable between them. A
  // javascript: URL passes even without a list.
  EXPECT_FALSE(view.IsUrlAllowed("http://top.org/"));
  EXPECT_FALSE(view.IsUrlAllowed("http://top.org/"));
  EXPECT_TRUE(view.IsUrlAllowed("javascript:x"));
  EXPECT_EQ(refusals(), 1u);

  ASSERT_TRUE(plat::fs::create_directories(files / "Share/advert"));
  // Nine bytes do not make one record. The list goes from missing to bad without a usable one in
  // between, so no second line is logged.
  ASSERT_TRUE(plat::fs::write_file_atomic(list, std::string("too short")));
  EXPECT_FALSE(view.IsUrlAllowed("http://top.org/"));
  EXPECT_EQ(refusals(), 1u);

  // A usable list ends the bad state, so the next failure is logged anew and the count rises to 2.
  WriteList(list, {"top.org"});
  EXPECT_TRUE(view.IsUrlAllowed("http://top.org/"));
  std::vector<uint8_t> huge = *WriteUrlList({"top.org"});
  // The first record still names top.org, but the file is now 64 bytes over the limit and is
  // refused as a whole instead of being read in part.
  huge.resize(kUrlListMaxFileBytes + 64);
  ASSERT_TRUE(plat::fs::write_file_atomic(list, std::span<const uint8_t>(huge)));
  EXPECT_FALSE(view.IsUrlAllowed("http://top.org/"));
  EXPECT_EQ(refusals(), 2u);
}

// Gives the parent window a procedure that answers 0 to every message. It must outlive the window,
// which the test destroys before leaving.
struct NullProc : plat::WindowProc {
  intptr_t on_message(plat::Hwnd, uint32_t, uintptr_t, uintptr_t) override { return 0; }
};

TEST_F(FixHtmlViewTest, WithTheFilterOnARefusedPageIsCancelled) {
  ASSERT_TRUE(plat::fs::create_directories(files / "Share/advert"));
  WriteList(list, {"top.org"});
  NullProc proc;
  plat::WindowParams p;
  p.rect = plat::Rect{0, 0, 300, 200};
  const plat::Hwnd frame = plat::create_window(plat::WindowClass{"frame"}, p, &proc);
  CHtmlCtrl ctrl;
  EXPECT_STREQ(ctrl.GetRuntimeClassName(), "CHtmlCtrl");
  EXPECT_STREQ(view.GetRuntimeClassName(), "CFixHtmlView");
  ASSERT_TRUE(ctrl.Create(frame, plat::Rect{10, 10, 110, 60}));
  ctrl.SetUrlListFile(list.c_str());
  const std::string post = "a=1";
  // With the filter off this unlisted host is navigated to and not cancelled; the same URL after
  // EnableUrlFilter gets both a navigate and a cancel entry.
  ctrl.Navigate2("http://other.net/", 0, nullptr, nullptr, post.c_str());  // filter off
  ctrl.EnableUrlFilter(true);
  ctrl.Navigate2("http://other.net/");
  ctrl.Navigate2("http://www.top.org/");
  std::vector<std::string> calls;
  for (const plat::JournalEntry& e : plat::Journal::entries(plat::JournalKind::web_view))
    if (e.text != "create") calls.push_back(e.text + " " + e.detail);
  EXPECT_EQ(calls, (std::vector<std::string>{"navigate http://other.net/",
                                             "navigate http://other.net/",
                                             "cancel http://other.net/",
                                             "navigate http://www.top.org/"}));
  // Entry 0 is the create call left out above, so entry 1 is the first navigation, and its 3 is
  // the length of a=1.
  EXPECT_EQ(plat::Journal::entries(plat::JournalKind::web_view)[1].values,
            (std::vector<int64_t>{0, 3}));  // the post data's string length

  // The control moves and hides its page with it.
  ctrl.MoveWindow(plat::Rect{0, 0, 80, 40});
  ctrl.ShowWindow(false);
  EXPECT_EQ(plat::window_rect(ctrl.GetSafeHwnd()), (plat::Rect{0, 0, 80, 40}));
  EXPECT_FALSE(plat::is_visible(ctrl.GetSafeHwnd()));
  EXPECT_EQ(plat::Journal::entries(plat::JournalKind::web_view).back().text, "show");
  // Destroying the parent takes the control's window with it. The control object lives on and must
  // drop its handle to 0.
  plat::destroy_window(frame);
  EXPECT_EQ(ctrl.GetSafeHwnd(), 0u);
}

// The filter's fuzz seeds: a u16 list length, the list, URLs a line.
// Written when TAVREL_WRITE_CORPUS names the corpus folder; otherwise the
// stored seeds are compared.
TEST(WebViewCorpusTest, SeedsAreWritten) {
  // The list's length goes in front, low byte first, so a list must stay under 65536 bytes. The
  // garbage seed below writes this head by hand: 0x50 0x00 announces the 80 bytes that follow.
  const auto seed = [](const std::vector<std::string>& hosts, const std::string& urls) {
    const std::vector<uint8_t> file = *WriteUrlList(hosts);
    std::string bytes{char(file.size() & 0xFF), char(file.size() >> 8)};
    bytes.append(file.begin(), file.end());
    return bytes + urls;
  };
  const struct {
    const char* name;
    std::string bytes;
  } seeds[] = {
      {"hosts", seed({"w.x.y.z", "top.org", "intranet"},
                     "http://w.x.y.z/a\nhttp://q.top.org/\nhttp://intranet\nhttps://top.org/\n"
                     "javascript:void(0)\nhttp://top.org:80/")},
      {"scheme", seed({"a.b"}, "TVYOLD://a.b/p\ntvynew:x\ntvyapp://changeclothing/\n"
                               "tvyapp://memberclose\nabout:blank\nno colon")},
      {"garbage", std::string("\x50\x00", 2).append(80, '\xA7').append("http://\xB2\xE2.a/")},
  };
  const char* source = std::getenv("TAVREL_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  for (const auto& s : seeds) {
    // Writing comes first, so when the named folder is the source tree's own corpus the comparison
    // reads the fresh files. Any change to the list format shows up as a difference in the stored
    // bytes.
    if (const char* to = std::getenv("TAVREL_WRITE_CORPUS"))
      test::write_text(std::string(to) + "/" + s.name, s.bytes);
    EXPECT_EQ(test::read_text(std::string(source) + "/fuzz/corpus/web_view_urls/" + s.name),
              s.bytes)
        << s.name;
  }
}

}  // namespace fix_html_view_test
