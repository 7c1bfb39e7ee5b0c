#include "engine/core/orvalis_wnd.h"

#include <map>
#include <mutex>

#include "engine/core/input_module.h"
#include "engine/core/object_module.h"
#include "engine/core/resource_module.h"
#include "engine/render/gdi_paint_module.h"
#include "engine/render/music_module.h"
#include "engine/render/paint_module.h"
#include "engine/scene/view_object.h"
#include "platform/bus.h"
#include "platform/input.h"
#include "platform/messages.h"
#include "platform/timer.h"

namespace {

constexpr uint32_t kEngineTickMs = 5;
// Messages nothing in the layer sends, answered as the system's window did.
constexpr uint32_t kEraseBackground = 0x14;
constexpr uint32_t kWindowPosChanging = 0x46;

std::mutex g_mutex;
std::map<plat::Hwnd, COrvalisWnd*> g_windows;
uint32_t g_next_timer_id = ORVALIS_FIRST_TIMER_ID;

// While the application's main window is minimised the engine builds no
// draw batch.
bool IsMainWindowMinimised() { return plat::is_iconic(plat::main_window()); }

}  // namespace

CEngineModule* CEngineModuleFactory::CreateObjectModule() { return new CObjectModule; }
CEngineModule* CEngineModuleFactory::CreatePaintModule() { return new CGdiPaintModule; }
CEngineModule* CEngineModuleFactory::CreateMusicModule() { return new CMusicModule; }
CEngineModule* CEngineModuleFactory::CreateInputModule() { return new CInputModule; }

COrvalisWnd::COrvalisWnd() : factory_(std::make_unique<CEngineModuleFactory>()) {}

COrvalisWnd::~COrvalisWnd() {
  // The window goes first, so its destroy message still finds the core.
  if (hwnd_ && plat::is_window(hwnd_)) plat::destroy_window(hwnd_);
  std::lock_guard<std::mutex> lock(g_mutex);
  if (hwnd_) g_windows.erase(hwnd_);
}

bool COrvalisWnd::Create(const char* window_name, uint32_t style, uint32_t ex_style,
                         const plat::Rect& rect, plat::Hwnd parent) {
  // The engine sets the cursor itself; a click is a click (its input module
  // makes double clicks).
  return CreateWithClass(plat::WindowClass{"OrvalisWnd", false, 0}, window_name, style, ex_style,
                         rect, parent);
}

bool COrvalisWnd::CreateWithClass(const plat::WindowClass& cls, const char* window_name,
                                  uint32_t style, uint32_t ex_style, const plat::Rect& rect,
                                  plat::Hwnd parent) {
  if (hwnd_) return false;
  ex_style_ = ex_style;
  plat::WindowParams p;
  p.kind = (style & ORVALIS_WS_CHILD) ? plat::WindowKind::child : plat::WindowKind::top_level;
  p.parent = parent;
  p.rect = rect;
  p.title = window_name ? window_name : "";
  p.visible = (style & ORVALIS_WS_VISIBLE) != 0;
  const plat::Hwnd hwnd = plat::create_window(cls, p, this);
  if (!hwnd) return false;
  hwnd_ = hwnd;
  return true;
}

void COrvalisWnd::SetModuleFactory(std::unique_ptr<CEngineModuleFactory> factory) {
  factory_ = factory ? std::move(factory) : std::make_unique<CEngineModuleFactory>();
}

// The scene's view is the client area, its corner at the scene's (0, 0):
// the object module takes the corner as the centre less the rounded-up half
// size, so the centre is the rounded-up half too.  Rounded down, an odd size
// put the corner at -1: the whole scene showed a pixel down or right of
// where it was laid out, its last row or column off the window, and the
// pointer was read a pixel or two from what it pointed at.
void COrvalisWnd::CentreView(CObjectModule* objects) {
  objects->MoveView((view_width_ + 1) / 2, (view_height_ + 1) / 2);
  objects->CenterView(view_width_, view_height_);
}

void COrvalisWnd::StartEngine(CViewObject* root, CResourceModule* resources) {
  if (!resources) resources = new CResourceModule;
  CEngineModule* objects = factory_->CreateObjectModule();
  CEngineModule* paint = factory_->CreatePaintModule();
  CEngineModule* music = factory_->CreateMusicModule();
  CEngineModule* input = factory_->CreateInputModule();
  core_.AttachWindow(hwnd_);
  // The results stay unchecked: a module that fails to load is simply absent.
  core_.LoadModule(resources, 1, 1);
  if (objects) core_.LoadModule(objects, 1, 0);
  if (paint) core_.LoadModule(paint, 1, 1);
  if (music) core_.LoadModule(music, 1, 0);
  if (input) core_.LoadModule(input, 1, 1);

  auto* object_module = dynamic_cast<CObjectModule*>(core_.GetModule(ORVALIS_MODULE_OBJECT));
  CEngineModule* paint_module = core_.GetModule(ORVALIS_MODULE_PAINT);
  if (object_module) object_module->SetMinimisedQuery(&IsMainWindowMinimised);
  if (object_module && paint_module) {
    if (auto* painter = dynamic_cast<CPaintModule*>(paint_module))
      painter->SetViewSize(view_width_, view_height_);
    CentreView(object_module);
    root_ = root;
    if (root_) {
      object_module->AddObject(root_, nullptr);
      root_->OnViewResized();
    }
    object_module->InvalidateAll();
  }

  {
    std::lock_guard<std::mutex> lock(g_mutex);
    timer_id_ = g_next_timer_id++;
  }
  plat::set_timer(hwnd_, timer_id_, kEngineTickMs, &COrvalisWnd::EngineTimerProc);
}

void COrvalisWnd::ResizeView() {
  if (auto* painter = dynamic_cast<CPaintModule*>(core_.GetModule(ORVALIS_MODULE_PAINT)))
    painter->SetViewSize(view_width_, view_height_);
  auto* object_module = dynamic_cast<CObjectModule*>(core_.GetModule(ORVALIS_MODULE_OBJECT));
  if (!object_module) return;
  CentreView(object_module);
  if (root_) root_->OnViewResized();
  object_module->InvalidateAll();
}

// An engine with nothing to do now lets its timer rest: the loop sleeps
// until input or a message comes, or until the engine's next timed work
// (an action's next step) falls due, instead of waking every tick.  The
// rest ends a millisecond after that work is due: the engine's clock and
// the loop's turn their milliseconds at different instants, and a wake-up
// a fraction early found nothing due and cost another tick 5 ms later.
void COrvalisWnd::OnEngineTick() {
  core_.Tick();
  if (!hwnd_) return;
  const uint32_t wait = core_.MsUntilWork();
  const uint32_t rest = wait == CEngineModule::kNoWorkDue ? wait : wait + 1;
  plat::set_timer_resting(hwnd_, timer_id_, wait > kEngineTickMs, rest);
}

void COrvalisWnd::EngineTimerProc(plat::Hwnd hwnd, uint32_t) {
  if (COrvalisWnd* wnd = FromHandle(hwnd)) wnd->OnEngineTick();
}

COrvalisWnd* COrvalisWnd::FromHandle(plat::Hwnd hwnd) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = g_windows.find(hwnd);
  return it == g_windows.end() ? nullptr : it->second;
}

void COrvalisWnd::ResetTimerIds() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_next_timer_id = ORVALIS_FIRST_TIMER_ID;
}

intptr_t COrvalisWnd::on_message(plat::Hwnd self, uint32_t id, uintptr_t wparam,
                                 uintptr_t lparam) {
  if (id == plat::msg::create) {
    // The create and first size messages come before create_window answers.
    hwnd_ = self;
    std::lock_guard<std::mutex> lock(g_mutex);
    g_windows[self] = this;
  }
  const intptr_t result = WindowProc(id, wparam, lparam);
  if (id == plat::msg::destroy) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_windows.erase(self);
  }
  return result;
}

intptr_t COrvalisWnd::WindowProc(uint32_t message, uintptr_t wparam, uintptr_t lparam) {
  namespace msg = plat::msg;
  switch (message) {
    case msg::paint:
      OnPaint();
      return DefWindowProc(message, wparam, lparam);
    case msg::size:
      DefWindowProc(message, wparam, lparam);
      OnSize(uint32_t(wparam), int32_t(lparam & 0xFFFF), int32_t((lparam >> 16) & 0xFFFF));
      return 0;
    case msg::destroy:
      OnDestroy();
      return 0;
    case kEraseBackground:
      return 1;  // the engine paints every pixel
    case kWindowPosChanging:
      return DefWindowProc(message, wparam, lparam);
    case msg::set_cursor:
      return OnSetCursor();
    case msg::kill_focus:
      OnKillFocus();
      return DefWindowProc(message, wparam, lparam);
    case msg::copy_data:
      return OnCopyData(wparam, lparam);
    case msg::mouse_move:
    case msg::mouse_wheel:
    case msg::lbutton_down:
    case msg::lbutton_up:
    case msg::lbutton_dblclk:
    case msg::rbutton_down:
    case msg::rbutton_up:
    case msg::mbutton_down:
    case msg::mbutton_up:
    case msg::key_down:
    case msg::key_up:
    case msg::character:
      return OnInput(message, wparam, lparam);
    default:
      return DefWindowProc(message, wparam, lparam);
  }
}

intptr_t COrvalisWnd::DefWindowProc(uint32_t message, uintptr_t, uintptr_t) {
  // Closing a window nobody stopped destroys it, as the system's default did;
  // the frame handles close itself (the leave rules of a running game).
  if (message == plat::msg::close && hwnd_) plat::destroy_window(hwnd_);
  return 0;
}

void COrvalisWnd::OnPaint() {
  core_.SendModuleMessage(ORVALIS_MODULE_PAINT, ORVALIS_MSG_PAINT, 0, 0);
}

void COrvalisWnd::OnSize(uint32_t, int32_t cx, int32_t cy) {
  // A minimised window reports 0 x 0: the engine keeps its view.
  if (cx == 0 || cy == 0) return;
  if (cx == view_width_ && cy == view_height_) return;
  view_width_ = cx;
  view_height_ = cy;
  ResizeView();
}

void COrvalisWnd::OnDestroy() {
  core_.UnloadAllModules();
  root_ = nullptr;
  plat::kill_timer(hwnd_, timer_id_);
}

intptr_t COrvalisWnd::OnSetCursor() {
  if (CInputModule* input = InputModule()) input->OnSetCursor();
  return 0;
}

void COrvalisWnd::OnKillFocus() {
  if (CInputModule* input = InputModule()) input->OnKillFocus();
  // A cursor confined by a dragged object is let go with the focus.
  plat::on_focus_lost();
}

intptr_t COrvalisWnd::OnCopyData(uintptr_t wparam, uintptr_t lparam) {
  if (root_) root_->OnCopyData(reinterpret_cast<const plat::CopyData*>(lparam));
  return DefWindowProc(plat::msg::copy_data, wparam, lparam);
}

intptr_t COrvalisWnd::OnInput(uint32_t message, uintptr_t wparam, uintptr_t lparam) {
  namespace msg = plat::msg;
  CInputModule* input = InputModule();
  if (!input) return 0;
  const int32_t x = msg::lparam_x(lparam);
  const int32_t y = msg::lparam_y(lparam);
  const auto keys = uint32_t(wparam & 0xFFFF);
  // The key messages' flags word: the repeat count below, the flags above.
  const auto repeat = uint32_t(lparam & 0xFFFF);
  const auto key_flags = uint32_t((lparam >> 16) & 0xFFFF);
  switch (message) {
    case msg::mouse_move:
      input->OnMouseMove(x, y, keys);
      break;
    case msg::mouse_wheel: {
      // The wheel reports a screen point; the input module keeps the
      // pointer in window coordinates, and the next move's change with it.
      const plat::Point p = plat::screen_to_client(hwnd_, plat::Point{x, y});
      input->OnMouseWheel(p.x, p.y, uint32_t(msg::wheel_delta_of(wparam)) & 0xFFFF, keys);
      break;
    }
    case msg::lbutton_down:
      plat::set_focus(hwnd_);
      plat::set_capture(hwnd_);
      input->OnLButtonDown(x, y, keys);
      break;
    case msg::lbutton_up:
      plat::release_capture();
      input->OnLButtonUp(x, y, keys);
      break;
    case msg::lbutton_dblclk:
      input->OnLButtonDblClk(x, y, keys);
      break;
    case msg::rbutton_down:
      plat::set_capture(hwnd_);
      input->OnRButtonDown(x, y, keys);
      break;
    case msg::rbutton_up:
      plat::release_capture();
      input->OnRButtonUp(x, y, keys);
      break;
    case msg::mbutton_down:
      input->OnMButtonDown(x, y, keys);
      break;
    case msg::mbutton_up:
      input->OnMButtonUp(x, y, keys);
      break;
    case msg::key_down:
      input->OnKeyDown(uint32_t(wparam), repeat, key_flags);
      break;
    case msg::key_up:
      input->OnKeyUp(uint32_t(wparam), repeat, key_flags);
      break;
    case msg::character:
      input->OnChar(uint32_t(wparam));
      break;
    default:
      break;
  }
  return 0;
}

CInputModule* COrvalisWnd::InputModule() {
  return dynamic_cast<CInputModule*>(core_.GetModule(ORVALIS_MODULE_INPUT));
}
