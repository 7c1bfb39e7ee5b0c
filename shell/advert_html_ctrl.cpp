/*
 * Splits the advert view's navigations into the client's own URL scheme, which is dispatched and
 * cancelled, and ordinary pages, which go on to the base class. Completed loads and errors then
 * set the flags that the owner reads.
 */
#include "shell/advert_html_ctrl.h"

#include <memory>
#include <string>

#include "shell/game_app_base.h"
#include "shell/url_list_file.h"
#include "shell/url_scheme_handler.h"

void CAdvertHtmlCtrl::OnBeforeNavigate2(const char* url, uint32_t flags, const char* target_frame,
                                        const std::vector<uint8_t>& post_data,
                                        const char* headers, bool* cancel) {
  auto handler = std::make_unique<CUrlSchemeHandler>(url ? url : "", this, app_);
  if (handler->Dispatch()) {
    if (handler->IsPosted()) {
      handler.release();  // the open message owns it now
    } else if (forward_close_ && handler->IsCommand("memberclose") &&
               PostUrlSchemeHandler(GetParentHwnd(), handler.get())) {
      // Ownership is given up only once the post has succeeded; otherwise the handler is freed on
      // return.
      handler.release();
    }
    *cancel = true;
    return;
  }
  // The browser's own page for a cancelled navigation is an error too.
  if (LowerHost(url ? url : "").find("navcancl.") != std::string::npos) error_ = true;
  handler.reset();
  CHtmlCtrl::OnBeforeNavigate2(url, flags, target_frame, post_data, headers, cancel);
  const std::string u = url ? url : "";
  if (*cancel || page_taken_ || u.empty() || LowerHost(u).rfind("javascript:", 0) == 0) return;
  // Set before the callback runs, so a navigation started from inside it cannot call it a second
  // time.
  page_taken_ = true;
  if (on_first_page_) on_first_page_();
}

void CAdvertHtmlCtrl::OnDocumentComplete(const char* url) {
  const std::string u = url ? url : "";
  const bool blank = u.empty() || LowerHost(u).find("about:blank") != std::string::npos;
  // error_ is not reset, so a page that completes after an error leaves loaded_ as it was.
  if (!blank && !error_) loaded_ = true;
  if (blank) return;
  // The page's own links navigate the view without the owner: only the
  // completions tell that another page shows now.
  if (home_due_) {
    // The first non-blank completion after ExpectHomePage becomes the home address, so a redirect
    // is not mistaken for another page. A blank one has already returned and leaves the wait in
    // place.
    home_due_ = false;
    home_url_ = u;
  }
  // Until a home page has completed, home_url_ is empty and no page counts as another one.
  other_page_ = !home_url_.empty() && u != home_url_;
}

void CAdvertHtmlCtrl::OpenInBrowser(const char* url) {
  if (!app_ || !url) {
    CHtmlCtrl::OpenInBrowser(url);
    return;
  }
  app_->OpenUrl(url, false);
}

bool CAdvertHtmlCtrl::ClickElementByText(const char* text) {
  plat::WebView* view = GetWebView();
  return view && text && view->click_element_by_text(text);
}

void CAdvertHtmlCtrl::OnNavigateErrorEvent(const char* url, const char* frame, int status,
                                           bool* cancel) {
  OnNavigateError(url, frame, status, cancel);
}

void CAdvertHtmlCtrl::OnNavigateError(const char*, const char*, int, bool* cancel) {
  error_ = true;
  if (cancel) *cancel = false;
}
