// A web page in a child window of a program window, kept to the hosts of an
// enciphered list file when its filter is on.  `CFixHtmlView` is the view
// with the filter; `CHtmlCtrl` is the same view as a plain child control,
// which neither tears down nor activates a frame.  The page itself is the
// platform's web view (a link panel on a display, a recorder in tests).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/geometry.h"
#include "platform/process.h"
#include "platform/web_view.h"
#include "platform/window.h"

class CFixHtmlView : public plat::WindowProc {
 public:
  CFixHtmlView();
  ~CFixHtmlView() override;
  CFixHtmlView(const CFixHtmlView&) = delete;
  CFixHtmlView& operator=(const CFixHtmlView&) = delete;

  virtual const char* GetRuntimeClassName() const { return "CFixHtmlView"; }

  // ---- the window ------------------------------------------------------------
  // A child of `parent` at `rect` (the parent's client coordinates), shown.
  bool Create(plat::Hwnd parent, plat::Rect rect, const char* title = "");
  void DestroyWindow();
  plat::Hwnd GetSafeHwnd() const { return hwnd_; }
  plat::Hwnd GetParentHwnd() const { return parent_; }
  void MoveWindow(plat::Rect rect, bool repaint = true);
  void ShowWindow(bool show);
  // The page paints itself at the next loop pass; nothing waits here.
  void UpdateWindow() {}

  // ---- the browser -----------------------------------------------------------
  // Post data, when given, is `post_length` bytes, or its string length when
  // that is 0.
  void Navigate2(const char* url, uint32_t flags = 0, const char* target_frame = nullptr,
                 const char* headers = nullptr, const void* post_data = nullptr,
                 uint32_t post_length = 0);
  // Level 3 reloads the page completely.
  void Refresh2(int level);
  // Hands a command text to the loaded page without waiting for its
  // answer; false when there is no page to take it.
  bool RunPageCommand(const char* text);
  void EnableUrlFilter(bool on) { filter_ = on; }
  void SetUrlListFile(const char* name);
  bool IsUrlFilterEnabled() const { return filter_; }
  const std::string& GetUrlListFile() const { return list_file_; }

  // ---- what derived views replace ----------------------------------------------
  virtual void OnDraw() {}
  // The filter: with it on, a URL IsUrlAllowed refuses is cancelled.
  virtual void OnBeforeNavigate2(const char* url, uint32_t flags, const char* target_frame,
                                 const std::vector<uint8_t>& post_data, const char* headers,
                                 bool* cancel);
  // A page's host against the list file, read afresh each time.  Only a
  // leading "http://" is taken off the URL, so https pages and hosts with a
  // port are refused; "javascript:" URLs always pass.
  virtual bool IsUrlAllowed(const char* url);
  // Appends the list file's hosts to `list`; its count after (0 when the
  // file cannot be read or is over 1 MiB, logged once).
  virtual size_t LoadUrlList(std::vector<std::string>& list);
  virtual void OnDocumentComplete(const char* /*url*/) {}
  // A click that asks for the page in the user's browser (the link panel
  // that stands in for the page): the desktop's opener, watched to its end,
  // a failure logged.
  virtual void OpenInBrowser(const char* url);
  // The browser's navigation error event; `cancel` false lets it go on.
  virtual void OnNavigateErrorEvent(const char* /*url*/, const char* /*frame*/, int /*status*/,
                                    bool* /*cancel*/) {}
  // Window messages of a view that is a frame's own view; CHtmlCtrl keeps
  // the plain defaults.
  virtual void OnDestroy();
  virtual int OnMouseActivate();

  intptr_t on_message(plat::Hwnd self, uint32_t id, uintptr_t w, uintptr_t l) override;
  // A URL handler (kUrlSchemeMessage) is this process's own.
  bool takes_from_other_process(uint32_t id) const override;

 protected:
  plat::WebView* GetWebView() { return view_.get(); }

 private:
  void MakeWebView(plat::Rect client);

  bool filter_ = false;
  std::string list_file_;
  bool list_failure_logged_ = false;
  plat::Hwnd hwnd_ = 0;
  plat::Hwnd parent_ = 0;
  std::unique_ptr<plat::WebView> view_;
  std::vector<std::unique_ptr<plat::ExitWatch>> openers_;  // stopped with the view
};

class CHtmlCtrl : public CFixHtmlView {
 public:
  const char* GetRuntimeClassName() const override { return "CHtmlCtrl"; }
  void OnDestroy() override;
  int OnMouseActivate() override;
};

// WM_MOUSEACTIVATE and its plain answer.
inline constexpr uint32_t kMsgMouseActivate = 0x21;
inline constexpr int kMouseActivate = 1;
