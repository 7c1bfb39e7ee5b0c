// Internal to the platform layer: the bus between processes as the window
// and message modules reach it, and the pieces the bus's files share.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/bus.h"
#include "platform/deadline.h"

namespace plat::detail {

// For the window module.
Hwnd bus_new_handle();             // a fresh handle of this process's blocks
bool bus_is_remote(Hwnd h);        // a handle of another process's block
void bus_window_gone(Hwnd w);      // forgets the window's published class

// For the message module: a window of another process.  Each is false or
// nullopt (with a log line) for a dead or unknown peer or a value above 32 bits.
bool bus_post(Hwnd to, uint32_t id, uint64_t w, uint64_t l);
bool bus_is_window(Hwnd to);
// A sent message; msg::copy_data carries `payload` as its CopyData (lparam
// the kind, wparam the sender's window).
std::optional<intptr_t> bus_send(Hwnd to, uint32_t id, uint64_t w, uint64_t l,
                                 std::span<const uint8_t> payload, uint32_t timeout_ms);

// While the calling thread runs a message sent from another process: the
// waits it runs on behalf of (its chain), which the messages it sends
// meanwhile carry on.  Nested: leave() drops the last entered.
void bus_enter_handling(std::span<const uint64_t> chain);
void bus_leave_handling();

// shutdown(): the bus thread stops, this process's blocks and published
// classes go, and connections made before are not used again.
void reset_bus();

// Shared by the bus's files.
struct BusPeer {
  std::string endpoint;  // the socket's OS path
  int pid = 0;
};
// The folder ("" when none can be used, logged once).
std::string bus_dir();
// The owner of block `n` as its block file names it; nullopt when there is none.
std::optional<BusPeer> read_block(uint32_t n);
// The text of a block file, "e-<8 hex digits> <pid>\n", as the peer it names
// in folder `dir`; nullopt for anything else.  Another process wrote it.
std::optional<BusPeer> parse_block_text(std::string_view text, const std::string& dir);
// The text of a class file, "<order> <class name>": its order when the name
// is `name` (whatever its case), else nullopt.  Another process wrote it.
std::optional<uint64_t> parse_class_text(std::string_view text, std::string_view name);
// Removes a dead process's block, its endpoint and its published classes.
void remove_dead_block(uint32_t n, const BusPeer& peer);
// The generation of the bus's setup; connections of an older one are closed.
uint32_t bus_generation();

// Whether the peer on a connected local socket runs as this process's user.
bool same_user(int fd);

// One frame in packets of at most kPacketSize bytes; false on a socket error
// or when the deadline passes (the connection must then be dropped: the
// peer holds the start of a frame).
bool send_frame_packets(int fd, std::span<const uint8_t> frame, const Deadline& deadline);
// Answers a request on connection `fd` (small, one packet, never waits).
void send_reply(int fd, uint32_t serial, uint32_t target, bool handled, intptr_t result);

// The bus thread's side (bus_server.cpp): starts serving the listening
// socket; stops and closes it.
bool start_bus_server(int listen_fd);
void stop_bus_server();

}  // namespace plat::detail
