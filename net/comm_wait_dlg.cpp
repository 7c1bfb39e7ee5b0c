/*
 * Runs a wait box that stays hidden until it is given a text, and takes in web-sign answers sent
 * to its window. Create makes the window and its strip, then sends the skin path to that window as
 * a message, whose handler loads the background and the strip's colours. ShowWaitText shows the
 * box and can arm a time-out that hides it. Copied data is deciphered by the owner, matched to a
 * waiting request and announced through that request's event. Owner calls run under owner_lock_,
 * with owner_ read after locking.
 */
#include "net/comm_wait_dlg.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/bmp_reader.h"
#include "platform/file_system.h"
#include "platform/gbk.h"
#include "platform/log.h"
#include "platform/messages.h"
#include "platform/profile.h"
#include "platform/screen.h"
#include "platform/timer.h"

namespace {

constexpr size_t kSkinPathBytes = 260;
// The longest wait whose milliseconds still fit 32 bits: 4294967 seconds give 4294967000, while
// one second more would wrap round to 704 ms.
constexpr uint32_t kMaxWaitSeconds = 0xFFFFFFFFu / 1000;

uint32_t Rgb(int r, int g, int b) { return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16; }

// Dialog units of the dialog's template, as pixels.
plat::Rect DluRect(int x, int y, int w, int h) {
  const plat::Size at = plat::dialog_units_to_pixels({x, y}, CCommWaitDlg::Font());
  const plat::Size size = plat::dialog_units_to_pixels({w, h}, CCommWaitDlg::Font());
  return plat::Rect{at.width, at.height, at.width + size.width, at.height + size.height};
}

// The skin file's folder with its separator; empty when the path has none.
std::string FolderOf(const std::string& path) {
  size_t end = 0;
  for (size_t i = 0; i < path.size();) {
    const uint8_t b = uint8_t(path[i]);
    // A GBK trail byte can have the value of a backslash, so a two-byte character is skipped
    // whole. A lead byte at the very end has no partner and counts as a single byte.
    if (plat::gbk::is_lead(b) && i + 1 < path.size()) {
      i += 2;
      continue;
    }
    ++i;
    // The end lies just past the separator, so "skin\a.ini" gives "skin\" and a file name can be
    // appended directly.
    if (b == '/' || b == '\\') end = i;
  }
  return path.substr(0, end);
}

bool IsInput(uint32_t id) {
  return (id >= plat::msg::key_down && id <= plat::msg::sys_key_up) ||
         (id >= plat::msg::mouse_move && id <= plat::msg::mouse_wheel);
}

}  // namespace

CCommWaitDlg::CCommWaitDlg(CCommWaitOwner* owner) : owner_(owner) {}

CCommWaitDlg::~CCommWaitDlg() { Destroy(); }

// Takes no lock, so it does not block behind an owner call under way; WaitForOwnerCalls does that
// waiting.
void CCommWaitDlg::DetachOwner() { owner_.store(nullptr); }

// Getting the lock once is enough: a call under way holds it until it ends, and a later one reads
// owner_ inside the lock and finds null. This holds only if DetachOwner was called first.
void CCommWaitDlg::WaitForOwnerCalls() { std::lock_guard<std::mutex> hold(owner_lock_); }

plat::FontKey CCommWaitDlg::Font() { return plat::FontKey{"宋体", plat::points_to_px(9)}; }

plat::Size CCommWaitDlg::DialogSize() { return plat::dialog_units_to_pixels({207, 45}, Font()); }
plat::Rect CCommWaitDlg::TextRect() { return DluRect(17, 12, 174, 18); }
plat::Rect CCommWaitDlg::StripRect() { return DluRect(5, 32, 197, 9); }

bool CCommWaitDlg::Create(plat::Hwnd parent) {
  const plat::Size size = DialogSize();
  const plat::Size screen = plat::screen_size();
  plat::WindowParams p;
  p.kind = plat::WindowKind::popup_tool;
  p.parent = parent;
  p.rect.left = (screen.width - size.width) / 2;
  p.rect.top = (screen.height - size.height) / 2;
  p.rect.right = p.rect.left + size.width;
  p.rect.bottom = p.rect.top + size.height;
  p.visible = false;
  surface_ = plat::Surface(size.width, size.height);
  hwnd_ = plat::create_window(plat::WindowClass{"CCommWaitDlg"}, p, this);
  if (hwnd_ == 0) return false;
  // Needs hwnd_ to be set, as it is the strip's parent and the target of the skin message.
  OnInitDialog();
  return true;
}

void CCommWaitDlg::Destroy() {
  if (hwnd_ == 0) return;
  const plat::Hwnd w = hwnd_;
  strip_.Destroy();
  // Cleared before destroy_window, so that a nested Destroy finds nothing left to do.
  hwnd_ = 0;
  timer_id_ = 0;
  bitmap_.reset();
  plat::destroy_window(w);  // its timers go with it
}

void CCommWaitDlg::OnInitDialog() {
  strip_.Create(hwnd_, StripRect());
  // The dialog starts hidden: its strip flows only while it shows.
  std::string path;
  {
    // The lock covers just the owner's call; it is released before the skin is loaded from the
    // local copy.
    std::lock_guard<std::mutex> hold(owner_lock_);
    if (CCommWaitOwner* owner = owner_.load()) path = owner->GetSkinPath();
  }
  // Zero-filled and given at most 259 bytes, so a terminator always remains. OnLoadSkin takes
  // ownership and frees the block.
  char* block = new char[kSkinPathBytes]();
  std::memcpy(block, path.data(), plat::gbk::cut(path, kSkinPathBytes - 1));
  plat::send_message(hwnd_, kCommLoadSkinMessage, 0, reinterpret_cast<uintptr_t>(block));
}

// The block must come from new char[] and hold kSkinPathBytes bytes unless a zero byte ends the
// text sooner, since it is read up to that limit and deleted here.
void CCommWaitDlg::OnLoadSkin(char* path_block) {
  if (!path_block) return;
  skin_path_.assign(path_block, strnlen(path_block, kSkinPathBytes));
  delete[] path_block;
  LoadSkin();
  plat::invalidate(hwnd_, nullptr);
}

// "300 -5" gives 255, 0, 0. Only blanks may separate the numbers: "46,70,26" stops at the first
// comma and gives 46, 0, 0. A value with no leading number gives black, not `def`.
uint32_t CCommWaitDlg::ParseColour(const char* value, uint32_t def) {
  const char* p = value;
  while (*p == ' ' || *p == '\t') ++p;
  if (*p == 0) return def;
  int parts[3] = {0, 0, 0};
  for (int& part : parts) {
    char* end = nullptr;
    const long v = std::strtol(p, &end, 10);
    if (end == p) break;  // missing numbers stay 0
    // Clamped: a number past 255 must not spill into the next channel.
    part = int(std::clamp(v, 0L, 255L));
    p = end;
  }
  return Rgb(parts[0], parts[1], parts[2]);
}

void CCommWaitDlg::LoadSkin() {
  char value[kSkinPathBytes] = {};
  // Dropped first, so a skin without a usable picture leaves DrawBackground with the plain face
  // colour instead of the previous skin's picture.
  bitmap_.reset();
  if (plat::profile_string("BitmapResource", "CommDlgBK", "", value, sizeof value, skin_path_) > 0) {
    const std::string file = FolderOf(skin_path_) + value;
    if (auto bytes = plat::fs::read_file(file)) {
      std::string error;
      auto image = plat::read_bmp(*bytes, &error);
      if (image) bitmap_ = plat::surface_from_image(*image);
      if (!bitmap_)
        plat::log_line("wait dialog: the background %s is no usable bitmap (%s)",
                       plat::gbk::to_utf8(file).c_str(), error.c_str());
    }
  }
  // The empty default makes ParseColour fall back to the built-in colour when the key is absent.
  plat::profile_string("CommColors", "WaitBarfg", "", value, sizeof value, skin_path_);
  const uint32_t fg = ParseColour(value, kDefaultBarFg);
  plat::profile_string("CommColors", "WaitBarbg", "", value, sizeof value, skin_path_);
  const uint32_t bg = ParseColour(value, kDefaultBarBg);
  strip_.SetColors(fg, bg);
}

void CCommWaitDlg::ShowWaitText(const std::string& text, uint32_t seconds) {
  plat::invalidate(hwnd_, nullptr);
  text_ = text;
  // The timer runs from before the text shows, so that whoever sees the
  // text shown also finds its time running.
  if (seconds > 0) {
    plat::set_timer(hwnd_, kWaitTimer, std::min(seconds, kMaxWaitSeconds) * 1000);
    timer_id_ = kWaitTimer;
  }
  Show();
}

void CCommWaitDlg::Show() {
  if (hwnd_ == 0) return;
  plat::show_window(hwnd_, plat::Show::show);
  strip_.StartTimer(kFlowMs);
}

void CCommWaitDlg::Hide() {
  if (hwnd_ == 0) return;
  plat::show_window(hwnd_, plat::Show::hide);
  strip_.StopTimer();
}

void CCommWaitDlg::OnTimer(uint32_t id) {
  if (id != kWaitTimer) return;
  Hide();
  // Killed so that this time-out cannot later hide a text shown with seconds == 0.
  plat::kill_timer(hwnd_, kWaitTimer);
  timer_id_ = 0;
}

void CCommWaitDlg::DrawBackground(plat::Canvas& canvas) {
  const plat::Rect all{0, 0, canvas.width(), canvas.height()};
  if (bitmap_)
    canvas.draw_stretched(bitmap_->view(), all);
  else
    canvas.fill_rect(all, kFaceColour);
}

void CCommWaitDlg::OnPaint() {
  plat::PaintScope scope = plat::begin_paint(hwnd_);
  const plat::Rect client = plat::client_rect(hwnd_);
  // The picture is composed off screen and presented once at the end; the surface is made anew
  // only when the client size has changed.
  if (surface_.width != client.width() || surface_.height != client.height())
    surface_ = plat::Surface(client.width(), client.height());
  plat::Canvas canvas(surface_);
  DrawBackground(canvas);
  canvas.draw_text(text_, Font(), kTextColour, TextRect());
  strip_.Paint(canvas);
  scope.present(surface_.view());
}

// Returns 1 only when a waiting request was found and its event set; every other outcome returns
// 0.
intptr_t CCommWaitDlg::OnCopyData(const plat::CopyData* data) {
  if (!data || data->kind != kWebSignCopyDataKind) return 0;
  if (data->size < kWebSignPayloadBytes || !data->bytes) {
    plat::log_line("wait dialog: a web-sign answer of %u bytes is too short", data->size);
    return 0;
  }
  // The owner's request is written under the lock: an application that cut
  // the dialog off may be gone the moment it is released.
  std::lock_guard<std::mutex> hold(owner_lock_);
  CCommWaitOwner* owner = owner_.load();
  if (!owner) return 0;
  // Room for the cipher's whole output, never just the input's size.
  const uint32_t capacity = (data->size / 16 + 1) * 16;
  // For 32 bytes of input the capacity is (2 + 1) * 16 = 48, a full block more than the input.
  std::unique_ptr<uint8_t[]> plain(new uint8_t[capacity]());
  uint32_t plain_length = 0;
  if (!owner->DecipherCopyData(data->bytes, data->size, plain.get(), capacity, &plain_length)) {
    plat::log_line("wait dialog: a web-sign answer could not be deciphered");
    return 0;
  }
  WebSignAnswer answer;
  // The reported length is capped at the buffer's size, so the reader never runs past `plain`.
  if (!ReadWebSignPayload(plain.get(), std::min(plain_length, capacity), answer)) {
    plat::log_line("wait dialog: a web-sign answer deciphered short");
    return 0;
  }
  WebSignRequest* request = owner->FindWaitingSignRequest(answer.token);
  if (!request) {
    plat::log_line("wait dialog: a web-sign answer for no waiting request");
    return 0;
  }
  // The sign is copied before the event is set, because the waiter may read it as soon as it
  // wakes. An answer for another user still ends the wait but leaves the sign untouched.
  if (answer.user_id == request->user_id) std::memcpy(request->sign, answer.sign, sizeof answer.sign);
  request->event.set();
  return 1;
}

intptr_t CCommWaitDlg::on_message(plat::Hwnd, uint32_t id, uintptr_t w, uintptr_t l) {
  if (IsInput(id)) return 0;  // never focused: input is discarded
  switch (id) {
    case plat::msg::paint:
      OnPaint();
      return 0;
    case plat::msg::timer:
      OnTimer(uint32_t(w));
      return 0;
    case plat::msg::copy_data:
      return OnCopyData(reinterpret_cast<const plat::CopyData*>(l));
    case kCommLoadSkinMessage:
      OnLoadSkin(reinterpret_cast<char*>(l));
      return 0;
    default:
      return 0;
  }
}
