// Window messages between the client and the hall, two processes of one
// user on one machine.  Window handles are unique on the machine: each
// process claims blocks of 4096 handles by creating `<dir>/b-<N>` exclusively
// (N random, handles N << 12 | i, all below 2^31), and the block file names
// the process's endpoint, a sequenced-packet socket served by one bus thread.
// post_message, is_window and send_message_timeout (message_queue.h,
// window.h) take the handles of other processes unchanged; values crossing
// are 32-bit.  A block whose process is gone is removed by whoever finds it.
// <dir> is $TAVREL_BUS_DIR when set (tests), else $XDG_RUNTIME_DIR/tavrel-bus/,
// else /tmp/tavrel-bus-<uid>/; it is private to the user (0700), and peers of
// another user are refused.  Headless, the same bus runs in the test's folder
// and every message sent over it is journalled (kind bus).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/message_queue.h"

namespace plat {

// A copy-data message as its handler sees it; the bytes are valid in the
// handler only.
struct CopyData {
  uint32_t kind = 0;
  uint32_t size = 0;
  const uint8_t* bytes = nullptr;
};

// Makes a window of this process findable by its class name (GBK).
bool publish_class(Hwnd w, std::string_view class_name);
// The live window of that class, of any process, published last; 0 for none.
Hwnd find_window(std::string_view class_name);
// Sends copy-data to a window of any process: it gets msg::copy_data with
// wparam `from` and lparam pointing at a CopyData {kind, size, bytes}, as a
// sent message.  The handler's answer; nullopt for no such window, a payload
// over 1 MiB or no answer within `timeout_ms` (the message is then still
// handled later, its answer dropped).  With `timeout_ms` 0 the message is
// sent and its answer not waited for (nullopt, and no time-out).
std::optional<intptr_t> send_copy_data(Hwnd to, Hwnd from, uint32_t kind,
                                       std::span<const uint8_t> bytes, uint32_t timeout_ms);
// The bus folder in use (an OS path ending in '/'), for tests and tools.
std::string bus_folder();
// Whether every message the process `pid` sent to this process's windows
// has been read from the bus and queued for its window's thread: none of its
// connections waits to be accepted or is still open.  Once that process has
// ended, true as soon as the bus has read what it left in its sockets.
bool bus_heard_all_from(int pid);

// The frames of the bus between processes, little-endian: "TBUS", u16
// version, u16 kind, then u32 serial, target, message, wparam, lparam and
// payload length, then the payload.  Every value crossing is 32-bit.
//
// A sent message (copy_data) comes just after a chain frame of the same
// serial: the waits it is sent on behalf of, each a u64 token (a process's
// number in the high half, the serial of its sent message in the low), the
// waits the sending thread's running messages came from, outermost first,
// and the message's own last.  A thread waiting for an answer runs at once a
// message whose chain holds its wait (bus_client.cpp).
namespace bus {

enum class FrameKind : uint16_t {
  post = 1,
  copy_data = 2,
  reply = 3,
  ping = 4,
  is_window = 5,
  chain = 6
};

constexpr uint16_t kFrameVersion = 1;
constexpr size_t kFrameHeaderSize = 32;
constexpr size_t kMaxFramePayload = size_t{1} << 20;
// The most waits a chain names (the innermost are kept).
constexpr size_t kMaxChain = 32;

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

// A chain frame's payload; its waits, nullopt and the reason in `error` for
// none, more than kMaxChain or a size that is not a whole number of tokens.
std::vector<uint8_t> write_chain(std::span<const uint64_t> waits);
std::optional<std::vector<uint64_t>> read_chain(std::span<const uint8_t> payload,
                                                std::string* error = nullptr);

// A frame larger than one packet travels as several: every packet but the
// last carries exactly kPacketSize bytes of it.
constexpr size_t kPacketSize = size_t{64} << 10;

// Joins the packets of one connection into whole frames, checking the header
// as soon as it is in.
class FrameAssembler {
 public:
  enum class Step { more, frame, error };
  // Takes one packet.  `frame`: frame() holds a whole frame's bytes (checked
  // by read_frame next); `error`: the connection's stream is broken (reason in
  // `error`) and the assembler is empty again.
  Step add(std::span<const uint8_t> packet, std::string* error = nullptr);
  const std::vector<uint8_t>& frame() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  size_t expected_ = 0;  // 0: the next packet starts a frame
};

}  // namespace bus

}  // namespace plat
