// A web page in a child window of a program window, as the embedded browser
// control gave it: navigation with flags, target frame, headers and post
// data, reload, a navigation hook that may cancel, completion and error
// events, page commands and clicks on an element by its text.
//
// There is no web engine here.  On a display the page is a link panel (a
// child rectangle above the parent's pixels showing the page's host and a
// link that opens it in the user's browser on a click, never by itself);
// headless it is a recorder that journals every call (JournalKind::web_view)
// and lets tests script navigation errors.  Either way the hook is asked
// before a page is taken, and completion comes at the next loop pass.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/geometry.h"
#include "platform/message_queue.h"

namespace plat {

struct NavigateExtras {
  uint32_t flags = 0;
  std::string frame;    // target frame name, GBK
  std::string headers;  // extra request headers
  std::vector<uint8_t> post_data;
};

class WebView {
 public:
  struct Events {
    // Asked before a page is taken; true cancels the navigation.
    std::function<bool(std::string_view url)> before_navigate;
    std::function<void(std::string_view url)> document_complete;
    std::function<void(std::string_view url, int status)> navigate_error;
    // A click that asks for the page in the user's browser (the link
    // panel's); unset, the view hands the page to the desktop's opener itself.
    std::function<void(std::string_view url)> open_in_browser;
  };

  virtual ~WebView() = default;
  // [owner] URLs are GBK bytes, any of them (nothing is read past the string).
  virtual void navigate(std::string url, const NavigateExtras& extras = {}) = 0;
  // Reloads the current page; level 3 reloads it completely.
  virtual void refresh(int level) = 0;
  // Hands a command text to the page; false when there is no page to take
  // it.  The page's answer is not waited for.
  virtual bool run_command(std::string_view command) = 0;
  // Has the page click every element whose text equals `text`; false when
  // there is no page to do it.  The page's answer is not waited for.
  virtual bool click_element_by_text(std::string_view text) = 0;
  // `r` in the parent's client coordinates.
  virtual void move(Rect r) = 0;
  virtual void show(bool visible) = 0;
  // The view's own child window.
  virtual Hwnd window() const = 0;
};

// [owner] The view as a child of `parent` (the parent's thread owns it);
// null when the parent is not a window.  The events are called on that
// thread, never from inside `navigate`'s own call for completion or error.
std::unique_ptr<WebView> create_web_view(Hwnd parent, Rect r, WebView::Events events);

// The link panel itself, whatever the backend (its headless tests), and its
// picture for a page of `host` ("" for no page): what it presents.  A panel
// standing in for a web engine that failed shows `note` (GBK, one line:
// what failed) above the page's host.
std::unique_ptr<WebView> create_link_panel(Hwnd parent, Rect r, WebView::Events events,
                                           std::string note = {});
struct Surface;
void draw_link_panel(Surface& s, std::string_view host, std::string_view note = {});

// Headless, the journal (JournalKind::web_view, owner the view's window)
// holds one entry a call or event, its text one of: "create", "navigate"
// (detail the URL; values flags and post-data size), "navigate extras"
// (detail the frame; values the headers' size), "cancel" (the hook said so),
// "error" (values the status), "complete", "refresh" (values the level),
// "command" and "click" (detail the text; values 1 when a page took it),
// "move" (values the rectangle), "show" (values 1 or 0).
//
// Headless: every navigation to exactly `url` fails with `status` (an HTTP
// or network code): navigate_error, then document_complete of the error
// page, at the next pass.  Cleared by shutdown.
void script_web_view_error(std::string url, int status);

}  // namespace plat
