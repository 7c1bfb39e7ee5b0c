// The program's own resources (its sounds and icon), compiled in and found by
// type and id.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

struct ProgramResource {
  const char* type;
  int id;
  std::span<const uint8_t> bytes;
};
extern const ProgramResource kProgramResources[];
extern const size_t kProgramResourceCount;

// The bytes of a resource; empty when there is none of that type and id.
std::span<const uint8_t> FindProgramResource(std::string_view type, int id);
