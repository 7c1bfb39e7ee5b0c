// The proxy reply checks on any bytes, gathered as the handshake gathers
// them: never past the length the check asks for (the rest belongs to the
// tunnel), the same verdict whether the bytes come one at a time or all at
// once, and a whole reply of the length its own bytes give.
// Input: [selector][reply bytes...]; selector % 5 picks the check, bit 3 the
// SOCKS5 logon.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "net/proxy_reply.h"

namespace {

struct Outcome {
  size_t taken = 0;  // bytes of the input read
  int error = 0;
  bool whole = false;
  bool operator==(const Outcome&) const = default;
};

// Reads at most `step` bytes at a time, never beyond what the check needs.
template <class Check>
Outcome Gather(Check check, std::span<const uint8_t> input, size_t step) {
  std::vector<uint8_t> reply;
  for (;;) {
    const ProxyReply v = check(std::span<const uint8_t>(reply));
    if (v.need == 0 || v.need > 262) std::abort();  // 7 + 255 is the longest
    if (v.error != 0) return {reply.size(), v.error, false};
    if (reply.size() >= v.need) {
      if (reply.size() != v.need) std::abort();
      return {reply.size(), 0, true};
    }
    const size_t n = std::min({step, v.need - reply.size(), input.size() - reply.size()});
    if (n == 0) return {reply.size(), 0, false};  // waits for more
    reply.insert(reply.end(), input.begin() + reply.size(), input.begin() + reply.size() + n);
  }
}

template <class Check>
Outcome GatherBothWays(Check check, std::span<const uint8_t> input) {
  const Outcome bytewise = Gather(check, input, 1);
  if (!(bytewise == Gather(check, input, input.size() + 1))) std::abort();
  return bytewise;
}

void Http(std::span<const uint8_t> input) {
  std::string text;
  for (uint8_t byte : input) {
    text += char(byte);
    const int verdict = CheckHttpReply(text);
    if (verdict < 0) return;
    if (verdict > 0) {
      // Done exactly at the blank line that ends the headers, and only after
      // a status line that began well.
      if (text.find("\r\n\r\n") != text.size() - 4 || text.compare(0, 5, "HTTP/") != 0)
        std::abort();
      return;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t selector = data[0];
  const bool logon = (selector & 8) != 0;
  // A heap copy of exactly the input, so a read past it is caught.
  const std::vector<uint8_t> bytes(data + 1, data + size);
  const std::span<const uint8_t> input(bytes);
  switch (selector % 5) {
    case 0: GatherBothWays(CheckSocks4Reply, input); break;
    case 1: {
      const Outcome o = GatherBothWays(
          [logon](std::span<const uint8_t> r) { return CheckSocks5MethodReply(r, logon); },
          input);
      if (o.whole && input[1] != 0 && !(input[1] == 2 && logon)) std::abort();
      break;
    }
    case 2: GatherBothWays(CheckSocks5AuthReply, input); break;
    case 3: {
      const Outcome o = GatherBothWays(CheckSocks5ConnectReply, input);
      if (o.whole) {
        const size_t expected = input[3] == 1 ? 10 : input[3] == 4 ? 22 : 7 + size_t(input[4]);
        if (o.taken != expected || input[1] != 0) std::abort();
      }
      break;
    }
    default: Http(input); break;
  }
  return 0;
}
