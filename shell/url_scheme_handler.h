// The client's own URL scheme in the pages of its web views.  A link of a
// page may ask the client to open a page ("tvyold:" in the same view,
// "tvynew:" in the user's browser, both as http with the user's signature
// when online) or tell the hall to act ("tvyapp://changeclothing/",
// "tvyapp://becomemember/"); "tvyapp://memberclose/" is for the view's
// owner.  The handler tests a URL, dispatches it while the view navigates,
// and opens it when its message reaches the view.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/message_queue.h"

class CGameAppBase;
class CFixHtmlView;

// WM_APP+1465: wparam a CUrlSchemeHandler the receiver opens and frees.
inline constexpr uint32_t kUrlSchemeMessage = 0x85B9;
// To the hall's frame, wparam the own user id.
inline constexpr uint32_t kHallChangeClothing = 0x86EF;
inline constexpr uint32_t kHallBecomeMember = 0x86F0;

// `url`, then, when `query` is not empty, "&" if the URL holds a '?' already
// or "?" otherwise, and the query.
std::string AppendUrlQuery(std::string_view url, std::string_view query);

class CUrlSchemeHandler {
 public:
  // `target` receives the open message; `app` signs, opens and posts to the
  // hall (null: nothing reaches the hall or the browser).
  CUrlSchemeHandler(std::string_view url, CFixHtmlView* target, CGameAppBase* app);
  virtual ~CUrlSchemeHandler() = default;

  // The tests, all without regard to ASCII case.
  virtual bool IsOldScheme() const;
  virtual bool IsNewScheme() const;
  virtual bool IsAboutBlank() const;
  virtual bool IsHttp() const;
  virtual bool IsAppScheme() const;
  // True when the URL is the client's (the navigation is then cancelled).
  // An open message posted to the target takes the handler with it
  // (IsPosted); a command's handler stays the caller's.
  virtual bool Dispatch();
  // On the open message: an old-scheme page in the target view, a new-scheme
  // page in the user's browser, signed when the client is online.
  virtual void Open();
  // "http" and the URL from its first ':' on; "http" without a ':'.
  virtual std::string ToHttpUrl() const;

  bool IsCommand(const char* word) const;
  bool IsPosted() const { return posted_; }
  const std::string& GetUrl() const { return url_; }

 private:
  std::string url_;
  CFixHtmlView* target_;
  plat::Hwnd target_window_;  // the target is used only while this lives
  CGameAppBase* app_;
  bool posted_ = false;
};

// Posts the handler with kUrlSchemeMessage; a handler whose window is gone
// before delivery is freed by the post's dropper.  False (the handler still
// the caller's) when the post fails.
bool PostUrlSchemeHandler(plat::Hwnd to, CUrlSchemeHandler* handler);
// What a receiver of kUrlSchemeMessage does: opens the handler, frees it.
void RunUrlSchemeMessage(uintptr_t wparam);
