#include "engine/core/action_list.h"

#include <algorithm>
#include <new>

#include "engine/core/engine_object.h"

namespace {

constexpr uint32_t kActionBlocksPerChunk = 64;

bool Contains(const std::vector<ActionGroup*>& groups, const ActionGroup* group) {
  return std::find(groups.begin(), groups.end(), group) != groups.end();
}

}  // namespace

void CActionList::Init() {
  if (!action_pool_) {
    action_pool_ = new CMemPool;
    action_pool_->Init(sizeof(ActionRecord), kActionBlocksPerChunk);
  }
  if (!group_pool_) {
    group_pool_ = new CMemPool;
    group_pool_->Init(sizeof(ActionGroup), kActionBlocksPerChunk);
  }
}

void CActionList::Uninit() {
  head_ = tail_ = nullptr;
  current_ = nullptr;
  live_groups_.clear();
  by_target_.clear();
  ++generation_;
  delete action_pool_;
  action_pool_ = nullptr;
  delete group_pool_;
  group_pool_ = nullptr;
}

namespace {
// The action whose callback runs (on the thread running the pass).
thread_local ActionRecord* current_action = nullptr;
}  // namespace

void CActionList::QuietCurrentUntil(uint32_t elapsed) {
  if (current_action) current_action->quiet_until = elapsed;
}

uint32_t CActionList::AlignCurrentStart(uint32_t grid) {
  ActionRecord* a = current_action;
  if (!a || grid == 0 || a->start % grid == 0 || a->start < grid) return 0;
  const uint32_t moved = a->start % grid;
  a->start -= moved;
  return moved;
}

ActionRecord* CActionList::NewAction() {
  if (!action_pool_) return nullptr;
  void* block = action_pool_->Alloc(sizeof(ActionRecord));
  if (!block) return nullptr;
  auto* action = new (block) ActionRecord{};
  action->serial = ++serial_;
  return action;
}

ActionGroup* CActionList::NewGroup() {
  if (!group_pool_) return nullptr;
  void* block = group_pool_->Alloc(sizeof(ActionGroup));
  if (!block) return nullptr;
  auto* group = new (block) ActionGroup{};
  group->serial = ++serial_;
  live_groups_.insert(group);
  return group;
}

bool CActionList::IsLive(const ActionGroup* group) const {
  return group && live_groups_.count(group) != 0;
}

bool CActionList::IsDue(const ActionGroup* group) {
  for (; group; group = group->parent)
    if (group->previous_step) return false;
  return true;
}

void CActionList::AddAction(ActionRecord* action) {
  if (!action) return;
  action->next = nullptr;
  if (tail_)
    tail_->next = action;
  else
    head_ = action;
  tail_ = action;
  // One added as finished may have lost its target already: it is not
  // looked at.
  if (action->target && !action->finished) {
    action->target_id = action->target->GetId();
    by_target_.emplace(action->target_id, action);
  }
  action->group = current_;
  if (current_) {
    ++current_->pending;
    if (!IsDue(current_)) action->waiting = 1;
  }
}

void CActionList::BeginGroup(ActionGroup* group) {
  if (!IsLive(group) || group == current_) return;
  group->parent = current_;
  group->next_sibling = nullptr;
  if (current_) {
    ++current_->pending;
    ActionGroup** link = &current_->first_child;
    while (*link) link = &(*link)->next_sibling;
    *link = group;
  }
  current_ = group;
  group->previous_step = nullptr;
  group->pending = 0;
}

void CActionList::NextGroup(ActionGroup* group) {
  if (!group) return;
  if (!current_) {
    host_.ReportActionError("can't NextGroup without BeginGroup!");
    return;
  }
  if (!IsLive(group) || group == current_) return;
  ActionGroup* step = current_;
  if (step->pending > 0) {
    // The new step is not charged to the parent: a chain counts once.
    step->ended = 1;
    step->next_step = group;
    group->previous_step = step;
    group->parent = step->parent;
    current_ = group;
    group->pending = 0;
    return;
  }
  // An empty step (never filled, or all of its items already done) is
  // replaced by the new group, which takes over its place and its serial.
  if (step->previous_step) step->previous_step->next_step = group;
  *group = *step;
  if (step->parent) ReplaceChild(step->parent, step, group);
  FreeGroup(step);
  current_ = group;
  group->pending = 0;
}

void CActionList::EndGroup() {
  if (!current_) {
    host_.ReportActionError("can't EndGroup without BeginGroup!");
    return;
  }
  ActionGroup* group = current_;
  ActionGroup* parent = group->parent;
  if (group->pending > 0) {
    // Lives on until its items finish.
    group->ended = 1;
    current_ = parent;
    return;
  }
  current_ = parent;
  if (group->previous_step) {
    // An empty trailing step: the step before it becomes the last, and will
    // charge the parent when it finishes.
    group->previous_step->next_step = nullptr;
    FreeGroup(group);
    return;
  }
  if (parent) ReplaceChild(parent, group, nullptr);
  FreeGroup(group);
  if (parent) ItemDone(parent);
}

void CActionList::CancelAction(uint64_t serial) {
  for (ActionRecord* action = head_; action; action = action->next) {
    if (action->serial == serial) {
      action->finished = 1;
      return;
    }
  }
}

void CActionList::CancelGroup(ActionGroup* group) {
  if (!IsLive(group)) return;
  std::vector<ActionGroup*> groups;
  // The group, its later steps and, through every step, the nested chains.
  std::vector<ActionGroup*> chains{group};
  while (!chains.empty()) {
    ActionGroup* step = chains.back();
    chains.pop_back();
    for (; step; step = step->next_step) {
      groups.push_back(step);
      for (ActionGroup* child = step->first_child; child; child = child->next_sibling)
        chains.push_back(child);
    }
  }
  for (ActionRecord* action = head_; action; action = action->next)
    if (Contains(groups, action->group)) action->finished = 1;
}

void CActionList::CancelActionsOf(uint32_t object_id) {
  // No target is touched: that of one cancelled with its object may be gone.
  const auto [from, to] = by_target_.equal_range(object_id);
  for (auto it = from; it != to; ++it) it->second->finished = 1;
}

uint32_t CActionList::GetRunningActionCount() const {
  uint32_t count = 0;
  for (const ActionRecord* action = head_; action; action = action->next)
    if (!action->finished) ++count;
  return count;
}

ActionRecord* CActionList::Unlink(ActionRecord* previous, ActionRecord* action) {
  ActionRecord* next = action->next;
  if (previous)
    previous->next = next;
  else
    head_ = next;
  if (tail_ == action) tail_ = previous;
  action->next = nullptr;
  Unindex(action);
  return next;
}

void CActionList::Unindex(const ActionRecord* action) {
  const auto [from, to] = by_target_.equal_range(action->target_id);
  for (auto it = from; it != to; ++it) {
    if (it->second != action) continue;
    by_target_.erase(it);
    return;
  }
}

uint32_t CActionList::RunActions(uint32_t now, GameCore* core, const WaitQuery& may_wait) {
  return Walk(now, core, may_wait, false);
}

void CActionList::RunPassedOver(uint32_t now, GameCore* core, const WaitQuery& may_wait) {
  Walk(now, core, may_wait, true);
}

void CActionList::Unpark(uint32_t target_id) {
  const auto [from, to] = by_target_.equal_range(target_id);
  for (auto it = from; it != to; ++it) it->second->parked = 0;
}

uint32_t CActionList::Walk(uint32_t now, GameCore* core, const WaitQuery& may_wait,
                           bool passed_over_only) {
  now += skipped_;
  // Counted so that a skip of time is not started from inside a pass.
  struct Running {
    uint32_t& depth;
    explicit Running(uint32_t& d) : depth(d) { ++depth; }
    ~Running() { --depth; }
  } running(running_);
  const uint32_t generation = generation_;
  uint32_t passed_over = 0;
  ActionRecord* previous = nullptr;
  ActionRecord* action = head_;
  while (action) {
    if (action->waiting || (passed_over_only && !action->passed_over)) {
      previous = action;
      action = action->next;
      continue;
    }
    if (action->parked && !action->finished) {
      ++passed_over;
      previous = action;
      action = action->next;
      continue;
    }
    bool done;
    if (action->finished) {
      Unlink(previous, action);
      Release(action, false);
      done = true;
    } else {
      action->passed_over = 0;
      bool due = true;
      if (action->start == 0) {
        action->start = action->last_run = now;
      } else if (uint32_t(now - action->last_run) >= action->interval &&
                 uint32_t(now - action->start) >= action->quiet_until) {
        const Wait wait = may_wait ? may_wait(*action) : Wait::no;
        if (wait != Wait::no) {
          action->passed_over = 1;
          action->parked = wait == Wait::until_drawn;
          ++passed_over;
          due = false;
        } else {
          action->last_run = now;
        }
      } else {
        due = false;
      }
      if (!due) {
        previous = action;
        action = action->next;
        continue;
      }
      // A record without a callback has nothing more to do.
      ActionRecord* const outer = current_action;
      current_action = action;
      uint32_t result = action->callback ? action->callback(action->target, action->params, core,
                                                            action->last_run - action->start)
                                         : 1;
      current_action = outer;
      if (generation != generation_) return 0;  // the list was dropped under us
      done = result != 0;
      if (done) {
        Unlink(previous, action);
        Release(action, true);
      }
    }
    if (generation != generation_) return 0;
    if (done) {
      // Whatever a handler appended meanwhile is reached too.
      action = previous ? previous->next : head_;
    } else {
      previous = action;
      action = action->next;
    }
  }
  return passed_over;
}

uint32_t CActionList::MsUntilDue(uint32_t now,
                                 const std::function<bool(const ActionRecord&)>& may_wait) const {
  // A group still to report, without an action left in it, is reported by
  // the next pass.
  if (head_ == nullptr) return live_groups_.empty() ? kNoActionDue : 0;
  now += skipped_;
  uint32_t next = kNoActionDue;
  for (const ActionRecord* action = head_; action; action = action->next) {
    // A cancelled record is dropped (and its group told) by the next pass.
    if (action->finished || action->start == 0) return 0;
    // A later step starts when an earlier one ends, which is an action's.
    if (action->waiting || action->parked) continue;
    const uint32_t since = now - action->last_run, age = now - action->start;
    const uint32_t wait = std::max(since >= action->interval ? 0 : action->interval - since,
                                   age >= action->quiet_until ? 0 : action->quiet_until - age);
    // Asked only of an action that would bring the answer forward.
    if (wait >= next || may_wait(*action)) continue;
    if (wait == 0) return 0;
    next = std::min(next, wait);
  }
  return next;
}

void CActionList::Release(ActionRecord* action, bool notify) {
  EngineEvent completion = action->completion;
  ActionGroup* group = action->group;
  // The record is unlinked; handing it back first lets the handlers below
  // start new actions without growing the pool.
  action_pool_->Free(action);
  const uint32_t generation = generation_;
  if (completion.id != 0) {
    if (notify) {
      EngineEvent copy = completion;
      host_.DeliverEvent(&copy);
      if (generation != generation_) return;
    }
    EngineEvent copy = completion;
    host_.DeliverEventEx(&copy);
    if (generation != generation_) return;
  }
  if (IsLive(group)) ItemDone(group);
}

void CActionList::ItemDone(ActionGroup* group) {
  if (group->pending > 0) --group->pending;
  // A step that is still open waits for its end before it finishes.
  if (group->pending == 0 && group->ended) FinishStep(group);
}

void CActionList::FinishStep(ActionGroup* group) {
  ActionGroup* parent = group->parent;
  ActionGroup* next = group->next_step;
  if (next) ReleaseStep(next);
  // Leave every chain before going back to the pool: the next step becomes
  // due (no previous step) and, for a first step, takes its place among the
  // parent's nested chains.
  if (group->previous_step) group->previous_step->next_step = next;
  if (next) next->previous_step = group->previous_step;
  if (parent) ReplaceChild(parent, group, next);
  FreeGroup(group);
  if (parent && !next) ItemDone(parent);
}

void CActionList::CollectChildChains(ActionGroup* group, std::vector<ActionGroup*>& out) {
  out.push_back(group);
  // Only first steps stand in a child chain; later steps wait for their own.
  for (ActionGroup* child = group->first_child; child; child = child->next_sibling)
    CollectChildChains(child, out);
}

void CActionList::ReleaseStep(ActionGroup* step) {
  std::vector<ActionGroup*> groups;
  CollectChildChains(step, groups);
  for (ActionRecord* action = head_; action; action = action->next)
    if (action->waiting && Contains(groups, action->group)) action->waiting = 0;
}

void CActionList::ReplaceChild(ActionGroup* parent, ActionGroup* from, ActionGroup* to) {
  for (ActionGroup** link = &parent->first_child; *link; link = &(*link)->next_sibling) {
    if (*link != from) continue;
    if (to) {
      to->next_sibling = from->next_sibling;
      *link = to;
    } else {
      *link = from->next_sibling;
    }
    return;
  }
}

void CActionList::FreeGroup(ActionGroup* group) {
  live_groups_.erase(group);
  if (group_pool_) group_pool_->Free(group);
}
