/*
 * Keeps a picture in memory for each top-level or tool popup window and answers questions about
 * screen size, depth and focus from plain fields. Presented pixels are clipped and copied into the
 * window's buffer, and capture and the buffer readers take them from there. The free functions go
 * through the one installed window system, created headless on first use. The setters and buffer
 * readers work only while that system is the headless one; with another they do nothing or report
 * failure.
 */
#include "platform/screen.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/journal.h"
#include "platform/window_system.h"

namespace plat {
namespace {

// The screen of tests and CI: a buffer per top-level window, the bytes as
// presented, and screen facts a test may set.
class HeadlessWindowSystem : public detail::WindowSystem {
 public:
  void created(const detail::WindowState& w) override {
    if (!has_screen(w)) return;
    std::lock_guard<std::mutex> lock(mutex_);
    ScreenBuffer& b = buffers_[w.hwnd];
    // A new buffer takes the current screen depth and starts zeroed.
    resize(b, w.rect.width(), w.rect.height(), depth_);
  }
  void destroyed(Hwnd w) override {
    std::lock_guard<std::mutex> lock(mutex_);
    buffers_.erase(w);
    if (focus_ == w) focus_ = 0;
  }
  void changed(const detail::WindowState& w) override {
    std::lock_guard<std::mutex> lock(mutex_);
    // Hidden or minimised, the focus holder leaves the focus to no window,
    // as the X server does when no window manager runs.
    if (focus_ == w.hwnd && (!w.visible || w.iconic)) focus_ = 0;
    auto it = buffers_.find(w.hwnd);
    // A resize keeps the buffer's own depth, which may differ from the screen's after a frame of
    // another depth was presented; using the screen's would throw the picture away.
    if (it != buffers_.end()) resize(it->second, w.rect.width(), w.rect.height(), it->second.depth);
  }
  void present(Hwnd w, const std::vector<Rect>& region, const PixelView& frame) override {
    JournalEntry e;
    e.kind = JournalKind::present;
    e.owner = w;
    // The values are the depth followed by four edges for each rectangle of the region, as asked
    // for and not as clipped.
    e.values.push_back(frame.depth);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto it = buffers_.find(w);
      if (it == buffers_.end()) {
        // A child's picture (the link panel's): journalled, shown nowhere.
        for (const Rect& r : region) e.values.insert(e.values.end(), {r.left, r.top, r.right, r.bottom});
        Journal::record(std::move(e));
        return;
      }
      ScreenBuffer& b = it->second;
      // The copy below needs the same bytes per pixel on both sides. Changing the depth clears the
      // buffer, so parts outside this region stay zero until they are presented.
      if (b.depth != frame.depth) resize(b, b.width, b.height, frame.depth);
      const int bpp = std::max(1, frame.depth / 8);
      // Clipping to both sides keeps the copy inside each: a 100x80 buffer and a 120x60 frame
      // share 100x60.
      const Rect bounds = intersect(Rect{0, 0, b.width, b.height},
                                    Rect{0, 0, frame.width, frame.height});
      for (const Rect& r : region) {
        Rect c = intersect(r, bounds);
        e.values.insert(e.values.end(), {r.left, r.top, r.right, r.bottom});
        if (c.empty()) continue;
        const size_t bytes = size_t(c.width()) * bpp;
        // Rows are copied one by one because the frame has its own stride while buffer rows are
        // packed without padding.
        for (int y = c.top; y < c.bottom; ++y)
          std::memcpy(&b.bytes[(size_t(y) * b.width + c.left) * bpp],
                      frame.bits + size_t(y) * frame.stride + size_t(c.left) * bpp, bytes);
      }
    }
    Journal::record(std::move(e));
  }
  std::optional<WindowPicture> capture(Hwnd w) override {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = buffers_.find(w);
    if (it == buffers_.end() || it->second.width == 0 || it->second.height == 0)
      return std::nullopt;
    const ScreenBuffer& b = it->second;
    const size_t stride = size_t(b.width) * size_t(std::max(1, b.depth / 8));
    return detail::make_window_picture(b.bytes.data(), b.width, b.height, b.depth, stride);
  }
  void poll_events() override {}
  // The window system's focus: a record, each change journalled.
  bool holds_focus(Hwnd w) override {
    std::lock_guard<std::mutex> lock(mutex_);
    return w != 0 && focus_ == w;
  }
  // A hidden or minimised window cannot take the focus, and a window that already has it adds no
  // journal entry.
  void take_focus(Hwnd w) override {
    detail::WindowState s;
    if (!detail::window_state(w, s) || !s.visible || s.iconic) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (focus_ == w) return;
      focus_ = w;
    }
    JournalEntry e;
    e.kind = JournalKind::window;
    e.owner = w;
    e.text = "focus";
    e.values = {s.rect.left, s.rect.top, s.rect.right, s.rect.bottom};
    Journal::record(std::move(e));
  }
  int screen_depth() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return depth_;
  }
  Size screen_size() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return size_;
  }
  Rect work_area() override {
    std::lock_guard<std::mutex> lock(mutex_);
    // With the default 1920x1080 screen this is 1920x1040.
    return Rect{0, 0, size_.width, size_.height - kPanelHeight};
  }

  // Affects buffers created afterwards; existing ones keep their depth until a frame of another
  // depth arrives.
  bool set_depth(int bits) {
    if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    depth_ = bits;
    return true;
  }
  void set_size(Size s) {
    std::lock_guard<std::mutex> lock(mutex_);
    size_ = s;
  }
  // Hands out a full copy, which stays valid after the window is gone or redrawn.
  std::optional<ScreenBuffer> buffer(Hwnd w) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = buffers_.find(w);
    if (it == buffers_.end()) return std::nullopt;
    return it->second;
  }
  // Lends the buffer without copying. The callback runs with the mutex held, so it must not call
  // back into this window system, and must not keep the reference.
  bool read_buffer(Hwnd w, const std::function<void(const ScreenBuffer&)>& read) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = buffers_.find(w);
    if (it == buffers_.end()) return false;
    read(it->second);
    return true;
  }

 private:
  static constexpr int32_t kPanelHeight = 40;  // a desktop panel along the bottom

  static bool has_screen(const detail::WindowState& w) {
    return w.kind == WindowKind::top_level || w.kind == WindowKind::popup_tool;
  }
  // Keeps the overlapping top-left part when the depth stays.
  static void resize(ScreenBuffer& b, int width, int height, int depth) {
    width = std::max(0, width);
    height = std::max(0, height);
    if (b.width == width && b.height == height && b.depth == depth) return;
    const int bpp = std::max(1, depth / 8);
    // A fresh zeroed block is needed because a new width moves the start of each row. Going from
    // 100 to 60 pixels wide at 32 bits copies 240 bytes of each kept row.
    std::vector<uint8_t> bytes(size_t(width) * height * bpp);
    if (depth == b.depth) {
      const int w = std::min(width, b.width), h = std::min(height, b.height);
      for (int y = 0; y < h; ++y)
        std::memcpy(&bytes[size_t(y) * width * bpp], &b.bytes[size_t(y) * b.width * bpp],
                    size_t(w) * bpp);
    }
    b = ScreenBuffer{width, height, depth, std::move(bytes)};
  }

  std::mutex mutex_;
  std::map<Hwnd, ScreenBuffer> buffers_;
  Hwnd focus_ = 0;  // the top-level window holding the window system's focus
  int depth_ = 32;
  Size size_{1920, 1080};
};

std::mutex g_system_mutex;
std::unique_ptr<detail::WindowSystem> g_system;
detail::WindowSystemFactory g_interactive = nullptr;

// Null when the installed system is of another type; callers must check.
HeadlessWindowSystem* headless() {
  return dynamic_cast<HeadlessWindowSystem*>(&detail::window_system());
}

}  // namespace

namespace detail {

std::unique_ptr<WindowSystem> make_headless_window_system() {
  return std::make_unique<HeadlessWindowSystem>();
}

// The lock covers only creation and lookup, not the use of the returned reference.
WindowSystem& window_system() {
  std::lock_guard<std::mutex> lock(g_system_mutex);
  if (!g_system) g_system = make_headless_window_system();
  return *g_system;
}

// Destroys the system installed before, so references obtained from window_system() earlier must
// no longer be in use. Null puts a new headless system in place, with no buffers and default
// screen facts.
void install_window_system(std::unique_ptr<WindowSystem> system) {
  std::lock_guard<std::mutex> lock(g_system_mutex);
  g_system = system ? std::move(system) : make_headless_window_system();
}

// Only stores the factory for interactive_backend() to hand out; the installed system stays as it
// is.
void register_interactive_backend(WindowSystemFactory factory) { g_interactive = factory; }

WindowSystemFactory interactive_backend() { return g_interactive; }

}  // namespace detail

int screen_depth() { return detail::window_system().screen_depth(); }
Size screen_size() { return detail::window_system().screen_size(); }
Rect work_area() { return detail::window_system().work_area(); }
int caption_height() { return 23; }

bool set_screen_depth(int bits) {
  HeadlessWindowSystem* h = headless();
  return h && h->set_depth(bits);
}

void set_screen_size(Size s) {
  if (HeadlessWindowSystem* h = headless()) h->set_size(s);
}

std::optional<ScreenBuffer> screen_buffer(Hwnd w) {
  HeadlessWindowSystem* h = headless();
  return h ? h->buffer(w) : std::nullopt;
}

bool read_screen_buffer(Hwnd w, const std::function<void(const ScreenBuffer&)>& read) {
  HeadlessWindowSystem* h = headless();
  return h && h->read_buffer(w, read);
}

}  // namespace plat
