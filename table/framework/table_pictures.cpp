/*
 * Loads one frame by name and reports a missing picture if the object has a core; a null object or
 * name gives the empty record without a report.
 */
#include "table/framework/table_pictures.h"

#include "engine/core/game_core.h"
#include "engine/core/module_message.h"
#include "engine/scene/game_object.h"

ImageFrameRecord LoadTablePicture(CGameObject* object, const char* name, int32_t frame) {
  if (!object || !name) return {};
  const ImageFrameRecord record = object->LoadResource(name, frame);
  if (!record.image) {
    if (GameCore* core = object->GetCore())
      core->SendModuleMessage(ORVALIS_MODULE_ERROR_SINK, ORVALIS_MSG_ERROR_REPORT, 0, 0);
  }
  return record;
}
