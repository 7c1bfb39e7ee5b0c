/*
 * Searches the compiled-in table from its start, so of two matching entries the first wins.
 */
#include "shell/program_resources.h"

std::span<const uint8_t> FindProgramResource(std::string_view type, int id) {
  for (size_t i = 0; i < kProgramResourceCount; ++i)
    if (kProgramResources[i].id == id && type == kProgramResources[i].type)
      return kProgramResources[i].bytes;
  return {};
}
