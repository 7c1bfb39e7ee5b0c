// The web view on a display: a link panel.  It keeps the page it was sent
// to (after the navigation hook let it through) and shows its host and
// "在浏览器中打开"; a click on the panel opens the page in the user's browser.
// In the place of a web engine that failed it says so in a line above.
// Pages are never opened without that click: the advert bar navigates on a
// timer.  Commands and element clicks have no page to act on.
#include <string>

#include "platform/canvas.h"
#include "platform/cursor.h"
#include "platform/gbk.h"
#include "platform/input.h"
#include "platform/messages.h"
#include "platform/presenter.h"
#include "platform/web_view.h"
#include "platform/web_view_window.h"

namespace plat {
namespace {

constexpr uint32_t kBackground = 0xFFFFFF;  // COLORREF
constexpr uint32_t kBorder = 0xC8C8C8;
constexpr uint32_t kHostColour = 0x303030;
constexpr uint32_t kLinkColour = 0xCC6600;  // blue
constexpr uint32_t kNoteColour = 0x2020A0;  // dark red
constexpr int kTextPx = 12;

// The host of an http or https URL ("" for any other): the text after
// "//" up to the first '/', '?' or '#' (ASCII bytes, never a GBK trail).
std::string page_host(std::string_view url) {
  size_t start;
  if (gbk::starts_with_ascii_nocase(url, "http://"))
    start = 7;
  else if (gbk::starts_with_ascii_nocase(url, "https://"))
    start = 8;
  else
    return {};
  size_t end = url.find_first_of("/?#", start);
  return std::string(url.substr(start, end == std::string_view::npos ? url.npos : end - start));
}

class LinkPanel : public detail::WebViewWindow {
 public:
  LinkPanel(Events events, std::string note)
      : WebViewWindow(std::move(events)), note_(std::move(note)) {}

  bool Create(Hwnd parent, Rect r) { return CreateWindow(parent, r, "link panel", true); }

  void navigate(std::string url, const NavigateExtras&) override {
    if (AskBeforeNavigate(url)) return;
    // A script URL runs in the current page, which has none here.
    if (gbk::starts_with_ascii_nocase(url, "javascript:")) return;
    url_ = std::move(url);
    host_ = page_host(url_);
    completed_ = url_;
    if (window()) invalidate(window(), nullptr);
    PostCompletion();
  }

  void refresh(int) override {
    if (url_.empty()) return;
    completed_ = url_;
    PostCompletion();
  }

  bool run_command(std::string_view) override { return false; }
  bool click_element_by_text(std::string_view) override { return false; }
  void move(Rect r) override { MoveWindow(r); }
  void show(bool visible) override { ShowWindow(visible); }

 protected:
  void OnCompletion() override {
    if (completed_.empty()) return;
    std::string url;
    url.swap(completed_);
    Report(url, 0);
  }

  intptr_t OnWindowMessage(Hwnd self, uint32_t id, uintptr_t, uintptr_t l) override {
    switch (id) {
      case msg::paint:
        Paint(self);
        return 0;
      case msg::set_cursor:
        if (host_.empty()) return 0;
        set_cursor(system_cursor(SystemCursor::hand));
        return 1;
      case msg::lbutton_down:
        pressed_ = true;
        set_capture(self);
        return 0;
      case msg::lbutton_up: {
        if (!pressed_) return 0;
        pressed_ = false;
        release_capture();
        const Rect client = client_rect(self);
        const int x = msg::lparam_x(l), y = msg::lparam_y(l);
        // The owner's opener tells the player when the desktop cannot open it.
        if (x >= 0 && y >= 0 && x < client.right && y < client.bottom && !host_.empty())
          OpenInBrowser(url_);
        return 0;
      }
      default:
        return 0;
    }
  }

 private:
  void Paint(Hwnd self) {
    PaintScope scope = begin_paint(self);
    const Rect client = client_rect(self);
    if (client.empty()) return;
    Surface surface(client.width(), client.height());
    draw_link_panel(surface, host_, note_);
    scope.present(surface.view());
  }

  std::string note_;
  std::string url_;
  std::string host_;
  std::string completed_;  // the page whose completion is due
  bool pressed_ = false;
};

}  // namespace

void draw_link_panel(Surface& s, std::string_view host, std::string_view note) {
  Canvas c(s);
  const Rect all{0, 0, s.width, s.height};
  c.fill_rect(all, kBorder);
  c.fill_rect(Rect{1, 1, s.width - 1, s.height - 1}, kBackground);
  const FontKey font{"宋体", kTextPx};
  const int mid = s.height / 2;
  if (!note.empty())
    c.draw_text(note, font, kNoteColour,
                Rect{4, mid - 3 * kTextPx - 9, s.width - 4, mid - 2 * kTextPx - 9}, Align::centre);
  if (host.empty()) return;
  c.draw_text(host, font, kHostColour, Rect{4, mid - kTextPx - 3, s.width - 4, mid - 3},
              Align::centre);
  FontKey link = font;
  link.underline = true;
  c.draw_text("在浏览器中打开", link, kLinkColour, Rect{4, mid + 3, s.width - 4, mid + 3 + kTextPx},
              Align::centre);
}

std::unique_ptr<WebView> create_link_panel(Hwnd parent, Rect r, WebView::Events events,
                                           std::string note) {
  auto panel = std::make_unique<LinkPanel>(std::move(events), std::move(note));
  if (!panel->Create(parent, r)) return nullptr;
  return panel;
}

}  // namespace plat
