/*
 * Turns frames into bytes and back, and joins the packets a long frame travels in. Numbers are
 * written byte by byte, lowest first, so the host's byte order and alignment do not matter.
 * FrameAssembler reads only the length from a frame's first packet; magic, version and kind are
 * checked by read_frame, which needs the whole frame. The payload of a chain frame has its own
 * pair, write_chain and read_chain.
 */
#include <cstring>

#include "platform/bus.h"

namespace plat::bus {
namespace {

constexpr uint8_t kMagic[4] = {'T', 'B', 'U', 'S'};

void put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t get32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// The returned nullopt converts to whichever optional the caller returns; `error` may be null.
std::nullopt_t refuse(std::string* error, const char* why) {
  if (error) *error = why;
  return std::nullopt;
}

}  // namespace

std::optional<std::vector<uint8_t>> write_frame(FrameKind kind, uint32_t serial, uint32_t target,
                                                uint32_t message, uint64_t wparam,
                                                uint64_t lparam,
                                                std::span<const uint8_t> payload) {
  // The wire has 32 bits for each value, so a larger one is refused, not cut. A negative number
  // sign-extended to 64 bits is refused too.
  if (wparam > UINT32_MAX || lparam > UINT32_MAX || payload.size() > kMaxFramePayload)
    return std::nullopt;
  std::vector<uint8_t> out(kFrameHeaderSize + payload.size());
  uint8_t* p = out.data();
  std::memcpy(p, kMagic, 4);
  put16(p + 4, kFrameVersion);
  put16(p + 6, static_cast<uint16_t>(kind));
  put32(p + 8, serial);
  put32(p + 12, target);
  put32(p + 16, message);
  put32(p + 20, static_cast<uint32_t>(wparam));
  put32(p + 24, static_cast<uint32_t>(lparam));
  put32(p + 28, static_cast<uint32_t>(payload.size()));
  // An empty span may hold a null pointer, which memcpy must not get even for zero bytes.
  if (!payload.empty()) std::memcpy(p + kFrameHeaderSize, payload.data(), payload.size());
  return out;
}

std::optional<Frame> read_frame(std::span<const uint8_t> bytes, std::string* error) {
  if (bytes.size() < kFrameHeaderSize) return refuse(error, "short frame");
  if (bytes.size() > kFrameHeaderSize + kMaxFramePayload) return refuse(error, "frame over 1 MiB");
  const uint8_t* p = bytes.data();
  if (std::memcmp(p, kMagic, 4) != 0) return refuse(error, "bad magic");
  if (get16(p + 4) != kFrameVersion) return refuse(error, "unknown version");
  uint16_t kind = get16(p + 6);
  // Checked before the cast below; a kind numbered above 6 needs this bound raised.
  if (kind < 1 || kind > 6) return refuse(error, "unknown kind");
  uint32_t length = get32(p + 28);
  if (length > kMaxFramePayload) return refuse(error, "payload over 1 MiB");
  // Cannot wrap: the size was checked against the header above.
  if (length != bytes.size() - kFrameHeaderSize) return refuse(error, "length does not match");
  Frame f;
  f.kind = static_cast<FrameKind>(kind);
  f.serial = get32(p + 8);
  f.target = get32(p + 12);
  f.message = get32(p + 16);
  f.wparam = get32(p + 20);
  f.lparam = get32(p + 24);
  // A view into `bytes`, not a copy: the frame's payload is valid only as long as the caller's
  // buffer.
  f.payload = bytes.subspan(kFrameHeaderSize, length);
  return f;
}

// Does not check kMaxChain or emptiness, though read_chain refuses both: the caller keeps to 1 to
// kMaxChain tokens.
std::vector<uint8_t> write_chain(std::span<const uint64_t> waits) {
  std::vector<uint8_t> out(waits.size() * 8);
  for (size_t i = 0; i < waits.size(); ++i) {
    put32(out.data() + 8 * i, static_cast<uint32_t>(waits[i]));
    put32(out.data() + 8 * i + 4, static_cast<uint32_t>(waits[i] >> 32));
  }
  return out;
}

std::optional<std::vector<uint64_t>> read_chain(std::span<const uint8_t> payload,
                                                std::string* error) {
  if (payload.empty()) return refuse(error, "empty chain");
  if (payload.size() % 8 != 0) return refuse(error, "chain not of whole tokens");
  if (payload.size() / 8 > kMaxChain) return refuse(error, "chain too long");
  std::vector<uint64_t> waits(payload.size() / 8);
  for (size_t i = 0; i < waits.size(); ++i)
    waits[i] = uint64_t{get32(payload.data() + 8 * i)} |
               uint64_t{get32(payload.data() + 8 * i + 4)} << 32;
  return waits;
}

// A zero `expected_` means that the next packet starts a frame. After an error it is zero again,
// so the rest of a broken frame would be read as a new one.
FrameAssembler::Step FrameAssembler::add(std::span<const uint8_t> packet, std::string* error) {
  if (expected_ == 0) {
    bytes_.clear();
    if (packet.size() < kFrameHeaderSize) {
      refuse(error, "short frame");
      return Step::error;
    }
    const uint32_t length = get32(packet.data() + 28);
    if (length > kMaxFramePayload) {
      refuse(error, "payload over 1 MiB");
      return Step::error;
    }
    expected_ = kFrameHeaderSize + length;
  }
  const size_t have = bytes_.size() + packet.size();
  // With `expected_` at kPacketSize + 100, a full packet gives Step::more and then one of exactly
  // 100 bytes gives Step::frame; 99 or 101 is an error.
  const bool last = have >= expected_;
  // Every packet but the last is full; the last ends the frame exactly.
  if ((last && have != expected_) || (!last && packet.size() != kPacketSize)) {
    bytes_.clear();
    expected_ = 0;
    refuse(error, "packet does not fit the frame");
    return Step::error;
  }
  bytes_.insert(bytes_.end(), packet.begin(), packet.end());
  if (!last) return Step::more;
  // `bytes_` keeps the finished frame until the next call clears it.
  expected_ = 0;
  return Step::frame;
}

}  // namespace plat::bus
