// The recording web view of tests and CI, and the choice of backend.
#include "platform/web_view.h"

#include <deque>
#include <map>
#include <mutex>

#include "platform/journal.h"
#include "platform/log.h"
#include "platform/layer_reset.h"
#include "platform/messages.h"
#include "platform/process.h"
#include "platform/web_view_window.h"
#include "platform/window.h"
#include "platform/window_system.h"

namespace plat {
namespace {

// Picks the backend for a new web view, supplies the headless recorder, and implements the child
// window that backends derive from. In the recorder, a navigation that the hook lets through is
// queued in pending_ and a message is posted to the view's own window; on_message turns that
// message into OnCompletion, which takes one entry and reports it through the owner's events. The
// scripted errors are shared by all recorders under g_errors_mutex and stay until reset_web_views.
// Owner events may destroy the view, so the code around them works on copies.
std::mutex g_errors_mutex;
std::map<std::string, int> g_scripted_errors;

std::optional<int> scripted_error(const std::string& url) {
  std::lock_guard<std::mutex> lock(g_errors_mutex);
  auto it = g_scripted_errors.find(url);
  if (it == g_scripted_errors.end()) return std::nullopt;
  return it->second;
}

// Journals every call; a page taken completes (or fails as scripted) at the
// owner's next pass.  Commands and clicks are taken once a page completed.
class RecordingWebView : public detail::WebViewWindow {
 public:
  RecordingWebView(Events events) : WebViewWindow(std::move(events)) {}

  bool Create(Hwnd parent, Rect r) {
    if (!CreateWindow(parent, r, "web view", false)) return false;
    Record("create", "", {r.left, r.top, r.right, r.bottom});
    return true;
  }

  void navigate(std::string url, const NavigateExtras& extras) override {
    Record("navigate", url, {extras.flags, int64_t(extras.post_data.size())});
    if (!extras.frame.empty() || !extras.headers.empty()) {
      JournalEntry e = Entry("navigate extras", extras.frame);
      e.values = {int64_t(extras.headers.size())};
      Journal::record(std::move(e));
    }
    if (AskBeforeNavigate(url)) {
      Record("cancel", url, {});
      return;
    }
    // A cancelled navigation has returned by now, so the earlier page and its loaded_ state
    // survive it. From here until the completion, commands and clicks return false.
    loaded_ = false;
    current_ = url;
    // The scripted status is read now, not at completion: an error scripted after this call
    // affects only later navigations.
    pending_.push_back(Pending{url, scripted_error(url).value_or(0)});
    PostCompletion();
  }

  void refresh(int level) override {
    Record("refresh", current_, {level});
    if (current_.empty()) return;
    // A reload is queued with status 0 without looking up scripted errors, and loaded_ keeps its
    // value until the completion.
    pending_.push_back(Pending{current_, 0});
    PostCompletion();
  }

  bool run_command(std::string_view command) override {
    Record("command", std::string(command), {loaded_ ? 1 : 0});
    return loaded_;
  }

  bool click_element_by_text(std::string_view text) override {
    Record("click", std::string(text), {loaded_ ? 1 : 0});
    return loaded_;
  }

  void move(Rect r) override {
    Record("move", "", {r.left, r.top, r.right, r.bottom});
    MoveWindow(r);
  }

  void show(bool visible) override {
    Record("show", "", {visible ? 1 : 0});
    ShowWindow(visible);
  }

 protected:
  void OnCompletion() override {
    if (pending_.empty()) return;
    const Pending p = pending_.front();
    // Each queued entry has its own posted message, so a stale entry is still removed here. With
    // "a" and then "b" navigated before the next pass, the first completion drops "a" with no
    // journal entry and the second reports "b".
    pending_.pop_front();
    if (p.url != current_) return;  // a later navigation replaced it
    if (p.status != 0) Record("error", p.url, {p.status});
    Record("complete", p.url, {});
    loaded_ = p.status == 0;
    // Comes last because a handler may destroy the view. loaded_ is already set, so a handler that
    // runs a command finds the page taken; p is a local copy, so its url outlives the view.
    Report(p.url, p.status);
  }

 private:
  struct Pending {
    std::string url;
    int status;
  };

  JournalEntry Entry(const char* what, const std::string& detail) const {
    JournalEntry e;
    e.kind = JournalKind::web_view;
    e.owner = window();
    e.text = what;
    e.detail = detail;
    return e;
  }
  void Record(const char* what, const std::string& detail, std::vector<int64_t> values) const {
    JournalEntry e = Entry(what, detail);
    e.values = std::move(values);
    Journal::record(std::move(e));
  }

  std::string current_;
  bool loaded_ = false;
  std::deque<Pending> pending_;
};

}  // namespace

std::unique_ptr<WebView> create_web_view(Hwnd parent, Rect r, WebView::Events events) {
  if (detail::window_system().draws_child_windows()) {
    std::string why;
    // The events are copied, not moved, because the link panel below needs them when the engine
    // gives no view.
    if (auto view = detail::create_engine_web_view(parent, r, events, &why)) return view;
    // Once a process: every later view falls back the same way.
    static bool said = false;
    if (!said) log_line("web view: no web engine (%s); pages show as link panels", why.c_str());
    said = true;
    return create_link_panel(parent, r, std::move(events), detail::web_engine_note());
  }
  auto view = std::make_unique<RecordingWebView>(std::move(events));
  if (!view->Create(parent, r)) return nullptr;
  return view;
}

void script_web_view_error(std::string url, int status) {
  std::lock_guard<std::mutex> lock(g_errors_mutex);
  g_scripted_errors[std::move(url)] = status;
}

namespace detail {

void reset_web_views() {
  stop_web_engine_waker();
  std::lock_guard<std::mutex> lock(g_errors_mutex);
  g_scripted_errors.clear();
}

// ---- the window both backends live in ---------------------------------------

namespace {
// on_message consumes this number before OnWindowMessage, so a derived class that used it for a
// message of its own would never receive it.
constexpr uint32_t kCompletionMessage = msg::user + 1;
}

WebViewWindow::WebViewWindow(WebView::Events events)
    : events_(std::move(events)), alive_(std::make_shared<bool>(true)) {}

WebViewWindow::~WebViewWindow() {
  *alive_ = false;
  // The window may already be gone, which leaves hwnd_ at 0 or no longer a window.
  if (hwnd_ && is_window(hwnd_)) destroy_window(hwnd_);
}

bool WebViewWindow::CreateWindow(Hwnd parent, Rect r, const char* class_name, bool visible) {
  if (!is_window(parent)) return false;
  WindowParams p;
  p.kind = WindowKind::child;
  p.parent = parent;
  p.rect = r;
  p.visible = visible;
  // The window calls back through this pointer, so the view must outlive its window; the
  // destructor destroys the window for that reason.
  hwnd_ = create_window(WindowClass{class_name}, p, this);
  return hwnd_ != 0;
}

void WebViewWindow::MoveWindow(Rect r) {
  if (hwnd_) set_window_rect(hwnd_, r);
}

void WebViewWindow::ShowWindow(bool visible) {
  if (hwnd_) show_window(hwnd_, visible ? Show::show : Show::hide);
}

bool WebViewWindow::AskBeforeNavigate(const std::string& url) {
  return events_.before_navigate && events_.before_navigate(url);
}

void WebViewWindow::OpenInBrowser(const std::string& url) {
  if (events_.open_in_browser) {
    // The handler runs from a copy, since destroying the view would also destroy the function
    // being called.
    const WebView::Events events = events_;
    events.open_in_browser(url);
    return;
  }
  // Watched to its end, its failure logged whenever it comes; the watch
  // goes with the view.
  if (auto watch = open_with_default_handler_watched(url, [](bool) {}))
    openers_.push_back(std::move(watch));
}

void WebViewWindow::PostCompletion() {
  if (hwnd_) post_message(hwnd_, kCompletionMessage, 0, 0);
}

// The events may destroy the view: nothing of it is touched after one.
void WebViewWindow::Report(const std::string& url, int status) {
  // The shared flag stays readable after the view is gone; the destructor sets it to false. A view
  // destroyed in navigate_error therefore gets no document_complete. The url must not be a string
  // owned by the view, as it is used again after that handler.
  const std::shared_ptr<bool> alive = alive_;
  const WebView::Events events = events_;
  if (status != 0 && events.navigate_error) {
    events.navigate_error(url, status);
    if (!*alive) return;
  }
  if (events.document_complete) events.document_complete(url);
}

intptr_t WebViewWindow::on_message(Hwnd self, uint32_t id, uintptr_t w, uintptr_t l) {
  if (id == kCompletionMessage) {
    // The view may no longer exist when this returns, so no member is touched afterwards.
    OnCompletion();
    return 0;
  }
  if (id == msg::destroy) {
    // With the handle cleared, later moves, shows and completion posts do nothing.
    if (self == hwnd_) hwnd_ = 0;
    return 0;
  }
  return OnWindowMessage(self, id, w, l);
}

}  // namespace detail
}  // namespace plat
