/*
 * Forwards the calls of a scene object to the engine modules, looking up the object's core and
 * then the module for the call, and giving back a neutral value such as null or 0 when one is
 * absent. Timed work takes a longer way: a Start method packs its arguments into a parameter
 * struct, PostAction copies that into a record from the object module, and the record goes back to
 * the module as a posted message. The step function named there does the work later. Group and
 * cancel requests are posted the same way, so their order among the Start calls matters.
 */
#include "engine/scene/game_object.h"

#include <cmath>
#include <cstring>
#include <string>

#include "engine/core/action_list.h"
#include "engine/core/canvas_object.h"
#include "engine/core/engine_log.h"
#include "engine/core/game_core.h"
#include "engine/core/image_object.h"
#include "engine/core/input_module.h"
#include "engine/core/resource_module.h"
#include "engine/core/name_key.h"
#include "engine/core/object_module.h"
#include "engine/core/resource_module.h"
#include "engine/render/music_module.h"
#include "engine/render/paint_module.h"
#include "engine/render/pps_image.h"
#include "engine/scene/timed_actions.h"
#include "platform/terminate_signal.h"

namespace {

// The longest path the image writer takes, as its 256-byte path buffer.
constexpr size_t kMaxPpsPath = 255;
// Best of the two frame encodings per frame, alpha compressed.
constexpr uint8_t kPpsBestMethod = 6;

// GetModule is asked by id alone, so the cast checks the kind as well: a module of another class
// under that id gives null, as does a missing core.
template <typename Module>
Module* FindModule(GameCore* core, uint32_t id) {
  return core ? dynamic_cast<Module*>(core->GetModule(id)) : nullptr;
}

}  // namespace

CObjectModule* CGameObject::GetObjectModule() {
  return FindModule<CObjectModule>(GetCore(), ORVALIS_MODULE_OBJECT);
}

CPaintModule* CGameObject::GetPaintModule() {
  return FindModule<CPaintModule>(GetCore(), ORVALIS_MODULE_PAINT);
}

CResourceModule* CGameObject::GetResourceModule() {
  return FindModule<CResourceModule>(GetCore(), ORVALIS_MODULE_RESOURCE);
}

CMusicModule* CGameObject::GetMusicModule() {
  return FindModule<CMusicModule>(GetCore(), ORVALIS_MODULE_MUSIC);
}

CInputModule* CGameObject::GetInputModule() {
  return FindModule<CInputModule>(GetCore(), ORVALIS_MODULE_INPUT);
}

int32_t CGameObject::GetViewWidth() {
  CPaintModule* paint = GetPaintModule();
  return paint ? paint->GetViewWidth() : 0;
}

int32_t CGameObject::GetViewHeight() {
  CPaintModule* paint = GetPaintModule();
  return paint ? paint->GetViewHeight() : 0;
}

// Answers the caller's own pointer, so null in gives null out. Without an object module the
// rectangle is zeroed and not left as the caller had it.
RECT* CGameObject::GetViewRect(RECT* out) {
  if (!out) return out;
  if (CObjectModule* objects = GetObjectModule()) return objects->GetViewRect(out);
  *out = RECT{};
  return out;
}

uint32_t CGameObject::GetTime() { return GetCore() ? GetCore()->GetTime() : 0; }

void CGameObject::SetIntSetting(int32_t key, int32_t value) {
  if (GetCore()) GetCore()->SetIntSetting(key, value);
}

int32_t CGameObject::GetIntSetting(int32_t key) {
  return GetCore() ? GetCore()->GetIntSetting(key) : -2;
}

void CGameObject::SetStringSetting(int32_t key, const char* text) {
  if (GetCore()) GetCore()->SetStringSetting(key, text ? text : "");
}

const char* CGameObject::GetStringSetting(int32_t key) {
  return GetCore() ? GetCore()->GetStringSetting(key) : nullptr;
}

uint32_t CGameObject::RegisterResourceFile(const char* path, const char* alias) {
  CResourceModule* resources = GetResourceModule();
  if (!resources || !path) return 0;
  NameKey key;
  return resources->RegisterFile(&key, path, alias) ? key.words[0] : 0;
}

void CGameObject::RegisterResourceFolder(const char* path) {
  // The message carries the address of the path and not its characters. It is sent and not posted,
  // since a message handled later could find the caller's string gone.
  if (GetCore())
    GetCore()->SendModuleMessage(ORVALIS_MODULE_RESOURCE, ORVALIS_MSG_REGISTER_FOLDER,
                                 reinterpret_cast<uintptr_t>(path), 0);
}

int CGameObject::LoadPackFile(const char* path) {
  // Straight to the module: its message answers only handled or not, and the
  // caller needs the record count.
  GameCore* core = GetCore();
  auto* resources =
      core ? dynamic_cast<CResourceModule*>(core->GetModule(ORVALIS_MODULE_RESOURCE)) : nullptr;
  return resources && path ? resources->LoadPackFile(path) : 0;
}

void CGameObject::LoadPackMemory(const uint8_t* image, uint32_t length) {
  if (GetCore())
    GetCore()->SendModuleMessage(ORVALIS_MODULE_RESOURCE, ORVALIS_MSG_LOAD_PACK_MEMORY,
                                 reinterpret_cast<uintptr_t>(image), length);
}

// The test is on record.image alone, so a missing paint module ends in the same log line as a
// missing picture. A null name is logged as an empty string because formatting a null with %s is
// undefined.
ImageFrameRecord CGameObject::LoadResource(const char* name, int32_t frame) {
  ImageFrameRecord record;
  if (CPaintModule* paint = GetPaintModule()) paint->LoadImage(&record, name, frame);
  // Once the program is ending pictures are no longer read: not missing.
  if (!record.image && !plat::ending())
    WriteRunLog("res \"%s\" does not exists!", name ? name : "");
  return record;
}

void CGameObject::ReloadImage(const char* name, bool drop_data) {
  CPaintModule* paint = GetPaintModule();
  if (!paint || !name) return;
  // Dropping the bytes needs the resource key, which the record carries, so the picture is loaded
  // first. UnloadImage has to come last: a load after it would bring the decoded picture back.
  if (drop_data) {
    ImageFrameRecord record;
    paint->LoadImage(&record, name, 0);
    CResourceModule* resources = GetResourceModule();
    if (record.image && resources) resources->RemoveEntry(record.key);
  }
  paint->UnloadImage(name);
}

int CGameObject::SaveAsPps(const char* name, const char* path) {
  // 255 characters and the closing zero just fill the writer's 256 bytes; a longer path is refused
  // before the picture is loaded.
  if (!path || std::strlen(path) > kMaxPpsPath) return 0;
  const ImageFrameRecord record = LoadResource(name, 0);
  if (!record.image) return 0;
  const uint8_t extra_block[kPpsExtraBlockSize] = {};
  const std::unique_ptr<uint8_t[]> encoded =
      EncodePpsImage(*record.image, extra_block, kPpsBestMethod);
  if (!encoded) return 0;
  return SavePpsFile(encoded.get(), path) ? 1 : 0;
}

const uint8_t* CGameObject::GetResourceData(const char* name) {
  CResourceModule* resources = GetResourceModule();
  if (!resources || !name) return nullptr;
  const NameKey key = MakeNameKey(name);
  if (!resources->HasEntry(key)) return nullptr;
  return resources->GetDataPointer(key);
}

void CGameObject::DrawImageToView(const ImageFrameRecord* frame, int32_t x, int32_t y,
                                  int32_t width, int32_t height, double angle) {
  CPaintModule* paint = GetPaintModule();
  if (!paint) return;
  // Each side is replaced on its own: width 0 and height 50 draw at the view's full width and 50
  // high.
  if (width <= 0) width = paint->GetViewWidth();
  if (height <= 0) height = paint->GetViewHeight();
  paint->DrawImage(frame, x, y, width, height, angle);
}

void CGameObject::ClearView(uint32_t colour) {
  if (CPaintModule* paint = GetPaintModule()) paint->ClearBackBuffer(colour);
}

void CGameObject::InvalidateAll() {
  if (CObjectModule* objects = GetObjectModule()) objects->InvalidateAll();
}

void CGameObject::AddInputListener(uint32_t event_id, const EngineEvent* event) {
  if (CInputModule* input = GetInputModule()) input->AddInputListener(event_id, event);
}

void CGameObject::RemoveInputListener(uint32_t event_id) {
  if (CInputModule* input = GetInputModule()) input->RemoveInputListener(event_id);
}

uint32_t CGameObject::SetWindowEventTarget(uint32_t id) {
  CInputModule* input = GetInputModule();
  return input ? input->SetWindowEventTarget(id) : 0;
}

void CGameObject::SetModalObject(uint32_t id) {
  if (CInputModule* input = GetInputModule()) input->SetModalObject(id);
}

void CGameObject::ReplayMouseMove() {
  if (CInputModule* input = GetInputModule()) input->ReplayMouseMove();
}

void CGameObject::SetCursorObject(plat::Cursor cursor) {
  if (CInputModule* input = GetInputModule()) input->SetCursorObject(cursor);
}

void CGameObject::LoadCursorFile(const char* path) {
  SetCursorObject(path ? plat::load_cursor_file(path) : plat::Cursor{});
}

void CGameObject::ShowCursor(uint32_t show) {
  if (CInputModule* input = GetInputModule()) input->ShowCursor(show);
}

// 0 also comes back without an input module, and then no focus has been set.
uint32_t CGameObject::SetFocusObject(uint32_t id) {
  CInputModule* input = GetInputModule();
  return input ? input->SetFocusObject(id) : 0;
}

MouseState* CGameObject::GetMouseState(MouseState* out) {
  if (!out) return out;
  if (CInputModule* input = GetInputModule())
    input->GetMouseState(out);
  else
    *out = MouseState{};
  return out;
}

CEngineObject* CGameObject::CreateObject() {
  CObjectModule* objects = GetObjectModule();
  return objects ? objects->CreateObject(this) : nullptr;
}

CImageObject* CGameObject::CreateImage(const ImageFrameRecord* frame) {
  CObjectModule* objects = GetObjectModule();
  return objects ? objects->CreateImage(frame, this) : nullptr;
}

CCanvasObject* CGameObject::CreateCanvas(int32_t width, int32_t height, uint32_t fill_colour) {
  CObjectModule* objects = GetObjectModule();
  return objects ? objects->CreateCanvas(width, height, fill_colour, this) : nullptr;
}

CEngineObject* CGameObject::FindObjectByName(const char* name) {
  CObjectModule* objects = GetObjectModule();
  return objects ? objects->FindByName(name) : nullptr;
}

CEngineObject* CGameObject::FindObjectById(uint32_t id) {
  CObjectModule* objects = GetObjectModule();
  return objects ? objects->FindById(id) : nullptr;
}

// Immediate removal leaves the caller with a dead pointer on return, while deferred removal keeps
// the object alive until its action runs. A null object or a missing core makes the call do
// nothing.
void CGameObject::DestroyObject(CEngineObject* object, bool deferred) {
  GameCore* core = GetCore();
  if (!object || !core) return;
  if (!deferred) {
    core->SendModuleMessage(ORVALIS_MODULE_OBJECT, ORVALIS_MSG_REMOVE_OBJECT,
                            reinterpret_cast<uintptr_t>(object), object->GetId());
    return;
  }
  object->Hide();
  object->Invalidate();
  StartRemoveObject(object, nullptr);
}

uint32_t CGameObject::PlaySound(const char* name, int32_t plays, const EngineEvent* end_event) {
  CMusicModule* music = GetMusicModule();
  return music && name ? music->PlaySoundByName(name, plays, end_event) : 0;
}

void CGameObject::StopSound(uint32_t channel) {
  if (CMusicModule* music = GetMusicModule()) music->StopChannel(channel);
}

void CGameObject::ResumeSound(uint32_t channel, int restart) {
  if (CMusicModule* music = GetMusicModule()) music->Resume(channel, restart);
}

void CGameObject::PauseSound(uint32_t channel) {
  if (CMusicModule* music = GetMusicModule()) music->Pause(channel);
}

void CGameObject::FreeSound(const char* name) {
  CMusicModule* music = GetMusicModule();
  if (music && name) music->FreeSound(name);
}

void CGameObject::StopAllSounds() {
  if (CMusicModule* music = GetMusicModule()) music->StopAll();
}

void CGameObject::SetSoundOption(uint32_t value) {
  if (CMusicModule* music = GetMusicModule()) music->SetOption(value);
}

// The message is handled after this returns, so whatever wparam points to has to outlive the call.
// Without a core the message is dropped and the caller is not told.
void CGameObject::PostToObjectModule(uint32_t message, uintptr_t wparam, uintptr_t lparam) {
  if (GetCore()) GetCore()->PostModuleMessage(ORVALIS_MODULE_OBJECT, message, wparam, lparam);
}

// The group is made at once and its pointer answered before the module has handled the message, so
// the caller can keep it for CancelGroup. Null means that no group was to be had, and then nothing
// is posted.
ActionGroup* CGameObject::PostNewGroup(uint32_t message) {
  CObjectModule* objects = GetObjectModule();
  ActionGroup* group = objects ? objects->NewGroup() : nullptr;
  if (group) PostToObjectModule(message, reinterpret_cast<uintptr_t>(group), 0);
  return group;
}

ActionGroup* CGameObject::BeginGroup() { return PostNewGroup(ORVALIS_MSG_BEGIN_GROUP); }

ActionGroup* CGameObject::NextGroup() { return PostNewGroup(ORVALIS_MSG_NEXT_GROUP); }

// Names no group, so the messages posted before it have to tell which one ends.
void CGameObject::EndGroup() { PostToObjectModule(ORVALIS_MSG_END_GROUP, 0, 0); }

void CGameObject::CancelGroup(ActionGroup* group) {
  PostToObjectModule(ORVALIS_MSG_CANCEL_GROUP, reinterpret_cast<uintptr_t>(group), 0);
}

void CGameObject::CancelActionsOf(uint32_t id) {
  PostToObjectModule(ORVALIS_MSG_CANCEL_ACTIONS_OF, id, 0);
}

void CGameObject::CancelAction(uint64_t serial) {
  PostToObjectModule(ORVALIS_MSG_CANCEL_ACTION, uintptr_t(serial), 0);
}

// The parameters are copied as raw bytes into the record, so callers may pass a local struct, but
// it has to be plain data and fit the record's space. A null event leaves the completion as the
// new record has it. An answer of 0 means that nothing was posted.
uint64_t CGameObject::PostAction(CEngineObject* target, uint32_t interval, ActionCallback step,
                                 const void* params, size_t size, const EngineEvent* event,
                                 bool picture_only) {
  CObjectModule* objects = GetObjectModule();
  ActionRecord* action = objects ? objects->NewAction() : nullptr;
  if (!action) return 0;
  action->target = target;
  action->picture_only = picture_only ? 1 : 0;
  if (event) action->completion = *event;
  action->callback = step;
  action->interval = interval;
  // A step without parameters passes null and size 0, and memcpy must not be given a null pointer.
  if (size) std::memcpy(action->params, params, size);
  // Read before posting, as the record is in the module's hands from then on.
  const uint64_t serial = action->serial;
  // The target's id goes along: the target may be removed before the
  // object module takes the action.
  PostToObjectModule(ORVALIS_MSG_ADD_ACTION, reinterpret_cast<uintptr_t>(action),
                     target ? target->GetId() : 0);
  return serial;
}

uint64_t CGameObject::StartFade(CEngineObject* object, double step, int32_t bounces,
                                uint32_t interval, double upper, double lower,
                                const EngineEvent* event) {
  if (!object) return 0;
  // The struct takes step, upper, lower, bounces, which is not the order of the arguments, so a
  // change to either list has to be matched here by hand.
  const FadeParams params{step, upper, lower, bounces};
  return PostAction(object, RaisedInterval(interval), FadeActionStep, &params, sizeof params,
                    event);
}

uint64_t CGameObject::StartRotate(CEngineObject* object, double step, double angle,
                                  uint32_t interval, const EngineEvent* event) {
  if (!object) return 0;
  const RotateParams params{step, angle};
  return PostAction(object, RaisedInterval(interval), RotateActionStep, &params, sizeof params,
                    event);
}

uint64_t CGameObject::StartAlphaPulse(CEngineObject* object, double step, double target,
                                      uint32_t interval, const EngineEvent* event) {
  if (!object || step == 0) return 0;
  const double alpha = object->GetAlpha();
  // Alpha 100 with target 200 and step -5 would move away and is refused; an alpha already at the
  // target passes with either sign. The alpha tested is that of this call, so a change still
  // waiting in a posted action is not seen.
  if ((alpha < target && step < 0) || (alpha > target && step > 0)) return 0;
  const AlphaPulseParams params{step, target};
  return PostAction(object, RaisedInterval(interval), AlphaPulseActionStep, &params,
                    sizeof params, event);
}

uint64_t CGameObject::StartShowHide(CEngineObject* object, uint8_t show,
                                    const EngineEvent* event) {
  if (!object) return 0;
  const ShowHideParams params{show};
  return PostAction(object, GetActionInterval(), ShowHideActionStep, &params, sizeof params,
                    event);
}

uint64_t CGameObject::StartMove(CEngineObject* object, int32_t x, int32_t y, double speed,
                                double acceleration, double limit, const EngineEvent* event) {
  if (!object) return 0;
  // Drops the fraction and then the sign: -3.7 becomes 3 and 0.8 becomes 0. The truncated value
  // has to fit an int32_t, or the cast is undefined.
  auto whole = [](double v) { return std::fabs(double(static_cast<int32_t>(v))); };
  MoveParams params{whole(speed), whole(acceleration), whole(limit), double(x), double(y)};
  // Tested after the rounding, so a limit of 0.5 also counts as none and becomes the huge value.
  if (params.limit == 0) params.limit = 99999999.0;
  return PostAction(object, GetActionInterval(), MoveActionStep, &params, sizeof params, event);
}

uint64_t CGameObject::StartWaitFrames(uint32_t ms, const EngineEvent* event) {
  const WaitParams params{ms};
  // The wait serves as the interval too, and is not raised to the usual minimum. There is no
  // target, so id 0 goes with the message.
  return PostAction(nullptr, ms, WaitFramesActionStep, &params, sizeof params, event);
}

uint64_t CGameObject::StartDelay(uint32_t ms, const EngineEvent* event) {
  // The clock is read now, so time the action spends waiting to start counts towards the delay,
  // while StartWaitFrames counts from its first run.
  const DelayParams params{GetTime(), ms};
  return PostAction(nullptr, 0, ActionTimerElapsed, &params, sizeof params, event);
}

uint64_t CGameObject::StartEventAction(uint32_t period, int32_t count, const EngineEvent* event) {
  if (period == 0 || !event) return 0;
  CEngineObject* target = FindObjectById(event->target);
  if (!target) return 0;
  // The event rides in the parameters, for the step to deliver repeatedly, and so the completion
  // event is null. Its target becomes the action's target and has to exist at this call, or the
  // action is refused.
  const EventActionParams params{period, count, 0, *event};
  return PostAction(target, period, EventActionStep, &params, sizeof params, nullptr);
}

uint64_t CGameObject::StartRemoveObject(CEngineObject* object, const EngineEvent* event) {
  if (!object) return 0;
  return PostAction(object, GetActionInterval(), RemoveObjectActionStep, nullptr, 0, event);
}

uint64_t CGameObject::StartCustomAction(void (*function)(void*), const void* data,
                                        uint32_t size) {
  if (size > kCustomActionData || (size && !data)) return 0;
  CustomActionParams params{};
  params.function = function;
  // The bytes are copied now, so the caller's data may go once this returns. It has to be plain
  // data, since a byte copy runs no copy constructor.
  if (size) std::memcpy(params.data, data, size);
  return PostAction(nullptr, GetActionInterval(), CustomActionStep, &params, sizeof params,
                    nullptr);
}

uint64_t CGameObject::StartFrameAnimation(CImageObject* object, uint32_t mode, uint32_t value,
                                          uint32_t start_frame, uint32_t interval,
                                          const EngineEvent* event) {
  if (!object) return 0;
  FrameAnimationParams params{start_frame, mode, value, value, {}};
  uint32_t every = GetActionInterval();
  if (mode == 0) {
    params.limit = value == 0xFFFFFFFF ? 0 : value * object->GetTotalDelay();
  } else if (mode == 1) {
    // The delays of `value` frames on from the current one, round the loop.
    const uint32_t frames = object->GetFrameCount();
    const int32_t first = object->GetFrame();
    // With delays 10, 20, 30 and 40, value 6 and frame 3 showing, one whole cycle gives 100 and
    // the two frames left are 3 and 0, adding 40 and 10: 150. An image without frames gives 0, and
    // the tests of frames avoid a division by zero.
    uint32_t sum = frames ? (value / frames) * object->GetTotalDelay() : 0;
    for (uint32_t i = 0; frames && i < value % frames; ++i)
      sum += object->GetFrameDelay(int32_t((int64_t{first} + i) % frames));
    params.limit = sum;
  } else if (mode == 2) {
    params.limit = value;
  } else {
    // Modes 3 and up run at the caller's interval as given, not raised; modes 0 to 2 ignore that
    // argument.
    every = interval;
  }
  // An endless loop of frames changes nothing but the picture.
  const bool endless = mode <= 2 && params.limit == 0;
  // A limit of 0 counts as endless however it arose, so a value of 0 in modes 0 to 2 also marks
  // the action as picture only.
  return PostAction(object, every, FrameAnimationActionStep, &params, sizeof params, event,
                    endless);
}

uint64_t CGameObject::StartPlaySound(const char* name, int32_t plays,
                                     const EngineEvent* end_event) {
  if (!name) return 0;
  PlaySoundParams params{};
  // strnlen stops at the field's size, so a long name is read no further. A name that just fills
  // the field is refused too, which leaves room for the closing zero that the zeroed struct
  // supplies.
  const size_t length = strnlen(name, sizeof params.name);
  if (length >= sizeof params.name) return 0;
  std::memcpy(params.name, name, length);
  params.plays = plays;
  // Kept apart from the completion event, which is null here: that one belongs to the end of the
  // action and not of the sound.
  if (end_event) params.end_event = *end_event;
  return PostAction(nullptr, 0, PlaySoundActionStep, &params, sizeof params, nullptr);
}

uint64_t CGameObject::StartResize(CEngineObject* object, int32_t width, int32_t height,
                                  int32_t target_width, int32_t target_height,
                                  int32_t step_width, int32_t step_height,
                                  const EngineEvent* event) {
  if (!object) return 0;
  const ResizeParams params{width, height, target_width, target_height, step_width, step_height};
  return PostAction(object, GetActionInterval(), ResizeActionStep, &params, sizeof params, event);
}

uint64_t CGameObject::StartFlip(CImageObject* object, int32_t step, int32_t total,
                                const ImageFrameRecord* other_face, uint32_t interval,
                                const EngineEvent* event) {
  if (!object) return 0;
  FlipParams params{};
  params.step = step;
  params.total = total;
  if (other_face) params.other_face = *other_face;
  // Taken at this call, so a resize still waiting in a posted action is not reflected. The cast
  // drops any fraction.
  params.base_width = static_cast<int32_t>(object->GetWidth());
  return PostAction(object, RaisedInterval(interval), FlipActionStep, &params, sizeof params,
                    event);
}
