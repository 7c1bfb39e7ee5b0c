// The bus frame reader on any bytes: it refuses or gives a frame whose
// payload lies inside the input, and a frame it accepts writes back to the
// same bytes; a chain frame's payload is read as a chain, which writes back
// to the same bytes too.  The same bytes cut into packets go through the assembler,
// which gives only frames the reader then takes or refuses.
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
  if (frame) {
    if (frame->payload.data() != bytes.data() + plat::bus::kFrameHeaderSize) std::abort();
    auto again = plat::bus::write_frame(frame->kind, frame->serial, frame->target, frame->message,
                                        frame->wparam, frame->lparam, frame->payload);
    if (!again || *again != bytes) std::abort();
    if (frame->kind == plat::bus::FrameKind::chain) {
      auto chain = plat::bus::read_chain(frame->payload);
      if (chain && (chain->empty() || chain->size() > plat::bus::kMaxChain ||
                    plat::bus::write_chain(*chain) !=
                        std::vector<uint8_t>(frame->payload.begin(), frame->payload.end())))
        std::abort();
    }
  }

  plat::bus::FrameAssembler assembler;
  for (size_t at = 0; at < bytes.size();) {
    const size_t n = std::min(plat::bus::kPacketSize, bytes.size() - at);
    const std::vector<uint8_t> packet(bytes.begin() + at, bytes.begin() + at + n);
    at += n;
    if (assembler.add(packet) != plat::bus::FrameAssembler::Step::frame) continue;
    const std::vector<uint8_t>& whole = assembler.frame();
    if (whole.size() < plat::bus::kFrameHeaderSize || whole.size() > at) std::abort();
    (void)plat::bus::read_frame(whole);
  }
  return 0;
}
