// Window messages between the client and the hall: the records the bus
// delivers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace plat {

// A copy-data message as its handler sees it; the bytes are valid in the
// handler only.
struct CopyData {
  uint32_t kind = 0;
  uint32_t size = 0;
  const uint8_t* bytes = nullptr;
};

// The frames of the bus between processes, little-endian: "TBUS", u16
// version, u16 kind, then u32 serial, target, message, wparam, lparam and
// payload length, then the payload.  Every value crossing is 32-bit.
namespace bus {

enum class FrameKind : uint16_t { post = 1, copy_data = 2, reply = 3, ping = 4, is_window = 5 };

constexpr uint16_t kFrameVersion = 1;
constexpr size_t kFrameHeaderSize = 32;
constexpr size_t kMaxFramePayload = size_t{1} << 20;

struct Frame {
  FrameKind kind = FrameKind::post;
  uint32_t serial = 0;
  uint32_t target = 0;
  uint32_t message = 0;
  uint32_t wparam = 0;
  uint32_t lparam = 0;
  std::span<const uint8_t> payload;  // inside the bytes read
};

// The frame's bytes; nullopt when a value does not fit in 32 bits or the
// payload is over the limit.
std::optional<std::vector<uint8_t>> write_frame(FrameKind kind, uint32_t serial, uint32_t target,
                                                uint32_t message, uint64_t wparam,
                                                uint64_t lparam,
                                                std::span<const uint8_t> payload);
// One whole frame (a sequenced packet); nullopt and the reason in `error` for
// a short or long packet, another magic, version or kind, a length that does
// not match, or a payload over the limit.
std::optional<Frame> read_frame(std::span<const uint8_t> bytes, std::string* error = nullptr);

}  // namespace bus

}  // namespace plat
