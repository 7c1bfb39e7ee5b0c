// The side panel's plain operation strip: the skin's "SystemOperateBar"
// picture at the top of the panel and nothing else.  The bar host uses its
// height when it stacks the bars; skins without the picture have no strip.
#pragma once

#include <cstdint>

#include "engine/scene/panel_object.h"

inline constexpr char kOperateBarName[] = "OpereateBar";  // spelled so: found by this name
inline constexpr char kOperateBarPicture[] = "SystemOperateBar";
constexpr uint32_t SYSTEM_BAR_BODY_LINK = 0x1BC0EB;

class CSystemOperateBar : public CPanelObject {
 public:
  void OnCreate() override { Build(); }

  // Names the bar and makes the picture its body, shown and laid out; a
  // missing picture is reported to the engine's error sink and leaves the
  // bar without a body.
  virtual void Build();
  // The strip holds nothing to place.
  virtual void Layout() {}
};

// The engine's error report for a bar whose picture is missing.
void ReportMissingBarPicture(CEngineObject* bar);
