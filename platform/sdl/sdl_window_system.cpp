#include "platform/sdl/sdl_window_system.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/gbk.h"
#include "platform/init.h"
#include "platform/input.h"
#include "platform/end_now.h"
#include "platform/log.h"
#include "platform/messages.h"
#include "platform/sdl/sdl_input.h"
#include "platform/sdl/sdl_message_box.h"
#include "platform/terminate_signal.h"

// Xlib last: its macros (None, Bool, Status ...) would break what follows it.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace plat::sdl {
namespace {

// On an X server of this machine a window's pixels reach it through a
// shared-memory image of the window's own format, which the server reads
// when it takes the put.  The window's picture is kept on the server, in a
// pixmap of the window's size: the puts go into it, a move of the window's
// pixels (plat::scroll_window) is a copy within it, and what changed is
// copied from it to the window; the image holds only the rows put.  The
// image is written again only once the server has taken the last put: its
// completion event (asked for with the last rectangle of a present) tells,
// in the order of the requests, so a present waits for no answer of the
// server, as SDL's own (an XSync) did.  The puts go through a connection of
// their own, which the loop's wait does not watch: the completion wakes
// nobody and is read when the next present needs the image (by then it has
// come, and reading it does not wait).
struct ShmPicture {
  Display* display = nullptr;
  XImage* image = nullptr;
  XShmSegmentInfo segment{};
  Visual* visual = nullptr;
  GC gc = nullptr;
  unsigned long xid = 0;
  unsigned long pixmap = 0;    // the window's picture on the server
  uint64_t serial = 0;         // which making of the pixmap this is
  bool own_connection = false; // the puts' connection is not the window's
  unsigned long last_put = 0;  // the request of the last put; 0: none pending
};

// A move of a window's shown pixels waiting for its next present: `dy` rows
// up within `area`, on the pixmap of `serial`.
struct PendingMove {
  Rect area;
  int dy = 0;
  uint64_t serial = 0;
};

// A window's last picture (ARGB words, width x height) is kept here; the
// screen gets it through the window's own surface, so no GL stack is loaded.
struct SdlWindow {
  SDL_Window* window = nullptr;
  std::vector<uint32_t> picture;
  int width = 0;
  int height = 0;
  bool mapped = false;  // a mirror: shown on the screen
  ShmPicture shm;       // X11: the window's shared-memory image and pixmap
  std::vector<PendingMove> moves;
  // On the shared-memory path a present puts its frame into the pixmap
  // alone, and into the picture only under the window's shown children with
  // pixels (`child_areas`, as the pixmap was last composed with them): the
  // picture is behind the pixmap elsewhere until it is read (an exposure, a
  // child shown, moved or gone, a capture), when it catches up from the
  // pixmap (CatchUpPicture).
  bool picture_behind = false;
  std::vector<Rect> child_areas;
};

// The server refused the segment (another machine's server): the windows
// go through SDL's surfaces.
bool g_shm_failed = false;
bool g_shm_error = false;

int NoteShmError(Display*, XErrorEvent*) {
  g_shm_error = true;
  return 0;
}

void ReleaseShm(ShmPicture& p) {
  if (p.pixmap) XFreePixmap(p.display, p.pixmap);
  if (p.image) {
    XShmDetach(p.display, &p.segment);
    XSync(p.display, False);  // the server lets go of the segment first
    XDestroyImage(p.image);   // frees the XImage, not the segment
    shmdt(p.segment.shmaddr);
  }
  if (p.gc) XFreeGC(p.display, p.gc);
  p = ShmPicture{};
}

// The window's shared-memory image and pixmap, made or remade at the
// window's size (what the pixmap holds is the caller's to put); false when the window cannot have them (no X11, a remote server, a screen
// format other than 24-bit colour in 32-bit pixels).  The window is looked
// at on its own connection `display`, whose requests (the window's making
// or its new size) the server has then all taken before `put_display`
// names the window; the image is the put connection's.
bool ShmPictureOf(Display* display, Display* put_display, unsigned long xid, int width,
                  int height, ShmPicture& p) {
  if (!display || !put_display || !xid || g_shm_failed || width <= 0 || height <= 0) return false;
  if (p.image && p.xid == xid && p.image->width == width && p.image->height == height) return true;
  ReleaseShm(p);
  XWindowAttributes a;
  if (!XShmQueryExtension(display) || !XGetWindowAttributes(display, xid, &a) || a.depth != 24 ||
      a.visual->red_mask != 0xFF0000 || a.visual->green_mask != 0xFF00 ||
      a.visual->blue_mask != 0xFF) {
    g_shm_failed = true;
    return false;
  }
  p.own_connection = put_display != display;
  display = put_display;
  p.display = display;
  p.visual = a.visual;
  p.image = XShmCreateImage(display, a.visual, unsigned(a.depth), ZPixmap, nullptr, &p.segment,
                            unsigned(width), unsigned(height));
  if (!p.image || p.image->bits_per_pixel != 32 || p.image->byte_order != LSBFirst) {
    if (p.image) XDestroyImage(p.image);
    p = ShmPicture{};
    g_shm_failed = true;
    return false;
  }
  p.segment.shmid = shmget(IPC_PRIVATE, size_t(p.image->bytes_per_line) * size_t(height),
                           IPC_CREAT | 0600);
  void* at = p.segment.shmid < 0 ? reinterpret_cast<void*>(-1) : shmat(p.segment.shmid, nullptr, 0);
  if (at == reinterpret_cast<void*>(-1)) {
    if (p.segment.shmid >= 0) shmctl(p.segment.shmid, IPC_RMID, nullptr);
    XDestroyImage(p.image);
    p = ShmPicture{};
    log_line("no shared memory for the window's picture: the window goes through SDL's surface");
    g_shm_failed = true;
    return false;
  }
  p.segment.shmaddr = p.image->data = static_cast<char*>(at);
  p.segment.readOnly = False;
  g_shm_error = false;
  XSync(display, False);
  const XErrorHandler before = XSetErrorHandler(&NoteShmError);
  const bool attached = XShmAttach(display, &p.segment);
  XSync(display, False);
  XSetErrorHandler(before);
  shmctl(p.segment.shmid, IPC_RMID, nullptr);  // goes when both sides let go
  if (!attached || g_shm_error) {
    XDestroyImage(p.image);
    shmdt(at);
    p = ShmPicture{};
    g_shm_failed = true;
    return false;
  }
  // Copies within the pixmap and to the window ask for no exposure events.
  XGCValues values{};
  values.graphics_exposures = False;
  p.gc = XCreateGC(display, xid, GCGraphicsExposures, &values);
  p.pixmap = XCreatePixmap(display, xid, unsigned(width), unsigned(height), unsigned(a.depth));
  static uint64_t pixmaps = 0;
  p.serial = ++pixmaps;
  p.xid = xid;
  return true;
}

// Waits, if it must, until the server has taken the last put of the image.
// On the puts' own connection the completions read are dropped: nothing
// else comes there, and Xlib would keep them for ever.
void AwaitLastPut(ShmPicture& p) {
  if (!p.last_put) return;
  if (LastKnownRequestProcessed(p.display) < p.last_put) {
    XEventsQueued(p.display, QueuedAfterReading);  // its completion may have come
    if (LastKnownRequestProcessed(p.display) < p.last_put) XSync(p.display, False);
  }
  p.last_put = 0;
  if (!p.own_connection) return;
  XEvent e;
  while (XEventsQueued(p.display, QueuedAlready) > 0) XNextEvent(p.display, &e);
}

// A message posted to the UI thread wakes the loop's wait: on X11 through
// this counter, which the wait polls beside the display connection; through
// SDL's own wait with this event elsewhere (and before the first window
// names the X11 display).  The pass's window-system step drops the event.
Uint32 g_wake_event = 0;
int g_wake_fd = -1;
std::atomic<bool> g_waits_on_fd{false};  // the wait polls the counter

void PushWake() {
  if (!g_waits_on_fd.load(std::memory_order_acquire)) {
    SDL_Event e{};
    e.type = g_wake_event;
    SDL_PushEvent(&e);
  }
  if (g_wake_fd >= 0) {
    const uint64_t one = 1;
    ssize_t written = ::write(g_wake_fd, &one, sizeof one);
    (void)written;  // a full counter wakes the wait all the same
  }
}

// A top-level window of another thread: its owner presents into `surface`
// under the lock; the UI thread mirrors it into an SDL window of its own.
struct MemoryWindow {
  detail::WindowState state;
  std::vector<uint8_t> surface;  // B, G, R, A, width x height
  int width = 0, height = 0;
  bool dirty = false;      // pixels to upload
  bool changed = true;     // state to apply
  bool destroyed = false;  // the mirror goes at the next step
};

class SdlWindowSystem;
SdlWindowSystem* g_system = nullptr;  // the running one, for the boxes' owners

// The connection to the X server is lost (the server ended, the session
// closed): the program cannot go on, and Xlib's own answer, exit() from
// whichever thread met the loss, would run the finalizers under the
// program's live threads without telling the hall.  It ends at once
// instead, through the end hooks (the status record), with Xlib's code.
// Nothing it runs then makes an X request: SDL's window teardown waits for
// the server's answer to them and, on a lost connection, waits for ever.
std::atomic<bool> g_display_lost{false};

int OnDisplayLost(Display*) {
  g_display_lost.store(true);
  g_waits_on_fd.store(false);  // the wait falls back to SDL's
  log_line("the connection to the X server is lost; the program ends");
  end_process_now(1);
}

void WatchDisplayConnection() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || std::strcmp(driver, "x11") != 0) return;
  XSetIOErrorHandler(&OnDisplayLost);
}

SDL_Window* OwnerWindow(uint32_t hwnd);

class SdlWindowSystem : public detail::WindowSystem {
 public:
  static constexpr size_t kMaxMoves = 16;  // moves a window keeps between presents

  SdlWindowSystem() {
    g_shm_failed = false;  // a display of its own, asked again
    if (g_wake_fd < 0) g_wake_fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (g_wake_event == 0) g_wake_event = SDL_RegisterEvents(1);
    if (g_wake_event != Uint32(-1)) set_queue_waker(&PushWake);
    g_system = this;
    detail::set_terminate_wake_fd(g_wake_fd);
    install_message_box(&OwnerWindow);
    install_clipboard();
  }

  ~SdlWindowSystem() override {
    g_system = nullptr;
    g_waits_on_fd.store(false);
    detail::set_terminate_wake_fd(-1);
    // Lost display: this runs inside exit(), after the thread's own message
    // queue is gone, and no window can be reached: nothing is left to undo.
    if (g_display_lost.load()) return;
    set_queue_waker(nullptr);
    remove_dialogs();
    children_.clear();
    for (auto& [hwnd, w] : windows_) Release(w);
    for (auto& [hwnd, w] : mirrors_) Release(w);
    windows_.clear();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  void created(const detail::WindowState& s) override {
    // Child windows stay records here; top-level windows of other threads
    // are memory windows.
    if (s.kind != WindowKind::top_level && s.kind != WindowKind::popup_tool) return;
    if (!on_ui_thread()) {
      std::lock_guard<std::mutex> lock(memory_mutex_);
      MemoryWindow& m = memory_[s.hwnd];
      m.state = s;
      ResizeSurface(m);
      PushWake();  // the UI thread mirrors it at its next pass
      return;
    }
    SdlWindow w;
    const Uint32 flags = SDL_WINDOW_BORDERLESS | (s.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN);
    w.window = SDL_CreateWindow(gbk::to_utf8(s.title).c_str(), s.rect.left, s.rect.top,
                                std::max(1, s.rect.width()), std::max(1, s.rect.height()), flags);
    if (!w.window) {
      log_line("SDL_CreateWindow failed: %s", SDL_GetError());
      return;
    }
    MakePicture(w, s.rect.width(), s.rect.height());
    NoteDisplay(w.window);
    by_id_[SDL_GetWindowID(w.window)] = s.hwnd;
    windows_[s.hwnd] = std::move(w);  // its picture is the size of the window
  }

  void destroyed(Hwnd hwnd) override {
    if (auto c = children_.find(hwnd); c != children_.end()) {
      const Hwnd top = c->second.top;
      children_.erase(c);
      ShowTop(top);
      return;
    }
    {
      std::lock_guard<std::mutex> lock(memory_mutex_);
      if (auto m = memory_.find(hwnd); m != memory_.end()) {
        m->second.destroyed = true;
        PushWake();
        return;
      }
    }
    if (!on_ui_thread()) return;
    auto it = windows_.find(hwnd);
    if (it == windows_.end()) return;
    by_id_.erase(SDL_GetWindowID(it->second.window));
    exposure_shown_.erase(SDL_GetWindowID(it->second.window));
    Release(it->second);
    windows_.erase(it);
  }

  void changed(const detail::WindowState& s) override {
    {
      std::lock_guard<std::mutex> lock(memory_mutex_);
      if (auto m = memory_.find(s.hwnd); m != memory_.end()) {
        m->second.state = s;
        m->second.changed = true;
        ResizeSurface(m->second);
        PushWake();
        return;
      }
    }
    if (!on_ui_thread()) return;
    if (s.kind == WindowKind::child) {
      ChildChanged(s);
      return;
    }
    auto it = windows_.find(s.hwnd);
    if (it == windows_.end()) return;
    SdlWindow& w = it->second;
    SDL_SetWindowTitle(w.window, gbk::to_utf8(s.title).c_str());
    int x, y;
    SDL_GetWindowPosition(w.window, &x, &y);
    if (x != s.rect.left || y != s.rect.top) SDL_SetWindowPosition(w.window, s.rect.left, s.rect.top);
    if (s.rect.width() != w.width || s.rect.height() != w.height) {
      SDL_SetWindowSize(w.window, std::max(1, s.rect.width()), std::max(1, s.rect.height()));
      MakePicture(w, s.rect.width(), s.rect.height());
    }
    const Uint32 state = SDL_GetWindowFlags(w.window);
    if (!s.visible) {
      if (state & SDL_WINDOW_SHOWN) SDL_HideWindow(w.window);
    } else if (s.iconic) {
      if (!(state & SDL_WINDOW_MINIMIZED)) SDL_MinimizeWindow(w.window);
    } else {
      if (!(state & SDL_WINDOW_SHOWN)) SDL_ShowWindow(w.window);
      if (state & SDL_WINDOW_MINIMIZED) SDL_RestoreWindow(w.window);
    }
  }

  // The X server's input focus (elsewhere SDL's keyboard focus).
  bool holds_focus(Hwnd hwnd) override {
    if (!on_ui_thread()) return false;
    SDL_Window* window = WindowOf(hwnd);
    return window && HasFocus(window);
  }

  void take_focus(Hwnd hwnd) override {
    if (!on_ui_thread() || g_display_lost.load()) return;
    SDL_Window* window = WindowOf(hwnd);
    if (!window || !(SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN)) return;
    // On X11 the input focus itself (XSetInputFocus), which a window
    // manager, if one runs, goes along with.
    if (SDL_SetWindowInputFocus(window) != 0)
      log_line("the window cannot take the focus: %s", SDL_GetError());
  }

  void raise(Hwnd hwnd) override {
    auto it = windows_.find(hwnd);
    if (it != windows_.end()) SDL_RaiseWindow(it->second.window);
  }

  void flash(Hwnd hwnd) override {
    auto it = windows_.find(hwnd);
    if (it != windows_.end()) SDL_FlashWindow(it->second.window, SDL_FLASH_BRIEFLY);
  }

  void set_icon(Hwnd hwnd, const DecodedImage& image) override {
    auto it = windows_.find(hwnd);
    if (it == windows_.end() || image.frames.empty()) return;
    // B, G, R, A bytes are ARGB8888 words on a little-endian machine.
    auto& pixels = const_cast<std::vector<uint8_t>&>(image.frames[0].pixels);
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        pixels.data(), int(image.width), int(image.height), 32, int(image.width) * 4,
        SDL_PIXELFORMAT_ARGB8888);
    if (!surface) {
      log_line("SDL_CreateRGBSurfaceWithFormatFrom failed: %s", SDL_GetError());
      return;
    }
    SDL_SetWindowIcon(it->second.window, surface);  // SDL keeps its own copy
    SDL_FreeSurface(surface);
  }

  void present(Hwnd hwnd, const std::vector<Rect>& region, const PixelView& frame) override {
    {
      std::lock_guard<std::mutex> lock(memory_mutex_);
      if (auto m = memory_.find(hwnd); m != memory_.end()) {
        PresentToMemory(m->second, region, frame);
        PushWake();
        return;
      }
    }
    if (!on_ui_thread()) return;
    auto it = windows_.find(hwnd);
    if (it == windows_.end()) {
      PresentChild(hwnd, region, frame);
      return;
    }
    SdlWindow& w = it->second;
    if (w.picture.empty()) return;
    const Rect bounds = intersect(Rect{0, 0, w.width, w.height}, Rect{0, 0, frame.width, frame.height});
    if (PresentShm(hwnd, w, region, bounds, frame)) return;
    CatchUpPicture(w);
    // Moves waiting for the window are shown from the frame.
    region_ = region;
    for (const PendingMove& m : w.moves) region_.push_back(m.area);
    w.moves.clear();
    shown_.clear();
    for (const Rect& r : region_) {
      const Rect c = intersect(r, bounds);
      if (c.empty()) continue;
      Upload(w, c, frame);
      shown_.push_back(c);
    }
    // Only the changed rectangles reach the screen.
    Compose(hwnd, w, shown_);
  }

  // A move is kept for the window's next present, on its pixmap.
  bool scroll(Hwnd hwnd, const Rect& area, int dy) override {
    if (!on_ui_thread() || g_display_lost.load()) return false;
    auto it = windows_.find(hwnd);
    if (it == windows_.end() || !it->second.shm.pixmap || it->second.moves.size() >= kMaxMoves)
      return false;
    it->second.moves.push_back(PendingMove{area, dy, it->second.shm.serial});
    return true;
  }

  // The frame as presented: the window's picture with its children's above it.
  std::optional<WindowPicture> capture(Hwnd hwnd) override {
    {
      std::lock_guard<std::mutex> lock(memory_mutex_);
      if (auto m = memory_.find(hwnd); m != memory_.end()) {
        if (m->second.width == 0 || m->second.height == 0) return std::nullopt;
        return detail::make_window_picture(m->second.surface.data(), m->second.width,
                                           m->second.height, 32, size_t(m->second.width) * 4);
      }
    }
    if (!on_ui_thread()) return std::nullopt;
    auto it = windows_.find(hwnd);
    if (it == windows_.end() || it->second.picture.empty()) return std::nullopt;
    CatchUpPicture(it->second);
    const SdlWindow& w = it->second;
    WindowPicture p;
    p.width = w.width;
    p.height = w.height;
    p.depth = 32;
    p.stride = w.width * 4;
    p.rows.resize(size_t(p.stride) * size_t(w.height));
    std::memcpy(p.rows.data(), w.picture.data(), p.rows.size());
    for (const auto& [child, c] : children_) {
      Point origin;
      bool shown;
      if (c.top != hwnd || c.pixels.empty() || TopOf(child, origin, shown) != hwnd || !shown) continue;
      const Rect x = intersect(Rect{origin.x, origin.y, origin.x + c.width, origin.y + c.height},
                               Rect{0, 0, w.width, w.height});
      for (int y = x.top; y < x.bottom; ++y)
        std::memcpy(p.rows.data() + size_t(y) * p.stride + size_t(x.left) * 4,
                    &c.pixels[size_t(y - origin.y) * c.width + size_t(x.left - origin.x)],
                    size_t(x.width()) * 4);
    }
    return p;
  }

  // Between the slices of a serviced wait: SDL answers the window manager's
  // ping and clipboard requests while it pumps; exposed windows are shown
  // again and memory windows mirrored.  Every event stays queued for the
  // program's next pass, so an exposure is shown once, not again at every
  // slice it is still queued (a wait of seconds, a join at the end on a
  // loaded machine, composed the window 60 times a second and took the CPU
  // from the thread it waited for).
  void service_wait() override {
    SDL_PumpEvents();
    SDL_Event events[64];
    const int n = SDL_PeepEvents(events, 64, SDL_PEEKEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT);
    for (int i = 0; i < n; ++i) {
      const SDL_WindowEvent& e = events[i].window;
      if (e.event != SDL_WINDOWEVENT_EXPOSED) continue;
      auto id = by_id_.find(e.windowID);
      if (id == by_id_.end()) continue;
      uint32_t& after = exposure_shown_[e.windowID];  // exposures from then on not shown yet
      if (e.timestamp < after) continue;
      after = e.timestamp + 1;
      ShowTop(id->second);
    }
    MirrorMemoryWindows();
  }

  void poll_events() override {
    MirrorMemoryWindows();
    // One read of the display connection a pass: SDL_PollEvent would read
    // it again for every event and once more to find the queue empty.
    if (PumpNeeded()) SDL_PumpEvents();
    SDL_Event e;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
      if (e.type == SDL_QUIT) {
        if (Hwnd main = main_window()) detail::send_to_proc(main, msg::close, 0, 0);
        continue;
      }
      if (e.type == g_wake_event) continue;
      if (e.type == SDL_SYSWMEVENT) {
        last_x_event_ = Clock::tick_ms();
        NotePointer(e);
        continue;
      }
      if (e.type != SDL_WINDOWEVENT) {
        auto id = by_id_.find(input_event_window_id(e));
        if (id == by_id_.end()) continue;
        SDL_Event routed = e;
        if ((e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) &&
            !PlaceButton(routed, id->second))
          continue;
        handle_input_event(routed, RouteToChild(routed, id->second));
        continue;
      }
      if (auto m = mirror_ids_.find(e.window.windowID); m != mirror_ids_.end()) {
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED) ShowMirror(m->second);
        continue;  // input to a memory window is discarded
      }
      auto id = by_id_.find(e.window.windowID);
      if (id == by_id_.end()) continue;
      const Hwnd hwnd = id->second;
      switch (e.window.event) {
        case SDL_WINDOWEVENT_EXPOSED:
          ShowTop(hwnd);
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          window_focus(hwnd, true);
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          window_focus(hwnd, false);
          break;
        case SDL_WINDOWEVENT_CLOSE:
          detail::send_to_proc(hwnd, msg::close, 0, 0);
          break;
        case SDL_WINDOWEVENT_MINIMIZED:
          detail::on_system_show(hwnd, Show::minimise);
          break;
        case SDL_WINDOWEVENT_RESTORED:
          detail::on_system_show(hwnd, Show::restore);
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          if (auto it = windows_.find(hwnd); it != windows_.end() &&
                                             (e.window.data1 != it->second.width ||
                                              e.window.data2 != it->second.height)) {
            MakePicture(it->second, e.window.data1, e.window.data2);
            detail::on_system_resize(hwnd, Size{e.window.data1, e.window.data2});
          }
          break;
        default:
          break;
      }
    }
  }

  // Memory windows animate while the UI thread sleeps: its sleep is cut
  // into slices while one is shown.  On X11 the thread sleeps in poll() on
  // the display connection and the wake counter: nothing reads the
  // connection until it has something to read.
  void wait_events(uint32_t ms) override {
    if (mirrors_shown_) ms = std::min<uint32_t>(ms, 16);
    const int timeout = int(std::min<uint32_t>(ms, INT32_MAX));
    if (!display_ || g_wake_fd < 0 || g_display_lost.load()) {
      SDL_WaitEventTimeout(nullptr, timeout);
      return;
    }
    // Events already taken off the connection wait in SDL's queue or in
    // Xlib's; requests still buffered go out before the sleep.
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return;
    XFlush(display_);
    if (XEventsQueued(display_, QueuedAlready) > 0) return;
    pollfd fds[2] = {{ConnectionNumber(display_), POLLIN, 0}, {g_wake_fd, POLLIN, 0}};
    const int ready = ::poll(fds, 2, timeout);
    // Nothing came on the connection: the next pass need not read it.
    display_quiet_ = ready == 0 || (ready > 0 && fds[0].revents == 0);
    if (ready > 0 && (fds[1].revents & POLLIN)) {
      uint64_t count;
      ssize_t got = ::read(g_wake_fd, &count, sizeof count);
      (void)got;
    }
  }

  int screen_depth() override { return 32; }  // 32 even on a 24-bit visual
  bool draws_child_windows() override { return true; }

  bool native_window(Hwnd hwnd, std::string& display, unsigned long& xid) override {
    SDL_Window* window = WindowOf(hwnd);
    xid = window ? XidOf(window) : 0;
    if (!xid) return false;
    const char* name = std::getenv("DISPLAY");
    display = name ? name : "";
    return true;
  }

  SDL_Window* WindowOf(Hwnd hwnd) const {
    auto it = windows_.find(hwnd);
    return it == windows_.end() ? nullptr : it->second.window;
  }

  Size screen_size() override {
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return Size{};
    return Size{mode.w, mode.h};
  }

  Rect work_area() override {
    SDL_Rect r;
    if (SDL_GetDisplayUsableBounds(0, &r) != 0) return Rect{};
    return Rect{r.x, r.y, r.x + r.w, r.y + r.h};
  }

 private:
  // Whether the pass reads the display connection through SDL.  A wake-up
  // whose wait saw nothing come on it (an animation's frame, a timer, a
  // post) passes over SDL's pump and its reads of an empty connection.
  // SDL still has work of its own after an event (a focus change it hands
  // on 200 ms after the X event, an input method's answer) and now and then
  // (the screen saver held off): the pump runs at every pass for half a
  // second after an X event, and at least once a second.
  bool PumpNeeded() {
    constexpr uint32_t kAfterEventMs = 500;
    constexpr uint32_t kAtLeastEveryMs = 1000;
    const bool quiet = display_quiet_;
    display_quiet_ = false;
    const uint32_t now = Clock::tick_ms();
    if (quiet && display_ && XEventsQueued(display_, QueuedAlready) == 0 &&
        now - last_x_event_ >= kAfterEventMs && now - last_pump_ < kAtLeastEveryMs)
      return false;
    last_pump_ = now;
    return true;
  }

  // The X11 display connection, from the first window made on it.
  void NoteDisplay(SDL_Window* window) {
    if (display_) return;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11)
      display_ = info.info.x11.display;
    if (display_ && g_wake_fd >= 0) g_waits_on_fd.store(true, std::memory_order_release);
  }

  // The connection the shared-memory images are put through: one of its
  // own, opened at the first put and kept for the process (a window system
  // made again on the same server puts through it again), else the
  // windows' own.
  Display* PutDisplay() {
    if (!put_display_ && display_) {
      static Display* own = nullptr;
      static std::string name;
      if (own && name != DisplayString(display_)) {
        XCloseDisplay(own);
        own = nullptr;
      }
      if (!own) {
        name = DisplayString(display_);
        own = XOpenDisplay(name.c_str());
      }
      put_display_ = own;
      if (!put_display_) {
        log_line("no second connection to the X server: the window's puts share its own");
        put_display_ = display_;
      }
    }
    return put_display_;
  }

  // The window's shared-memory image and pixmap (ShmPictureOf); a picture
  // behind a pixmap that goes catches up from it first, and a new pixmap
  // starts as the picture.
  bool ImageOf(SdlWindow& w) {
    const unsigned long xid = display_ ? XidOf(w.window) : 0;
    if (w.shm.image && w.shm.xid != xid) CatchUpPicture(w);
    const uint64_t serial = w.shm.serial;
    if (!ShmPictureOf(display_, PutDisplay(), xid, w.width, w.height, w.shm)) return false;
    if (w.shm.serial != serial) {
      ShmPicture& p = w.shm;
      CopyDroppingAlpha(w.width, w.height, w.picture.data(), size_t(w.width),
                        reinterpret_cast<uint8_t*>(p.image->data), size_t(p.image->bytes_per_line));
      XShmPutImage(p.display, p.pixmap, p.gc, p.image, 0, 0, 0, 0, unsigned(w.width),
                   unsigned(w.height), True);
      p.last_put = NextRequest(p.display) - 1;
      w.picture_behind = false;
    }
    return true;
  }

  static void ResizeSurface(MemoryWindow& m) {
    const int w = std::max(0, m.state.rect.width()), h = std::max(0, m.state.rect.height());
    if (w == m.width && h == m.height) return;
    m.width = w;
    m.height = h;
    m.surface.assign(size_t(w) * size_t(h) * 4, 0);
    m.dirty = true;
  }

  static void PresentToMemory(MemoryWindow& m, const std::vector<Rect>& region,
                              const PixelView& frame) {
    if (frame.depth != 32) return;  // the layer's own windows draw 32-bit
    const Rect bounds = intersect(Rect{0, 0, m.width, m.height}, Rect{0, 0, frame.width, frame.height});
    for (const Rect& r : region) {
      const Rect c = intersect(r, bounds);
      if (c.empty()) continue;
      for (int y = c.top; y < c.bottom; ++y)
        std::memcpy(&m.surface[(size_t(y) * m.width + c.left) * 4],
                    frame.bits + size_t(y) * frame.stride + size_t(c.left) * 4, size_t(c.width()) * 4);
      m.dirty = true;
    }
  }

  // The pointer where the X server saw it.  SDL places a button at the last
  // motion it kept, and it keeps none when the pointer comes back from a
  // child window of another program (a web page): the crossing sets SDL's
  // last place before its own motion, which then seems no motion at all.  A
  // press on the chat input after the page would then land on the page's
  // place.  So the pointer's entry is a motion of its own, and a button
  // takes the place its X event names, a motion there first when the two
  // differ.  A press the X server gave the window for a child window of
  // another program (the page takes its own clicks) is the child's: passed
  // on, it would take the keyboard's object away and capture the mouse,
  // taking the page's release and with it the click on its link.  A
  // release over such a child is passed on: the X server gives the window
  // one only for a press the window took, so the program's button is let
  // go where the pointer is (the window under it in the program's own
  // windows).  The wheel's X buttons (4 to 7) make no SDL button: their
  // place is no button's.
  void NotePointer(const SDL_Event& e) {
    const SDL_SysWMmsg* m = e.syswm.msg;
    if (!m || m->subsystem != SDL_SYSWM_X11) return;
    const XEvent& x = m->msg.x11.event;
    if (x.type == ButtonPress || x.type == ButtonRelease) {
      if (x.xbutton.button >= 4 && x.xbutton.button <= 7) return;
      x_button_ = XButtonPlace{true, static_cast<unsigned long>(x.xbutton.window), x.xbutton.x,
                               x.xbutton.y, x.xbutton.subwindow != 0};
      return;
    }
    if (x.type != EnterNotify) return;
    const Hwnd top = TopOfXid(static_cast<unsigned long>(x.xcrossing.window));
    if (!top) return;
    SDL_Event moved{};
    moved.type = SDL_MOUSEMOTION;
    moved.motion.x = x.xcrossing.x;
    moved.motion.y = x.xcrossing.y;
    handle_input_event(moved, RouteToChild(moved, top));
  }

  // False for a button that is a child window's.
  bool PlaceButton(SDL_Event& e, Hwnd top) {
    const XButtonPlace place = x_button_;
    x_button_ = XButtonPlace{};
    if (!place.valid || TopOfXid(place.xid) != top) return true;
    if (place.in_child && !capture_window() && e.type == SDL_MOUSEBUTTONDOWN) return false;
    if (e.button.x == place.x && e.button.y == place.y) return true;
    SDL_Event moved{};
    moved.type = SDL_MOUSEMOTION;
    moved.motion.x = place.x;
    moved.motion.y = place.y;
    handle_input_event(moved, RouteToChild(moved, top));
    e.button.x = place.x;
    e.button.y = place.y;
    return true;
  }

  // The top-level window whose X window is `xid`; 0 for none.
  Hwnd TopOfXid(unsigned long xid) const {
    if (!xid) return 0;
    for (const auto& [hwnd, w] : windows_)
      if (w.window && XidOf(w.window) == xid) return hwnd;
    return 0;
  }

  // The X window of an SDL window; 0 elsewhere than on X11.
  static unsigned long XidOf(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
    return static_cast<unsigned long>(info.info.x11.window);
  }

  bool HasFocus(SDL_Window* window) const {
    if (g_display_lost.load()) return false;
    const unsigned long xid = display_ ? XidOf(window) : 0;
    if (!xid) return SDL_GetKeyboardFocus() == window;
    Window focus = 0;
    int revert_to = 0;
    XGetInputFocus(display_, &focus, &revert_to);
    return focus == xid;
  }

  // A mirror shown without taking the focus from the window that has it.
  // SDL's show on X11 without a window manager hands the input focus to
  // the window it maps (XSetInputFocus, reverting to none), so the focus
  // would go to no window at all once the mirror is hidden again and the
  // player's keys would reach nothing: on X11 the mirror (an
  // override-redirect window) is mapped through Xlib.
  void MapMirror(SdlWindow& w) {
    if (const unsigned long xid = display_ ? XidOf(w.window) : 0) {
      XMapRaised(display_, xid);
      XFlush(display_);
    } else {
      SDL_SetHint(SDL_HINT_WINDOW_NO_ACTIVATION_WHEN_SHOWN, "1");
      SDL_ShowWindow(w.window);
      SDL_SetHint(SDL_HINT_WINDOW_NO_ACTIVATION_WHEN_SHOWN, "0");
    }
    w.mapped = true;
  }

  void UnmapMirror(SdlWindow& w) {
    if (const unsigned long xid = display_ ? XidOf(w.window) : 0) {
      XUnmapWindow(display_, xid);
      XFlush(display_);
    } else {
      SDL_HideWindow(w.window);
    }
    w.mapped = false;
  }

  // [ui] Brings every memory window's mirror up to date: made, moved,
  // shown or hidden, its pixels uploaded, or released once destroyed.  A
  // mirror that held the focus when it went (given to it by somebody else)
  // hands it back to its owner.
  void MirrorMemoryWindows() {
    std::vector<detail::WindowState> gone_with_focus;
    {
      std::lock_guard<std::mutex> lock(memory_mutex_);
      UpdateMirrors(gone_with_focus);
    }
    for (const detail::WindowState& gone : gone_with_focus) detail::hand_focus_back(gone);
  }

  void UpdateMirrors(std::vector<detail::WindowState>& gone_with_focus) {
    bool shown = false;
    for (auto it = memory_.begin(); it != memory_.end();) {
      MemoryWindow& m = it->second;
      const Hwnd hwnd = it->first;
      if (m.destroyed) {
        if (auto w = mirrors_.find(hwnd); w != mirrors_.end()) {
          const bool held = w->second.mapped && HasFocus(w->second.window);
          mirror_ids_.erase(SDL_GetWindowID(w->second.window));
          Release(w->second);
          mirrors_.erase(w);
          if (held) gone_with_focus.push_back(m.state);
        }
        it = memory_.erase(it);
        continue;
      }
      ++it;
      if (!m.state.visible && mirrors_.find(hwnd) == mirrors_.end()) continue;
      SdlWindow& w = mirrors_[hwnd];
      if (!w.window && !MakeMirror(hwnd, m, w)) {
        mirrors_.erase(hwnd);
        continue;
      }
      if (m.changed) {
        m.changed = false;
        SDL_SetWindowPosition(w.window, m.state.rect.left, m.state.rect.top);
        if (m.width != w.width || m.height != w.height) {
          SDL_SetWindowSize(w.window, std::max(1, m.width), std::max(1, m.height));
          MakePicture(w, m.width, m.height);
          m.dirty = true;
        }
        if (m.state.visible && !w.mapped) {
          MapMirror(w);
          m.dirty = true;
        } else if (!m.state.visible && w.mapped) {
          const bool held = HasFocus(w.window);
          UnmapMirror(w);
          if (held) gone_with_focus.push_back(m.state);
        }
      }
      if (m.dirty && !w.picture.empty() && m.width == w.width && m.height == w.height) {
        w.picture_behind = false;  // written whole
        std::memcpy(w.picture.data(), m.surface.data(), m.surface.size());
        m.dirty = false;
        if (m.state.visible) Show(w);
      }
      shown = shown || m.state.visible;
    }
    mirrors_shown_ = shown;
  }

  // A borderless, always-on-top tooltip window without a taskbar entry: it
  // takes no focus and its input is discarded.
  bool MakeMirror(Hwnd hwnd, const MemoryWindow& m, SdlWindow& w) {
    const Uint32 flags = SDL_WINDOW_BORDERLESS | SDL_WINDOW_TOOLTIP | SDL_WINDOW_ALWAYS_ON_TOP |
                         SDL_WINDOW_SKIP_TASKBAR | SDL_WINDOW_HIDDEN;
    w.window = SDL_CreateWindow(gbk::to_utf8(m.state.title).c_str(), m.state.rect.left,
                                m.state.rect.top, std::max(1, m.width), std::max(1, m.height),
                                flags);
    if (!w.window) {
      log_line("SDL_CreateWindow (memory window) failed: %s", SDL_GetError());
      return false;
    }
    MakePicture(w, m.width, m.height);
    NoteDisplay(w.window);
    mirror_ids_[SDL_GetWindowID(w.window)] = hwnd;
    return true;
  }

  void ShowMirror(Hwnd hwnd) {
    if (auto w = mirrors_.find(hwnd); w != mirrors_.end()) Show(w->second);
  }

  static void Release(SdlWindow& w) {
    if (!g_display_lost.load()) ReleaseShm(w.shm);
    if (w.window) SDL_DestroyWindow(w.window);
    w = SdlWindow{};
  }

  // Black until the first picture.
  static void MakePicture(SdlWindow& w, int width, int height) {
    w.width = std::max(0, width);
    w.height = std::max(0, height);
    w.picture.assign(size_t(w.width) * size_t(w.height), 0xFF000000u);
    w.picture_behind = false;
    w.child_areas.clear();
  }

  // The areas of `top`'s shown children with pixels (none for 0).
  void ShownChildAreas(Hwnd top, std::vector<Rect>& areas) const {
    areas.clear();
    if (!top) return;
    for (const auto& [hwnd, child] : children_) {
      Point origin;
      bool shown;
      if (child.top != top || child.pixels.empty() || TopOf(hwnd, origin, shown) != top || !shown)
        continue;
      areas.push_back(Rect{origin.x, origin.y, origin.x + child.width, origin.y + child.height});
    }
  }

  // Before the image is composed again: when `top`'s shown children are no
  // longer where the image has them, the picture catches up from the image
  // as it is, and the window's areas are the children's new ones.
  void NoteChildAreas(Hwnd top, SdlWindow& w) {
    ShownChildAreas(top, areas_);
    if (areas_ == w.child_areas) return;
    CatchUpPicture(w);
    w.child_areas.swap(areas_);
  }

  // The picture brought up to date from the pixmap outside the window's
  // child areas (the padding byte back to an opaque alpha).
  static void CatchUpPicture(SdlWindow& w) {
    if (!w.picture_behind) return;
    w.picture_behind = false;
    CatchUpPart(w, Rect{0, 0, w.width, w.height});
  }

  // The same for the rectangles alone (the rest stays behind).
  static void CatchUpPicture(SdlWindow& w, const std::vector<Rect>& rects) {
    if (!w.picture_behind) return;
    for (const Rect& r : rects) CatchUpPart(w, intersect(r, Rect{0, 0, w.width, w.height}));
  }

  // The part is read back from the pixmap into the start of the image's
  // segment, at its own width.
  static void CatchUpPart(SdlWindow& w, const Rect& part) {
    ShmPicture& p = w.shm;
    if (part.empty() || !p.image || !p.pixmap || p.image->width != w.width ||
        p.image->height != w.height)
      return;
    AwaitLastPut(p);
    XImage* read = XShmCreateImage(p.display, p.visual, unsigned(p.image->depth), ZPixmap,
                                   p.segment.shmaddr, &p.segment, unsigned(part.width()),
                                   unsigned(part.height()));
    if (!read) return;
    if (!XShmGetImage(p.display, p.pixmap, read, part.left, part.top, AllPlanes)) {
      XDestroyImage(read);
      return;
    }
    const auto* image = reinterpret_cast<const uint8_t*>(read->data) - size_t(part.left) * 4;
    const size_t pitch = size_t(read->bytes_per_line);
    for (int y = part.top; y < part.bottom; ++y) {
      const uint8_t* in = image + size_t(y - part.top) * pitch;
      uint32_t* out = &w.picture[size_t(y) * w.width];
      for (int x = part.left; x < part.right;) {
        int next = part.right, past = x;  // the next child area's start; the end of one over x
        for (const Rect& a : w.child_areas) {
          if (y < a.top || y >= a.bottom || a.right <= x || a.left >= part.right) continue;
          if (a.left <= x) past = std::max(past, a.right);
          else next = std::min(next, a.left);
        }
        if (past > x) {
          x = past;
          continue;
        }
        CopyAddingAlpha(next - x, in + size_t(x) * 4, out + x);
        x = next;
      }
    }
    XDestroyImage(read);  // the struct alone: the segment stays
  }

  static void CopyAddingAlpha(int width, const uint8_t* in, uint32_t* out) {
    int x = 0;
#if defined(__SSE2__)
    const __m128i alpha = _mm_set1_epi32(int(0xFF000000u));
    for (; x + 4 <= width; x += 4)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                       _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + size_t(x) * 4)),
                                    alpha));
#endif
    for (; x < width; ++x) {
      uint32_t p;
      std::memcpy(&p, in + size_t(x) * 4, 4);
      out[x] = p | 0xFF000000u;
    }
  }

  // One rectangle into the window's picture; 16- and 24-bit pictures are widened.
  static void Upload(SdlWindow& w, const Rect& c, const PixelView& frame) {
    for (int y = 0; y < c.height(); ++y) {
      const uint8_t* in = frame.bits + size_t(c.top + y) * frame.stride;
      uint32_t* out = &w.picture[size_t(c.top + y) * w.width + size_t(c.left)];
      if (frame.depth == 32) {
        std::memcpy(out, in + size_t(c.left) * 4, size_t(c.width()) * 4);
        continue;
      }
      for (int x = 0; x < c.width(); ++x) {
        const int px = c.left + x;
        if (frame.depth == 24) {
          const uint8_t* p = in + size_t(px) * 3;
          out[x] = 0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
        } else if (frame.depth == 16) {
          uint16_t v;
          std::memcpy(&v, in + size_t(px) * 2, 2);
          const uint32_t r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
          out[x] = 0xFF000000u | (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
        } else {
          out[x] = 0xFF000000u;
        }
      }
    }
  }

  // ARGB words into an X server's 32-bit pixels with a padding byte (the
  // usual surface of a 24-bit screen): the colour copied, the padding byte
  // cleared, as SDL_ConvertPixels leaves it, four pixels a step (SDL's own
  // conversion goes a pixel at a time and cost a fifth of the client's CPU
  // for a chat line).
  static void CopyDroppingAlpha(int width, int height, const uint32_t* from, size_t from_stride,
                                uint8_t* to, size_t to_stride) {
    for (int y = 0; y < height; ++y) {
      const uint32_t* in = from + size_t(y) * from_stride;
      uint8_t* out = to + size_t(y) * to_stride;
      int x = 0;
#if defined(__SSE2__)
      const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
      for (; x + 4 <= width; x += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + size_t(x) * 4),
                         _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x)),
                                       colour));
#endif
      for (; x < width; ++x) {
        const uint32_t p = in[x] & 0x00FFFFFFu;
        std::memcpy(out + size_t(x) * 4, &p, 4);
      }
    }
  }

  // One row of a frame's ARGB words into the image, without their alpha.
  static void CopyRowDroppingAlpha(int width, const uint8_t* in, uint8_t* out) {
    int x = 0;
#if defined(__SSE2__)
    const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
    for (; x + 4 <= width; x += 4)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + size_t(x) * 4),
                       _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + size_t(x) * 4)),
                                     colour));
#endif
    for (; x < width; ++x) {
      uint32_t p;
      std::memcpy(&p, in + size_t(x) * 4, 4);
      p &= 0x00FFFFFFu;
      std::memcpy(out + size_t(x) * 4, &p, 4);
    }
  }

  // Rectangles of `top`'s picture, with its shown children's above them,
  // copied into the window's surface and handed to the screen.  `top` 0:
  // a window without children (a memory window's mirror).
  void Compose(Hwnd top, SdlWindow& w, const std::vector<Rect>& rects) {
    if (!w.window || w.picture.empty() || rects.empty()) return;
    if (!g_display_lost.load() &&
        ImageOf(w)) {
      ComposeShm(top, w, rects);
      return;
    }
    SDL_Surface* surface = SDL_GetWindowSurface(w.window);
    if (!surface) {
      log_line("SDL_GetWindowSurface failed: %s", SDL_GetError());
      return;
    }
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    const Rect whole = intersect(Rect{0, 0, w.width, w.height}, Rect{0, 0, surface->w, surface->h});
    const int bytes = surface->format->BytesPerPixel;
    auto* pixels = static_cast<uint8_t*>(surface->pixels);
    const bool padded = surface->format->format == SDL_PIXELFORMAT_XRGB8888;
    auto copy = [&](const Rect& c, const uint32_t* from, int from_width) {
      if (padded) {
        CopyDroppingAlpha(c.width(), c.height(), from, size_t(from_width),
                          pixels + size_t(c.top) * surface->pitch + size_t(c.left) * 4,
                          size_t(surface->pitch));
        return;
      }
      SDL_ConvertPixels(c.width(), c.height(), SDL_PIXELFORMAT_ARGB8888, from, from_width * 4,
                        surface->format->format,
                        pixels + size_t(c.top) * surface->pitch + size_t(c.left) * bytes,
                        surface->pitch);
    };
    updated_.clear();
    for (const Rect& r : rects) {
      const Rect c = intersect(r, whole);
      if (c.empty()) continue;
      copy(c, &w.picture[size_t(c.top) * w.width + size_t(c.left)], w.width);
      updated_.push_back(SDL_Rect{c.left, c.top, c.width(), c.height()});
    }
    if (top) ForShownChildParts(top, rects, whole, copy);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    if (!updated_.empty() && SDL_UpdateWindowSurfaceRects(w.window, updated_.data(), int(updated_.size())) != 0)
      log_line("SDL_UpdateWindowSurfaceRects failed: %s", SDL_GetError());
  }

  // Compose through the window's shared-memory image: the rectangles put
  // into the pixmap, the last one asking for the server's word that it took
  // them all, and shown.
  void ComposeShm(Hwnd top, SdlWindow& w, const std::vector<Rect>& rects) {
    ShmPicture& p = w.shm;
    NoteChildAreas(top, w);
    CatchUpPicture(w, rects);
    AwaitLastPut(p);
    const Rect whole{0, 0, w.width, w.height};
    auto* pixels = reinterpret_cast<uint8_t*>(p.image->data);
    const size_t pitch = size_t(p.image->bytes_per_line);
    auto copy = [&](const Rect& c, const uint32_t* from, int from_width) {
      CopyDroppingAlpha(c.width(), c.height(), from, size_t(from_width),
                        pixels + size_t(c.top) * pitch + size_t(c.left) * 4, pitch);
    };
    put_.clear();
    for (const Rect& r : rects) {
      const Rect c = intersect(r, whole);
      if (c.empty()) continue;
      copy(c, &w.picture[size_t(c.top) * w.width + size_t(c.left)], w.width);
      put_.push_back(c);
    }
    if (top) ComposeChildrenShm(top, p, put_);
    copied_.clear();
    PutRects(p, put_, copied_);
  }

  // `top`'s shown children with pixels, over the rectangles of its
  // shared-memory image.
  void ComposeChildrenShm(Hwnd top, ShmPicture& p, const std::vector<Rect>& rects) {
    auto* pixels = reinterpret_cast<uint8_t*>(p.image->data);
    const size_t pitch = size_t(p.image->bytes_per_line);
    const Rect whole{0, 0, p.image->width, p.image->height};
    ForShownChildParts(top, rects, whole, [&](const Rect& c, const uint32_t* from, int from_width) {
      CopyDroppingAlpha(c.width(), c.height(), from, size_t(from_width),
                        pixels + size_t(c.top) * pitch + size_t(c.left) * 4, pitch);
    });
  }

  // Each part of `rects` (within `clip`) that a shown child of `top` with
  // pixels covers, handed to `put` with the child's pixels of it.
  template <typename Put>
  void ForShownChildParts(Hwnd top, const std::vector<Rect>& rects, const Rect& clip, Put&& put) {
    for (const auto& [hwnd, child] : children_) {
      Point origin;
      bool shown;
      if (child.top != top || child.pixels.empty() || TopOf(hwnd, origin, shown) != top || !shown)
        continue;
      const Rect area{origin.x, origin.y, origin.x + child.width, origin.y + child.height};
      for (const Rect& r : rects) {
        const Rect c = intersect(intersect(r, area), clip);
        if (c.empty()) continue;
        put(c, &child.pixels[size_t(c.top - origin.y) * child.width + size_t(c.left - origin.x)],
            child.width);
      }
    }
  }

  // A 32-bit frame on the shared-memory path: the window's moves are copies
  // within the pixmap (the pane scrolled under a chat line was copied whole
  // from the frame at every line, the largest share of the line's present),
  // then the region's rows go through the image into the pixmap, and into
  // the picture only under the window's shown children, which are put over
  // the rectangles (the picture catches up from the pixmap when it is next
  // read: copied at every present, the frame cost a fourteenth of the
  // client's CPU for a chat line).  A move the pixmap cannot make (a pixmap
  // made since, a child over the area, an area cut by the frame) is put
  // from the frame.  False when the window takes the general way.
  bool PresentShm(Hwnd hwnd, SdlWindow& w, const std::vector<Rect>& region, const Rect& bounds,
                  const PixelView& frame) {
    if (frame.depth != 32 || !w.window || g_display_lost.load()) return false;
    if (!ImageOf(w)) return false;
    ShmPicture& p = w.shm;
    NoteChildAreas(hwnd, w);
    AwaitLastPut(p);
    auto* image = reinterpret_cast<uint8_t*>(p.image->data);
    const size_t pitch = size_t(p.image->bytes_per_line);
    put_.clear();
    copied_.clear();
    region_ = region;
    for (const PendingMove& m : w.moves) {
      const Rect a = intersect(m.area, bounds);
      bool on_server = m.serial == p.serial && a == m.area && std::abs(m.dy) < a.height();
      for (const Rect& c : w.child_areas) on_server = on_server && intersect(c, a).empty();
      if (!on_server) {
        region_.push_back(a);
        continue;
      }
      const int from = std::max(a.top, a.top + m.dy);
      XCopyArea(p.display, p.pixmap, p.pixmap, p.gc, a.left, from, unsigned(a.width()),
                unsigned(a.height() - std::abs(m.dy)), a.left, from - m.dy);
      copied_.push_back(a);
      w.picture_behind = true;
    }
    w.moves.clear();
    for (size_t i = 0; i < region_.size(); ++i) {
      const Rect c = intersect(region_[i], bounds);
      if (c.empty() || InsideAnother(region_, i)) continue;
      for (int y = c.top; y < c.bottom; ++y)
        CopyRowDroppingAlpha(c.width(), frame.bits + size_t(y) * frame.stride + size_t(c.left) * 4,
                             image + size_t(y) * pitch + size_t(c.left) * 4);
      // The picture keeps what the children cover; elsewhere the pixmap has it.
      for (const Rect& a : w.child_areas) {
        const Rect k = intersect(c, a);
        for (int y = k.top; y < k.bottom; ++y)
          std::memcpy(&w.picture[size_t(y) * w.width + size_t(k.left)],
                      frame.bits + size_t(y) * frame.stride + size_t(k.left) * 4,
                      size_t(k.width()) * 4);
      }
      w.picture_behind = true;
      put_.push_back(c);
    }
    ComposeChildrenShm(hwnd, p, put_);
    PutRects(p, put_, copied_);
    return true;
  }

  // Whether rects[i] lies inside another of them (the first of equal ones
  // counts): the rows a move brings in come with the rectangle drawn over
  // them.
  static bool InsideAnother(const std::vector<Rect>& rects, size_t i) {
    const Rect& r = rects[i];
    for (size_t k = 0; k < rects.size(); ++k)
      if (k != i && intersect(r, rects[k]) == r && (rects[k] != r || k < i)) return true;
    return false;
  }

  // The rectangles of the image into the pixmap, the last asking for the
  // server's word that it took them all, then they and the areas `moved`
  // within the pixmap copied to the window (a rectangle inside a moved area
  // once); requests go out at once.
  static void PutRects(ShmPicture& p, const std::vector<Rect>& rects,
                       const std::vector<Rect>& moved) {
    if (rects.empty() && moved.empty()) return;
    for (size_t i = 0; i < rects.size(); ++i) {
      const Rect& c = rects[i];
      XShmPutImage(p.display, p.pixmap, p.gc, p.image, c.left, c.top, c.left, c.top,
                   unsigned(c.width()), unsigned(c.height()), i + 1 == rects.size() ? True : False);
    }
    if (!rects.empty()) p.last_put = NextRequest(p.display) - 1;
    auto show = [&](const Rect& c) {
      XCopyArea(p.display, p.pixmap, p.xid, p.gc, c.left, c.top, unsigned(c.width()),
                unsigned(c.height()), c.left, c.top);
    };
    for (const Rect& c : rects) {
      bool inside = false;
      for (const Rect& m : moved) inside = inside || intersect(c, m) == c;
      if (!inside) show(c);
    }
    for (const Rect& m : moved) show(m);
    XFlush(p.display);
  }

  // ---- child windows with pixels (the web view's link panel) ----------------
  // A child that presents keeps its picture here, composed above its
  // top-level window's picture wherever the child
  // and all its parents are shown; the mouse over it goes to it.

  struct ChildPixels {
    Hwnd top = 0;
    std::vector<uint32_t> pixels;  // ARGB words, width x height
    int width = 0, height = 0;
  };

  // The top-level window under `w` (one of ours) and w's client origin in
  // that window's client; 0 when there is none.  `shown`: w and every parent
  // visible.
  Hwnd TopOf(Hwnd w, Point& origin, bool& shown) const {
    origin = Point{};
    shown = true;
    detail::WindowState s;
    while (detail::window_state(w, s)) {
      shown = shown && s.visible;
      if (s.kind != WindowKind::child) return windows_.count(w) ? w : 0;
      origin.x += s.rect.left;
      origin.y += s.rect.top;
      w = s.parent;
    }
    return 0;
  }

  void PresentChild(Hwnd hwnd, const std::vector<Rect>& region, const PixelView& frame) {
    Point origin;
    bool shown;
    const Hwnd top = TopOf(hwnd, origin, shown);
    if (!top || frame.depth != 32) return;  // only the layer's own 32-bit pictures
    ChildPixels& c = children_[hwnd];
    c.top = top;
    const Rect client = client_rect(hwnd);
    const bool resized = c.width != client.width() || c.height != client.height();
    if (resized) {
      c.width = std::max(0, client.width());
      c.height = std::max(0, client.height());
      c.pixels.assign(size_t(c.width) * size_t(c.height), 0xFF000000u);
    }
    if (c.pixels.empty()) return;
    const Rect bounds = intersect(Rect{0, 0, c.width, c.height}, Rect{0, 0, frame.width, frame.height});
    for (const Rect& r : region) {
      const Rect x = intersect(r, bounds);
      for (int y = x.top; y < x.bottom; ++y)
        std::memcpy(&c.pixels[size_t(y) * c.width + size_t(x.left)],
                    frame.bits + size_t(y) * frame.stride + size_t(x.left) * 4, size_t(x.width()) * 4);
    }
    // A shown child of the same size shows its rectangles, a new or
    // resized one the whole window (a hidden one nothing).
    auto it = windows_.find(top);
    if (it == windows_.end() || !shown) return;
    if (resized) {
      ShowTop(top);
      return;
    }
    child_rects_.clear();
    for (const Rect& r : region) {
      const Rect x = intersect(r, bounds);
      if (!x.empty())
        child_rects_.push_back(Rect{x.left + origin.x, x.top + origin.y, x.right + origin.x,
                                    x.bottom + origin.y});
    }
    Compose(top, it->second, child_rects_);
  }

  // A child moved, resized, shown or hidden: its top-level window is shown
  // again when a child with pixels is it or lies under it (and so may have
  // moved with it).  A child without pixels of its own (a web page's native
  // window, a plain record) changes nothing of the picture.
  void ChildChanged(const detail::WindowState& s) {
    bool affects = false;
    for (const auto& [hwnd, c] : children_) {
      for (Hwnd w = hwnd; w && !affects;) {
        if (w == s.hwnd) affects = true;
        detail::WindowState ws;
        if (!detail::window_state(w, ws) || ws.kind != WindowKind::child) break;
        w = ws.parent;
      }
      if (affects) break;
    }
    if (!affects) return;
    Point origin;
    bool shown;
    if (const Hwnd top = TopOf(s.hwnd, origin, shown)) ShowTop(top);
  }

  // The child with pixels under a mouse event of `top`, the event's point
  // made its client's; `top` itself when there is none or the mouse is
  // captured (the capture decides then).
  Hwnd RouteToChild(SDL_Event& e, Hwnd top) {
    int* x = nullptr;
    int* y = nullptr;
    if (e.type == SDL_MOUSEMOTION) {
      x = &e.motion.x;
      y = &e.motion.y;
    } else if (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP) {
      x = &e.button.x;
      y = &e.button.y;
    }
    if (!x || capture_window()) return top;
    for (auto& [hwnd, c] : children_) {
      Point origin;
      bool shown;
      if (c.top != top || TopOf(hwnd, origin, shown) != top || !shown) continue;
      if (*x < origin.x || *y < origin.y || *x >= origin.x + c.width || *y >= origin.y + c.height)
        continue;
      *x -= origin.x;
      *y -= origin.y;
      return hwnd;
    }
    return top;
  }

  // A top-level window's picture with its children's above it.
  void ShowTop(Hwnd hwnd) {
    auto it = windows_.find(hwnd);
    if (it == windows_.end()) return;
    Compose(hwnd, it->second, {Rect{0, 0, it->second.width, it->second.height}});
  }

  void Show(SdlWindow& w) { Compose(0, w, {Rect{0, 0, w.width, w.height}}); }

  std::mutex memory_mutex_;  // guards memory_; the mirrors are the UI thread's
  std::map<Hwnd, MemoryWindow> memory_;
  std::map<Hwnd, SdlWindow> mirrors_;
  std::map<Uint32, Hwnd> mirror_ids_;
  bool mirrors_shown_ = false;
  Display* display_ = nullptr;  // X11 only
  Display* put_display_ = nullptr;  // the shared-memory puts' (PutDisplay)
  bool display_quiet_ = false;    // the last wait saw nothing on the connection
  uint32_t last_x_event_ = 0;     // the tick SDL last passed an X event on at
  uint32_t last_pump_ = 0;        // the tick of the last pump
  std::map<Hwnd, SdlWindow> windows_;
  std::map<Hwnd, ChildPixels> children_;
  std::map<Uint32, Hwnd> by_id_;
  std::map<Uint32, uint32_t> exposure_shown_;  // window id: when a serviced wait shows again
  // The last X button event's window and place, for the SDL button it makes.
  struct XButtonPlace {
    bool valid = false;
    unsigned long xid = 0;
    int x = 0, y = 0;
    bool in_child = false;  // over a child X window
  };
  XButtonPlace x_button_;
  std::vector<Rect> shown_;         // a present's rectangles
  std::vector<SDL_Rect> updated_;  // handed to the screen
  std::vector<Rect> put_;          // put into a shared-memory image
  std::vector<Rect> copied_;       // moved within a pixmap
  std::vector<Rect> region_;       // a present's region with its moves
  std::vector<Rect> areas_;        // a window's shown children's areas
  std::vector<Rect> child_rects_;  // a child's present in its window
};

SDL_Window* OwnerWindow(uint32_t hwnd) { return g_system ? g_system->WindowOf(hwnd) : nullptr; }

// Linked in (plat_sdl is an object library), the backend offers itself to init.
struct Registrar {
  Registrar() { detail::register_interactive_backend(&make_window_system); }
} g_registrar;

}  // namespace

std::unique_ptr<detail::WindowSystem> make_window_system() {
  // Windows reach the screen through their own surfaces (shared memory on
  // X11): a texture framebuffer would load a GL stack for nothing.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // Terminate and interrupt signals are the platform's own (terminate_signal.h).
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    log_line("the display cannot be opened: %s", SDL_GetError());
    return nullptr;
  }
  WatchDisplayConnection();
  install_input();
  // The X events themselves, for the pointer's place (NotePointer).
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  return std::make_unique<SdlWindowSystem>();
}

}  // namespace plat::sdl
