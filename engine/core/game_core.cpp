/*
 * Gives the loaded modules their turns in load order, under one lock. In a turn an overfull ring
 * is emptied, waiting posts move into it and the frame runs; commands posted to the core follow
 * once the walk is done. A sent message runs its handler before the call returns, while posted
 * ones wait in a list shared by all targets. Failed loads and faults are offered to the error sink
 * first and logged when it does not handle them.
 */
#include "engine/core/game_core.h"

#include <algorithm>
#include <cinttypes>
#include <exception>
#include <string>

#include "engine/core/engine_log.h"

GameCore::GameCore() : clock_(std::make_unique<CEngineClock>()) {}

GameCore::~GameCore() {
  UnloadAllModules();
  posted_.clear();  // undelivered messages are dropped unhandled
}

void GameCore::LoadDefaultSettings() {
  SetIntSetting(3, 22);
  SetIntSetting(4, 16);
  SetIntSetting(5, 14);
  SetIntSetting(6, 12);
  SetIntSetting(7, 40);
  SetIntSetting(16, 0);
  SetIntSetting(17, 19840388);
  SetIntSetting(8, 0xFFFFFF);
  SetIntSetting(9, 0x8000);
  SetIntSetting(10, 0);
  SetIntSetting(11, 0xFF0080);
  SetIntSetting(11, 0xFF0080);
  static const char* const kScrollBarImages[] = {
      "ScrollBar_VertBack",    "ScrollBar_VertBtn",     "ScrollBar_VertPattern",
      "ScrollBar_VertUpBtn",   "ScrollBar_VertDownBtn", "ScrollBar_HorzBack",
      "ScrollBar_HorzBtn",     "ScrollBar_HorzPattern", "ScrollBar_HorzLeftBtn",
      "ScrollBar_HorzRightBtn"};
  for (int i = 0; i < 10; ++i) SetStringSetting(22 + i, kScrollBarImages[i]);
}

int GameCore::LoadModule(CEngineModule* module, int activate, int guarded) {
  if (!module) return ORVALIS_RETURN_MODULE_INITIAL_FAILD;
  uint32_t id = module->GetID();
  if (GetModule(id)) {
    if (!SendModuleMessage(ORVALIS_MODULE_ERROR_SINK, ORVALIS_MSG_MODULE_DUPLICATE,
                           reinterpret_cast<uintptr_t>(&id), 0))
      WriteGameLog("GameCore::LoadModule---->ORVALIS_RETURN_MODULE_CRASH");
    delete module;
    return ORVALIS_RETURN_MODULE_CRASH;
  }
  module->AttachCore(this);
  if (!(module->GetFlags() & CEngineModule::kFlagSkipInit) && module->Init() == 0) {
    if (!SendModuleMessage(ORVALIS_MODULE_ERROR_SINK, ORVALIS_MSG_MODULE_INIT_FAILED,
                           reinterpret_cast<uintptr_t>(&id), 0)) {
      WriteGameLog("GameCore::LoadModule---->ORVALIS_RETURN_MODULE_INITIAL_FAILD");
      WriteGameLog("ErrorModule%s", module->GetName());
    }
    delete module;
    return ORVALIS_RETURN_MODULE_INITIAL_FAILD;
  }
  if (activate) module->Activate();
  module->SetGuarded(guarded);
  // The module joins the list last, so GetModule does not find it during its own Init or Activate,
  // and a failed one never has to be taken off.
  modules_.push_back(module);
  return ORVALIS_RETURN_SUCCESS;
}

void GameCore::DestroyModule(CEngineModule* module) {
  module->Uninit();
  if (in_tick_)
    unloaded_in_tick_.push_back(module);
  else
    delete module;
}

int GameCore::UnloadModule(uint32_t id) {
  auto it = std::find_if(modules_.begin(), modules_.end(),
                         [id](CEngineModule* m) { return m->GetID() == id; });
  if (it == modules_.end()) return ORVALIS_RETURN_MODULE_NOT_FOUND;
  CEngineModule* module = *it;
  // Taken off the list first, so messages sent during Release or Uninit no longer find the module.
  // If Release answers other than 0 the object lives on, without turns from this core.
  modules_.erase(it);
  if (module->Release() == 0) DestroyModule(module);
  return ORVALIS_RETURN_SUCCESS;
}

void GameCore::UnloadAllModules() {
  while (!modules_.empty()) UnloadModule(modules_.front()->GetID());
}

CEngineModule* GameCore::GetModule(uint32_t id) {
  for (CEngineModule* m : modules_)
    if (m->GetID() == id) return m;
  return nullptr;
}

uint32_t GameCore::GetTime() { return clock_ ? uint32_t(clock_->GetElapsedMs()) : 0; }

// The core answers 1 even for a command it does not know. For a module, 0 means either that none
// has this id or that its handler did not answer success.
int GameCore::SendModuleMessage(uint32_t target, uint32_t message, uintptr_t wparam,
                                uintptr_t lparam) {
  if (target == ORVALIS_MODULE_CORE) {
    OnCoreCommand(message, wparam, lparam);
    return 1;
  }
  CEngineModule* module = GetModule(target);
  if (!module) return 0;
  return module->OnMessage(message, wparam, lparam) == ORVALIS_RETURN_SUCCESS ? 1 : 0;
}

uint32_t GameCore::PostModuleMessage(uint32_t target, uint32_t message, uintptr_t wparam,
                                     uintptr_t lparam) {
  posted_.push_back(ModuleMessage{target, message, wparam, lparam});
  return uint32_t(posted_.size());
}

void GameCore::OnCoreCommand(uint32_t message, uintptr_t wparam, uintptr_t) {
  const uint32_t id = uint32_t(wparam);
  switch (message) {
    case ORVALIS_MSG_ACTIVATE_MODULE:
      if (CEngineModule* m = GetModule(id)) m->Activate();
      break;
    case ORVALIS_MSG_DEACTIVATE_MODULE:
      if (CEngineModule* m = GetModule(id)) m->Deactivate();
      break;
    case ORVALIS_MSG_LOAD_MODULE:
      LoadModule(reinterpret_cast<CEngineModule*>(wparam), 0, 1);
      break;
    case ORVALIS_MSG_UNLOAD_MODULE:
      UnloadModule(id);
      break;
    default:
      break;
  }
}

// Called before new posts are delivered, so it measures what the module left unread. With a limit
// of 8, a ring of 8 is kept and one of 9 loses all its messages.
void GameCore::CheckModuleQueue(CEngineModule* module) {
  CMessageRing& ring = module->GetRing();
  if (ring.Size() > module->GetQueueLimit()) {
    SendModuleMessage(ORVALIS_MODULE_ERROR_SINK, ORVALIS_MSG_QUEUE_OVERFLOW, module->GetID(), 0);
    ring.Clear();
  }
}

// Keeps the posting order among the module's messages. A post made during a frame reaches a module
// later in the list within the same tick; one to an earlier module, or to the sender itself, waits
// for the next tick.
uint32_t GameCore::DeliverPostedMessages(CEngineModule* module) {
  const uint32_t id = module->GetID();
  uint32_t moved = 0;
  for (auto it = posted_.begin(); it != posted_.end();) {
    if (it->target == id) {
      module->GetRing().Push(*it);
      it = posted_.erase(it);
      ++moved;
    } else {
      ++it;
    }
  }
  return moved;
}

void GameCore::RunModule(CEngineModule* module, uint32_t now) {
  CheckModuleQueue(module);
  if (!posted_.empty()) DeliverPostedMessages(module);
  module->Run(now);
}

void GameCore::ReportFault(CEngineModule* module) {
  module->Deactivate();
  uint32_t id = module->GetID();
  if (SendModuleMessage(ORVALIS_MODULE_ERROR_SINK, ORVALIS_MSG_ERROR_REPORT,
                        reinterpret_cast<uintptr_t>(&id), 0))
    return;
  const std::string text = std::string("模块:<") + module->GetName() + ">因故障关闭!";
  ShowEngineMessageBox(window_, text);
  WriteGameLog("%s", text.c_str());
}

void GameCore::RunPostedCoreWork() {
  if (posted_.empty()) return;  // the idle tick looks up no module
  // Error reports posted to the sink would otherwise wait for ever: no module
  // takes id 1010 unless one was loaded with it.
  const bool sink_loaded = GetModule(ORVALIS_MODULE_ERROR_SINK) != nullptr;
  for (auto it = posted_.begin(); it != posted_.end();) {
    // Copied because the erase destroys the list's own message before the command runs. Posts made
    // by the command leave the iterator good: this walk meets them too, unless the erased message
    // was the last.
    const ModuleMessage m = *it;
    if (m.target == ORVALIS_MODULE_CORE) {
      it = posted_.erase(it);
      OnCoreCommand(m.message, m.wparam, m.lparam);
    } else if (m.target == ORVALIS_MODULE_ERROR_SINK && !sink_loaded) {
      it = posted_.erase(it);
      WriteGameLog("GameCore::ErrorReport---->%" PRIu32 ",%" PRIuPTR ",%" PRIuPTR, m.message,
                   m.wparam, m.lparam);
    } else {
      ++it;
    }
  }
}

namespace {

// Ends a tick however it is left (an unguarded module may throw through it).
class TickScope {
 public:
  TickScope(CLockHolder& lock, bool& in_tick, std::vector<CEngineModule*>& graveyard)
      : lock_(lock), in_tick_(in_tick), graveyard_(graveyard) {
    lock_.Lock();
    in_tick_ = true;
  }
  ~TickScope() {
    // Cleared before the deletes: a destructor that unloads another module then deletes it
    // directly instead of adding to the vector being walked. The lock is let go last, so the
    // deletes happen under it.
    in_tick_ = false;
    for (CEngineModule* m : graveyard_) delete m;
    graveyard_.clear();
    lock_.Unlock();
  }

 private:
  CLockHolder& lock_;
  bool& in_tick_;
  std::vector<CEngineModule*>& graveyard_;
};

}  // namespace

bool GameCore::IsResting() {
  if (!posted_.empty()) return false;
  for (CEngineModule* module : modules_)
    if (module->IsActive() && !module->IsResting()) return false;
  return true;
}

// A module with work due in 3 ms and its next frame in 5 counts as 5; one with work in 20 and a
// frame in 5 counts as 20. Together they give 5.
uint32_t GameCore::MsUntilWork() {
  if (!posted_.empty()) return 0;
  const uint32_t now = GetTime();
  uint32_t next = CEngineModule::kNoWorkDue;
  for (CEngineModule* module : modules_) {
    if (!module->IsActive()) continue;
    const uint32_t work = module->MsUntilWork();
    // Work due before the module's next frame is done in that frame: a tick
    // sooner would run nothing.
    if (work != CEngineModule::kNoWorkDue)
      next = std::min(next, std::max(work, module->MsUntilFrame(now)));
  }
  return next;
}

void GameCore::Tick() {
  // Tested before the scope is made: the end of a nested scope would clear in_tick_ and delete
  // modules whose code is still running in the outer tick.
  if (in_tick_) return;
  TickScope scope(lock_, in_tick_, unloaded_in_tick_);
  const uint32_t now = GetTime();
  for (size_t i = 0; i < modules_.size();) {
    CEngineModule* module = modules_[i];
    if (module->IsGuarded()) {
      try {
        RunModule(module, now);
      } catch (...) {
        ReportFault(module);
      }
    } else {
      RunModule(module, now);
    }
    // A frame may have loaded or unloaded modules by a sent core command:
    // carry on after this module wherever it now stands.
    auto at = std::find(modules_.begin(), modules_.end(), module);
    // In a list A, B, C, if B unloads A it moves to index 0 and the walk goes on at 1, which is C.
    // If B unloads itself, the index stays 1, where C now stands.
    i = at == modules_.end() ? i : size_t(at - modules_.begin()) + 1;
  }
  RunPostedCoreWork();
}

int32_t GameCore::GetIntSetting(int32_t key) const {
  auto it = int_settings_.find(key);
  return it == int_settings_.end() ? -1 : it->second;
}

const char* GameCore::GetStringSetting(int32_t key) const {
  auto it = string_settings_.find(key);
  return it == string_settings_.end() ? nullptr : it->second.c_str();
}

void GameCore::AttachWindow(plat::Hwnd window) {
  // Values set earlier under the default keys are overwritten here, so a program's own settings
  // must follow this call.
  LoadDefaultSettings();
  window_ = window;
  StartRunLog();
  WriteRunLog("OrvalisVesion:%f", 1.0);
  WriteRunLog("OrvalisLastBulid:<%s>,<%s>", __DATE__, __TIME__);
}
