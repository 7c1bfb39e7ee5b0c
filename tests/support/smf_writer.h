// The Standard MIDI File writer (tools/smf/) under the tests' own namespace:
// test::SmfTrack, test::make_smf, test::put_varlen; and a copy of built
// bytes for the tests that hand a file over.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "tools/smf/smf_writer.h"

namespace test {

using namespace smf;

// A copy the player can take over.
std::unique_ptr<uint8_t[]> owned_copy(const std::vector<uint8_t>& bytes);

}  // namespace test
