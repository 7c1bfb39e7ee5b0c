// The heart of the engine: the module list in load order, module messages
// (sent at once or posted), the 5 ms tick, the engine clock, the engine's
// settings and the core lock.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine_clock.h"
#include "engine/core/engine_module.h"
#include "engine/core/lock_holder.h"
#include "engine/core/module_message.h"
#include "platform/message_queue.h"

class GameCore {
 public:
  GameCore();
  virtual ~GameCore();
  GameCore(const GameCore&) = delete;
  GameCore& operator=(const GameCore&) = delete;

  // Writes the engine's default settings (called by AttachWindow).
  virtual void LoadDefaultSettings();

  // Takes ownership of `module` whatever the answer: on failure it is deleted.
  int LoadModule(CEngineModule* module, int activate, int guarded);
  void RunModule(CEngineModule* module, uint32_t now);
  int UnloadModule(uint32_t id);
  void UnloadAllModules();
  CEngineModule* GetModule(uint32_t id);
  uint32_t GetModuleCount() const { return uint32_t(modules_.size()); }

  uint32_t GetTime();
  // One engine tick.  A tick started while one runs returns at once.
  void Tick();
  // Every loaded module rests and no work is posted to the core: a tick now
  // would do nothing, and none falls due by time alone.
  bool IsResting();
  // Milliseconds until a tick would do something: the least over the active
  // modules of their MsUntilWork, each no sooner than the module's next frame
  // (MsUntilFrame); 0 with core work posted.
  uint32_t MsUntilWork();

  // 1 when a module (or the core, for target 0) took and handled it.
  int SendModuleMessage(uint32_t target, uint32_t message, uintptr_t wparam, uintptr_t lparam);
  // Answers the new length of the posted list.  Main-thread callers only.
  uint32_t PostModuleMessage(uint32_t target, uint32_t message, uintptr_t wparam,
                             uintptr_t lparam);
  uint32_t GetPostedCount() const { return uint32_t(posted_.size()); }
  // Module ids in core commands are carried by value.
  void OnCoreCommand(uint32_t message, uintptr_t wparam, uintptr_t lparam);

  // The two steps that begin a module's turn.
  void CheckModuleQueue(CEngineModule* module);
  uint32_t DeliverPostedMessages(CEngineModule* module);

  void SetIntSetting(int32_t key, int32_t value) { int_settings_[key] = value; }
  int32_t GetIntSetting(int32_t key) const;  // -1 when absent
  void SetStringSetting(int32_t key, const std::string& text) { string_settings_[key] = text; }
  const char* GetStringSetting(int32_t key) const;  // null when absent

  void AttachWindow(plat::Hwnd window);
  plat::Hwnd GetWindowHandle() const { return window_; }
  void Lock() { lock_.Lock(); }
  void Unlock() { lock_.Unlock(); }
  bool IsLocked() const { return lock_.IsHeld(); }
  CEngineClock* GetClock() { return clock_.get(); }

 private:
  void ReportFault(CEngineModule* module);
  void RunPostedCoreWork();
  void DestroyModule(CEngineModule* module);

  std::unique_ptr<CEngineClock> clock_;
  std::vector<CEngineModule*> modules_;  // owned; load order
  std::list<ModuleMessage> posted_;
  CLockHolder lock_;
  std::map<int32_t, int32_t> int_settings_;
  std::map<int32_t, std::string> string_settings_;
  plat::Hwnd window_ = 0;
  bool in_tick_ = false;
  // Modules unloaded by a frame during a tick: their code may still be on the
  // stack, so they are deleted when the tick ends.
  std::vector<CEngineModule*> unloaded_in_tick_;
};
