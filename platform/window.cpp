/*
 * Keeps the process's table of windows behind one recursive mutex and turns each change into its
 * consequences. A change edits the record under the lock and copies its state out; journalling,
 * calls to the window system and calls into window procedures follow once the lock is released,
 * because a procedure may come back here and even destroy its window. Painting runs on the same
 * records: invalidate collects rectangles, windows_to_paint finds who has some, begin_paint takes
 * them and PaintScope::present hands the picture to the window system. Changes reported by the
 * window system take the same path without being echoed to it.
 */
#include "platform/window.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <utility>

#include "platform/bus_internal.h"
#include "platform/ico_reader.h"
#include "platform/init.h"
#include "platform/input.h"
#include "platform/journal.h"
#include "platform/log.h"
#include "platform/messages.h"
#include "platform/timer.h"
#include "platform/window_system.h"

namespace plat {
namespace {

// Limit of one window's update list; the 33rd rectangle makes invalidate fold the list into one
// bounding box.
constexpr size_t kMaxUpdateRects = 32;

// The procedure is a plain pointer that the record does not own, so it must live as long as the
// window. The update rectangles are in client coordinates and already clipped to the client area.
struct WindowRecord {
  detail::WindowState state;
  WindowClass cls;
  WindowProc* proc = nullptr;
  std::vector<Rect> update;
};

// The main window is 0 or a handle that had a record when it was set; destroy_window clears it
// when that window goes.
struct Windows {
  std::recursive_mutex mutex;
  std::map<Hwnd, WindowRecord> records;
  Hwnd main = 0;
};

Windows& windows() {
  static Windows* w = new Windows;  // outlives threads that end after main
  return *w;
}

// Width goes in the low 16 bits and height in the next 16: 800 by 600 gives 0x02580320. The height
// is widened before the shift so that the shift is not done in a signed int.
uintptr_t size_lparam(int32_t width, int32_t height) {
  return uintptr_t(uint16_t(width)) | uintptr_t(uint16_t(height)) << 16;
}

void journal(Hwnd w, const char* what, const Rect& r) {
  JournalEntry e;
  e.kind = JournalKind::window;
  e.owner = w;
  e.text = what;
  e.values = {r.left, r.top, r.right, r.bottom};
  Journal::record(std::move(e));
}

// Copies the record's state under the lock; false when the window is gone.
bool snapshot(Hwnd w, detail::WindowState& out) {
  std::lock_guard<std::recursive_mutex> lock(windows().mutex);
  auto it = windows().records.find(w);
  if (it == windows().records.end()) return false;
  out = it->second.state;
  return true;
}

// Runs fn on the record under the lock; for a window gone it returns false and fn does not run.
// Callers only change the record and copy values out in fn, and leave calls that may re-enter
// until edit has returned.
template <typename Fn>
bool edit(Hwnd w, Fn fn) {
  std::lock_guard<std::recursive_mutex> lock(windows().mutex);
  auto it = windows().records.find(w);
  if (it == windows().records.end()) return false;
  fn(it->second);
  return true;
}

// The stored rect is the client area itself, with no frame to subtract.
Size client_size(const detail::WindowState& s) { return {s.rect.width(), s.rect.height()}; }

bool is_top_level(const detail::WindowState& s) {
  return s.kind == WindowKind::top_level || s.kind == WindowKind::popup_tool;
}

// A top-level window of the UI thread, shown and not minimised: one the
// window system's focus can go to.
bool can_take_focus(Hwnd w, detail::WindowState& s) {
  return snapshot(w, s) && is_top_level(s) && s.visible && !s.iconic &&
         s.owner == current_thread_id();
}

// Minimising or restoring, from the program or the window system.
void apply_show(Hwnd w, Show how, bool tell_system) {
  // A window the program hides or minimises may hold the window system's
  // focus, which the window system then gives to no window.
  const bool held = tell_system && (how == Show::hide || how == Show::minimise) &&
                    on_ui_thread() && detail::window_system().holds_focus(w);
  detail::WindowState s;
  bool was_iconic = false;
  if (!edit(w, [&](WindowRecord& r) {
        was_iconic = r.state.iconic;
        // Show and hide leave the minimised flag alone, so showing a minimised window does not
        // restore it. Maximise and restore store the same state and differ only in the size
        // message sent below.
        switch (how) {
          case Show::hide: r.state.visible = false; break;
          case Show::show: r.state.visible = true; break;
          case Show::minimise: r.state.visible = true; r.state.iconic = true; break;
          case Show::maximise:
          case Show::restore: r.state.visible = true; r.state.iconic = false; break;
        }
        s = r.state;
      }))
    return;
  journal(w, how == Show::hide ? "hide" : how == Show::minimise ? "minimise" : "show", s.rect);
  // Skipped when the window system itself reported the change, which would otherwise be sent back
  // to it.
  if (tell_system) detail::window_system().changed(s);
  // Asked again after the change: the focus is handed on only if this window had it before and has
  // lost it now.
  if (held && !detail::window_system().holds_focus(w)) detail::hand_focus_back(s);
  // Size messages mark a change of the minimised state: minimising twice sends one, and showing a
  // window that was merely hidden sends none.
  if (how == Show::minimise && !was_iconic) {
    detail::send_to_proc(w, msg::size, msg::size_minimised, 0);
  } else if (was_iconic && !s.iconic) {
    Size c = client_size(s);
    detail::send_to_proc(w, msg::size,
                         how == Show::maximise ? msg::size_maximised : msg::size_restored,
                         size_lparam(c.width, c.height));
    // The whole client area is painted anew after a restore, since paint passes leave minimised
    // windows out.
    invalidate(w, nullptr);
  }
}

void apply_resize(Hwnd w, Rect r, bool tell_system) {
  detail::WindowState s;
  bool resized = false;
  if (!edit(w, [&](WindowRecord& rec) {
        resized = rec.state.rect.width() != r.width() || rec.state.rect.height() != r.height();
        rec.state.rect = r;
        s = rec.state;
      }))
    return;
  journal(w, "move", r);
  if (tell_system) detail::window_system().changed(s);
  // A pure move, such as 10,10,110,60 to 20,20,120,70, keeps the size 100 by 50 and needs neither
  // message nor repaint. A minimised window is told its size when apply_show restores it.
  if (resized && !s.iconic) {
    detail::send_to_proc(w, msg::size, msg::size_restored, size_lparam(r.width(), r.height()));
    invalidate(w, nullptr);
  }
}

}  // namespace

// Returns 0 when a child's parent is missing or the procedure refuses. The calling thread becomes
// the owner, whose paint passes will list the window. A null procedure cannot refuse, as
// send_to_proc then answers 0.
Hwnd create_window(const WindowClass& c, const WindowParams& p, WindowProc* proc) {
  detail::WindowState s;
  {
    std::lock_guard<std::recursive_mutex> lock(windows().mutex);
    // Only a child's parent is checked; other kinds may name a parent that has no record here.
    if (p.kind == WindowKind::child && !windows().records.count(p.parent)) {
      log_line("create_window: a child needs an existing parent");
      return 0;
    }
    // From this process's handle block, so no other process has the handle.
    Hwnd w = detail::bus_new_handle();
    s.hwnd = w;
    s.kind = p.kind;
    s.parent = p.parent;
    s.rect = p.rect;
    // An inverted rect becomes an empty one, so widths and heights are not negative.
    if (s.rect.right < s.rect.left) s.rect.right = s.rect.left;
    if (s.rect.bottom < s.rect.top) s.rect.bottom = s.rect.top;
    s.title = p.title;
    s.visible = p.visible && p.kind != WindowKind::message_only;
    s.owner = current_thread_id();
    WindowRecord& r = windows().records[w];
    r.state = s;
    r.cls = c;
    r.proc = proc;
  }
  ensure_queue();  // the owner gets its queue, or posts to the window go nowhere
  bind_window_queue(s.hwnd, s.owner);
  journal(s.hwnd, "create", s.rect);
  // The record, the queue and the system's window are all in place before the creation message, so
  // the procedure can already use its handle.
  detail::window_system().created(s);
  // A procedure that answers -1 to its creation refuses it: the window goes
  // and there is none.
  if (detail::send_to_proc(s.hwnd, msg::create, 0, 0) == -1) {
    destroy_window(s.hwnd);
    return 0;
  }
  // The procedure may have destroyed the window while handling its creation; the first size
  // message and paint are then left out.
  if (is_window(s.hwnd)) {
    detail::send_to_proc(s.hwnd, msg::size, msg::size_restored,
                         size_lparam(s.rect.width(), s.rect.height()));
    if (s.visible) invalidate(s.hwnd, nullptr);
  }
  return s.hwnd;
}

// Children go first, then the window hears of its destruction while its record still exists, so
// its procedure can still query it. Only after the record is erased are timers, system window,
// focus, queue and bus entry dealt with.
void destroy_window(Hwnd w) {
  detail::WindowState gone;
  // Focus and state are read now because the record is gone by the time the focus is handed back,
  // and the search for a new holder starts from the parent in this copy.
  const bool held = on_ui_thread() && snapshot(w, gone) && detail::window_system().holds_focus(w);
  std::vector<Hwnd> children;
  {
    std::lock_guard<std::recursive_mutex> lock(windows().mutex);
    if (!windows().records.count(w)) return;
    // Handles are gathered first because the recursive calls erase from this map. Any window
    // naming this one as parent goes with it, not only those of the child kind.
    for (auto& [h, r] : windows().records)
      if (r.state.parent == w) children.push_back(h);
  }
  for (Hwnd child : children) destroy_window(child);
  detail::send_to_proc(w, msg::destroy, 0, 0);
  {
    std::lock_guard<std::recursive_mutex> lock(windows().mutex);
    // The erase decides who finishes the teardown: with nested calls for one window, only the call
    // that removes the record goes on.
    if (!windows().records.erase(w)) return;  // destroyed by its own handler
    if (windows().main == w) windows().main = 0;
  }
  journal(w, "destroy", Rect{});
  detail::kill_window_timers(w);
  detail::window_system().destroyed(w);
  if (held) detail::hand_focus_back(gone);
  unbind_window_queue(w);
  detail::bus_window_gone(w);
}

namespace detail {
bool window_class(Hwnd w, WindowClass& out) {
  return edit(w, [&](WindowRecord& rec) { out = rec.cls; });
}
}  // namespace detail

// This process's table is asked first; the bus is asked only about handles that belong to another
// process, and without holding the lock.
bool is_window(Hwnd w) {
  {
    std::lock_guard<std::recursive_mutex> lock(windows().mutex);
    if (windows().records.count(w) != 0) return true;
  }
  return detail::bus_is_remote(w) && detail::bus_is_window(w);
}

bool is_iconic(Hwnd w) {
  detail::WindowState s;
  return snapshot(w, s) && s.iconic;
}

bool is_visible(Hwnd w) {
  detail::WindowState s;
  return snapshot(w, s) && s.visible;
}

void show_window(Hwnd w, Show how) { apply_show(w, how, true); }

void set_window_rect(Hwnd w, Rect r) {
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  apply_resize(w, r, true);
}

// A child's rect is relative to its parent's client area, as client_to_screen relies on. A window
// gone gives an empty rect.
Rect window_rect(Hwnd w) {
  detail::WindowState s;
  return snapshot(w, s) ? s.rect : Rect{};
}

Rect client_rect(Hwnd w) {
  detail::WindowState s;
  return snapshot(w, s) ? Rect{0, 0, s.rect.width(), s.rect.height()} : Rect{};
}

// Adds offsets up to the first window that is not a child, whose rect is on the screen. For a
// child at 10,20 in a top-level window at 100,50, point 1,2 becomes 11,22 and then 111,72. An
// unknown window leaves the point as it is.
Point client_to_screen(Hwnd w, Point p) {
  detail::WindowState s;
  while (snapshot(w, s)) {
    p.x += s.rect.left;
    p.y += s.rect.top;
    if (s.kind != WindowKind::child) break;
    w = s.parent;
  }
  return p;
}

Point screen_to_client(Hwnd w, Point p) {
  Point origin = client_to_screen(w, Point{});
  return Point{p.x - origin.x, p.y - origin.y};
}

void set_title(Hwnd w, std::string_view gbk_title) {
  detail::WindowState s;
  if (!edit(w, [&](WindowRecord& r) {
        r.state.title = std::string(gbk_title);
        s = r.state;
      }))
    return;
  detail::window_system().changed(s);
}

void raise(Hwnd w) {
  detail::WindowState s;
  if (!snapshot(w, s)) return;
  journal(w, "raise", s.rect);
  detail::window_system().raise(w);
}

void flash(Hwnd w) {
  detail::WindowState s;
  if (!snapshot(w, s)) return;
  journal(w, "flash", s.rect);
  detail::window_system().flash(w);
}

// The climb passes through parents of every kind, so the owner of a focused popup counts as
// foreground too.
bool is_foreground(Hwnd w) {
  if (!w) return false;
  // The focus window or one of its parents.
  for (Hwnd f = focus_window(); f; ) {
    if (f == w) return true;
    detail::WindowState s;
    if (!snapshot(f, s)) return false;
    f = s.parent;
  }
  return false;
}

bool set_icon(Hwnd w, std::span<const uint8_t> ico) {
  detail::WindowState s;
  if (!snapshot(w, s)) return false;
  std::string error;
  auto icon = read_icon(ico, &error);
  if (!icon || icon->image.indexed || icon->image.frames.empty()) {
    log_line("set_icon: the icon does not decode: %s", error.c_str());
    return false;
  }
  journal(w, "icon", s.rect);
  detail::window_system().set_icon(w, icon->image);
  return true;
}

std::string window_title(Hwnd w) {
  detail::WindowState s;
  return snapshot(w, s) ? s.title : std::string();
}

// A handle without a record clears the main window instead of being stored.
void set_main_window(Hwnd w) {
  std::lock_guard<std::recursive_mutex> lock(windows().mutex);
  windows().main = windows().records.count(w) ? w : 0;
}

Hwnd main_window() {
  std::lock_guard<std::recursive_mutex> lock(windows().mutex);
  return windows().main;
}

// A null rect means the whole client area. What lies outside the client is cut off, and if nothing
// remains, nothing is stored or journalled.
void invalidate(Hwnd w, const Rect* r) {
  Rect added;
  if (!edit(w, [&](WindowRecord& rec) {
        Rect client{0, 0, rec.state.rect.width(), rec.state.rect.height()};
        added = r ? intersect(*r, client) : client;
        if (added.empty()) return;
        rec.update.push_back(added);
        // Folding bounds the list at the price of repainting the gaps between the rectangles.
        if (rec.update.size() > kMaxUpdateRects) {
          Rect box;
          for (const Rect& u : rec.update) box = bounding(box, u);
          rec.update.assign(1, box);
        }
      }))
    return;
  if (added.empty()) return;
  JournalEntry e;
  e.kind = JournalKind::invalidate;
  e.owner = w;
  e.values = {added.left, added.top, added.right, added.bottom};
  Journal::record(std::move(e));
}

// Moves pixels already shown instead of repainting them; a positive dy moves the content up. The
// area is repainted whole whenever the move cannot be made.
void scroll_window(Hwnd w, const Rect& area, int dy) {
  Rect a;
  bool pending = false;
  if (!edit(w, [&](WindowRecord& rec) {
        a = intersect(area, Rect{0, 0, rec.state.rect.width(), rec.state.rect.height()});
        for (const Rect& u : rec.update) pending = pending || !intersect(u, a).empty();
      }))
    return;
  if (a.empty()) return;
  // What waits to be painted inside the area is not yet shown where the
  // move would take it from; an area cut by the client would bring in rows
  // the window never showed.
  if (dy == 0 || std::abs(dy) >= a.height() || pending || a != area ||
      !detail::window_system().scroll(w, a, dy)) {
    invalidate(w, &a);
    return;
  }
  // Only the strip uncovered by the move needs paint. With rows 0 to 100 and dy 30, rows 30 to 100
  // now show at 0 to 70, and 70 to 100 is invalidated; dy -30 invalidates 0 to 30.
  const Rect in = dy > 0 ? Rect{a.left, a.bottom - dy, a.right, a.bottom}
                         : Rect{a.left, a.top, a.right, a.top - dy};
  invalidate(w, &in);
}

std::vector<Rect> update_region(Hwnd w) {
  std::vector<Rect> out;
  edit(w, [&](WindowRecord& r) { out = r.update; });
  return out;
}

PaintScope::PaintScope(PaintScope&& other) noexcept
    : window_(other.window_), region_(std::move(other.region_)) {
  // The region was moved out as well, so presenting through the old scope does nothing.
  other.window_ = 0;
}

PaintScope begin_paint(Hwnd w) {
  std::vector<Rect> region;
  // The swap empties the record's list at the start of the paint, so an invalidation made while
  // painting is kept for the next pass.
  edit(w, [&](WindowRecord& r) { region.swap(r.update); });
  return PaintScope(w, std::move(region));
}

namespace {
std::atomic<uint64_t> g_presents{0};
}  // namespace

void PaintScope::present(const PixelView& frame) {
  if (region_.empty() || !frame.bits || !is_window(window_)) return;
  detail::window_system().present(window_, region_, frame);
  // Relaxed order is enough for a bare count; no other data is published through it.
  g_presents.fetch_add(1, std::memory_order_relaxed);
}

uint64_t detail::presents_so_far() { return g_presents.load(std::memory_order_relaxed); }

namespace detail {

bool window_state(Hwnd w, WindowState& out) { return snapshot(w, out); }

namespace {
// Whether the message the calling thread's innermost window procedure runs
// came from another process.
thread_local bool t_from_other_process = false;

// Sets the flag for one procedure call and puts the earlier value back, so calls nest: a handler
// of a foreign message that sends a local one sees true, the inner handler false, and the outer
// one true again.
struct Origin {
  bool before;
  explicit Origin(bool other) : before(std::exchange(t_from_other_process, other)) {}
  ~Origin() { t_from_other_process = before; }
};

// The window procedure of `w`, null for a window gone (or without one).
WindowProc* proc_of(Hwnd w) {
  std::lock_guard<std::recursive_mutex> lock(windows().mutex);
  auto it = windows().records.find(w);
  return it == windows().records.end() ? nullptr : it->second.proc;
}
}  // namespace

// Calls the procedure directly on the calling thread, whichever thread owns the window. The lock
// is held only to look the procedure up, not during the call.
intptr_t send_to_proc(Hwnd w, uint32_t id, uintptr_t wparam, uintptr_t lparam) {
  WindowProc* proc = proc_of(w);
  if (!proc) return 0;
  note_thread_activity();
  const Origin here(false);
  return proc->on_message(w, id, wparam, lparam);
}

intptr_t send_to_proc_from_other_process(Hwnd w, uint32_t id, uintptr_t wparam,
                                         uintptr_t lparam, bool copied) {
  WindowProc* proc = proc_of(w);
  if (!proc) return 0;
  // The window module's own messages, and copy-data whose record is not
  // here, carry what only this process may give.
  const bool own = id == msg::create || id == msg::destroy || id == msg::get_min_max ||
                   (id == msg::copy_data && !copied);
  // Messages outside the fixed list are left to the procedure's own judgement; those on it are
  // refused without asking.
  if (own || !proc->takes_from_other_process(id)) {
    static std::mutex logged_mutex;
    static auto* logged = new std::set<uint32_t>;  // never destroyed
    std::lock_guard<std::mutex> lock(logged_mutex);
    // The insert succeeds once per message number, so each number is logged once for the process,
    // whatever window it was meant for.
    if (logged->insert(id).second)
      log_line("message 0x%X from another process refused (window %u): it would carry an "
               "address of this process; later ones are refused silently",
               id, w);
    return 0;
  }
  note_thread_activity();
  const Origin there(true);
  return proc->on_message(w, id, wparam, lparam);
}

void on_system_show(Hwnd w, Show how) { apply_show(w, how, false); }

void take_focus_on_press(Hwnd w) {
  if (!on_ui_thread()) return;
  WindowState s;
  // Up to the top-level window the pressed child lies in.
  while (snapshot(w, s) && s.kind == WindowKind::child) w = s.parent;
  if (!can_take_focus(w, s) || window_system().holds_focus(w)) return;
  window_system().take_focus(w);
}

// Gives the focus to the nearest ancestor able to take it, else to the main window, else to none.
// The state is passed in because the window may have no record any more.
void hand_focus_back(const WindowState& gone) {
  if (!on_ui_thread()) return;
  WindowState s;
  Hwnd owner = 0;
  // Each snapshot refills s with the window just looked at, so s.parent is the next step up.
  for (Hwnd h = gone.parent; h && !owner && snapshot(h, s); h = s.parent)
    if (h != gone.hwnd && can_take_focus(h, s)) owner = h;
  const Hwnd main = main_window();
  if (!owner && main != gone.hwnd && can_take_focus(main, s)) owner = main;
  if (owner) window_system().take_focus(owner);
}

// The system reports a size only, so the stored left and top stay: a window at 100,50 given 300 by
// 200 ends at 400,250.
void on_system_resize(Hwnd w, Size client) {
  Rect r = window_rect(w);
  apply_resize(w, Rect{r.left, r.top, r.left + client.width, r.top + client.height}, false);
}

// The windows a pass of `owner` paints: visible, not minimised, with an
// update region.
std::vector<Hwnd> windows_to_paint(ThreadId owner) {
  std::vector<Hwnd> out;
  std::lock_guard<std::recursive_mutex> lock(windows().mutex);
  for (auto& [h, r] : windows().records)
    if (r.state.owner == owner && r.state.visible && !r.state.iconic && !r.update.empty() &&
        r.state.kind != WindowKind::message_only)
      out.push_back(h);
  return out;
}

// Clears a region the paint pass left untouched, which would otherwise put the window in every
// later pass. A list that differs from the one before holds new invalidations and stays.
void validate_if_unchanged(Hwnd w, const std::vector<Rect>& before) {
  edit(w, [&](WindowRecord& r) {
    if (r.update == before) r.update.clear();
  });
}

// Drops all records at once, with no destroy messages, journal entries or calls to the window
// system, unlike destroy_window. Queues are unbound after the lock is released.
void reset_windows() {
  std::vector<Hwnd> all;
  {
    std::lock_guard<std::recursive_mutex> lock(windows().mutex);
    for (auto& [h, r] : windows().records) all.push_back(h);
    windows().records.clear();
    windows().main = 0;
  }
  for (Hwnd h : all) unbind_window_queue(h);
}

}  // namespace detail
// Meaningful only inside a window procedure, and only for the calling thread; elsewhere it is
// false.
bool message_from_other_process() { return detail::t_from_other_process; }

}  // namespace plat
