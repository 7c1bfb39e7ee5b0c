#include "engine/scene/timed_actions.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/core/engine_object.h"
#include "engine/core/game_core.h"
#include "engine/core/object_module.h"

namespace {

// The conversion to a 32-bit integer toward zero.
int32_t Trunc(double v) { return static_cast<int32_t>(v); }

}  // namespace

uint32_t FadeActionStep(CEngineObject* target, void* params, GameCore*, uint32_t) {
  auto* p = static_cast<FadeParams*>(params);
  if (!target) return 1;
  double v = target->GetAlpha() + p->step;
  if (v <= p->lower) {
    v = p->lower;
    if (p->step < 0) p->step = -p->step;
  } else if (v > p->upper) {
    v = p->upper;
    if (p->step > 0) {
      p->step = -p->step;
      --p->bounces;
    }
  }
  target->SetAlpha(v);
  target->Invalidate();
  return p->bounces == 0;
}

uint32_t RotateActionStep(CEngineObject* target, void* params, GameCore*, uint32_t) {
  auto* p = static_cast<RotateParams*>(params);
  if (!target) return 1;
  target->RotateBy(p->step);
  target->Invalidate();
  const int64_t d = std::llabs(int64_t{Trunc(target->GetAngle() - p->target)});
  const int64_t s = std::llabs(int64_t{Trunc(p->step)});
  if (d < s) {
    target->RotateTo(p->target);
    return 1;
  }
  return 0;
}

uint32_t AlphaPulseActionStep(CEngineObject* target, void* params, GameCore*, uint32_t) {
  auto* p = static_cast<AlphaPulseParams*>(params);
  if (!target) return 1;
  const double alpha = target->GetAlpha();
  if ((p->step < 0 && alpha <= p->target) || (p->step > 0 && alpha >= p->target)) {
    target->SetAlpha(p->target);
    target->Invalidate();
    return 1;
  }
  double v = alpha + p->step;
  if (v < 0.0) v = 0.0;
  if (v > 1.0) v = 1.0;
  target->SetAlpha(v);
  target->Invalidate();
  return 0;
}

uint32_t ShowHideActionStep(CEngineObject* target, void* params, GameCore*, uint32_t) {
  auto* p = static_cast<ShowHideParams*>(params);
  if (!target) return 1;
  if (p->show == 1)
    target->Show();
  else
    target->Hide();
  target->Invalidate();
  return 1;
}

uint32_t MoveActionStep(CEngineObject* target, void* params, GameCore*, uint32_t) {
  auto* p = static_cast<MoveParams*>(params);
  if (!target) return 1;
  p->speed += p->acceleration;
  if (p->speed > p->limit) p->speed = p->limit;
  const double cx = target->GetX(), cy = target->GetY();
  const double dx = p->x, dy = p->y, s = p->speed;
  double nx = cx, ny = cy;
  if (cx == dx && cy == dy) {
    // already there
  } else if (cx == dx) {
    if (std::llabs(int64_t{Trunc(cy - dy)}) <= s) {
      nx = dx;
      ny = dy;
    } else {
      ny = cy + s * (cy > dy ? -1 : 1);
    }
  } else if (cy == dy) {
    if (std::llabs(int64_t{Trunc(cx - dx)}) <= s) {
      nx = dx;
      ny = dy;
    } else {
      nx = cx + s * (cx > dx ? -1 : 1);
    }
  } else {
    const int32_t n = Trunc(std::sqrt((cx - dx) * (cx - dx) + (cy - dy) * (cy - dy)));
    if (n > s) {
      nx = cx + s * (dx - cx) / n;
      ny = cy + s * (dy - cy) / n;
    } else {
      nx = dx;
      ny = dy;
    }
  }
  target->MoveTo(nx, ny);
  target->Invalidate();
  return nx == dx && ny == dy;
}

uint32_t WaitFramesActionStep(CEngineObject*, void* params, GameCore*, uint32_t elapsed) {
  return elapsed >= static_cast<WaitParams*>(params)->duration;
}

uint32_t ActionTimerElapsed(CEngineObject*, void* params, GameCore* core, uint32_t) {
  auto* p = static_cast<DelayParams*>(params);
  if (!core) return 1;
  return core->GetTime() - p->start > p->duration;
}

uint32_t EventActionStep(CEngineObject* target, void* params, GameCore*, uint32_t elapsed) {
  auto* p = static_cast<EventActionParams*>(params);
  if (target && p->period) {
    while (p->delivered < elapsed / p->period &&
           (p->count <= 0 || p->delivered < static_cast<uint32_t>(p->count))) {
      EngineEvent event = p->event;
      target->OnEvent(&event);
      ++p->delivered;
    }
  }
  return p->count > 0 && p->delivered >= static_cast<uint32_t>(p->count);
}

uint32_t RemoveObjectActionStep(CEngineObject* target, void*, GameCore* core, uint32_t) {
  if (target && core)
    core->PostModuleMessage(ORVALIS_MODULE_OBJECT, ORVALIS_MSG_REMOVE_OBJECT,
                            reinterpret_cast<uintptr_t>(target), target->GetId());
  return 1;
}

uint32_t CustomActionStep(CEngineObject*, void* params, GameCore*, uint32_t) {
  auto* p = static_cast<CustomActionParams*>(params);
  if (p->function) p->function(p->data);
  return 1;
}
