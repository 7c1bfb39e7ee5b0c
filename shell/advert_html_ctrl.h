// The advert bar's web control: the filtered child view with the client's
// URL scheme.  Navigations to the scheme are handled (and cancelled) here;
// the control notes a failed navigation, a completed page, and may pass the
// close command on to its parent window.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "shell/fix_html_view.h"

class CGameAppBase;

class CAdvertHtmlCtrl : public CHtmlCtrl {
 public:
  // The application signs and opens pages and posts to the hall; null
  // leaves the scheme's URLs handled but without effect.
  explicit CAdvertHtmlCtrl(CGameAppBase* app = nullptr) : app_(app) {}
  void SetApp(CGameAppBase* app) { app_ = app; }

  void OnBeforeNavigate2(const char* url, uint32_t flags, const char* target_frame,
                         const std::vector<uint8_t>& post_data, const char* headers,
                         bool* cancel) override;
  void OnDocumentComplete(const char* url) override;
  // Through the application's opener, which tells the chat when the desktop
  // has no browser to open it.
  void OpenInBrowser(const char* url) override;
  // Clicks every element of the page whose text is `text`, byte for byte,
  // without waiting for the page; false when there is no page.
  virtual bool ClickElementByText(const char* text);
  void OnNavigateErrorEvent(const char* url, const char* frame, int status,
                            bool* cancel) override;
  // Notes the error and lets the browser go on.
  virtual void OnNavigateError(const char* url, const char* frame, int status, bool* cancel);

  bool HasError() const { return error_; }
  bool IsLoaded() const { return loaded_; }
  // The page whose load the view completes next is the home page (the
  // advert page), at whatever address it ends up after redirects.
  void ExpectHomePage() {
    home_due_ = true;
    other_page_ = false;
  }
  // A page other than the home page completed after it: one of the page's
  // own links (帮助), or an address navigated to from outside.
  bool ShowsOtherPage() const { return other_page_; }
  // Whether the navigation hook ever let a page through (a javascript: URL
  // is no page): until then the view has nothing to show.  `on_first` is
  // called when the first one goes through.
  bool HasPage() const { return page_taken_; }
  void SetFirstPageHandler(std::function<void()> on_first) { on_first_page_ = std::move(on_first); }
  bool GetForwardClose() const { return forward_close_; }
  void SetForwardClose(bool on) { forward_close_ = on; }

 private:
  CGameAppBase* app_;
  bool error_ = false;
  bool loaded_ = false;
  bool forward_close_ = false;
  bool home_due_ = false;
  bool other_page_ = false;
  std::string home_url_;  // where the home page's load completed
  bool page_taken_ = false;
  std::function<void()> on_first_page_;
};
