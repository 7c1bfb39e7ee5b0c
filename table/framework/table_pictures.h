// Pictures of the table's skin loaded by name: a missing picture gives the
// empty record and is reported to the engine's error sink.
#pragma once

#include <cstdint>

#include "engine/render/image_record.h"

class CGameObject;

ImageFrameRecord LoadTablePicture(CGameObject* object, const char* name, int32_t frame);
