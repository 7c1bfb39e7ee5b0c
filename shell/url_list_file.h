// The web views' list of allowed hosts: a file of 64-byte records and
// nothing else, each record one host, NUL-ended, enciphered alone with
// AES-128 in ECB mode under the list key, which the program builds when it
// first needs it (so the key's bytes stand nowhere in the program file);
// and the rule a URL is checked by against it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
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
// The hosts of the list file at `path`; none when it is missing, unreadable
// or over kUrlListMaxFileBytes.
std::optional<std::vector<std::string>> ReadUrlListFile(const std::string& path);

// The file's bytes for `hosts`; none when a host is empty or longer than
// 63 bytes, or holds a NUL.
std::optional<std::vector<uint8_t>> WriteUrlList(const std::vector<std::string>& hosts);

// The filter's rule for one URL: only a leading "http://" is taken off, so
// https pages and hosts with a port are refused; "javascript:" URLs always
// pass; any other host is allowed when the list holds it whole, without its
// first label, or as its last two labels.  `load_list` appends the allowed
// hosts and returns their count; it is called only when the URL needs the
// list, and an empty list refuses every host.
bool IsUrlAllowedByList(const char* url,
                        const std::function<size_t(std::vector<std::string>&)>& load_list);
// The same against a list file, read afresh; a missing, unreadable or
// oversized file refuses every host.
bool IsUrlAllowedByListFile(const char* url, const std::string& list_file);
