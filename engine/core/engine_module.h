// The base of every engine module: reference count, run interval, flags,
// message ring and the core that loaded it.  The core knows modules only
// through these virtual operations.
#pragma once

#include <cstdint>

#include "engine/core/lock_holder.h"
#include "engine/core/message_ring.h"
#include "engine/core/module_message.h"

class GameCore;

class CEngineModule {
 public:
  enum : uint32_t {
    kFlagActive = 0x1,
    kFlagSkipInit = 0x2,
    kFlagGuarded = 0x40,
  };

  CEngineModule() = default;
  virtual ~CEngineModule();
  CEngineModule(const CEngineModule&) = delete;
  CEngineModule& operator=(const CEngineModule&) = delete;

  virtual int Init() = 0;    // non-zero on success
  virtual int Uninit() = 0;  // once, before an unload deletes the module
  virtual int Frame() = 0;
  virtual uint32_t GetID() = 0;
  virtual const char* GetName() = 0;
  // ORVALIS_RETURN_SUCCESS when handled.
  virtual int OnMessage(uint32_t message, uintptr_t wparam, uintptr_t lparam) = 0;
  virtual uint32_t GetQueueLimit() = 0;
  // Runs the frame when active and strictly more than the interval has passed
  // since the last run; 0 when inactive, else 1.
  virtual int Run(uint32_t now);
  // True when a frame now would find nothing to do and nothing falls due by
  // time alone; the host may then let the tick sleep until the program wakes
  // for input or a message.  A module that cannot tell says false.
  virtual bool IsResting() { return false; }
  // How long the module's frames may wait: 0 when a frame now has work,
  // kNoWorkDue when nothing falls due by time alone, else the milliseconds
  // until something does.
  static constexpr uint32_t kNoWorkDue = UINT32_MAX;
  virtual uint32_t MsUntilWork() { return IsResting() ? kNoWorkDue : 0; }

  // Milliseconds from `now` until Run would run the frame (0: it would now):
  // work due sooner waits for it all the same.
  uint32_t MsUntilFrame(uint32_t now) const {
    const uint32_t since = now - last_run_;
    return since > interval_ ? 0 : interval_ - since + 1;
  }

  void SetInterval(uint32_t ms) { interval_ = ms; }
  uint32_t GetInterval() const { return interval_; }
  uint32_t GetFlags() const { return flags_; }
  // Tests and loaders set the skip-Init bit before loading.
  void SetFlags(uint32_t flags) { flags_ = flags; }
  uint32_t GetLastRunTime() const { return last_run_; }
  void Activate() { flags_ |= kFlagActive; }
  void Deactivate() { flags_ &= ~uint32_t(kFlagActive); }
  bool IsActive() const { return flags_ & kFlagActive; }
  void SetGuarded(int on);
  int IsGuarded() const { return (flags_ & kFlagGuarded) ? 1 : 0; }
  void AttachCore(GameCore* core);
  uint32_t Release();
  uint32_t GetRefCount() const { return ref_count_; }

  // Delivers every queued message to OnMessage in order, then empties the
  // ring.  Messages posted meanwhile reach the ring in a later turn.
  void DispatchQueuedMessages();

  CEngineModule* GetModule(uint32_t id);
  int SendModuleMessage(uint32_t target, uint32_t message, uintptr_t wparam, uintptr_t lparam);
  uint32_t PostModuleMessage(uint32_t target, uint32_t message, uintptr_t wparam,
                             uintptr_t lparam);
  GameCore* GetCore() const { return core_; }
  CMessageRing& GetRing() { return ring_; }
  CLockHolder& GetLock() { return lock_; }

 private:
  uint32_t ref_count_ = 0;
  CLockHolder lock_;
  uint32_t interval_ = 10;
  uint32_t last_run_ = 0;
  uint32_t flags_ = 0;
  CMessageRing ring_;
  GameCore* core_ = nullptr;
};
