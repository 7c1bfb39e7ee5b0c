/*
 * Formats an integer, with its suffix if enabled, and hands the string to the glyph text's SetText
 * on each refresh. LoadDigits comes first, since it creates the canvas and maps the digits.
 * Counting is a timed action whose step function changes the value through AddValue and SetValue,
 * so each step redraws.
 */
#include "engine/widgets/number_control.h"

#include <cstdio>

void CNumberControl::LoadDigits(const char* image_name, uint32_t flags) {
  const ImageFrameRecord picture = LoadResource(image_name ? image_name : "", 0);
  // Digits are single-byte and get half a cell, so the cell is twice the frame: 12-pixel digits
  // need 24. Create also overwrites the flags, so a suffix set earlier stays hidden unless `flags`
  // includes its bit.
  Create(2 * picture.width, picture.height, flags);
  if (!picture.image) return;
  for (int32_t i = 0; i <= 9; ++i) {
    char digit[12];
    std::snprintf(digit, sizeof digit, "%d", i);
    ImageFrameRecord frame = picture;
    frame.frame = i;
    AddGlyph(digit, &frame);
  }
}

void CNumberControl::SetValue(int32_t value) {
  value_ = value;
  Refresh();
}

void CNumberControl::SetSuffix(const char* text) {
  suffix_ = text ? text : "";
  flags_ |= GLYPH_FLAG_SUFFIX;
}

void CNumberControl::ClearSuffix() {
  // Only the flag is cleared; the suffix text stays stored.
  flags_ &= ~GLYPH_FLAG_SUFFIX;
  Refresh();
}

void CNumberControl::AddValue(int32_t delta) {
  // Wraps as the 32-bit sum did, without the undefined signed overflow.
  value_ = int32_t(uint32_t(value_) + uint32_t(delta));
  Refresh();
}

void CNumberControl::Refresh() {
  char number[16];
  // A minus sign is drawn only if a glyph was added for it; otherwise it leaves a blank cell.
  std::snprintf(number, sizeof number, "%d", value_);
  if (flags_ & GLYPH_FLAG_SUFFIX)
    SetText((number + suffix_).c_str());
  else
    SetText(number);
}

uint64_t CNumberControl::CountTo(int32_t target, int32_t step, uint32_t interval,
                                 const EngineEvent* record) {
  // Widened before negating, because -INT32_MIN does not fit 32 bits.
  int64_t size = step < 0 ? -int64_t(step) : int64_t(step);
  if (size == 0) size = 1;
  const CountParams params{target, size};
  const uint32_t every = RaisedInterval(interval ? interval : GetActionInterval());
  return PostAction(this, every, CountStep, &params, sizeof params, record);
}

void CNumberControl::StopCounting() { CancelActionsOf(GetId()); }

uint32_t CountStep(CEngineObject* target, void* params, GameCore*, uint32_t) {
  // The action's target is the number display that started it; the object
  // module cancels the action when the display goes.
  auto* number = static_cast<CNumberControl*>(target);
  const auto* count = static_cast<const CountParams*>(params);
  if (!number) return 1;
  const int64_t value = number->GetValue();
  // 64-bit operands keep the distance exact even between the two ends of the int32 range.
  const int64_t distance = count->target > value ? count->target - value : value - count->target;
  // Returning 0 keeps the action running and 1 ends it. From 0 to 25 by 10 the display shows 10,
  // 20, then 25, as the last distance of 5 is within a step.
  if (distance > count->step) {
    number->AddValue(int32_t(value < count->target ? count->step : -count->step));
    return 0;
  }
  number->SetValue(count->target);
  return 1;
}
