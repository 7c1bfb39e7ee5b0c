#include "tests/support/http_server.h"

#include <cstdlib>

namespace test {

namespace {

// Binds port 0 so that the kernel picks a free port, then names it.
constexpr char kHttpServerScript[] =
    "import http.server, os, sys\n"
    "os.chdir(sys.argv[1])\n"
    "class Quiet(http.server.SimpleHTTPRequestHandler):\n"
    "    def log_message(self, *args): pass\n"
    "s = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Quiet)\n"
    "print(s.server_address[1], flush=True)\n"
    "s.serve_forever()\n";

}  // namespace

HttpServer::HttpServer(const std::string& folder)
    : child_({python3(), "-c", kHttpServerScript, folder}, 120) {
  const std::string line = child_.read_line(10000);
  port_ = uint16_t(std::atoi(line.c_str()));
}

}  // namespace test
