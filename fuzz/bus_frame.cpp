// The bus frame reader on any bytes: it refuses or gives a frame whose
// payload lies inside the input, and a frame it accepts writes back to the
// same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/bus.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A heap copy of exactly the input, so a read past it is caught.
  const std::vector<uint8_t> bytes(data, data + size);
  auto frame = plat::bus::read_frame(bytes);
  if (!frame) return 0;
  if (frame->payload.data() != bytes.data() + plat::bus::kFrameHeaderSize) std::abort();
  auto again = plat::bus::write_frame(frame->kind, frame->serial, frame->target, frame->message,
                                      frame->wparam, frame->lparam, frame->payload);
  if (!again || *again != bytes) std::abort();
  return 0;
}
