// Posts and sent messages of another process to the client's frame, as the
// bus delivers them: whatever the message and its values, none whose values
// are addresses of this process (a block the frame frees, a record or text it
// reads, a record it writes, copy-data the bus did not copy here) reaches the
// frame's procedure, and the frame plays on.
// Input: records of 13 bytes: [how u8][message u32 LE][w u32 LE][l u32 LE];
// `how` bit 0 sends rather than posts, bit 1 takes the message as it is,
// otherwise it picks one of the frame's and the window system's numbers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "fuzz/fuzz_game_app.h"
#include "fuzz/fuzz_support.h"
#include "platform/init.h"
#include "platform/manual_clock.h"
#include "platform/message_loop.h"
#include "platform/message_queue.h"
#include "platform/messages.h"
#include "platform/window.h"
#include "platform/window_system.h"
#include "shell/game_frame_wnd.h"
#include "shell/hall_messages.h"
#include "shell/notify_download.h"
#include "shell/url_scheme_handler.h"

namespace {

constexpr uint32_t kNumbers[] = {
    kMsgCommNotify,    kMsgInitDone,          kMsgStatusClear,     kMsgSystemText,
    kUrlSchemeMessage, kMsgNotifyDownloaded,  kHallPageNotOpened,  kHallGameStarted,
    kHallWebSign,      plat::msg::copy_data,  plat::msg::get_min_max, plat::msg::create,
    plat::msg::destroy, plat::msg::size,      plat::msg::paint,    plat::msg::close,
    plat::msg::set_cursor, plat::msg::kill_focus, plat::msg::mouse_move,
    plat::msg::lbutton_down, plat::msg::key_down, plat::msg::character,
};

// Messages whose values are this process's addresses: none of them may reach
// the frame from another process.
bool CarriesAnAddress(uint32_t id) {
  switch (id) {
    case kMsgCommNotify:
    case kMsgStatusClear:
    case kMsgSystemText:
    case kUrlSchemeMessage:
    case kMsgNotifyDownloaded:
    case plat::msg::copy_data:
    case plat::msg::get_min_max:
    case plat::msg::create:
    case plat::msg::destroy:
      return true;
    default:
      return false;
  }
}

// The frame, aborting when such a message of another process reaches it.
class CheckedFrame : public CGameFrameWnd {
 public:
  using CGameFrameWnd::CGameFrameWnd;

 protected:
  intptr_t WindowProc(uint32_t message, uintptr_t wparam, uintptr_t lparam) override {
    if (plat::message_from_other_process() && CarriesAnAddress(message)) std::abort();
    return CGameFrameWnd::WindowProc(message, wparam, lparam);
  }
};

struct Client {
  FuzzGameApp app;
  std::unique_ptr<CheckedFrame> frame;

  Client() { app.SetOffline(true); }
  CheckedFrame& Frame() {
    if (!frame || !plat::is_window(frame->GetSafeHwnd())) {
      frame = std::make_unique<CheckedFrame>(&app);
      if (!frame->CreateFrame("frame")) std::abort();
    }
    return *frame;
  }
};

Client& TheClient() {
  static Client* client = new Client;  // the fuzzer never ends it
  return *client;
}

uint32_t ReadU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::UseOwnProgramFolder("frame_posts");
  plat::init(plat::InitOptions{plat::Backend::headless, 1});
  // The frame's timers fall due only when the clock moves: never here.
  static plat::ManualClock clock;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kRecord = 13;
  for (size_t at = 0; at + kRecord <= size && at < 64 * kRecord; at += kRecord) {
    const uint8_t how = data[at];
    uint32_t id = ReadU32(data + at + 1);
    if (!(how & 2)) id = kNumbers[id % (sizeof kNumbers / sizeof kNumbers[0])];
    // A timer message starts the frame's transfers (notices, the pulse):
    // not what this target looks at.
    if (id == plat::msg::timer) continue;
    const uint32_t w = ReadU32(data + at + 5), l = ReadU32(data + at + 9);
    const plat::Hwnd frame = TheClient().Frame().GetSafeHwnd();
    if (how & 1)
      plat::detail::send_to_proc_from_other_process(frame, id, w, l, false);
    else
      plat::detail::post_from_other_process(frame, id, w, l);
    plat::pump();
  }
  return 0;
}
