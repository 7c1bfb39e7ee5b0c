// Internal to the platform layer: what both web-view backends share, their
// child window and the completion that comes at the owner's next pass.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/process.h"

#include "platform/web_view.h"
#include "platform/window.h"

namespace plat::detail {

class WebViewWindow : public WebView, public WindowProc {
 public:
  explicit WebViewWindow(WebView::Events events);
  ~WebViewWindow() override;
  WebViewWindow(const WebViewWindow&) = delete;
  WebViewWindow& operator=(const WebViewWindow&) = delete;

  Hwnd window() const override { return hwnd_; }
  intptr_t on_message(Hwnd self, uint32_t id, uintptr_t w, uintptr_t l) final;

 protected:
  bool CreateWindow(Hwnd parent, Rect r, const char* class_name, bool visible);
  void MoveWindow(Rect r);
  void ShowWindow(bool visible);
  // True when the hook cancels the navigation.
  bool AskBeforeNavigate(const std::string& url);
  // The page in the user's browser: through the owner's open_in_browser
  // (which may destroy the view: the caller's last act), else the desktop's
  // opener, watched to its end, a failure logged.
  void OpenInBrowser(const std::string& url);
  // OnCompletion runs at the owner's next pass, once a post.
  void PostCompletion();
  virtual void OnCompletion() = 0;
  // navigate_error when `status` is not 0, then document_complete; the
  // view may be gone when it returns, so it is the caller's last act.
  void Report(const std::string& url, int status);
  virtual intptr_t OnWindowMessage(Hwnd, uint32_t, uintptr_t, uintptr_t) { return 0; }

 private:
  WebView::Events events_;
  std::vector<std::unique_ptr<ExitWatch>> openers_;
  Hwnd hwnd_ = 0;
  std::shared_ptr<bool> alive_;
};

void reset_web_views();  // scripted errors forgotten, the engine's waker stopped
// The web engine's waker thread ended (web_engine_view.cpp); the next view
// bound to the engine starts it again.
void stop_web_engine_waker();

// The link panels' line when the web engine failed ("" when it did not,
// or is not installed).
std::string web_engine_note();

// The view over the web engine (web_engine_view.cpp); null with the reason
// in *why when the frame has no native window or the engine cannot start.
std::unique_ptr<WebView> create_engine_web_view(Hwnd parent, Rect r, WebView::Events events,
                                                std::string* why);

}  // namespace plat::detail
