// pyftpdlib's FTP server over a folder, on 127.0.0.1 at a free port, for the
// tests of FTP uploads: anonymous users may write, active mode is allowed.
#pragma once

#include <cstdint>
#include <string>

#include "tests/support/child_process.h"

namespace test {

class FtpServer {
 public:
  // Stores uploads in `folder` (an OS path).
  explicit FtpServer(const std::string& folder);
  // 0 when the server did not start (pyftpdlib missing).
  uint16_t port() const { return port_; }
  // "127.0.0.1:<port>".
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  ChildProcess child_;
  uint16_t port_ = 0;
};

}  // namespace test
