// A small engine module for the core's tests: it records what happens to it
// in a shared journal and runs a hook in its frame.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/engine_module.h"

namespace test {

// One journal serves several modules, so the order of events between them is kept. Destructions go
// to a list of their own and do not disturb comparisons of events.
struct ModuleJournal {
  std::vector<std::string> events;  // "1002 frame 15", "1003 msg 7 1 2", ...
  std::vector<uint32_t> destroyed;
};

class RecordingModule : public CEngineModule {
 public:
  // The journal must outlive the module, whose destructor still writes to it.
  RecordingModule(uint32_t id, ModuleJournal* journal, uint32_t interval = 10)
      : id_(id), journal_(journal) {
    SetInterval(interval);
  }
  ~RecordingModule() override { journal_->destroyed.push_back(id_); }

  int Init() override {
    Note("init");
    return init_result;
  }
  int Uninit() override {
    Note("uninit");
    return 1;
  }
  // Queued messages are handled before the hook runs, so their entries follow the frame's own and
  // the hook sees them done.
  int Frame() override {
    Note("frame " + std::to_string(GetLastRunTime()));
    if (drains) DispatchQueuedMessages();
    if (on_frame) on_frame(*this);
    return 1;
  }
  uint32_t GetID() override { return id_; }
  const char* GetName() override { return name.c_str(); }
  int OnMessage(uint32_t message, uintptr_t wparam, uintptr_t lparam) override {
    Note("msg " + std::to_string(message) + " " + std::to_string(wparam) + " " +
         std::to_string(lparam));
    // Clearing handled makes the module answer 0 to a message it has still recorded.
    return handled ? 10000 : 0;
  }
  uint32_t GetQueueLimit() override { return queue_limit; }

  // Set to 0 before loading to play a module that fails to start.
  int init_result = 1;
  bool drains = true;
  bool handled = true;
  uint32_t queue_limit = 1024;
  std::string name = "RecordingModule";
  std::function<void(RecordingModule&)> on_frame;

 private:
  void Note(const std::string& what) {
    journal_->events.push_back(std::to_string(id_) + " " + what);
  }

  uint32_t id_;
  ModuleJournal* journal_;
};

}  // namespace test
