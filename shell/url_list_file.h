// The web views' list of allowed hosts: a file of 64-byte records and
// nothing else, each record one host, NUL-ended, enciphered alone with
// AES-128 in ECB mode under the list key, which the program builds when it
// first needs it (so the key's bytes stand nowhere in the program file).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

inline constexpr size_t kUrlListRecordBytes = 64;
// A host fills at most the record less its NUL.
inline constexpr size_t kUrlListHostBytes = kUrlListRecordBytes - 1;
// Bigger files are refused (a list holds a few dozen hosts).
inline constexpr size_t kUrlListMaxFileBytes = size_t(1) << 20;

// Host names ASCII-lower-cased; the trail bytes of GBK characters stay.
std::string LowerHost(std::string_view host);

// The hosts of a list file's bytes, lower-cased, one a whole record: at
// most 63 bytes up to the first NUL (a record deciphered from garbage need
// not hold one); a trailing piece under 64 bytes is ignored.
std::vector<std::string> ReadUrlList(std::span<const uint8_t> file);

// The file's bytes for `hosts`; none when a host is empty or longer than
// 63 bytes, or holds a NUL.
std::optional<std::vector<uint8_t>> WriteUrlList(const std::vector<std::string>& hosts);
