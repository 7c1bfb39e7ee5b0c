// The web engine module: WebKitGTK pages, each in a GTK pop-up window that is
// made a child of the client's X11 frame window.  The X server then draws the
// page over the frame's picture and gives the page its own mouse and keys.
// GLib's main context is run only from Engine::pump, on the client's UI
// thread; every signal handler only forwards to the platform's events.
// Between pumps a watcher thread polls what the context waits for (its file
// descriptors and next timeout, as GLib gives them after each pump) and asks
// the client for the next pump, so a resting page costs no wake-ups.
//
// Data is ephemeral (no cookies or caches written to disk), and the pages
// are drawn without GPU compositing, which an X server without GL (Xvfb)
// cannot give: the web process draws them in software and hands them over
// as shared-memory pictures, so this process opens no GL driver (see
// KeepGlDriverOut).  WebKit's own processes end when the client does: they
// leave when the connection to this process closes.
#include <dlfcn.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/web_engine.h"

// Xlib last: its macros (None, Bool, Status ...) would break what follows it.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace {

using namespace plat::web_engine;


std::string HtmlEscaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// Percent-decoding of one form field (with '+' as a blank).
std::string FormDecoded(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && std::isxdigit((unsigned char)text[i + 1]) &&
               std::isxdigit((unsigned char)text[i + 2])) {
      out += char(std::strtoul(text.substr(i + 1, 2).c_str(), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

class WebKitPage : public Page {
 public:
  WebKitPage(WebKitWebContext* context, PageEvents events) : events_(std::move(events)) {
    window_ = gtk_window_new(GTK_WINDOW_POPUP);
    view_ = WEBKIT_WEB_VIEW(webkit_web_view_new_with_context(context));
    WebKitSettings* settings = webkit_web_view_get_settings(view_);
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    webkit_settings_set_enable_javascript(settings, TRUE);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    g_signal_connect(view_, "decide-policy", G_CALLBACK(OnDecidePolicy), this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(OnLoadChanged), this);
    g_signal_connect(view_, "load-failed", G_CALLBACK(OnLoadFailed), this);
  }

  ~WebKitPage() override {
    *alive_ = false;  // a script still running reports to no one
    g_signal_handlers_disconnect_by_data(view_, this);
    for (auto& [id, decision] : decisions_) {
      webkit_policy_decision_ignore(decision);
      g_object_unref(decision);
    }
    gtk_widget_destroy(window_);
  }

  bool Embed(unsigned long parent, std::string* error) {
    gtk_widget_realize(window_);
    GdkWindow* gdk = gtk_widget_get_window(window_);
    if (!gdk || !GDK_IS_X11_WINDOW(gdk)) {
      *error = "the page's window is not an X11 window";
      return false;
    }
    display_ = gdk_x11_display_get_xdisplay(gdk_window_get_display(gdk));
    xid_ = gdk_x11_window_get_xid(gdk);
    XReparentWindow(display_, xid_, Window(parent), 0, 0);
    XFlush(display_);
    return true;
  }

  void load(const std::string& url, const std::vector<std::string>& headers) override {
    interim_ = false;
    WebKitURIRequest* request = webkit_uri_request_new(url.c_str());
    if (SoupMessageHeaders* h = webkit_uri_request_get_http_headers(request)) {
      for (const std::string& line : headers) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string name = line.substr(0, colon), value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.erase(0, 1);
        soup_message_headers_append(h, name.c_str(), value.c_str());
      }
    }
    webkit_web_view_load_request(view_, request);
    g_object_unref(request);
  }

  // WebKitGTK has no request body: a form of the posted fields, sent at
  // once by its own script, makes the same request.  Its own page (loaded
  // under the target's address) is no page of the caller's: it finishes
  // nothing.
  void post(const std::string& url, const std::string& body,
            const std::vector<std::string>&) override {
    std::string form = "<!DOCTYPE html><html><body><form id=\"f\" method=\"post\" action=\"" +
                       HtmlEscaped(url) + "\" enctype=\"application/x-www-form-urlencoded\">";
    size_t start = 0;
    while (start <= body.size()) {
      size_t end = body.find('&', start);
      if (end == std::string::npos) end = body.size();
      const std::string pair = body.substr(start, end - start);
      if (!pair.empty()) {
        const size_t eq = pair.find('=');
        const std::string name = FormDecoded(pair.substr(0, eq));
        const std::string value = eq == std::string::npos ? "" : FormDecoded(pair.substr(eq + 1));
        form += "<input type=\"hidden\" name=\"" + HtmlEscaped(name) + "\" value=\"" +
                HtmlEscaped(value) + "\">";
      }
      start = end + 1;
    }
    form += "</form><script>document.getElementById('f').submit()</script></body></html>";
    interim_ = true;
    webkit_web_view_load_html(view_, form.c_str(), "about:blank");
  }

  void decide(uint64_t id, bool allow) override {
    auto it = decisions_.find(id);
    if (it == decisions_.end()) return;
    WebKitPolicyDecision* decision = it->second;
    decisions_.erase(it);
    if (!allow) {
      webkit_policy_decision_ignore(decision);
    } else if (new_window_.count(id)) {
      // A link for a new window opens in this page.
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const std::string uri =
          webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      webkit_policy_decision_ignore(decision);
      webkit_web_view_load_uri(view_, uri.c_str());
    } else {
      webkit_policy_decision_use(decision);
    }
    new_window_.erase(id);
    g_object_unref(decision);
  }

  void reload(bool from_origin) override {
    if (from_origin)
      webkit_web_view_reload_bypass_cache(view_);
    else
      webkit_web_view_reload(view_);
  }

  uint64_t run_script(const std::string& script) override {
    const uint64_t id = ++last_script_;
    auto* call = new ScriptCall{this, id, alive_};
    webkit_web_view_evaluate_javascript(view_, script.c_str(), gssize(script.size()), nullptr,
                                        nullptr, nullptr, OnScriptDone, call);
    return id;
  }

  void place(int x, int y, int width, int height, bool visible) override {
    width = std::max(width, 1);
    height = std::max(height, 1);
    gtk_window_resize(GTK_WINDOW(window_), width, height);
    if (visible)
      gtk_widget_show_all(window_);
    else
      gtk_widget_hide(window_);
    // GTK takes the window for a top-level one: the place is set here, in
    // the parent's coordinates, after GTK's own mapping.
    XMoveResizeWindow(display_, xid_, x, y, unsigned(width), unsigned(height));
    XFlush(display_);
  }

 private:
  struct ScriptCall {
    WebKitPage* page;
    uint64_t id;
    std::shared_ptr<bool> alive;
  };

  static gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, gpointer data) {
    auto* self = static_cast<WebKitPage*>(data);
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
      return FALSE;  // responses: WebKit's own handling
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const std::string url = uri ? uri : "";
    // The interim form page of a post is ours, not a navigation of the caller.
    if (self->interim_ && url == "about:blank") return FALSE;
    const uint64_t id = ++self->last_decision_;
    g_object_ref(decision);
    self->decisions_[id] = decision;
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) self->new_window_[id] = true;
    if (self->events_.decide) self->events_.decide(id, url);
    return TRUE;
  }

  static void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto* self = static_cast<WebKitPage*>(data);
    if (event == WEBKIT_LOAD_STARTED) {
      self->cancelled_ = false;
      return;
    }
    if (event != WEBKIT_LOAD_FINISHED) return;
    const char* uri = webkit_web_view_get_uri(view);
    const std::string url = uri ? uri : "";
    if (self->interim_ && url == "about:blank") return;  // the post's form page
    if (self->cancelled_) return;
    // A failure was reported as it came; the end of the failed load and
    // WebKit's own error page for it are no pages of the caller's.
    if (self->skip_finish_) {
      self->skip_finish_ = false;
      return;
    }
    if (!self->error_page_.empty() && url == self->error_page_) {
      self->error_page_.clear();
      return;
    }
    int status = 0;
    if (WebKitWebResource* main = webkit_web_view_get_main_resource(view))
      if (WebKitURIResponse* response = webkit_web_resource_get_response(main)) {
        const guint code = webkit_uri_response_get_status_code(response);
        if (code >= 400) status = int(code);
      }
    if (self->events_.finished) self->events_.finished(url, status);
  }

  static gboolean OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error,
                               gpointer data) {
    auto* self = static_cast<WebKitPage*>(data);
    if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
        error->domain == WEBKIT_POLICY_ERROR) {
      self->cancelled_ = true;
      return FALSE;
    }
    self->skip_finish_ = true;
    self->error_page_ = uri ? uri : "";
    if (self->events_.finished) self->events_.finished(self->error_page_, kNetworkFailure);
    return FALSE;  // WebKit shows its error page
  }

  static void OnScriptDone(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<ScriptCall> call(static_cast<ScriptCall*>(data));
    GError* error = nullptr;
    JSCValue* value =
        webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
    std::string text;
    const bool ok = value != nullptr;
    if (value) {
      if (!jsc_value_is_undefined(value) && !jsc_value_is_null(value)) {
        gchar* s = jsc_value_to_string(value);
        text = s ? s : "";
        g_free(s);
      }
      g_object_unref(value);
    }
    if (error) g_error_free(error);
    if (*call->alive && call->page->events_.script_done)
      call->page->events_.script_done(call->id, ok, text);
  }

  PageEvents events_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  Display* display_ = nullptr;
  Window xid_ = 0;
  std::map<uint64_t, WebKitPolicyDecision*> decisions_;
  std::map<uint64_t, bool> new_window_;
  uint64_t last_decision_ = 0;
  uint64_t last_script_ = 0;
  bool cancelled_ = false;
  bool skip_finish_ = false;
  std::string error_page_;
  bool interim_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Polls the main context's descriptors until one is ready or its timeout
// passes, then calls the waker once; armed again by the next pump.
class ContextWatcher {
 public:
  explicit ContextWatcher(std::function<void()> wake) : wake_(std::move(wake)) {
    control_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (control_ >= 0)
      thread_ = std::thread([this] {
        pthread_setname_np(pthread_self(), "web waker");
        Run();
      });
  }
  ~ContextWatcher() {
    {
      std::lock_guard lock(mutex_);
      quit_ = true;
    }
    Poke();
    if (thread_.joinable()) thread_.join();
    if (control_ >= 0) close(control_);
  }
  bool running() const { return thread_.joinable(); }

  void Arm(const std::vector<GPollFD>& fds, int timeout_ms) {
    {
      std::lock_guard lock(mutex_);
      fds_.clear();
      for (const GPollFD& f : fds) fds_.push_back(pollfd{f.fd, short(f.events), 0});
      timeout_ms_ = timeout_ms;
      armed_ = true;
    }
    Poke();
  }

 private:
  void Poke() {
    const uint64_t one = 1;
    if (control_ >= 0) (void)!write(control_, &one, sizeof one);
  }

  void Run() {
    std::vector<pollfd> set;
    for (;;) {
      int timeout = -1;
      {
        std::lock_guard lock(mutex_);
        if (quit_) return;
        set.assign(1, pollfd{control_, POLLIN, 0});
        if (armed_) {
          set.insert(set.end(), fds_.begin(), fds_.end());
          timeout = timeout_ms_;
        }
      }
      const int n = poll(set.data(), nfds_t(set.size()), timeout);
      if (n < 0) continue;  // a signal
      if (set[0].revents) {  // armed again, or the end: look at the state anew
        uint64_t count;
        (void)!read(control_, &count, sizeof count);
        continue;
      }
      {
        std::lock_guard lock(mutex_);
        if (!armed_) continue;
        armed_ = false;
      }
      wake_();
    }
  }

  std::function<void()> wake_;
  int control_ = -1;
  std::mutex mutex_;
  std::vector<pollfd> fds_;
  int timeout_ms_ = -1;
  bool armed_ = false;
  bool quit_ = false;
  std::thread thread_;
};

// This process draws the pages' pictures with cairo and needs no GL driver,
// yet GDK probes GLX and WebKit opens an EGL display of its own here, each
// mapping the GL driver (Mesa's, with LLVM: about 50 MB resident).  GDK is
// told to leave GL alone; EGL's dispatcher (libglvnd) looks for its vendor
// libraries once a process, at its first call, so that call is made here
// with the vendors looked for in no folder: WebKit's display then has no
// driver and it draws without one.  The folder is restored at once: the
// web processes, started later, inherit the environment and WebKit needs
// their EGL display (without one it stops them).
void KeepGlDriverOut() {
  ::setenv("GDK_GL", "disable", 0);
  constexpr const char* kVendorDirs = "__EGL_VENDOR_LIBRARY_DIRS";
  if (std::getenv(kVendorDirs) || std::getenv("__EGL_VENDOR_LIBRARY_FILENAMES"))
    return;  // the user chose the vendors
  void* egl = ::dlopen("libEGL.so.1", RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
  if (!egl) return;
  using QueryString = const char* (*)(void*, int);
  constexpr int kEglExtensions = 0x3055;
  if (auto query = reinterpret_cast<QueryString>(::dlsym(egl, "eglQueryString"))) {
    ::setenv(kVendorDirs, "/nonexistent", 1);
    query(nullptr, kEglExtensions);  // EGL_NO_DISPLAY: the client extensions
    ::unsetenv(kVendorDirs);
  }
  ::dlclose(egl);
}

class WebKitEngine : public Engine {
 public:
  explicit WebKitEngine(WebKitWebContext* context) : context_(context) {}
  ~WebKitEngine() override {
    watcher_.reset();
    g_object_unref(context_);
  }

  void set_waker(std::function<void()> wake) override {
    watcher_.reset();
    if (wake) watcher_ = std::make_unique<ContextWatcher>(std::move(wake));
    Arm();
  }

  std::unique_ptr<Page> create_page(unsigned long parent, PageEvents events,
                                    std::string* error) override {
    auto page = std::make_unique<WebKitPage>(context_, std::move(events));
    if (!page->Embed(parent, error)) return nullptr;
    return page;
  }

  void pump(uint32_t wait_ms) override {
    GMainContext* main = g_main_context_default();
    if (wait_ms > 0) {
      guint timeout = g_timeout_add(wait_ms, [](gpointer) { return G_SOURCE_REMOVE; }, nullptr);
      g_main_context_iteration(main, TRUE);
      if (GSource* s = g_main_context_find_source_by_id(main, timeout)) g_source_destroy(s);
    }
    for (int i = 0; i < 1000 && g_main_context_iteration(main, FALSE); ++i) {
    }
    Arm();
  }

 private:
  // What the context waits for now, handed to the watcher.  A source that
  // is ready at once (an idle one) is pumped again after a short pause,
  // never in a tight loop.
  void Arm() {
    if (!watcher_ || !watcher_->running()) return;
    GMainContext* main = g_main_context_default();
    int timeout = 10;
    if (g_main_context_acquire(main)) {
      gint priority = 0;
      const bool ready = g_main_context_prepare(main, &priority);
      gint wait = -1;
      gint n = g_main_context_query(main, priority, &wait, fds_.data(), gint(fds_.size()));
      if (n > gint(fds_.size())) {
        fds_.resize(size_t(n));
        n = g_main_context_query(main, priority, &wait, fds_.data(), gint(fds_.size()));
      }
      g_main_context_release(main);
      fds_.resize(size_t(std::max(n, 0)));
      timeout = ready ? 10 : wait;
    } else {
      fds_.clear();  // another thread runs the context: look again soon
    }
    watcher_->Arm(fds_, timeout);
  }

  WebKitWebContext* context_;
  std::unique_ptr<ContextWatcher> watcher_;
  std::vector<GPollFD> fds_ = std::vector<GPollFD>(16);
};

}  // namespace

extern "C" __attribute__((visibility("default"))) Engine* tavrel_web_engine_open(
    int version, const char* display, std::string* error) {
  if (version != kInterfaceVersion) {
    *error = "interface version " + std::to_string(version) + " is not the module's";
    return nullptr;
  }
  static bool opened = false;
  if (opened) {
    *error = "the engine is open already";
    return nullptr;
  }
  // The pages join the client's X display; GPU compositing is left out.
  ::setenv("GDK_BACKEND", "x11", 1);
  ::setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);
  // The engine's memory pressure monitor reads the system's memory files
  // every few seconds on a thread of its own: about 1 % of a core for a side
  // bar's page that keeps no caches anyway.
  ::setenv("WEBKIT_DISABLE_MEMORY_PRESSURE_MONITOR", "1", 0);
  if (display && *display) ::setenv("DISPLAY", display, 1);
  KeepGlDriverOut();
  if (!gtk_init_check(nullptr, nullptr)) {
    *error = std::string("GTK cannot open the display ") + (display ? display : "");
    return nullptr;
  }
  // Each page's window lies in a window of the client, which may go before
  // the page does: the client drops a page without waiting for this
  // process's answer, and may end.
  // GTK ends the process at the first X error, which a request still on its
  // way to such a window draws (the page's unmapping as the page goes):
  // every X error of GTK's connection is ignored instead, for the engine's
  // life, so that a window gone never takes the other pages with it.
  gdk_x11_display_error_trap_push(gdk_display_get_default());
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new_ephemeral();
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  opened = true;
  return new WebKitEngine(context);
}
