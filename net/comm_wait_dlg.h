// The communication wait dialog: a small always-on-top box of the
// communication thread that shows a wait text over the skin's picture with
// its colour strip flowing while the main thread is blocked in a request.
// It is also where the hall delivers the answer to a web-sign request.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "net/color_flow_wnd.h"
#include "net/web_sign_request.h"
#include "platform/bus.h"
#include "platform/canvas.h"
#include "platform/window.h"

constexpr uint32_t kCommLoadSkinMessage = 0x8000 + 1460;  // 0x85B4
constexpr uint32_t kWebSignCopyDataKind = 14;

// What the application gives the dialog.
class CCommWaitOwner {
 public:
  virtual ~CCommWaitOwner() = default;
  // The skin file in use (GBK path).
  virtual std::string GetSkinPath() = 0;
  // Deciphers a hall record into `out` (never past `capacity`); false when
  // it cannot.
  virtual bool DecipherCopyData(const uint8_t* in, uint32_t length, uint8_t* out,
                                uint32_t capacity, uint32_t* out_length) = 0;
  // The request with this token while it still waits for its answer; null
  // for an unknown token or one no longer waiting.
  virtual WebSignRequest* FindWaitingSignRequest(uint32_t token) = 0;
};

class CCommWaitDlg : public plat::WindowProc {
 public:
  static constexpr uint32_t kWaitTimer = 100;
  static constexpr uint32_t kFlowMs = 200;
  static constexpr int kTextId = 1009;
  static constexpr int kStripId = 1008;
  // Defaults of the strip's colours (0x00BBGGRR).
  static constexpr uint32_t kDefaultBarFg = 46 | 70 << 8 | 26 << 16;
  static constexpr uint32_t kDefaultBarBg = 115 | 148 << 8 | 66 << 16;
  static constexpr uint32_t kFaceColour = 0xF0F0F0;
  static constexpr uint32_t kTextColour = 0x000000;

  explicit CCommWaitDlg(CCommWaitOwner* owner);
  ~CCommWaitDlg() override;

  // [owner] Creates the dialog hidden, centred on the screen, owned by
  // `parent`, and runs OnInitDialog.
  bool Create(plat::Hwnd parent);
  void Destroy();

  // [any thread] Cuts the dialog off from its owner, for a thread left
  // running when the application goes: no owner call starts after
  // DetachOwner, and one under way has ended when WaitForOwnerCalls returns.
  void DetachOwner();
  void WaitForOwnerCalls();
  bool HasOwner() const { return owner_.load() != nullptr; }

  // Sets the text and shows the dialog; with seconds > 0 it hides again
  // after that long (an earlier time-out stays armed otherwise).
  void ShowWaitText(const std::string& text, uint32_t seconds);
  void Hide();

  plat::Hwnd GetHwnd() const { return hwnd_; }
  const std::string& GetText() const { return text_; }
  bool IsTimeoutArmed() const { return timer_id_ != 0; }
  bool HasBitmap() const { return bitmap_.has_value(); }
  const std::string& GetSkinPath() const { return skin_path_; }
  const CColorFlowWnd& Strip() const { return strip_; }
  CColorFlowWnd& Strip() { return strip_; }
  // The dialog's own picture as last painted.
  const plat::Surface& Picture() const { return surface_; }

  // The dialog's font: 9-point "宋体".
  static plat::FontKey Font();
  // Its size, the text's and the strip's rectangles, in pixels.
  static plat::Size DialogSize();
  static plat::Rect TextRect();
  static plat::Rect StripRect();

  // Reads "R G B" (each clamped to 0..255; an empty value gives `def`).
  static uint32_t ParseColour(const char* value, uint32_t def);

  intptr_t on_message(plat::Hwnd self, uint32_t id, uintptr_t w, uintptr_t l) override;
  // The skin's name (kCommLoadSkinMessage) is this process's own text.
  bool takes_from_other_process(uint32_t id) const override { return id != kCommLoadSkinMessage; }

 private:
  void OnInitDialog();
  void OnLoadSkin(char* path_block);
  void LoadSkin();
  void OnPaint();
  void DrawBackground(plat::Canvas& canvas);
  void OnTimer(uint32_t id);
  intptr_t OnCopyData(const plat::CopyData* data);
  void Show();

  // Each owner call runs under the lock, with the owner read inside it.
  std::mutex owner_lock_;
  std::atomic<CCommWaitOwner*> owner_;
  plat::Hwnd hwnd_ = 0;
  CColorFlowWnd strip_;
  uint32_t timer_id_ = 0;
  std::optional<plat::Surface> bitmap_;
  std::string skin_path_;
  std::string text_;
  plat::Surface surface_;
};
