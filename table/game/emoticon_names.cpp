#include "table/game/emoticon_names.h"

EmoticonNameTable InitEmoticonNames() {
  EmoticonNameTable names{};
  for (size_t i = 0; i < EMOTICON_CODE_COUNT; ++i) names[i] = EmoticonCodeTable[i];
  return names;
}

// The code table is constant-initialised, so it is complete before this runs.
const EmoticonNameTable EmoticonNames = InitEmoticonNames();
