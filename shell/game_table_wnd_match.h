// What the table window's match screens share between their files.
#pragma once

#include <cstdint>

class CEngineObject;

// The event {0, id, p1, 0} handed to the object at once; nothing for none.
void SendMatchEvent(CEngineObject* object, uint32_t id, uintptr_t p1);
