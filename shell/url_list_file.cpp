#include "shell/url_list_file.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "net/cipher_codec.h"
#include "platform/file_system.h"
#include "platform/gbk.h"

namespace {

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

bool StartsWithNoCase(std::string_view s, std::string_view lower_prefix) {
  if (s.size() < lower_prefix.size()) return false;
  for (size_t i = 0; i < lower_prefix.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (c != lower_prefix[i]) return false;
  }
  return true;
}

bool Holds(const std::vector<std::string>& list, std::string_view host) {
  return std::find(list.begin(), list.end(), host) != list.end();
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
    if (!CryptRecord(file.data() + at, plain, kCryptDecipher)) break;
    const char* text = reinterpret_cast<const char*>(plain);
    hosts.push_back(LowerHost(std::string_view(text, strnlen(text, kUrlListHostBytes))));
  }
  return hosts;
}

std::optional<std::vector<std::string>> ReadUrlListFile(const std::string& path) {
  const std::optional<std::vector<uint8_t>> file = plat::fs::read_file(path, kUrlListMaxFileBytes);
  if (!file) return std::nullopt;
  return ReadUrlList(*file);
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
    if (!CryptRecord(plain, cipher, kCryptEncipher)) return std::nullopt;
    file.insert(file.end(), cipher, cipher + kUrlListRecordBytes);
  }
  return file;
}

// The binding rules, kept as they are: only "http://" is taken off (https
// pages and hosts with a port never match a host); a host is allowed when
// listed whole, without its first label, or as its last two labels.
bool IsUrlAllowedByList(const char* url,
                        const std::function<size_t(std::vector<std::string>&)>& load_list) {
  std::string_view h = url ? url : "";
  if (StartsWithNoCase(h, "http://")) h.remove_prefix(7);
  h = h.substr(0, h.find('/'));
  if (h.empty()) return false;
  if (StartsWithNoCase(h, "javascript:")) return true;
  std::vector<std::string> list;
  if (!load_list || load_list(list) == 0) return false;
  const std::string host = LowerHost(h);
  if (Holds(list, host)) return true;
  const size_t first_dot = host.find('.');
  if (first_dot == std::string::npos) return false;
  if (Holds(list, std::string_view(host).substr(first_dot + 1))) return true;
  const size_t last_dot = host.rfind('.');
  const size_t earlier_dot = last_dot == 0 ? std::string::npos : host.rfind('.', last_dot - 1);
  return earlier_dot != std::string::npos &&
         Holds(list, std::string_view(host).substr(earlier_dot + 1));
}

bool IsUrlAllowedByListFile(const char* url, const std::string& list_file) {
  return IsUrlAllowedByList(url, [&list_file](std::vector<std::string>& list) {
    const std::optional<std::vector<std::string>> hosts = ReadUrlListFile(list_file);
    if (!hosts) return size_t(0);
    list.insert(list.end(), hosts->begin(), hosts->end());
    return list.size();
  });
}
