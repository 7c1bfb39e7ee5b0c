/*
 * Sorts a web view's URL by its scheme and carries out the client's own ones in two steps.
 * Dispatch sends a hall command at once, or posts the handler itself to the view's window; when
 * that message arrives, RunUrlSchemeMessage calls Open and deletes the handler. Ownership
 * therefore moves to the message queue exactly when the post succeeds.
 */
#include "shell/url_scheme_handler.h"

#include <cstdio>

#include "platform/gbk.h"
#include "platform/log.h"
#include "platform/window.h"
#include "shell/fix_html_view.h"
#include "shell/game_app_base.h"

namespace {

bool EqualsNoCase(std::string_view a, std::string_view b) {
  // With equal lengths a prefix match is a match of the whole text.
  return a.size() == b.size() && plat::gbk::starts_with_ascii_nocase(a, b);
}

}  // namespace

std::string AppendUrlQuery(std::string_view url, std::string_view query) {
  std::string out(url);
  if (query.empty()) return out;
  out += out.find('?') == std::string::npos ? '?' : '&';
  out += query;
  return out;
}

// The window handle is taken now, while the target is alive, so that Open can test it later
// without touching the target.
CUrlSchemeHandler::CUrlSchemeHandler(std::string_view url, CFixHtmlView* target,
                                     CGameAppBase* app)
    : url_(url), target_(target), target_window_(target ? target->GetSafeHwnd() : 0), app_(app) {}

bool CUrlSchemeHandler::IsOldScheme() const { return plat::gbk::starts_with_ascii_nocase(url_, "tvyold:"); }
bool CUrlSchemeHandler::IsNewScheme() const { return plat::gbk::starts_with_ascii_nocase(url_, "tvynew:"); }
bool CUrlSchemeHandler::IsAboutBlank() const { return EqualsNoCase(url_, "about:blank"); }
bool CUrlSchemeHandler::IsHttp() const { return plat::gbk::starts_with_ascii_nocase(url_, "http:"); }
bool CUrlSchemeHandler::IsAppScheme() const { return plat::gbk::starts_with_ascii_nocase(url_, "tvyapp:"); }

// The whole URL is "tvyapp://<word>/", its closing slash included.
bool CUrlSchemeHandler::IsCommand(const char* word) const {
  return EqualsNoCase(url_, std::string("tvyapp://") + word + "/");
}

std::string CUrlSchemeHandler::ToHttpUrl() const {
  const size_t colon = url_.find(':');
  return colon == std::string::npos ? std::string("http") : "http" + url_.substr(colon);
}

bool CUrlSchemeHandler::Dispatch() {
  if (IsOldScheme() || IsNewScheme()) {
    posted_ = PostUrlSchemeHandler(target_window_, this);
    if (!posted_) plat::log_line("url scheme: the view is gone, %s is dropped", url_.c_str());
    // True even when the post failed: the URL is still the client's, but the caller keeps the
    // handler and must look at IsPosted before freeing it.
    return true;
  }
  const uintptr_t user = app_ ? app_->GetUserId() : 0;
  if (IsCommand("changeclothing")) {
    if (app_) app_->PostToHall(kHallChangeClothing, user, 0);
    return true;
  }
  if (IsCommand("becomemember")) {
    if (app_) app_->PostToHall(kHallBecomeMember, user, 0);
    return true;
  }
  return IsCommand("memberclose");  // the view's owner may close; nothing is sent
}

void CUrlSchemeHandler::Open() {
  if (!app_) return;
  const std::string url = ToHttpUrl();
  const bool sign = !app_->IsOffline();
  if (IsNewScheme()) {
    app_->OpenUrl(url.c_str(), sign);
  } else if (IsOldScheme()) {
    // The view may have closed between the post and the delivery, so the window is tested before
    // the pointer is used.
    if (!target_ || !plat::is_window(target_window_)) return;
    target_->Navigate2(app_->MakeSignedUrl(url.c_str(), sign).c_str());
  }
}

bool PostUrlSchemeHandler(plat::Hwnd to, CUrlSchemeHandler* handler) {
  return to && plat::post_message(to, kUrlSchemeMessage, reinterpret_cast<uintptr_t>(handler), 0,
                                  [](const plat::Msg& m) {
                                    delete reinterpret_cast<CUrlSchemeHandler*>(m.wparam);
                                  });
}

void RunUrlSchemeMessage(uintptr_t wparam) {
  auto* handler = reinterpret_cast<CUrlSchemeHandler*>(wparam);
  if (!handler) return;
  handler->Open();
  delete handler;
}
