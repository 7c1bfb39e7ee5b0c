/*
 * Hosts a platform web view inside a child window and forwards the web view's events to virtual
 * methods that derived views can replace. Create makes the window first and then the web view in
 * its client area; calls made before that, or after the window is destroyed, do nothing. With the
 * filter on, each navigation event goes through IsUrlAllowed, which loads the host list again and
 * can cancel the page.
 */
#include "shell/fix_html_view.h"

#include <cstring>

#include "platform/log.h"
#include "platform/messages.h"
#include "platform/process.h"
#include "shell/url_list_file.h"
#include "shell/url_scheme_handler.h"

CFixHtmlView::CFixHtmlView() = default;

// The derived part is already gone here, so a virtual call made while the window goes down reaches
// this class's versions.
CFixHtmlView::~CFixHtmlView() { DestroyWindow(); }

bool CFixHtmlView::Create(plat::Hwnd parent, plat::Rect rect, const char* title) {
  // One window at a time: hwnd_ must be back to 0, through DestroyWindow or the destroy message,
  // before Create works again.
  if (hwnd_) return false;
  plat::WindowParams p;
  p.kind = plat::WindowKind::child;
  p.parent = parent;
  p.rect = rect;
  p.title = title ? title : "";
  p.visible = true;
  hwnd_ = plat::create_window(plat::WindowClass{GetRuntimeClassName()}, p, this);
  if (!hwnd_) return false;
  parent_ = parent;
  // A web view that cannot be made is only logged. Create still answers true, and the methods that
  // use view_ test it for null.
  MakeWebView(plat::client_rect(hwnd_));
  return true;
}

void CFixHtmlView::MakeWebView(plat::Rect client) {
  plat::WebView::Events events;
  // The view outlives its web view (it owns it), so `this` stays good.
  events.before_navigate = [this](std::string_view url) {
    // A string_view need not end in a zero byte, so it is copied before a C string is taken from
    // it.
    const std::string text(url);
    bool cancel = false;
    OnBeforeNavigate2(text.c_str(), 0, "", {}, "", &cancel);
    return cancel;
  };
  events.document_complete = [this](std::string_view url) {
    OnDocumentComplete(std::string(url).c_str());
  };
  events.navigate_error = [this](std::string_view url, int status) {
    bool cancel = false;
    OnNavigateErrorEvent(std::string(url).c_str(), "", status, &cancel);
  };
  events.open_in_browser = [this](std::string_view url) {
    OpenInBrowser(std::string(url).c_str());
  };
  view_ = plat::create_web_view(hwnd_, client, std::move(events));
  if (!view_) plat::log_line("%s: the web view could not be made", GetRuntimeClassName());
}

void CFixHtmlView::DestroyWindow() {
  // The handle is copied because the destroy message, handled in on_message, may reset view_ and
  // hwnd_ itself; clearing both again below does no harm.
  const plat::Hwnd w = hwnd_;
  if (w && plat::is_window(w)) plat::destroy_window(w);
  view_.reset();
  hwnd_ = 0;
}

void CFixHtmlView::MoveWindow(plat::Rect rect, bool repaint) {
  if (!hwnd_) return;
  plat::set_window_rect(hwnd_, rect);
  // The client area is read after the window has its new size, so the page fills the new rectangle
  // and not the old one.
  if (view_) view_->move(plat::client_rect(hwnd_));
  if (repaint) plat::invalidate(hwnd_, nullptr);
}

void CFixHtmlView::ShowWindow(bool show) {
  if (!hwnd_) return;
  plat::show_window(hwnd_, show ? plat::Show::show : plat::Show::hide);
  if (view_) view_->show(show);
}

void CFixHtmlView::Navigate2(const char* url, uint32_t flags, const char* target_frame,
                             const char* headers, const void* post_data, uint32_t post_length) {
  if (!view_ || !url) return;
  plat::NavigateExtras extras;
  extras.flags = flags;
  extras.frame = target_frame ? target_frame : "";
  extras.headers = headers ? headers : "";
  if (post_data) {
    const auto* bytes = static_cast<const uint8_t*>(post_data);
    // Without a length the data must be zero-terminated text: "a=1" with length 0 posts 3 bytes.
    // Data that holds zero bytes needs its length given.
    const size_t n = post_length ? post_length : std::strlen(static_cast<const char*>(post_data));
    extras.post_data.assign(bytes, bytes + n);
  }
  view_->navigate(url, extras);
}

void CFixHtmlView::Refresh2(int level) {
  if (view_) view_->refresh(level);
}

bool CFixHtmlView::RunPageCommand(const char* text) {
  return view_ && text && view_->run_command(text);
}

void CFixHtmlView::SetUrlListFile(const char* name) {
  list_file_ = name ? name : "";
  // A new list gets its own log line if it fails.
  list_failure_logged_ = false;
}

void CFixHtmlView::OnBeforeNavigate2(const char* url, uint32_t, const char*,
                                     const std::vector<uint8_t>&, const char*, bool* cancel) {
  if (filter_ && !IsUrlAllowed(url)) *cancel = true;
}

void CFixHtmlView::OpenInBrowser(const char* url) {
  // Watched to its end, its failure logged whenever it comes.
  if (!url) return;
  // The watch is kept as a member because its lifetime is what keeps the opener watched.
  if (auto watch = plat::open_with_default_handler_watched(url, [](bool) {}))
    openers_.push_back(std::move(watch));
}

size_t CFixHtmlView::LoadUrlList(std::vector<std::string>& list) {
  std::optional<std::vector<std::string>> hosts = ReadUrlListFile(list_file_);
  // No value means the file could not be used, while an empty vector means it was read but named
  // no host. Both share one flag, so a missing file that later turns up empty is logged once.
  if (!hosts) {
    if (!list_failure_logged_)
      plat::log_line("%s: the URL list \"%s\" is missing, unreadable or over 1 MiB; every page "
                     "is refused",
                     GetRuntimeClassName(), list_file_.c_str());
    list_failure_logged_ = true;
    return 0;
  }
  if (hosts->empty() && !list_failure_logged_) {
    plat::log_line("%s: the URL list \"%s\" holds no host; every page is refused",
                   GetRuntimeClassName(), list_file_.c_str());
    list_failure_logged_ = true;
  } else if (!hosts->empty()) {
    // Only a list with at least one host arms the log again.
    list_failure_logged_ = false;
  }
  list.insert(list.end(), hosts->begin(), hosts->end());
  return list.size();
}

bool CFixHtmlView::IsUrlAllowed(const char* url) {
  // The loader goes in as a callback, so a LoadUrlList replaced by a derived view is the one that
  // runs.
  return IsUrlAllowedByList(url, [this](std::vector<std::string>& list) { return LoadUrlList(list); });
}

void CFixHtmlView::OnDestroy() { view_.reset(); }

int CFixHtmlView::OnMouseActivate() { return kMouseActivate; }

intptr_t CFixHtmlView::on_message(plat::Hwnd self, uint32_t id, uintptr_t w, uintptr_t) {
  switch (id) {
    case plat::msg::paint:  // the page draws itself; the loop validates the rest
      OnDraw();
      return 0;
    case plat::msg::destroy:
      OnDestroy();
      // The handle is dropped only when the message is for this view's own window.
      if (self == hwnd_) hwnd_ = 0;
      return 0;
    case kMsgMouseActivate:
      return OnMouseActivate();
    case kUrlSchemeMessage:
      RunUrlSchemeMessage(w);
      return 0;
    default:
      return 0;
  }
}

// on_message passes this message's first parameter straight to RunUrlSchemeMessage, so it is taken
// from this process only; other ids are accepted from outside.
bool CFixHtmlView::takes_from_other_process(uint32_t id) const { return id != kUrlSchemeMessage; }

void CHtmlCtrl::OnDestroy() { CFixHtmlView::OnDestroy(); }

int CHtmlCtrl::OnMouseActivate() { return kMouseActivate; }
