/*
 * Runs a Python script as the server, with the folder as its argument; the first line it prints is
 * the port that the kernel chose.
 */
#include "tests/support/ftp_server.h"

#include <cstdlib>

namespace test {

namespace {

// Binds port 0 so that the kernel picks a free port, then names it.
constexpr char kFtpServerScript[] =
    "import logging, sys, warnings\n"
    "warnings.simplefilter('ignore')\n"
    "from pyftpdlib.authorizers import DummyAuthorizer\n"
    "from pyftpdlib.handlers import FTPHandler\n"
    "from pyftpdlib.servers import FTPServer\n"
    "logging.basicConfig(level=logging.CRITICAL)\n"
    "a = DummyAuthorizer()\n"
    "a.add_anonymous(sys.argv[1], perm='elradfmw')\n"
    "FTPHandler.authorizer = a\n"
    "s = FTPServer(('127.0.0.1', 0), FTPHandler)\n"
    "print(s.address[1], flush=True)\n"
    "s.serve_forever()\n";

}  // namespace

FtpServer::FtpServer(const std::string& folder)
    : child_({python3(), "-c", kFtpServerScript, folder}, 120) {
  // Blocks until the port arrives, for ten seconds at most. With no line the result is "", which
  // atoi turns into 0.
  const std::string line = child_.read_line(10000);
  port_ = uint16_t(std::atoi(line.c_str()));
}

}  // namespace test
