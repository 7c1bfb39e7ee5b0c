// Timed actions and action groups: the records that the object module calls
// once per action interval until their callback says they are done, and the
// groups that run their members in parallel and chain into steps that run
// one after another.  The object module owns one CActionList and drives it
// from its frame; everything here runs on the main thread inside a tick.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/engine_event.h"
#include "engine/core/mem_pool.h"

class CEngineObject;
class GameCore;
struct ActionGroup;

// Called as callback(target, params, core, elapsed ms since the first call);
// non-zero means the action is done.
using ActionCallback = uint32_t (*)(CEngineObject* target, void* params, GameCore* core,
                                    uint32_t elapsed);

// The starters lay out 64 bytes of parameters in 32-bit words; some of their
// blocks carry a function pointer or an image frame record, which are wider
// here, so the block has room to spare.
constexpr size_t ACTION_PARAMS_SIZE = 96;

struct ActionRecord {
  uint64_t serial;
  ActionGroup* group;      // the group that was current when it was added
  CEngineObject* target;   // passed to the callback; may be none
  uint32_t waiting;        // 1 while its group waits for an earlier step
  uint32_t finished;       // 1 when cancelled: dropped without another call
  uint32_t start;          // ms of the first call; 0 = not started
  uint32_t last_run;       // ms of the latest call
  uint32_t interval;       // least ms between two calls
  uint32_t picture_only;   // 1: it only changes its target's picture and never ends
  uint32_t quiet_until;    // ms from the start before which a call changes nothing (0: none)
  uint32_t target_id;      // the target's id when the action joined the list
  uint32_t passed_over;    // 1: due, but left by the latest pass as one that may wait
  uint32_t parked;         // 1: left waiting until its target is drawn again (Unpark)
  alignas(8) uint8_t params[ACTION_PARAMS_SIZE];
  ActionCallback callback;
  EngineEvent completion;  // event id 0 = none
  ActionRecord* next;
};

struct ActionGroup {
  uint64_t serial;
  ActionGroup* parent;         // the enclosing group
  ActionGroup* previous_step;  // must finish before this step may run
  ActionGroup* next_step;
  ActionGroup* first_child;    // nested chains, by their current first step
  ActionGroup* next_sibling;
  uint32_t pending;  // unfinished actions and nested chains charged to it
  uint32_t ended;    // left by NextGroup or EndGroup: nothing joins it any more
};

// Block sizes must keep the pool's blocks 8-byte aligned.
static_assert(sizeof(ActionRecord) % 8 == 0);
static_assert(sizeof(ActionGroup) % 8 == 0);

// What the list needs of its owner.
class CActionHost {
 public:
  // Completion events: to the target's OnEvent and to its OnEventEx.
  virtual uint32_t DeliverEvent(EngineEvent* event) = 0;
  virtual uint32_t DeliverEventEx(EngineEvent* event) = 0;
  // A misuse of the group operations (a static text).
  virtual void ReportActionError(const char* text) = 0;

 protected:
  ~CActionHost() = default;
};

class CActionList {
 public:
  explicit CActionList(CActionHost& host) : host_(host) {}
  ~CActionList() { Uninit(); }
  CActionList(const CActionList&) = delete;
  CActionList& operator=(const CActionList&) = delete;

  // Makes the action and group pools.
  void Init();
  // Drops every action and group without calling or releasing anything, then
  // destroys the pools.
  void Uninit();

  // Zeroed records with a new serial; none without pools.
  ActionRecord* NewAction();
  ActionGroup* NewGroup();

  void AddAction(ActionRecord* action);
  void BeginGroup(ActionGroup* group);
  void NextGroup(ActionGroup* group);
  void EndGroup();
  void CancelAction(uint64_t serial);
  void CancelGroup(ActionGroup* group);
  void CancelActionsOf(uint32_t object_id);
  // Whether a due action may wait: no (it is called), yes (it is asked again
  // in the next pass), or until its target is drawn again (it is parked:
  // passes and MsUntilDue leave it without asking until Unpark names its
  // target).
  enum class Wait { no, yes, until_drawn };
  using WaitQuery = std::function<Wait(const ActionRecord&)>;
  // One pass over the list at frame time `now` (plus the time skipped).
  // An action due that `may_wait` lets wait is not called: it stays due, and
  // is called in the first pass that no longer lets it (a picture nobody sees
  // need not change; its frames follow the time, not the calls).  Answers
  // how many it passed over so, parked ones among them.
  uint32_t RunActions(uint32_t now, GameCore* core, const WaitQuery& may_wait = {});
  // After a pass: calls the actions it passed over that `may_wait` no longer
  // lets wait (a handler in the pass showed their pictures).
  void RunPassedOver(uint32_t now, GameCore* core, const WaitQuery& may_wait);
  // The target is drawn again: its parked actions are asked again.
  void Unpark(uint32_t target_id);
  // Every later pass runs `ms` further on: what was due within them is due
  // at once, and the actions' own times stay in step.
  void SkipTime(uint32_t ms) { skipped_ += ms; }
  uint32_t GetSkippedTime() const { return skipped_; }
  // Milliseconds from frame time `now` until a pass would call an action or
  // drop one: 0 when one is due now, kNoActionDue when none will come due
  // by time alone.  Actions that `may_wait` names, and parked ones, are left
  // out (a picture nobody sees need not change on time).
  static constexpr uint32_t kNoActionDue = UINT32_MAX;
  uint32_t MsUntilDue(uint32_t now, const std::function<bool(const ActionRecord&)>& may_wait) const;
  // Inside a pass (a completion event being handled): no pass may start.
  bool IsRunning() const { return running_ != 0; }

  // For an action's callback, about the action being called: a call before
  // `elapsed` ms from its start would change nothing, so it is not made (and
  // the engine need not wake for it).
  static void QuietCurrentUntil(uint32_t elapsed);
  // Moves the action's start back to the last multiple of `grid` ms of the
  // frame time, so that actions of one rhythm fall due together; answers the
  // ms it moved (0 outside a call or when it stays, as it does within the
  // first `grid` ms of the frame time).
  static uint32_t AlignCurrentStart(uint32_t grid);

  uint32_t GetRunningActionCount() const;
  ActionGroup* GetCurrentGroup() const { return current_; }
  uint64_t GetSerial() const { return serial_; }
  uint32_t GetLiveGroupCount() const { return uint32_t(live_groups_.size()); }
  // No action waits, runs or has a group still to report.
  bool IsEmpty() const { return head_ == nullptr && live_groups_.empty(); }

 private:
  bool IsLive(const ActionGroup* group) const;
  static bool IsDue(const ActionGroup* group);
  // The walk of a pass; `passed_over_only`: only the actions the pass
  // before passed over.  Answers how many it passed over.
  uint32_t Walk(uint32_t now, GameCore* core, const WaitQuery& may_wait, bool passed_over_only);
  ActionRecord* Unlink(ActionRecord* previous, ActionRecord* action);
  void Unindex(const ActionRecord* action);
  void Release(ActionRecord* action, bool notify);
  void ItemDone(ActionGroup* group);
  void FinishStep(ActionGroup* group);
  void ReleaseStep(ActionGroup* step);
  void CollectChildChains(ActionGroup* group, std::vector<ActionGroup*>& out);
  void ReplaceChild(ActionGroup* parent, ActionGroup* from, ActionGroup* to);
  void FreeGroup(ActionGroup* group);

  CActionHost& host_;
  CMemPool* action_pool_ = nullptr;
  CMemPool* group_pool_ = nullptr;
  uint64_t serial_ = 0;
  ActionGroup* current_ = nullptr;
  ActionRecord* head_ = nullptr;
  ActionRecord* tail_ = nullptr;
  // Groups handed out and not yet freed: a stale group pointer in a message
  // is refused instead of being walked.
  std::unordered_set<const ActionGroup*> live_groups_;
  // The actions in the list that had a live target when they joined it, by
  // that target's id: removing an object cancels its own actions without a
  // walk over everyone's (a chat drops an emoticon with every line it trims,
  // while the other emoticons it keeps go on animating).
  std::unordered_multimap<uint32_t, ActionRecord*> by_target_;
  // Bumped when the list is dropped, so a pass that called out learns of it.
  uint32_t generation_ = 0;
  uint32_t skipped_ = 0;
  uint32_t running_ = 0;
};
