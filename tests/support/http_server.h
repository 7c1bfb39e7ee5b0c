// Python's http.server over a folder, on 127.0.0.1 at a free port, for the
// tests of HTTP transfers.
#pragma once

#include <cstdint>
#include <string>

#include "tests/support/child_process.h"

namespace test {

class HttpServer {
 public:
  // Serves the files of `folder` (an OS path).
  explicit HttpServer(const std::string& folder);
  // 0 when the server did not start.
  uint16_t port() const { return port_; }
  // "127.0.0.1:<port>", the host part of its URLs.
  std::string host() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  ChildProcess child_;
  uint16_t port_ = 0;
};

}  // namespace test
