/*
 * Names the strip, then loads one skin picture and makes it the body; without that picture it is
 * neither shown nor laid out.
 */
#include "panels/system_operate_bar.h"

#include "engine/core/game_core.h"
#include "engine/core/image_object.h"
#include "engine/core/module_message.h"

void ReportMissingBarPicture(CEngineObject* bar) {
  // A null bar, or one without a core, sends nothing.
  if (GameCore* core = bar ? bar->GetCore() : nullptr)
    core->SendModuleMessage(ORVALIS_MODULE_ERROR_SINK, ORVALIS_MSG_ERROR_REPORT, 0, 0);
}

void CSystemOperateBar::Build() {
  SetName(kOperateBarName);
  const ImageFrameRecord picture = LoadResource(kOperateBarPicture, 0);
  if (!picture.image) {
    ReportMissingBarPicture(this);
    return;
  }
  CImageObject* body = CreateImage(&picture);
  if (!body) return;
  SetBody(body, SYSTEM_BAR_BODY_LINK);
  Show();
  Layout();
}
