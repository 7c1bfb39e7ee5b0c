// The step functions of the scene layer's timed actions and the parameter
// blocks their starters fill.  The object module calls a step on every run of
// its action; a non-zero answer ends the action.
#pragma once

#include <cstdint>

#include "engine/core/action_list.h"
#include "engine/core/engine_event.h"

struct FadeParams {
  double step;
  double upper;
  double lower;
  int32_t bounces;
};

struct RotateParams {
  double step;
  double target;
};

struct AlphaPulseParams {
  double step;
  double target;
};

struct ShowHideParams {
  uint8_t show;
};

struct MoveParams {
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
  uint32_t start;
  uint32_t duration;
};

struct EventActionParams {
  uint32_t period;
  int32_t count;
  uint32_t delivered;
  EngineEvent event;
};

struct CustomActionParams {
  void (*function)(void*);
  alignas(8) uint8_t data[60];
};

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
