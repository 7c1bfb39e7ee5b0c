// A number drawn from digit pictures: an integer with an optional suffix,
// shown through the glyph text it derives from, that can also count toward
// a target in timed steps and tell its owner when it gets there.
#pragma once

#include <cstdint>
#include <string>

#include "engine/widgets/glyph_text_control.h"

// The parameters of a counting action.
struct CountParams {
  int32_t target;
  int64_t step;  // above 0
};

class CNumberControl : public CGlyphTextControl {
 public:
  // Frame i of the picture is the digit i; the cell of a digit is the
  // frame's width (a digit is a single-byte character).
  virtual void LoadDigits(const char* image_name, uint32_t flags);
  virtual int32_t GetValue() { return value_; }
  virtual void SetValue(int32_t value);
  // Shown from the next refresh on; its characters need glyphs of their own.
  virtual void SetSuffix(const char* text);
  virtual void ClearSuffix();
  virtual void AddValue(int32_t delta);
  virtual void Refresh();
  // Counts toward `target` by |step| (0 counts as 1) every `interval` ms (0:
  // the engine's action interval); `record`, when given, is sent once on
  // arrival.  Answers the action's serial, 0 when none was made.
  virtual uint64_t CountTo(int32_t target, int32_t step, uint32_t interval,
                           const EngineEvent* record);
  // Stops counting; the value stays where it is.
  virtual void StopCounting();

  const std::string& GetSuffix() const { return suffix_; }

 protected:
  int32_t value_ = 0;
  std::string suffix_;
};

// The counting action's step: one step toward the target, or the target
// itself and the end when it is no more than a step away.
uint32_t CountStep(CEngineObject* target, void* params, GameCore* core, uint32_t elapsed);
