// The object module's timed actions and display list: the messages that
// reach the action list, the second and third steps of the frame, and the
// error reports of misused action groups.

#include "engine/core/draw_batch.h"
#include "engine/core/engine_log.h"
#include "engine/core/game_core.h"
#include "engine/core/object_module.h"

int CObjectModule::OnFrameMessage(uint32_t message, uintptr_t wparam, uintptr_t lparam) {
  switch (message) {
    case ORVALIS_MSG_ADD_ACTION: {
      // An action whose target was removed while the action was on its way
      // is added as cancelled: it is dropped without touching the target.
      auto* action = reinterpret_cast<ActionRecord*>(wparam);
      const auto target_id = static_cast<uint32_t>(lparam);
      if (action && action->target && target_id != 0) {
        const ObjectRecord* record = FindRecord(target_id);
        if (!record || record->object != action->target) action->finished = 1;
      }
      actions_.AddAction(action);
      break;
    }
    case ORVALIS_MSG_BEGIN_GROUP:
      actions_.BeginGroup(reinterpret_cast<ActionGroup*>(wparam));
      break;
    case ORVALIS_MSG_NEXT_GROUP:
      actions_.NextGroup(reinterpret_cast<ActionGroup*>(wparam));
      break;
    case ORVALIS_MSG_END_GROUP:
      actions_.EndGroup();
      break;
    case ORVALIS_MSG_CANCEL_ACTION:
      // The word is pointer-wide, so the whole 64-bit serial arrives.
      actions_.CancelAction(uint64_t(wparam));
      break;
    case ORVALIS_MSG_CANCEL_GROUP:
      actions_.CancelGroup(reinterpret_cast<ActionGroup*>(wparam));
      break;
    case ORVALIS_MSG_CANCEL_ACTIONS_OF:
      CancelActionsOf(uint32_t(wparam));
      break;
    case ORVALIS_MSG_INVALIDATE_ALL:
      InvalidateAll();
      break;
    default:
      break;
  }
  return 0;
}

// A picture nobody sees is not stepped: it is stepped in the first frame in
// which it is seen again, before that frame draws it, and shows the frame of
// that time; one that an action or handler of the pass showed, after the
// pass.  One with an event to tell at its end is stepped as ever.  One whose
// object is not drawn at all (hidden, out of the view) is not even asked
// about until its object is drawn again: the chat's scrolled-out faces cost
// its passes nothing.
void CObjectModule::RunActions() {
  const auto may_wait = [this](const ActionRecord& action) {
    using Wait = CActionList::Wait;
    if (action.completion.id != 0) return Wait::no;
    CLockScope lock(draw_lock_);
    if (!PictureMayWait(action)) return Wait::no;
    const ObjectRecord* record = FindRecord(action.target_id);
    const bool undrawn = record && record->object == action.target && !record->in_draw_list;
    return undrawn ? Wait::until_drawn : Wait::yes;
  };
  const uint64_t layout = layout_changes_;
  if (actions_.RunActions(GetLastRunTime(), GetCore(), may_wait) != 0 &&
      layout_changes_ != layout)
    actions_.RunPassedOver(GetLastRunTime(), GetCore(), may_wait);
}

bool CObjectModule::SkipActionTime(uint32_t ms, uint32_t slice) {
  if (actions_.IsRunning() || slice == 0) return false;
  // Messages posted through the core reach the ring first, as in a frame.
  auto drain = [this] {
    if (GameCore* core = GetCore()) core->DeliverPostedMessages(this);
    DispatchQueuedMessages();
  };
  for (uint32_t done = 0; done < ms; done += slice) {
    drain();
    // Nothing timed left: the rest of the time would change nothing.
    if (actions_.GetRunningActionCount() == 0) break;
    actions_.SkipTime(slice);
    RunActions();
  }
  drain();
  return true;
}

void CObjectModule::CancelActionsOf(uint32_t id) { actions_.CancelActionsOf(id); }

void CObjectModule::ReportActionError(const char* text) {
  WriteGameLog("%s", text);
  PostModuleMessage(ORVALIS_MODULE_ERROR_SINK, ORVALIS_MSG_ERROR_REPORT,
                    reinterpret_cast<uintptr_t>(text), 0);
}

void CObjectModule::InvalidateAll() {
  AddDirtyRect(view_rect_);
  BuildDisplayList();
}

void CObjectModule::BuildDisplayList() {
  if (dirty_.IsEmpty() && scrolls_.empty()) return;
  // Kept for the first frame after the window is restored.
  if (minimised_query_ && minimised_query_()) return;
  DrawBatch* batch;
  {
    CLockScope lock(draw_lock_);
    CDrawBatchBuilder builder(draw_record_pool_, view_x_, view_y_, view_rect_, dirty_.Rects(),
                              full_redraw_ != 0, scrolls_);
    // By index: an object's hooks may change the list while it is walked.
    for (size_t i = 0; i < draw_list_.size(); ++i)
      if (draw_list_[i]->in_draw_list) builder.Offer(draw_list_[i]->object);
    batch = builder.Take();
    dirty_.Clear();
    scrolls_.clear();
  }
  // Without a painter nobody would free the batch.
  if (!GetModule(ORVALIS_MODULE_PAINT)) {
    FreeDrawBatch(batch);
    return;
  }
  SendModuleMessage(ORVALIS_MODULE_PAINT, ORVALIS_MSG_DRAW_BATCH, reinterpret_cast<uintptr_t>(batch),
                    0);
}
