// The web view on a display with a real engine: the page is the engine's
// child window of the frame's X11 window (platform/web_engine.h), placed over
// the view's rectangle.  The platform's own child window of the view keeps
// the rectangle and receives the view's completions; it is hidden under a
// page and shows white (the engine's empty page) where there is none.
//
// Every engine event is queued and handled at the owner's next pass, one a
// pass: the navigation hook decides each navigation the page makes (links,
// frames, scripts, new windows) before the engine takes it, and completion
// and errors are reported as the other backends report them.  The engine is
// loaded when a view is first shown once the program's first picture is on
// the screen (a view made later joins a running engine at once) with a page
// the navigation hook allowed, in its host process when the host is
// installed (platform/web_engine_wire.h); until then, and until the host
// has made the view's page, the view's window shows the engine's empty
// page, white.  Nothing waits for the host: the loop runs on (the table
// plays on) while the views' navigations wait for its start and then follow
// the making of their pages to the host, and its answers are read when it
// writes; a host that has not opened its engine within 20 seconds, or not
// made a page within as long, is ended, and the views become link panels
// saying so.  Commands and clicks go to the page without waiting for its
// answer.  An engine that cannot start leaves a link panel in the view's
// place, saying so.  A host that ends otherwise is reaped and started again
// once, when a view is next shown, and the views load their pages again;
// when the second one ends too, the views become link panels.  The engine
// is run when it asks for it (its waker posts a pump to a view's window),
// and from a slow timer of a view's window while the host's start or the
// making of the view's page is waited for, which watches the host's time.
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/canvas.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "platform/gbk.h"
#include "platform/log.h"
#include "platform/message_queue.h"
#include "platform/messages.h"
#include "platform/presenter.h"
#include "platform/timer.h"
#include "platform/web_engine.h"
#include "platform/web_engine_wire.h"
#include "platform/web_view.h"
#include "platform/web_view_window.h"
#include "platform/window.h"
#include "platform/window_system.h"

namespace plat {

namespace {

namespace we = web_engine;

constexpr uint32_t kPumpTimer = 1;
constexpr uint32_t kPumpMs = 1000;
// The engine joins a view made before the first picture once one is on the
// screen: looked for every 20 ms, for at most 5 s.
constexpr uint32_t kBindTimer = 2;
constexpr uint32_t kBindPollMs = 20;
constexpr int kBindPollLimit = 250;
// Posted by the engine's waker to the window of one view.
constexpr uint32_t kPumpMessage = msg::user + 0x71;
// How long the host may take to open its engine (program time: the views'
// timers watch it).
constexpr uint32_t kHostStartMs = 20000;
constexpr uint32_t kEmptyPageColour = 0xFFFFFF;  // COLORREF
// Host processes started in a run: the first, and one in its place.
constexpr int kHostStarts = 2;
// The link panel's line when the engine failed (what failed, in the
// player's words; the log has the reason).
constexpr const char* kEngineFailedNote = "网页引擎未能启动，请在浏览器中查看";
constexpr const char* kHostEndedNote = "网页引擎意外退出，请在浏览器中查看";

class EngineWebView;
void check_engine_start();

// The engine of the process: opened once, on the first view shown; in the
// client's process never closed (GTK cannot be unloaded), in its host
// process replaced once when the host ends.  Null with the reason when it
// cannot start, and while its host starts.
struct EngineSlot {
  bool tried = false;
  we::Engine* engine = nullptr;
  detail::EngineProcess* process = nullptr;  // the engine, when in its host
  bool starting = false;  // the host has not said yet whether its engine opened
  uint32_t start_tick = 0;
  std::vector<EngineWebView*> starting_views;  // views waiting for that
  int host_starts = 0;
  std::string failure;
  std::string note;  // the link panels' line (GBK)
  // The views' windows (UI thread), bound or waiting for the host's start;
  // the waker posts to the first of them.
  std::vector<Hwnd> views;
  std::vector<EngineWebView*> bound;  // the views holding a page
  std::atomic<Hwnd> pump_target{0};
  bool waking = false;  // the engine's waker runs
};

EngineSlot& slot() {
  static EngineSlot s;
  return s;
}

// The engine's waker thread posts into the platform: it runs from a view's
// binding to the platform's shutdown, never beyond (the engine itself stays
// for the process).
void start_waker(EngineSlot& s) {
  we::Engine* engine = s.process ? s.process : s.engine;
  if (!engine || s.waking) return;
  engine->set_waker([] {
    if (Hwnd target = slot().pump_target.load()) post_message(target, kPumpMessage, 0, 0);
  });
  s.waking = true;
}

bool engine_switched_off() {
  const char* off = std::getenv("TAVREL_WEB_ENGINE");
  return off && std::string(off) == "off";
}

// Beside the program, or where TAVREL_WEB_ENGINE names the module.
std::string engine_module_path() {
  std::string path = gbk::to_utf8(folders().program) + we::kModuleFile;
  if (const char* named = std::getenv("TAVREL_WEB_ENGINE"); named && *named) path = named;
  return path;
}

// The engine's host program beside the module, when it is to be used
// (TAVREL_WEB_HOST=off keeps the engine in this process); "" for none.
// The engine in this process is a developer's mode: the build always puts
// the host beside the module, and only a test of the engine module itself
// runs it without its host.  GTK then runs on the UI thread, so making,
// loading and dropping a page are calls the UI thread makes and waits for:
// the rule that nothing of the engine is awaited holds in the host mode.
std::string engine_host_path(const std::string& module) {
  const std::string host = module.substr(0, module.rfind('/') + 1) + we::wire::kHostFile;
  const char* host_env = std::getenv("TAVREL_WEB_HOST");
  if (::access(host.c_str(), X_OK) != 0 || (host_env && std::string(host_env) == "off"))
    return "";
  return host;
}

// Whether an engine may start here: none when it is switched off, neither
// its host nor its module is installed, or it failed already (opening it
// then costs nothing and gives the link panel).
bool engine_may_start() {
  const EngineSlot& s = slot();
  if (s.tried) return s.engine != nullptr || s.starting;
  if (engine_switched_off()) return false;
  const std::string module = engine_module_path();
  return ::access(module.c_str(), F_OK) == 0 || !engine_host_path(module).empty();
}

we::Engine* open_engine(const std::string& display) {
  EngineSlot& s = slot();
  if (s.tried) return s.engine;
  s.tried = true;
  if (engine_switched_off()) {
    s.failure = "switched off by TAVREL_WEB_ENGINE";
    return nullptr;
  }
  const std::string path = engine_module_path();
  // The engine runs in its host process when the host lies beside the
  // module (TAVREL_WEB_HOST=off keeps it in this process).
  const std::string host = engine_host_path(path);
  if (!host.empty()) {
    ++s.host_starts;
    s.process = detail::start_engine_process(host, path, display, &s.failure);
    if (!s.process) {
      s.note = kEngineFailedNote;
      return nullptr;
    }
    // Its engine opens while the loop runs on: the views wait for it
    // (check_engine_start), woken when the host writes.
    s.starting = true;
    s.start_tick = Clock::tick_ms();
    start_waker(s);
    return nullptr;
  } else {
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
      const char* why = ::dlerror();
      s.failure = why ? why : "the module cannot be loaded";
      return nullptr;
    }
    auto open = reinterpret_cast<we::OpenFn>(::dlsym(module, we::kOpenSymbol));
    if (!open) {
      s.failure = "the module has no " + std::string(we::kOpenSymbol);
      return nullptr;
    }
    s.engine = open(we::kInterfaceVersion, display.c_str(), &s.failure);
  }
  // A module that is there but does not run is told to the player; one
  // that is not installed leaves the link panels as they are.
  if (!s.engine && s.note.empty() && ::access(path.c_str(), F_OK) == 0) s.note = kEngineFailedNote;
  return s.engine;
}

// A GBK text as a script's string literal.
std::string script_string(std::string_view gbk_text) {
  std::string out = "\"";
  for (unsigned char c : gbk::to_utf8(gbk_text)) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default:
        if (c < 0x20) {
          char b[8];
          std::snprintf(b, sizeof b, "\\u%04x", c);
          out += b;
        } else {
          out += char(c);
        }
    }
  }
  return out + "\"";
}

// Header lines of a header block ("A: 1\r\nB: 2\r\n").
std::vector<std::string> header_lines(const std::string& headers) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < headers.size()) {
    size_t end = headers.find_first_of("\r\n", start);
    if (end == std::string::npos) end = headers.size();
    if (end > start) lines.push_back(headers.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

class EngineWebView : public detail::WebViewWindow {
 public:
  explicit EngineWebView(Events events) : WebViewWindow(events), panel_events_(std::move(events)) {}

  ~EngineWebView() override {
    if (window()) {
      kill_timer(window(), kPumpTimer);
      kill_timer(window(), kBindTimer);
    }
    Unregister();
    page_.reset();
    *alive_ = false;
  }

  intptr_t OnWindowMessage(Hwnd self, uint32_t id, uintptr_t, uintptr_t) override {
    if (id == kPumpMessage) Run();
    if (id == msg::paint) PaintEmptyPage(self);
    return 0;
  }

  // The view is made at once; the engine joins it at once when it runs
  // already, else when the view is shown once the program's first picture
  // is on the screen, so that loading the engine never delays it and a
  // view never shown starts nothing.  Until then navigations wait.
  bool Create(Hwnd parent, Rect r, std::string* error) {
    if (!CreateWindow(parent, r, "web engine view", true)) return false;
    Hwnd top = parent;
    for (detail::WindowState st; detail::window_state(top, st) && st.kind == WindowKind::child;)
      top = st.parent;
    if (!detail::window_system().native_window(top, display_, xid_)) {
      *error = "the frame has no X11 window";
      return false;
    }
    top_ = top;
    parent_ = parent;
    rect_ = r;
    if (slot().engine) return Bind(error);
    ScheduleBind();
    return true;
  }

  void navigate(std::string url, const NavigateExtras& extras) override {
    if (fallback_) return fallback_->navigate(std::move(url), extras);
    if (!page_) {
      // Asked now, as with the engine running: a page the hook refuses
      // starts no engine.  What it allows waits for the engine.
      std::weak_ptr<bool> alive = alive_;
      if (AskBeforeNavigate(url)) return;
      if (alive.expired() || !*alive.lock()) return;  // the answer closed the view
      if (page_ || fallback_) return page_ ? Load(url, extras) : fallback_->navigate(url, extras);
      waiting_.push_back({std::move(url), extras});
      ScheduleBind();
      return;
    }
    if (AskBeforeNavigate(url)) return;
    Load(url, extras);
  }

  // The engine's host ended: the page is gone with it.  The view loads its
  // page again when an engine next joins it (or shows it as a link panel).
  void LoseEngine() {
    if (window()) kill_timer(window(), kPumpTimer);
    Unregister();
    page_.reset();
    engine_ = nullptr;
    queue_.clear();
    approved_.clear();
    page_made_ = false;
    ShowWindow(visible_);
    if (!last_.first.empty()) waiting_.insert(waiting_.begin(), last_);
    last_ = {};
  }

  // The engine joins the view at the next chance while it is shown and a
  // page the hook allowed waits for it (without an engine to start, the
  // link panel takes the view's place as before, page or not).
  void ScheduleBind() {
    if (page_ || fallback_ || awaiting_start_ || !window() || !visible_) return;
    if (waiting_.empty() && engine_may_start()) return;
    set_timer(window(), kBindTimer, kBindPollMs, [this](Hwnd, uint32_t) {
      if (!visible_) {  // hidden meanwhile: nothing starts until it shows
        kill_timer(window(), kBindTimer);
        return;
      }
      if (detail::presents_so_far() == 0 && ++bind_polls_ < kBindPollLimit) return;
      BindOrFallBack();
    });
  }

 private:
  // Binds the engine, or makes the link panel in its place when it cannot
  // start; what was asked meanwhile goes to whichever took the view.
  void BindOrFallBack() {
    if (window()) kill_timer(window(), kBindTimer);
    if (page_ || fallback_ || awaiting_start_) return;
    std::string why;
    std::weak_ptr<bool> alive = alive_;
    // A host that ends while the page is made is replaced as one that ends
    // later would be: the second try starts its successor.
    for (int tries = 0; tries < 2; ++tries) {
      if (Bind(&why)) return;
      if (alive.expired() || !*alive.lock()) return;
      if (slot().starting) {  // its host starts: the view waits for it
        AwaitStart();
        return;
      }
      if (slot().tried) break;  // no host to start in its place
    }
    FallBack(why, slot().note);
  }

  // The link panel in the engine's place, showing `note`; what was asked
  // meanwhile goes to it.
  void FallBack(const std::string& why, const std::string& note) {
    if (window()) kill_timer(window(), kPumpTimer);
    Unregister();
    std::weak_ptr<bool> alive = alive_;
    log_line("web view: no web engine (%s); the page shows as a link panel", why.c_str());
    // The pages waiting were allowed when asked for: the panel does not ask
    // the hook about them again.
    Events events = panel_events_;
    auto allowed = std::make_shared<std::multiset<std::string>>();
    for (const auto& waiting : waiting_) allowed->insert(waiting.first);
    events.before_navigate = [allowed, ask = panel_events_.before_navigate](std::string_view url) {
      if (auto it = allowed->find(std::string(url)); it != allowed->end()) {
        allowed->erase(it);
        return false;
      }
      return ask && ask(url);
    };
    fallback_ = create_link_panel(parent_, rect_, std::move(events), note);
    if (!fallback_) return;
    ShowWindow(false);
    fallback_->show(visible_);
    for (auto& [url, extras] : std::exchange(waiting_, {})) {
      fallback_->navigate(url, extras);
      if (alive.expired() || !*alive.lock()) return;  // the answer closed the view
    }
  }

  bool Bind(std::string* error);

  // The engine's host starts: the view waits for its answer, woken when
  // the host writes, its slow timer watching the start's time.  Posted once
  // now too, in case the host wrote before the view listened.
  void AwaitStart() {
    EngineSlot& s = slot();
    awaiting_start_ = true;
    if (std::find(s.starting_views.begin(), s.starting_views.end(), this) ==
        s.starting_views.end())
      s.starting_views.push_back(this);
    Register();
    set_timer(window(), kPumpTimer, kPumpMs, [this](Hwnd, uint32_t) { Run(); });
    post_message(window(), kPumpMessage, 0, 0);
  }

  // The engine's pumps (and, while its host starts, the look at its answer)
  // come to the views' windows.
  void Register() {
    if (registered_) return;
    EngineSlot& s = slot();
    registered_ = window();
    s.views.push_back(registered_);
    if (s.pump_target.load() == 0) s.pump_target = registered_;
  }

  void Unregister() {
    EngineSlot& s = slot();
    std::erase(s.bound, this);
    std::erase(s.starting_views, this);
    if (!registered_) return;
    // The waker's pumps go to another view from now; one is due there,
    // in case a pump posted here is lost with this window.
    std::erase(s.views, registered_);
    registered_ = 0;
    const Hwnd target = s.views.empty() ? 0 : s.views.front();
    if (s.pump_target.exchange(target) != target && target)
      post_message(target, kPumpMessage, 0, 0);
  }

  // Runs the engine; an engine whose host ended is put aside (this view
  // may then hold no page).
  void PumpEngine(uint32_t wait_ms);

  // The waker's pump, or the slow timer's: the engine runs, or the host's
  // start is looked at.
  void Run() {
    if (engine_) PumpEngine(0);
    else if (awaiting_start_) check_engine_start();
  }

 public:
  // The host's start is over: the view binds the engine, or becomes the
  // link panel.
  void StartEnded() {
    awaiting_start_ = false;
    if (window()) kill_timer(window(), kPumpTimer);
    BindOrFallBack();
  }

 private:
  // A command or a click needs the page now: the engine joins at once, or
  // the link panel takes its place; with no page allowed yet there is
  // nothing to ask and nothing starts.  False when the view is gone: the
  // answer to a navigation that waited for the engine closed it.
  bool Join() {
    if (page_ || fallback_ || waiting_.empty() || awaiting_start_) return true;
    std::weak_ptr<bool> alive = alive_;
    BindOrFallBack();
    return !alive.expired() && *alive.lock();
  }

  void Load(const std::string& url, const NavigateExtras& extras) {
    if (gbk::starts_with_ascii_nocase(url, "javascript:")) {
      page_->run_script(gbk::to_utf8(std::string_view(url).substr(11)));
      return;
    }
    const std::string utf8 = gbk::to_utf8(url);
    approved_.insert(utf8);
    if (!extras.frame.empty()) log_line("web view: target frame ignored: %s", extras.frame.c_str());
    const auto headers = header_lines(extras.headers);
    // The page loaded again should its engine be replaced: a form is not
    // sent twice.
    last_ = {};
    if (extras.post_data.empty()) {
      last_ = {url, extras};
      page_->load(utf8, headers);
    } else {
      page_->post(utf8, std::string(extras.post_data.begin(), extras.post_data.end()), headers);
    }
  }

 public:
  void refresh(int level) override {
    if (fallback_) fallback_->refresh(level);
    else if (page_) page_->reload(level >= 3);
  }

  // A page takes a command through its function tavrelCommand(text).  The
  // script goes to the page (behind its making and its loads) and its
  // answer is not waited for.
  bool run_command(std::string_view command) override {
    if (!Join()) return false;
    if (!page_) return fallback_ && fallback_->run_command(command);
    page_->run_script("(function(c){if(typeof window.tavrelCommand!=='function')return false;"
                      "window.tavrelCommand(c);return true;})(" +
                      script_string(command) + ")");
    return true;
  }

  bool click_element_by_text(std::string_view text) override {
    if (!Join()) return false;
    if (!page_) return fallback_ && fallback_->click_element_by_text(text);
    page_->run_script(
        "(function(t){var all=document.getElementsByTagName('*'),hit=[];"
        "for(var i=0;i<all.length;i++)if(all[i].innerText===t)hit.push(all[i]);"
        "for(var j=0;j<hit.length;j++)hit[j].click();return hit.length;})(" +
        script_string(text) + ")");
    return true;
  }

  void move(Rect r) override {
    MoveWindow(r);
    rect_ = r;
    if (fallback_) fallback_->move(r);
    Place();
  }

  void show(bool visible) override {
    visible_ = visible;
    ShowWindow(visible && !page_made_ && !fallback_);
    if (fallback_) fallback_->show(visible);
    Place();
    if (visible) ScheduleBind();
  }

 protected:
  void OnCompletion() override {
    if (queue_.empty() || !page_) return;
    Event e = std::move(queue_.front());
    queue_.pop_front();
    if (!queue_.empty()) PostCompletion();
    if (e.kind == Event::Kind::not_made) {
      // The host did not make the page: the link panel takes the view.
      LoseEngine();
      FallBack(e.url, kEngineFailedNote);
      return;
    }
    const std::string url = gbk::from_utf8(e.url);
    if (e.kind == Event::Kind::decide) {
      bool allow;
      if (approved_.erase(e.url) || approved_.erase(e.url + "/") ||
          (!e.url.empty() && e.url.back() == '/' &&
           approved_.erase(e.url.substr(0, e.url.size() - 1)))) {
        allow = true;  // asked before it was loaded
      } else {
        std::weak_ptr<bool> alive = alive_;
        allow = !AskBeforeNavigate(url);
        if (alive.expired() || !*alive.lock()) return;
        if (!page_) return;  // its engine ended meanwhile
      }
      page_->decide(e.id, allow);
      return;
    }
    Report(url, e.status);  // the last act: the view may be gone
  }

 private:
  struct Event {
    enum class Kind { decide, finished, not_made } kind;
    uint64_t id;
    std::string url;  // UTF-8 (not_made: why)
    int status;
  };

  void Queue(Event e) {
    queue_.push_back(std::move(e));
    if (queue_.size() == 1) PostCompletion();
  }

  // No page in the view (none asked for, or the hook refused it, or the
  // engine not there yet): the engine's empty page, white, as it would show.
  void PaintEmptyPage(Hwnd self) {
    PaintScope scope = begin_paint(self);
    const Rect client = client_rect(self);
    if (client.empty()) return;
    Surface surface(client.width(), client.height());
    Canvas(surface).fill_rect(Rect{0, 0, client.width(), client.height()}, kEmptyPageColour);
    scope.present(surface.view());
  }

  // The view's rectangle in the frame's coordinates: the offsets of the
  // child windows between the view and the frame are added.
  void Place() {
    if (!page_) return;
    int x = rect_.left, y = rect_.top;
    detail::WindowState st;
    Hwnd w = detail::window_state(window(), st) ? st.parent : 0;
    while (w && w != top_ && detail::window_state(w, st) && st.kind == WindowKind::child) {
      x += st.rect.left;
      y += st.rect.top;
      w = st.parent;
    }
    page_->place(x, y, rect_.width(), rect_.height(), visible_);
  }

  Events panel_events_;  // for the link panel in the engine's place
  we::Engine* engine_ = nullptr;
  Hwnd registered_ = 0;  // the window in the slot's list of views
  std::unique_ptr<we::Page> page_;
  std::unique_ptr<WebView> fallback_;  // the link panel, when the engine did not start
  std::vector<std::pair<std::string, NavigateExtras>> waiting_;  // until the engine joins
  std::pair<std::string, NavigateExtras> last_;  // the last page loaded (not posted)
  int bind_polls_ = 0;
  std::string display_;
  unsigned long xid_ = 0;
  Hwnd parent_ = 0;
  Hwnd top_ = 0;
  Rect rect_;
  bool visible_ = true;
  bool awaiting_start_ = false;  // for the engine's host to open its engine
  std::deque<Event> queue_;
  std::multiset<std::string> approved_;
  bool page_made_ = false;  // the page's window is there (its host made it)
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The engine's host ended: every view drops its page, the engine goes, and
// a host is started again in its place when a view is next shown, once a
// run; after that the views become link panels.
void on_host_ended() {
  EngineSlot& s = slot();
  if (s.starting || !s.process || !s.process->ended()) return;
  const std::string reason = s.process->end_reason();
  if (s.waking) s.engine->set_waker(nullptr);  // joins its thread
  s.waking = false;
  const std::vector<EngineWebView*> views = s.bound;
  for (EngineWebView* v : views) v->LoseEngine();
  const bool unanswered = s.process->unanswered();
  delete s.process;
  s.process = nullptr;
  s.engine = nullptr;
  if (unanswered) {
    // A host that hangs would hang again: the pages show as link panels.
    s.failure = "its host did not make a page in time";
    s.note = kEngineFailedNote;
    log_line("web engine: its host did not make a page in time; pages show as link panels");
  } else if (s.host_starts < kHostStarts) {
    log_line("web engine: its host ended (%s); another starts when a page is shown",
             reason.empty() ? "no reason given" : reason.c_str());
    s.tried = false;
  } else {
    s.failure = "its host ended again (" + reason + ")";
    s.note = kHostEndedNote;
    log_line("web engine: its host ended again (%s); pages show as link panels",
             reason.empty() ? "no reason given" : reason.c_str());
  }
  for (EngineWebView* v : views) v->ScheduleBind();
}

// Looks at the host's answer while it starts (a view's pump or slow timer).
// Once it opened its engine the views waiting bind it; when it failed, or did
// not answer in time (it is then ended), they become link panels.  A view's
// answer may close another (it leaves the list), or a host that ends at once
// may begin another start, which the rest then wait for.
void check_engine_start() {
  EngineSlot& s = slot();
  if (!s.starting) return;
  std::string why;
  auto state = s.process->start(&why);
  if (state == detail::EngineProcess::Start::under_way) {
    if (ticks_since(s.start_tick, Clock::tick_ms()) < kHostStartMs) return;
    s.process->abandon_start();
    state = s.process->start(&why);
  }
  s.starting = false;
  if (state == detail::EngineProcess::Start::ready) {
    s.engine = s.process;
  } else {
    if (s.waking) s.process->set_waker(nullptr);  // joins its thread
    s.waking = false;
    delete s.process;
    s.process = nullptr;
    s.failure = why;
    s.note = kEngineFailedNote;
  }
  while (!s.starting && !s.starting_views.empty()) {
    EngineWebView* v = s.starting_views.front();
    s.starting_views.erase(s.starting_views.begin());
    v->StartEnded();
  }
}

void EngineWebView::PumpEngine(uint32_t wait_ms) {
  engine_->pump(wait_ms);
  if (slot().process && slot().process->ended()) on_host_ended();
}

bool EngineWebView::Bind(std::string* error) {
  engine_ = open_engine(display_);
  if (!engine_) {
    *error = slot().failure;
    return false;
  }
  start_waker(slot());
  std::weak_ptr<bool> alive = alive_;
  we::PageEvents events;
  events.decide = [this, alive](uint64_t id, const std::string& url) {
    if (alive.expired() || !*alive.lock()) return;
    Queue(Event{Event::Kind::decide, id, url, 0});
  };
  events.finished = [this, alive](const std::string& url, int status) {
    if (alive.expired() || !*alive.lock()) return;
    Queue(Event{Event::Kind::finished, 0, url, status});
  };
  events.script_done = [](uint64_t, bool ok, const std::string& result) {
    if (!ok) log_line("web view: a script of the page failed: %s", result.c_str());
  };
  // Made by the engine's host: the page's window takes the view's place
  // once it is there; a page not made leaves the link panel.
  events.made = [this, alive](bool ok, const std::string& why) {
    if (alive.expired() || !*alive.lock()) return;
    if (ok) {
      page_made_ = true;
      if (window()) kill_timer(window(), kPumpTimer);  // nothing left to watch
      ShowWindow(false);
    } else {
      Queue(Event{Event::Kind::not_made, 0, "the page was not made: " + why, 0});
    }
  };
  page_ = engine_->create_page(xid_, std::move(events), error);
  if (!page_) {
    engine_ = nullptr;
    on_host_ended();  // when it ended meanwhile: another may start
    return false;
  }
  // In the client's process the page is there at once.
  page_made_ = slot().process == nullptr;
  if (page_made_) ShowWindow(false);  // the page's window takes the view's place
  Place();
  // The slow timer watches the host's time to make the page; the waker
  // pumps for everything else.
  if (!page_made_) set_timer(window(), kPumpTimer, kPumpMs, [this](Hwnd, uint32_t) { Run(); });
  Register();
  slot().bound.push_back(this);
  // The hook allowed them when they were asked for.
  for (auto& [url, extras] : std::exchange(waiting_, {})) Load(url, extras);
  PumpEngine(0);  // the watcher looks at the new page's sources
  return true;
}

}  // namespace

namespace detail {

void stop_web_engine_waker() {
  EngineSlot& s = slot();
  s.pump_target = 0;
  s.views.clear();
  we::Engine* engine = s.process ? s.process : s.engine;
  if (engine && s.waking) engine->set_waker(nullptr);  // joins its thread
  s.waking = false;
}

std::string web_engine_note() { return slot().note; }

std::unique_ptr<WebView> create_engine_web_view(Hwnd parent, Rect r, WebView::Events events,
                                                std::string* why) {
  // An engine known not to start gives the link panel at once.
  if (slot().tried && !slot().engine && !slot().starting) {
    *why = slot().failure;
    return nullptr;
  }
  auto view = std::make_unique<EngineWebView>(std::move(events));
  if (!view->Create(parent, r, why)) return nullptr;
  return view;
}

}  // namespace detail

}  // namespace plat
