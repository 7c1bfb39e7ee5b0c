#include "shell/url_list_file.h"

#include <array>
#include <cstring>

#include "net/cipher_codec.h"
#include "platform/gbk.h"

namespace {

constexpr uint32_t kEncipher = 0x101;
constexpr uint32_t kDecipher = 0x102;

// The list key: sixteen bytes stepped out of a seed by a small generator
// (xorshift32), made once.
const uint8_t* ListKey() {
  static const std::array<uint8_t, 16> key = [] {
    std::array<uint8_t, 16> k{};
    uint32_t x = 0x5AD1E39Bu;
    for (uint8_t& b : k) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      b = uint8_t(x >> 11);
    }
    return k;
  }();
  return key.data();
}

// One 64-byte record through the cipher; CryptBuffer writes a block past a
// whole-block input, which is dropped.
bool CryptRecord(const uint8_t* in, uint8_t* out, uint32_t flags) {
  uint8_t buffer[kUrlListRecordBytes + 16] = {};
  uint32_t length = 0;
  if (!CryptBuffer(ListKey(), 128, in, kUrlListRecordBytes, buffer, sizeof buffer, &length, flags))
    return false;
  std::memcpy(out, buffer, kUrlListRecordBytes);
  return true;
}

}  // namespace

std::string LowerHost(std::string_view host) {
  std::string out(host);
  for (size_t i = 0; i < out.size(); ++i) {
    const uint8_t b = uint8_t(out[i]);
    if (plat::gbk::is_lead(b)) {
      ++i;  // its trail byte may look like a capital letter
    } else if (b >= 'A' && b <= 'Z') {
      out[i] = char(b - 'A' + 'a');
    }
  }
  return out;
}

std::vector<std::string> ReadUrlList(std::span<const uint8_t> file) {
  std::vector<std::string> hosts;
  for (size_t at = 0; at + kUrlListRecordBytes <= file.size(); at += kUrlListRecordBytes) {
    uint8_t plain[kUrlListRecordBytes] = {};
    if (!CryptRecord(file.data() + at, plain, kDecipher)) break;
    const char* text = reinterpret_cast<const char*>(plain);
    hosts.push_back(LowerHost(std::string_view(text, strnlen(text, kUrlListHostBytes))));
  }
  return hosts;
}

std::optional<std::vector<uint8_t>> WriteUrlList(const std::vector<std::string>& hosts) {
  std::vector<uint8_t> file;
  file.reserve(hosts.size() * kUrlListRecordBytes);
  for (const std::string& host : hosts) {
    if (host.empty() || host.size() > kUrlListHostBytes || host.find('\0') != std::string::npos)
      return std::nullopt;
    uint8_t plain[kUrlListRecordBytes] = {};
    std::memcpy(plain, host.data(), host.size());
    uint8_t cipher[kUrlListRecordBytes];
    if (!CryptRecord(plain, cipher, kEncipher)) return std::nullopt;
    file.insert(file.end(), cipher, cipher + kUrlListRecordBytes);
  }
  return file;
}
