// Writes 32-bit pixels (blue, green, red, alpha; rows top down) as a PNG file,
// so that a rendering test can leave the picture it got for a person to see.
#pragma once

#include <cstdint>
#include <string>

namespace test {

// False when the file cannot be written.
bool WritePng(const std::string& os_path, const uint8_t* bgra, int32_t width, int32_t height);

// Writes the picture as "<name>.png" in the folder "render-failures" under
// the test's working folder and gives the path written ("" on failure).
std::string WriteFailurePng(const std::string& name, const uint8_t* bgra, int32_t width,
                            int32_t height);

}  // namespace test
