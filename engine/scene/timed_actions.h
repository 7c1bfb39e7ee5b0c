// The step functions of the scene layer's timed actions and the parameter
// blocks their starters fill.  The object module calls a step on every run of
// its action; a non-zero answer ends the action.
#pragma once

#include <cstdint>

#include "engine/core/action_list.h"
#include "engine/core/engine_event.h"
#include "engine/render/image_record.h"

struct FadeParams {
  // Signed change per run; the step function reverses it at the ends of the range, so it also
  // holds the current direction.
  double step;
  double upper;
  double lower;
  // Turns still to make at the upper end; those at the lower end are not counted.
  int32_t bounces;
};

struct RotateParams {
  double step;
  double target;
};

struct AlphaPulseParams {
  // The sign has to point towards the target. With alpha 0.2, target 0.8 and step -0.1, the end
  // test holds at once and the alpha jumps to 0.8.
  double step;
  double target;
};

struct ShowHideParams {
  // 1 shows the target; other values hide it.
  uint8_t show;
};

struct MoveParams {
  // Distance covered per run, raised by acceleration on each run and held to limit.
  double speed;
  double acceleration;
  double limit;
  double x;
  double y;
};

struct WaitParams {
  uint32_t duration;
};

struct DelayParams {
  // The reading of the core's clock from which duration is counted.
  uint32_t start;
  uint32_t duration;
};

struct EventActionParams {
  // With 0 no event is sent.
  uint32_t period;
  int32_t count;
  // Has to start at 0, as periods already counted here are not delivered again.
  uint32_t delivered;
  EngineEvent event;
};

struct CustomActionParams {
  void (*function)(void*);
  // Aligned so that a callback can keep 8-byte values at the start of the block.
  alignas(8) uint8_t data[60];
};

struct FrameAnimationParams {
  uint32_t start_frame;
  uint32_t mode;
  // The frame to end on in mode 2, which uses the low 16 bits, or the frame to set in mode 3.
  uint32_t value;
  // In modes 0 to 2 a time, with 0 for an endless loop; in mode 4 the number of runs left, which
  // the step counts down.
  uint32_t limit;
  // The picture as this animation's last change of frame left it (no image:
  // it has changed none yet).
  ImageFrameRecord shown;
};

struct PlaySoundParams {
  char name[32];
  int32_t plays;
  EngineEvent end_event;
};

struct ResizeParams {
  // The size last asked for, not the target's actual size; it has to start from the size the
  // change begins at.
  int32_t width, height;
  int32_t target_width, target_height;
  int32_t step_width, step_height;
};

struct FlipParams {
  int32_t step;
  int32_t total;
  // 1 while the faces are swapped, 0 otherwise; it has to agree with other_face, which holds the
  // face not showing.
  uint32_t flipped;
  ImageFrameRecord other_face;
  // The full width that each run scales from, since the image's own width changes during the flip.
  int32_t base_width;
  int32_t angle;
};

// Steps receive their block as a bare void pointer, so a struct that outgrows the space for
// parameters would not be noticed there. These checks stop the build instead.
static_assert(sizeof(FlipParams) <= ACTION_PARAMS_SIZE);
static_assert(sizeof(FrameAnimationParams) <= ACTION_PARAMS_SIZE);
static_assert(sizeof(PlaySoundParams) <= ACTION_PARAMS_SIZE);
static_assert(sizeof(FadeParams) <= ACTION_PARAMS_SIZE);
static_assert(sizeof(MoveParams) <= ACTION_PARAMS_SIZE);
static_assert(sizeof(EventActionParams) <= ACTION_PARAMS_SIZE);
static_assert(sizeof(CustomActionParams) <= ACTION_PARAMS_SIZE);

uint32_t FadeActionStep(CEngineObject* target, void* params, GameCore* core, uint32_t elapsed);
uint32_t RotateActionStep(CEngineObject* target, void* params, GameCore* core, uint32_t elapsed);
uint32_t AlphaPulseActionStep(CEngineObject* target, void* params, GameCore* core,
                              uint32_t elapsed);
uint32_t ShowHideActionStep(CEngineObject* target, void* params, GameCore* core,
                            uint32_t elapsed);
uint32_t MoveActionStep(CEngineObject* target, void* params, GameCore* core, uint32_t elapsed);
uint32_t WaitFramesActionStep(CEngineObject* target, void* params, GameCore* core,
                              uint32_t elapsed);
uint32_t ActionTimerElapsed(CEngineObject* target, void* params, GameCore* core,
                            uint32_t elapsed);
uint32_t EventActionStep(CEngineObject* target, void* params, GameCore* core, uint32_t elapsed);
uint32_t RemoveObjectActionStep(CEngineObject* target, void* params, GameCore* core,
                                uint32_t elapsed);
uint32_t CustomActionStep(CEngineObject* target, void* params, GameCore* core, uint32_t elapsed);
uint32_t FrameAnimationActionStep(CEngineObject* target, void* params, GameCore* core,
                                  uint32_t elapsed);
uint32_t PlaySoundActionStep(CEngineObject* target, void* params, GameCore* core,
                             uint32_t elapsed);
uint32_t ResizeActionStep(CEngineObject* target, void* params, GameCore* core, uint32_t elapsed);
uint32_t FlipActionStep(CEngineObject* target, void* params, GameCore* core, uint32_t elapsed);
