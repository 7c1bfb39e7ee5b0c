// IPv4 TCP client sockets.  Non-blocking throughout: connect waits up to a
// time-out and checks the outcome with SO_ERROR; send and receive report
// would-block instead of waiting.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace plat {

// An IPv4 address in host byte order (127.0.0.1 is 0x7F000001).
struct Ipv4 {
  uint32_t value = 0;
  bool operator==(const Ipv4&) const = default;
};

// The calling thread's last socket error (errno values; 0 = none).
int last_socket_error();
void set_last_socket_error(int err);

// Dotted text is taken as it is; otherwise the first IPv4 address of a name
// look-up (the hosts file, then the system's name servers) that gives up
// after `timeout_ms`.  The look-up runs on the calling thread (on the UI
// thread a serviced wait) and nothing of it runs on once this returns.
// Failure sets EINVAL.
std::optional<Ipv4> resolve_ipv4(std::string_view host, uint32_t timeout_ms = 10000);

namespace detail {
// [tests] The name servers a look-up asks ("127.0.0.1:5353", several
// separated by commas) in place of the system's; "" for the system's again.
void set_name_servers(std::string servers);
}  // namespace detail

// What a send or receive did: bytes moved, end of stream, would-block, error.
struct IoResult {
  enum class Kind { done, closed, would_block, error };
  Kind kind = Kind::error;
  size_t bytes = 0;
  int error = 0;
};

// Which way a wait looks.
enum class Want { read, write };

class Socket {
 public:
  static std::optional<Socket> tcp();
  static Socket adopt(int fd);  // takes over a descriptor handed on by release()

  Socket() = default;
  ~Socket();
  Socket(Socket&& other) noexcept;
  Socket& operator=(Socket&& other) noexcept;
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  bool valid() const { return fd_ >= 0; }
  int fd() const { return fd_; }

  // Connects and waits up to `timeout_ms`; true only when SO_ERROR is 0.
  bool connect(Ipv4 a, uint16_t port, uint32_t timeout_ms);
  IoResult send(std::span<const uint8_t> b);
  IoResult recv(std::span<uint8_t> b);
  // Waits up to `ms` until the socket is readable (or hung up, or in error)
  // or writable; false on time-out.
  bool wait(Want want, uint32_t ms);

  // Seconds since the connection was made; -1 when not connected.
  int connected_seconds() const;
  // Gives the descriptor up without closing it (-1 when none).
  int release();
  void close();

 private:
  explicit Socket(int fd) : fd_(fd) {}
  int fd_ = -1;
  uint32_t connected_tick_ = 0;
  bool connected_ = false;
};

// A listening loopback socket for tests and local peers: binds 127.0.0.1 on
// an ephemeral port.
class LoopbackListener {
 public:
  static std::optional<LoopbackListener> open(int backlog = 16);
  LoopbackListener() = default;
  LoopbackListener(LoopbackListener&&) noexcept;
  LoopbackListener& operator=(LoopbackListener&&) noexcept;
  ~LoopbackListener();
  uint16_t port() const { return port_; }
  // Waits up to `ms` for a connection; an invalid socket on time-out.
  Socket accept(uint32_t ms);

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

}  // namespace plat
