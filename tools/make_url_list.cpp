// Writes the web views' list of allowed hosts, enciphered as the program
// reads it.  For tests and for a hall folder made by hand:
//
//   tavrel_url_list <output file> [host...]
//
// Without hosts on the command line they are read from standard input, one
// a line; blank lines and lines starting with '#' are skipped.  A host
// longer than 63 bytes is refused and nothing is written.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "shell/url_list_file.h"

namespace {

std::string Trimmed(const std::string& line) {
  const size_t first = line.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const size_t last = line.find_last_not_of(" \t\r\n");
  return line.substr(first, last - first + 1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <output file> [host...]\n", argv[0]);
    return 2;
  }
  std::vector<std::string> hosts;
  for (int i = 2; i < argc; ++i) hosts.push_back(argv[i]);
  if (argc == 2) {
    std::string line;
    while (std::getline(std::cin, line)) {
      const std::string host = Trimmed(line);
      if (!host.empty() && host[0] != '#') hosts.push_back(host);
    }
  }
  const auto bytes = WriteUrlList(hosts);
  if (!bytes) {
    std::fprintf(stderr, "%s: every host must be 1 to 63 bytes long\n", argv[0]);
    return 1;
  }
  if (!plat::fs::write_file_atomic(argv[1], std::span<const uint8_t>(*bytes))) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
    return 1;
  }
  std::printf("%zu hosts written to %s\n", hosts.size(), argv[1]);
  return 0;
}
