// The communication thread and its wait dialog: notifications relayed or
// freed, wait texts shown and timed out on the manual clock, the colour
// strip's bands and flow, the skin's picture and colours, and the hall's
// web-sign answers.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "net/cipher_codec.h"
#include "net/comm_wait_dlg.h"
#include "net/game_channel.h"
#include "net/game_comm_thread.h"
#include "net/net_channel_base.h"
#include "platform/cursor.h"
#include "platform/deadline.h"
#include "platform/file_system.h"
#include "platform/glyph_source.h"
#include "platform/message_loop.h"
#include "platform/messages.h"
#include "platform/screen.h"
#include "platform/thread.h"
#include "platform/timer.h"
#include "platform/window.h"
#include "tests/net/game_server_peer.h"
#include "tests/support/headless_platform.h"
#include "tests/support/image_writers.h"

namespace comm_wait_test {

constexpr uint8_t kKey[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

uint32_t Rgb(int r, int g, int b) { return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16; }

// The application's side: the skin path, the hall cipher and the list of
// waiting sign requests.
class FakeOwner : public CCommWaitOwner {
 public:
  std::string skin;
  std::map<uint32_t, WebSignRequest*> waiting;

  std::string GetSkinPath() override { return skin; }
  bool DecipherCopyData(const uint8_t* in, uint32_t length, uint8_t* out, uint32_t capacity,
                        uint32_t* out_length) override {
    return CryptBuffer(kKey, 128, in, length, out, capacity, out_length, 0x102) == 1;
  }
  WebSignRequest* FindWaitingSignRequest(uint32_t token) override {
    auto it = waiting.find(token);
    return it == waiting.end() ? nullptr : it->second;
  }
};

// Waits in real time (the other thread runs on its own) until `done`.
template <class Fn>
bool WaitUntil(Fn done, uint32_t ms = 3000) {
  plat::Deadline deadline(ms);
  while (!done()) {
    if (deadline.passed()) return false;
    plat::Event(plat::Reset::manual, false).wait_for(1);
  }
  return true;
}

// A window on the test thread that collects what reaches it.
struct Collector : plat::WindowProc {
  std::vector<plat::Msg> got;
  intptr_t on_message(plat::Hwnd self, uint32_t id, uintptr_t w, uintptr_t l) override {
    if (id == kCommRelayMessage) got.push_back(plat::Msg{self, id, w, l, 0});
    return 0;
  }
};

plat::Hwnd MakeWindow(plat::WindowProc* proc) {
  plat::WindowParams p;
  p.kind = plat::WindowKind::top_level;
  p.rect = {0, 0, 64, 48};
  return plat::create_window(plat::WindowClass{"Owner"}, p, proc);
}

// A notification pair as the socket thread makes it.
std::pair<uintptr_t, uintptr_t> NewNotification(uint32_t notify_id) {
  auto* context = new RecvContext;
  auto* record = new RequestRecord;
  record->head.id = notify_id;
  record->data_length = 8;
  record->data = new uint8_t[8]();
  return {reinterpret_cast<uintptr_t>(context), reinterpret_cast<uintptr_t>(record)};
}

class CommThreadTest : public ::testing::Test {
 protected:
  test::HeadlessPlatform platform_;
  FakeOwner owner_;
};

TEST_F(CommThreadTest, RelayReachesLiveOwnerAndIsFreedOtherwise) {
  CGameCommThread thread(&owner_);
  ASSERT_TRUE(thread.Start());

  // Before the owner is known the pair is freed (LeakSanitizer watches).
  auto early = NewNotification(11);
  ASSERT_TRUE(plat::post_thread_message(thread.GetThreadId(), kCommRelayMessage, early.first,
                                        early.second));

  Collector collector;
  const plat::Hwnd owner = MakeWindow(&collector);
  ASSERT_TRUE(thread.PostSetOwner(owner));
  auto pair = NewNotification(12);
  ASSERT_TRUE(plat::post_thread_message(thread.GetThreadId(), kCommRelayMessage, pair.first,
                                        pair.second));
  ASSERT_TRUE(WaitUntil([&] {
    plat::pump();
    return !collector.got.empty();
  }));
  ASSERT_EQ(collector.got.size(), 1u);
  EXPECT_EQ(collector.got[0].wparam, pair.first);
  EXPECT_EQ(collector.got[0].lparam, pair.second);
  FreeChannelNotification(collector.got[0].wparam, collector.got[0].lparam);

  // An owner destroyed before dispatch: the queued pair goes through its dropper.
  auto late = NewNotification(13);
  ASSERT_TRUE(plat::post_thread_message(thread.GetThreadId(), kCommRelayMessage, late.first,
                                        late.second));
  ASSERT_TRUE(WaitUntil([] { return plat::queued_message_count() > 0; }));
  plat::destroy_window(owner);
  plat::pump();
  EXPECT_EQ(collector.got.size(), 1u);

  thread.Stop();
}

// The channel's route: before the thread names a window its notifications
// are freed there; once it has, they reach the window in the order they were
// posted while the thread passes on what it holds, and then straight from
// the poster, the thread passed by.  A thread that ends passes nothing on.
TEST_F(CommThreadTest, RouteKeepsTheOrderAndPassesTheThreadByOnceItHoldsNone) {
  CGameCommThread thread(&owner_);
  ASSERT_TRUE(thread.Start());
  const std::shared_ptr<CNotifyRoute> route = thread.GetNotifyRoute();
  ASSERT_NE(route, nullptr);
  auto post = [&](uint32_t id) {
    auto pair = NewNotification(id);
    if (!route->Post(thread.GetThreadId(), pair.first, pair.second))
      FreeChannelNotification(pair.first, pair.second);
  };
  post(1);  // no window yet: freed (LeakSanitizer watches)
  Collector collector;
  const plat::Hwnd owner = MakeWindow(&collector);
  ASSERT_TRUE(thread.PostSetOwner(owner));
  // Posted from another thread, as the socket thread does, straight after
  // the owner: some go through the thread, the rest straight.
  constexpr uint32_t kPosts = 400;
  std::unique_ptr<plat::Thread> poster = plat::Thread::start("poster", [&]() -> uint32_t {
    for (uint32_t id = 2; id <= kPosts; ++id) post(id);
    return 0;
  });
  ASSERT_NE(poster, nullptr);
  auto last_id = [&] {
    return collector.got.empty()
               ? 0u
               : reinterpret_cast<RequestRecord*>(collector.got.back().lparam)->head.id;
  };
  ASSERT_TRUE(WaitUntil([&] {
    plat::pump();
    return last_id() == kPosts;
  }));
  poster->join();
  EXPECT_EQ(collector.got.size(), size_t(kPosts - 1));
  uint32_t expected = 2;
  for (const plat::Msg& m : collector.got) {
    EXPECT_EQ(reinterpret_cast<RequestRecord*>(m.lparam)->head.id, expected++);
    FreeChannelNotification(m.wparam, m.lparam);
  }
  collector.got.clear();
  // Once the thread holds none, the next goes straight.
  ASSERT_TRUE(WaitUntil([&] { return route->Held() == 0; }));
  const uint64_t straight = route->PostedStraight();
  post(kPosts + 1);
  EXPECT_EQ(route->PostedStraight(), straight + 1);
  plat::pump();
  ASSERT_EQ(collector.got.size(), 1u);
  FreeChannelNotification(collector.got[0].wparam, collector.got[0].lparam);

  thread.Stop();
  post(kPosts + 2);  // the thread ended: freed, not posted to the window
  EXPECT_EQ(route->PostedStraight(), straight + 1);
  plat::pump();
  EXPECT_EQ(collector.got.size(), 1u);
  plat::destroy_window(owner);
}

TEST_F(CommThreadTest, WaitTextHidesAfterItsSecondsOnTheManualClock) {
  CGameCommThread thread(&owner_);
  ASSERT_TRUE(thread.Start());
  const plat::Hwnd dialog = thread.GetWaitDialog()->GetHwnd();
  ASSERT_NE(dialog, 0u);
  EXPECT_FALSE(plat::is_visible(dialog));

  ASSERT_TRUE(thread.PostWaitText("正在连接服务器...", 5));
  ASSERT_TRUE(WaitUntil([&] { return plat::is_visible(dialog); }));
  platform_.clock().advance(4999);
  // Give the thread a few passes: still shown.
  plat::Event(plat::Reset::manual, false).wait_for(60);
  EXPECT_TRUE(plat::is_visible(dialog));
  platform_.clock().advance(1);
  EXPECT_TRUE(WaitUntil([&] { return !plat::is_visible(dialog); }));

  // Null text hides at once.
  ASSERT_TRUE(thread.PostWaitText("x", 0));
  ASSERT_TRUE(WaitUntil([&] { return plat::is_visible(dialog); }));
  ASSERT_TRUE(thread.PostWaitText(nullptr, 0));
  EXPECT_TRUE(WaitUntil([&] { return !plat::is_visible(dialog); }));
  thread.Stop();
}

TEST_F(CommThreadTest, StopJoinsAndLaterPostsAreFreed) {
  CGameCommThread thread(&owner_);
  ASSERT_TRUE(thread.Start());
  const plat::ThreadId id = thread.GetThreadId();
  thread.Stop();
  EXPECT_EQ(thread.GetThreadId(), 0u);
  // The thread is gone: a post fails and the caller keeps (and frees) the pair.
  auto pair = NewNotification(5);
  if (!plat::post_thread_message(id, kCommRelayMessage, pair.first, pair.second))
    FreeChannelNotification(pair.first, pair.second);
  EXPECT_FALSE(thread.PostWaitText("gone", 1));
}

// The dialog itself on the test thread: its timers run in pump() by the
// manual clock.
class WaitDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::use_box_glyphs_for_test();
    skin_ = platform_.folders().data() + "skin.ini";
    owner_.skin = skin_;
  }
  void WriteSkin(const std::string& text) {
    ASSERT_TRUE(plat::fs::write_file_atomic(
        skin_, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size())));
  }
  void Advance(uint32_t ms) {
    platform_.clock().advance(ms);
    plat::pump();
  }

  test::HeadlessPlatform platform_;
  FakeOwner owner_;
  std::string skin_;
};

TEST_F(WaitDialogTest, TimeoutsAndTheStripTimerFollowShowAndHide) {
  CCommWaitDlg dlg(&owner_);
  ASSERT_TRUE(dlg.Create(0));
  EXPECT_FALSE(dlg.Strip().TimerRunning());

  dlg.ShowWaitText("a", 5);
  EXPECT_TRUE(plat::is_visible(dlg.GetHwnd()));
  EXPECT_TRUE(dlg.Strip().TimerRunning());
  Advance(2000);
  // Shown again without seconds: the armed time-out still hides it.
  dlg.ShowWaitText("b", 0);
  EXPECT_EQ(dlg.GetText(), "b");
  Advance(2999);
  EXPECT_TRUE(plat::is_visible(dlg.GetHwnd()));
  Advance(1);
  EXPECT_FALSE(plat::is_visible(dlg.GetHwnd()));
  EXPECT_FALSE(dlg.IsTimeoutArmed());
  EXPECT_FALSE(dlg.Strip().TimerRunning());

  // Hiding stops the flow, showing starts it again.
  dlg.ShowWaitText("c", 0);
  const auto before = dlg.Strip().Bands();
  Advance(200);
  EXPECT_NE(dlg.Strip().Bands(), before);
  dlg.Hide();
  const auto stopped = dlg.Strip().Bands();
  Advance(1000);
  EXPECT_EQ(dlg.Strip().Bands(), stopped);
  dlg.ShowWaitText("d", 0);
  Advance(200);
  EXPECT_NE(dlg.Strip().Bands(), stopped);
}

TEST(ColorFlowTest, BandTables) {
  struct Case {
    const char* name;
    uint32_t base, second;
    std::array<uint32_t, 6> bands;
  } cases[] = {
      {"default colours", Rgb(46, 70, 26), Rgb(115, 148, 66),
       {Rgb(115, 148, 65), Rgb(92, 122, 52), Rgb(69, 96, 39), Rgb(46, 70, 26), Rgb(69, 96, 39),
        Rgb(92, 122, 52)}},
      // Steps truncate towards zero: red (200 - 10) / 3 = 63 goes down,
      // blue (0 - 100) / 3 = -33 goes up, green stays.
      {"channels in both directions", Rgb(200, 50, 0), Rgb(10, 50, 100),
       {Rgb(11, 50, 99), Rgb(74, 50, 66), Rgb(137, 50, 33), Rgb(200, 50, 0), Rgb(137, 50, 33),
        Rgb(74, 50, 66)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CColorFlowWnd strip;
    strip.SetColors(c.base, c.second);
    EXPECT_EQ(strip.Bands(), c.bands);
  }
}

TEST(ColorFlowTest, StripPixelsAfterRotations) {
  test::HeadlessPlatform platform;
  CColorFlowWnd strip;
  const plat::Hwnd parent = MakeWindow(nullptr);
  ASSERT_TRUE(strip.Create(parent, plat::Rect{2, 1, 2 + 26, 4}));  // 26 wide: parts of 4, last 6
  strip.SetColors(Rgb(46, 70, 26), Rgb(115, 148, 66));
  const auto start = strip.Bands();
  plat::Surface surface(30, 5);
  auto pixel = [&](int x, int y) {
    const uint8_t* p = &surface.bits[(size_t(y) * 30 + x) * 4];
    return Rgb(p[2], p[1], p[0]);
  };
  for (int turns : {0, 1, 6}) {
    SCOPED_TRACE(turns);
    std::fill(surface.bits.begin(), surface.bits.end(), 0);
    plat::Canvas canvas(surface);
    CColorFlowWnd placed;
    ASSERT_TRUE(placed.Create(parent, plat::Rect{2, 1, 28, 4}));
    placed.SetColors(Rgb(46, 70, 26), Rgb(115, 148, 66));
    for (int i = 0; i < turns; ++i) placed.Rotate();
    placed.Paint(canvas);
    for (int band = 0; band < 6; ++band) {
      // Direction 1: band k shows the colour that was k - turns.
      const uint32_t want = start[size_t((band - turns % 6 + 6) % 6)];
      const int first = 2 + band * 4, last = band == 5 ? 27 : first + 3;
      EXPECT_EQ(pixel(first, 1), want) << band;
      EXPECT_EQ(pixel(last, 3), want) << band;
    }
    EXPECT_EQ(pixel(1, 1), 0u);   // outside the strip: untouched
    EXPECT_EQ(pixel(28, 1), 0u);
    EXPECT_EQ(pixel(2, 0), 0u);
  }
  strip.Destroy();
  plat::destroy_window(parent);
}

TEST_F(WaitDialogTest, SkinColoursAreClampedAndDefaulted) {
  struct Case {
    const char* name;
    const char* fg;
    const char* bg;
    uint32_t base, second;
  } cases[] = {
      {"empty values give the defaults", "", "", Rgb(46, 70, 26), Rgb(115, 148, 66)},
      {"plain", "10 20 30", "200 210 220", Rgb(10, 20, 30), Rgb(200, 210, 220)},
      {"clamped, no spill into the next channel", "300 -5 256", "0 0 999", Rgb(255, 0, 255),
       Rgb(0, 0, 255)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteSkin(std::string("[CommColors]\r\nWaitBarfg=") + c.fg + "\r\nWaitBarbg=" + c.bg + "\r\n");
    CCommWaitDlg dlg(&owner_);
    ASSERT_TRUE(dlg.Create(0));
    EXPECT_EQ(dlg.GetSkinPath(), skin_);
    EXPECT_EQ(dlg.Strip().Bands()[3], c.base);
    EXPECT_EQ(dlg.Strip().SecondColor(), c.second);
  }
}

// The dialog's picture: bitmap or face colour, the text's boxes, the strip;
// what reaches the headless screen is the dialog's own surface.
TEST_F(WaitDialogTest, PaintsBackgroundTextAndStrip) {
  test::Picture red;
  red.width = 2;
  red.height = 2;
  red.bgra = {0, 0, 200, 255, 0, 0, 200, 255, 0, 0, 200, 255, 0, 0, 200, 255};
  const test::Bytes bmp = test::write_bmp(red);
  ASSERT_TRUE(plat::fs::write_file_atomic(platform_.folders().data() + "bk.bmp", bmp));
  const test::Bytes junk = {'B', 'M', 1, 2, 3};
  ASSERT_TRUE(plat::fs::write_file_atomic(platform_.folders().data() + "junk.bmp", junk));

  struct Case {
    const char* name;
    const char* bitmap;
    bool has_bitmap;
    uint32_t background;
    bool logged;
  } cases[] = {
      {"no bitmap named", "", false, CCommWaitDlg::kFaceColour, false},
      {"missing file", "nothere.bmp", false, CCommWaitDlg::kFaceColour, false},
      {"a bitmap beside the skin", "bk.bmp", true, Rgb(200, 0, 0), false},
      {"a corrupt bitmap", "junk.bmp", false, CCommWaitDlg::kFaceColour, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteSkin(std::string("[BitmapResource]\r\nCommDlgBK=") + c.bitmap + "\r\n");
    const size_t logs_before = platform_.log_lines().size();
    CCommWaitDlg dlg(&owner_);
    ASSERT_TRUE(dlg.Create(0));
    EXPECT_EQ(dlg.HasBitmap(), c.has_bitmap);
    EXPECT_EQ(platform_.log_lines().size() > logs_before, c.logged);
    dlg.ShowWaitText("AB", 0);
    plat::pump();
    const plat::Surface& pic = dlg.Picture();
    const plat::Size size = CCommWaitDlg::DialogSize();
    ASSERT_EQ(pic.width, size.width);
    ASSERT_EQ(pic.height, size.height);
    auto at = [&](int x, int y) {
      const uint8_t* p = &pic.bits[(size_t(y) * pic.width + x) * 4];
      return Rgb(p[2], p[1], p[0]);
    };
    EXPECT_EQ(at(0, 0), c.background);
    const plat::Rect text = CCommWaitDlg::TextRect();
    EXPECT_EQ(at(text.left + 1, text.top + 1), CCommWaitDlg::kTextColour);  // a box glyph's ink
    EXPECT_EQ(at(text.left, text.top), c.background);                       // its inset edge
    const plat::Rect strip = CCommWaitDlg::StripRect();
    EXPECT_EQ(at(strip.left, strip.top), dlg.Strip().Bands()[0]);
    EXPECT_EQ(at(strip.right - 1, strip.bottom - 1), dlg.Strip().Bands()[5]);
    auto screen = plat::screen_buffer(dlg.GetHwnd());
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->bytes, pic.bits);
  }
}

TEST_F(WaitDialogTest, CentredInDialogUnitsOfItsFont) {
  CCommWaitDlg dlg(&owner_);
  ASSERT_TRUE(dlg.Create(0));
  // Box glyphs: 12 px high, 6 px average width: 207 x 45 units -> 311 x 68.
  EXPECT_EQ(CCommWaitDlg::DialogSize(), (plat::Size{311, 68}));
  const plat::Rect r = plat::window_rect(dlg.GetHwnd());
  const plat::Size screen = plat::screen_size();
  EXPECT_EQ(r.left, (screen.width - 311) / 2);
  EXPECT_EQ(r.top, (screen.height - 68) / 2);
  EXPECT_EQ(CCommWaitDlg::StripRect(), (plat::Rect{8, 48, 8 + 296, 48 + 14}));
  // Input to it is discarded.
  EXPECT_EQ(plat::send_message(dlg.GetHwnd(), plat::msg::lbutton_down, 0, 0), 0);
}

// The hall's answer: enciphered 272 (or 288) bytes, kind 14.
std::vector<uint8_t> SignPayload(uint32_t user, const char* text, uint32_t token,
                                 size_t plain_size = kWebSignPayloadBytes) {
  std::vector<uint8_t> plain(plain_size, 0);
  std::memcpy(&plain[0], &user, 4);
  std::memcpy(&plain[8], text, std::strlen(text));
  std::memcpy(&plain[8 + kWebSignTextField], &token, 4);
  uint32_t size = 0;
  CryptBuffer(kKey, 128, plain.data(), uint32_t(plain.size()), nullptr, 0, &size, 0x101);
  std::vector<uint8_t> out(size);
  CryptBuffer(kKey, 128, plain.data(), uint32_t(plain.size()), out.data(), size, &size, 0x101);
  // A payload of whole blocks has an all-zero last block: the hall sends the
  // blocks its data fills.
  out.resize(plain_size % 16 == 0 ? plain_size : size);
  return out;
}

TEST_F(WaitDialogTest, WebSignAnswers) {
  CCommWaitDlg dlg(&owner_);
  ASSERT_TRUE(dlg.Create(0));
  WebSignRequest request;
  request.user_id = 77;
  owner_.waiting[0x1234] = &request;
  std::string long_text(300, 'x');

  struct Case {
    const char* name;
    uint32_t kind;
    std::vector<uint8_t> bytes;
    bool event_set;
    std::string sign;
  } cases[] = {
      {"own user: text copied", 14, SignPayload(77, "签名OK", 0x1234), true, "签名OK"},
      {"with the cipher's extra block", 14, SignPayload(77, "sig2", 0x1234, 288), true, "sig2"},
      {"longest text cut to 255", 14, SignPayload(77, long_text.substr(0, 259).c_str(), 0x1234),
       true, std::string(255, 'x')},
      {"other user: woken, text unchanged", 14, SignPayload(78, "theirs", 0x1234), true, ""},
      {"unknown token ignored", 14, SignPayload(77, "who", 0x9999), false, ""},
      {"short payload ignored", 14, std::vector<uint8_t>(256, 0), false, ""},
      {"another kind ignored", 13, SignPayload(77, "kind", 0x1234), false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    request.event.reset();
    std::memset(request.sign, 0, sizeof request.sign);
    plat::CopyData data{c.kind, uint32_t(c.bytes.size()), c.bytes.data()};
    plat::send_message(dlg.GetHwnd(), plat::msg::copy_data, 0, reinterpret_cast<uintptr_t>(&data));
    EXPECT_EQ(request.event.is_set(), c.event_set);
    EXPECT_EQ(std::string(request.sign), c.sign);
  }
}

// While the UI thread blocks, no program message runs there, and the dialog
// of the communication thread keeps painting and flowing on its own.
TEST_F(CommThreadTest, BlockedUiThreadRunsNoProgramMessageWhileTheDialogFlows) {
  plat::use_box_glyphs_for_test();
  test::GameServer server;
  ASSERT_NE(server.port(), 0) << "the game server did not start";
  constexpr uint32_t kSilentId = 201300;
  ASSERT_TRUE(server.command("silent 201300"));
  CGameChannel channel;
  channel.EnableEncryption();
  GameChannelTimings timings;
  timings.request_unit_ms = 100;  // a few tenths of a second of silence
  channel.SetTimings(timings);
  int proxy_failed = 0;
  ASSERT_NE(channel.Connect("", "127.0.0.1", server.port(), &proxy_failed), 0);

  CGameCommThread thread(&owner_);
  ASSERT_TRUE(thread.Start());
  const plat::Hwnd dialog = thread.GetWaitDialog()->GetHwnd();
  Collector collector;
  const plat::Hwnd owner = MakeWindow(&collector);
  ASSERT_TRUE(thread.PostSetOwner(owner));
  ASSERT_TRUE(thread.PostWaitText("请稍候", 0));
  ASSERT_TRUE(WaitUntil([&] { return plat::is_visible(dialog); }));
  auto pair = NewNotification(21);
  ASSERT_TRUE(plat::post_thread_message(thread.GetThreadId(), kCommRelayMessage, pair.first,
                                        pair.second));

  // Another thread moves the clock while the UI thread waits.
  std::atomic<bool> stop{false};
  auto ticker = plat::Thread::start("ticker", [&]() -> uint32_t {
    while (!stop) {
      platform_.clock().advance(50);
      plat::Event(plat::Reset::manual, false).wait_for(5);
    }
    return 0;
  });
  platform_.take_journal();
  std::string err;
  uint32_t length = 0, result = 0;
  uint8_t* reply = nullptr;
  EXPECT_EQ(channel.SendRequest(err, kSilentId, length, nullptr, result, reply, 1), 0);
  EXPECT_EQ(result, kResultTimeout);
  stop = true;
  ticker->join_for(1000);

  EXPECT_TRUE(collector.got.empty());  // the relayed pair waits in the queue
  int presents = 0;
  for (const auto& e : platform_.journal())
    if (e.kind == plat::JournalKind::present && e.owner == dialog) ++presents;
  EXPECT_GE(presents, 2);
  plat::pump();
  ASSERT_EQ(collector.got.size(), 1u);
  FreeChannelNotification(collector.got[0].wparam, collector.got[0].lparam);
  thread.Stop();
}

TEST(WaitCursorTest, ChannelCallsShowTheWaitCursor) {
  test::HeadlessPlatform platform;
  CGameChannel channel;
  std::string err;
  uint32_t length = 0, result = 0;
  uint8_t* reply = nullptr;
  platform.take_journal();
  EXPECT_EQ(channel.SendRequest(err, 201001, length, nullptr, result, reply, 1), 0);
  int proxy_failed = 0;
  GameChannelTimings t;
  t.connect_ms = 50;
  channel.SetTimings(t);
  EXPECT_EQ(channel.Connect("me", "127.0.0.1", 1, &proxy_failed), 0);
  std::vector<int64_t> cursors;
  for (const auto& e : platform.journal())
    if (e.kind == plat::JournalKind::cursor && e.text == "set") cursors.push_back(e.values.at(0));
  const int64_t wait = plat::system_cursor(plat::SystemCursor::wait);
  ASSERT_EQ(cursors.size(), 4u);
  EXPECT_EQ(cursors[0], wait);
  EXPECT_NE(cursors[1], wait);
  EXPECT_EQ(cursors[2], wait);
  EXPECT_NE(cursors[3], wait);
}

// The application stops a thread held inside one of its calls (a hall's
// answer being deciphered) and goes once Stop returns: Stop joins the
// thread, so the call has ended and no body runs when it returns.  The
// peer lets the call go on only once the stopper has begun.
TEST_F(CommThreadTest, StopWaitsForACallUnderWayAndJoins) {
  struct Peer {
    plat::Event entered{plat::Reset::manual, false};
    plat::Event go_on{plat::Reset::manual, false};
    std::atomic<int> calls{0};
    std::atomic<bool> in_call{false};
  };
  auto peer = std::make_shared<Peer>();
  struct HeldOwner : FakeOwner {
    std::shared_ptr<Peer> peer;
    bool DecipherCopyData(const uint8_t*, uint32_t, uint8_t*, uint32_t, uint32_t*) override {
      peer->in_call = true;
      ++peer->calls;
      peer->entered.set();
      peer->go_on.wait_for(plat::kInfinite);
      peer->in_call = false;
      return false;
    }
  };
  auto owner = std::make_unique<HeldOwner>();
  owner->peer = peer;
  auto thread = std::make_unique<CGameCommThread>(owner.get());
  ASSERT_TRUE(thread->Start());
  const plat::Hwnd dialog_window = thread->GetWaitDialog()->GetHwnd();

  const std::vector<uint8_t> answer = SignPayload(77, "sig", 1);
  auto hall = plat::Thread::start("hall", [&] {
    return uint32_t(plat::send_copy_data(dialog_window, 0, kWebSignCopyDataKind, answer, 30000)
                        .value_or(-1));
  });
  ASSERT_TRUE(peer->entered.wait_for(30000));

  plat::Event stopping(plat::Reset::manual, false);
  std::atomic<bool> in_call_at_return{true};
  std::atomic<bool> none_runs_at_return{false};
  auto stopper = plat::Thread::start("stopper", [&] {
    stopping.set();
    thread->Stop();
    in_call_at_return = peer->in_call.load();
    none_runs_at_return = CGameCommThread::WaitUntilNoneRuns(0);
    return 0u;
  });
  ASSERT_TRUE(stopping.wait_for(30000));
  peer->go_on.set();
  ASSERT_TRUE(stopper->join_for(30000)) << "Stop did not return once the call ended";
  EXPECT_FALSE(in_call_at_return) << "Stop returned with the owner's call under way";
  EXPECT_TRUE(none_runs_at_return) << "Stop returned before the thread ended";
  EXPECT_EQ(thread->GetThreadId(), 0u);
  thread.reset();
  owner.reset();
  ASSERT_TRUE(hall->join_for(30000));
  EXPECT_EQ(peer->calls, 1);
}

}  // namespace comm_wait_test
