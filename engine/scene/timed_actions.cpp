/*
 * Advances running actions by one step: fades, turns, moves, resizes, flips and frame changes, as
 * well as waits, repeated events and one-shot calls. Progress between runs is kept in the
 * parameter block, which many of the steps rewrite, so a block belongs to one running action and
 * has to be filled anew for the next. Steps that change how a target looks end at once when there
 * is no target. Some steps go by the number of runs and others by the elapsed time, so a change in
 * how often they are called affects them differently.
 */
#include "engine/scene/timed_actions.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "engine/core/action_list.h"
#include "engine/core/engine_object.h"
#include "engine/core/game_core.h"
#include "engine/core/image_object.h"
#include "engine/core/object_module.h"
#include "engine/core/module_message.h"
#include "engine/render/music_module.h"

namespace {

// The conversion to a 32-bit integer toward zero.
int32_t Trunc(double v) { return static_cast<int32_t>(v); }

}  // namespace

// Swings the alpha between lower and upper, and only a turn at the upper end uses up a bounce.
// With step 0.25, upper 1, bounces 1 and alpha 0.5, the runs give 0.75, then 1.0, then 1.25 held
// to 1.0, where bounces drops to 0 and the action ends.
uint32_t FadeActionStep(CEngineObject* target, void* params, GameCore*, uint32_t) {
  auto* p = static_cast<FadeParams*>(params);
  if (!target) return 1;
  double v = target->GetAlpha() + p->step;
  if (v <= p->lower) {
    v = p->lower;
    // The sign is tested so that a step already heading back into the range is not turned round
    // again. At the upper end the same test keeps a fade that starts above the range and heads
    // down from spending a bounce.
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
  // Both values are cut to whole numbers after this run's turn. With a step of 5, a remaining 5.2
  // counts as 5 and the turning goes on, while 4.9 counts as 4 and snaps to the target.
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
  // The end is tested on the alpha before the step, so one run may pass the target and the next
  // brings it back. From 0.5 with step 0.3 and target 0.7, the runs give 0.8 and then 0.7, which
  // ends the action.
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
  // The speed grows before it is used, so the first run already moves by speed plus acceleration,
  // held to the limit.
  p->speed += p->acceleration;
  if (p->speed > p->limit) p->speed = p->limit;
  const double cx = target->GetX(), cy = target->GetY();
  const double dx = p->x, dy = p->y, s = p->speed;
  double nx = cx, ny = cy;
  if (cx == dx && cy == dy) {
    // already there
  } else if (cx == dx) {
    // The distance loses its fraction before the comparison, so with s = 4 a target 4.9 away is
    // reached in this run.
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
    // Dividing by the distance spreads the step along the straight line: from (0, 0) to (30, 40),
    // n is 50, and a speed of 5 moves to (3, 4). With a speed of 0 or more, n > s also keeps the
    // divisor above zero.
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
  // Exact comparison of doubles works here because the arriving branches copy dx and dy unchanged.
  return nx == dx && ny == dy;
}

// Compares the elapsed time with duration, in the same unit; no frames are counted.
uint32_t WaitFramesActionStep(CEngineObject*, void* params, GameCore*, uint32_t elapsed) {
  return elapsed >= static_cast<WaitParams*>(params)->duration;
}

uint32_t ActionTimerElapsed(CEngineObject*, void* params, GameCore* core, uint32_t) {
  auto* p = static_cast<DelayParams*>(params);
  if (!core) return 1;
  // Measured on the core's clock from p->start, not by the action's own elapsed time. The duration
  // must be exceeded: with start 1000 and duration 50, a time of 1050 still waits and 1051 ends.
  return core->GetTime() - p->start > p->duration;
}

uint32_t EventActionStep(CEngineObject* target, void* params, GameCore*, uint32_t elapsed) {
  auto* p = static_cast<EventActionParams*>(params);
  if (target && p->period) {
    // Catches up on periods that passed between two runs: with period 100, elapsed 350 and one
    // event delivered, two more are sent now. Nothing is sent before the first full period is
    // over.
    while (p->delivered < elapsed / p->period &&
           (p->count <= 0 || p->delivered < static_cast<uint32_t>(p->count))) {
      // Each delivery gets a fresh copy, so a handler that changes the event does not alter the
      // next one.
      EngineEvent event = p->event;
      target->OnEvent(&event);
      ++p->delivered;
    }
  }
  // With a count of 0 or less the action never ends from here, and neither does it when there is
  // no target and events are still due.
  return p->count > 0 && p->delivered >= static_cast<uint32_t>(p->count);
}

uint32_t RemoveObjectActionStep(CEngineObject* target, void*, GameCore* core, uint32_t) {
  // The object is not removed here; its pointer and id, both read now, are posted to the object
  // module.
  if (target && core)
    core->PostModuleMessage(ORVALIS_MODULE_OBJECT, ORVALIS_MSG_REMOVE_OBJECT,
                            reinterpret_cast<uintptr_t>(target), target->GetId());
  return 1;
}

uint32_t CustomActionStep(CEngineObject*, void* params, GameCore*, uint32_t) {
  auto* p = static_cast<CustomActionParams*>(params);
  // The function gets a pointer into the action's own block, not a copy of the data.
  if (p->function) p->function(p->data);
  return 1;
}

namespace {

// Reports a step's change of frame from `before`.  While the picture stands
// as this animation's last change left it (the same picture, part, size and
// tint, and the frame that change showed: nobody set another since), the
// screen shows that frame, and only the pixels in which the two frames
// differ are painted again (the 托管中 mark's turning ring, not its
// caption); otherwise, or when the pixels cannot be compared, the whole
// picture is.
void ReportFrameChange(CImageObject* image, FrameAnimationParams* p, int32_t before) {
  ImageFrameRecord now{};
  image->GetImage()->GetFrameRecord(&now);
  const ImageFrameRecord& shown = p->shown;
  const bool as_left = shown.image && shown.image == now.image && shown.serial == now.serial &&
                       shown.frame == before && shown.tint == now.tint &&
                       shown.source_x == now.source_x && shown.source_y == now.source_y &&
                       shown.width == now.width && shown.height == now.height;
  RECT changed;
  if (as_left && image->GetImage()->FrameDifference(before, &changed))
    image->InvalidateFramePart(changed);
  else
    image->Invalidate();
  // Recorded after a partial and a full repaint alike, since the next change is compared with the
  // frame this one leaves.
  p->shown = now;
}

}  // namespace

uint32_t FrameAnimationActionStep(CEngineObject* target, void* params, GameCore*,
                                  uint32_t elapsed) {
  auto* p = static_cast<FrameAnimationParams*>(params);
  auto* image = dynamic_cast<CImageObject*>(target);
  if (!image || !image->GetImage()->IsCurrent()) return 1;
  const uint32_t frames = image->GetFrameCount();
  // Modes 0 to 2 play by elapsed time and differ in the frame they leave at the limit: the one
  // before the start frame, the one then showing, or the one in value. Mode 3 sets one frame and
  // ends, and mode 4 goes one frame further on each run.
  switch (p->mode) {
    case 0:
    case 1:
    case 2: {
      const int32_t start = int32_t(p->start_frame);
      // An endless loop starts on the beat of its first frame's delay, so
      // loops of one rhythm change their pictures in the same frame: faces
      // started apart would otherwise each wake the engine on their own.
      if (elapsed == 0 && p->limit == 0)
        elapsed = CActionList::AlignCurrentStart(image->GetFrameDelay(start));
      const int32_t before = image->GetFrame();
      image->SelectFrameAtTime(elapsed, start);
      if (image->GetFrame() != before) ReportFrameChange(image, p, before);
      // Between two frames a call would change nothing: the action sleeps
      // until the next one (or its end), at most a second.
      const uint32_t until = image->MsUntilFrameChange(elapsed, start);
      uint32_t quiet = elapsed + std::min<uint32_t>(until, 1000);
      // The sleep must not run past the end: with elapsed 200, the next change 5000 away and limit
      // 700, quiet goes from 1200 down to 700.
      if (p->limit != 0) quiet = std::min(quiet, p->limit);
      CActionList::QuietCurrentUntil(quiet);
      if (p->limit == 0 || elapsed < p->limit) return 0;
      if (p->mode == 0) {
        // Adding frames before taking 1 away keeps the sum from going below zero: of 8 frames,
        // start 0 gives 7 and start 3 gives 2.
        if (frames) image->SetFrame(int32_t((uint64_t{p->start_frame} + frames - 1) % frames));
        image->Invalidate();
      } else if (p->mode == 2) {
        if (frames) image->SetFrame(int32_t((p->value & 0xFFFF) % frames));
        image->Invalidate();
      }
      return 1;
    }
    case 3:
      if (frames) image->SetFrame(int32_t(p->value % frames));
      image->Invalidate();
      return 1;
    case 4:
      image->NextFrame();
      image->Invalidate();
      return --p->limit == 0;
    default:
      return 0;
  }
}

uint32_t PlaySoundActionStep(CEngineObject*, void* params, GameCore* core, uint32_t) {
  auto* p = static_cast<PlaySoundParams*>(params);
  auto* music = core ? dynamic_cast<CMusicModule*>(core->GetModule(ORVALIS_MODULE_MUSIC))
                     : nullptr;
  // The length is bounded by the array, so a name that fills all 32 bytes without a terminating
  // zero is read correctly. Without a music module the sound is skipped and the action still ends.
  if (music)
    music->PlaySoundByName(std::string_view(p->name, strnlen(p->name, sizeof p->name)), p->plays,
                           &p->end_event);
  return 1;
}

uint32_t ResizeActionStep(CEngineObject* target, void* params, GameCore*, uint32_t) {
  auto* p = static_cast<ResizeParams*>(params);
  if (!target) return 1;
  // p->width and p->height hold the size last asked for. If the target is not at that size, this
  // run only puts it back; otherwise the size moves one step on.
  if (target->GetWidth() != p->width || target->GetHeight() != p->height) {
    target->Resize(p->width, p->height);
  } else {
    // Stops at the wanted value instead of passing it: from 100 to 130 by 20 gives 120, then 130.
    // The 64-bit sum cannot overflow before it is limited.
    auto next = [](int32_t current, int32_t wanted, int32_t step) {
      const int64_t v = current > wanted ? std::max<int64_t>(int64_t{current} - step, wanted)
                                         : std::min<int64_t>(int64_t{current} + step, wanted);
      return int32_t(v);
    };
    p->width = next(p->width, p->target_width, p->step_width);
    p->height = next(p->height, p->target_height, p->step_height);
    target->Resize(p->width, p->height);
  }
  target->Invalidate();
  return p->width == p->target_width && p->height == p->target_height;
}

uint32_t FlipActionStep(CEngineObject* target, void* params, GameCore*, uint32_t) {
  auto* p = static_cast<FlipParams*>(params);
  auto* image = dynamic_cast<CImageObject*>(target);
  if (!image) return 1;
  // The first run shows the full base width; a total of 0 or less ends the flip right there.
  if (p->angle == 0) {
    image->Resize(p->base_width, image->GetHeight());
    image->Invalidate();
    p->angle += p->step;
    return 0 >= p->total;
  }
  // Held to the total so that the last picture is drawn exactly there: with step 50 and total 180,
  // the angles are 0, 50, 100, 150 and 180.
  if (p->angle > p->total) p->angle = p->total;
  const int32_t used = p->angle;
  // The turn is computed with the single-precision pi and 180.
  const double c = std::cos(double(used) * double(3.1415927f) / double(180.0f));
  // The cosine turns negative past 90 degrees, when the other face comes to the front. flipped
  // remembers which face is showing, so the pictures are swapped once per crossing and not on
  // every run.
  if ((c >= 0 && p->flipped == 1) || (c < 0 && p->flipped == 0)) {
    // The showing face is read before SetImage replaces it, then kept in the block for a swap
    // back.
    ImageFrameRecord shown{};
    image->GetImage()->GetFrameRecord(&shown);
    image->SetImage(&p->other_face, true);
    p->other_face = shown;
    p->flipped = c < 0 ? 1 : 0;
  }
  // The width shrinks with the cosine and grows again after the swap: a base width of 100 gives 50
  // at 60 degrees and again at 120.
  image->Resize(p->base_width * std::fabs(c), image->GetHeight());
  image->Invalidate();
  p->angle += p->step;
  return used >= p->total;
}
