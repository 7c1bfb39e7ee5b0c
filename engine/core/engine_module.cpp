/*
 * Throttles a module's frames and links it to the core: Run compares the caller's tick with the
 * last run, and DispatchQueuedMessages drains the ring into OnMessage. Calls to other modules go
 * through the core, and give null or 0 until AttachCore has set it.
 */
#include "engine/core/engine_module.h"

#include "engine/core/game_core.h"

CEngineModule::~CEngineModule() { ring_.Free(); }

int CEngineModule::Run(uint32_t now) {
  if (!(flags_ & kFlagActive)) return 0;
  // Unsigned subtraction survives a wrap of the tick counter: a last run at 0xFFFFFFFA and a now
  // of 0x10 give 22.
  if (uint32_t(now - last_run_) <= interval_) return 1;
  last_run_ = now;
  Frame();
  return 1;
}

void CEngineModule::SetGuarded(int on) {
  if (on)
    flags_ |= kFlagGuarded;
  else
    flags_ &= ~uint32_t(kFlagGuarded);
}

void CEngineModule::AttachCore(GameCore* core) {
  core_ = core;
  ++ref_count_;
}

uint32_t CEngineModule::Release() {
  if (ref_count_) --ref_count_;
  return ref_count_;
}

void CEngineModule::DispatchQueuedMessages() {
  while (ring_.Size() != 0) {
    const ModuleMessage m = ring_.Pop();
    OnMessage(m.message, m.wparam, m.lparam);
  }
  ring_.Clear();
}

CEngineModule* CEngineModule::GetModule(uint32_t id) {
  return core_ ? core_->GetModule(id) : nullptr;
}

int CEngineModule::SendModuleMessage(uint32_t target, uint32_t message, uintptr_t wparam,
                                     uintptr_t lparam) {
  return core_ ? core_->SendModuleMessage(target, message, wparam, lparam) : 0;
}

uint32_t CEngineModule::PostModuleMessage(uint32_t target, uint32_t message, uintptr_t wparam,
                                          uintptr_t lparam) {
  return core_ ? core_->PostModuleMessage(target, message, wparam, lparam) : 0;
}
