// Base64 text of the proxy credentials.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CBase64Coder {
 public:
  virtual ~CBase64Coder() = default;
  // Standard Base64 (RFC 4648 alphabet and padding), no line breaks: an HTTP
  // header value must stay on one line.
  virtual bool Encode(const uint8_t* data, size_t length, std::string& text);
  virtual bool EncodeToBytes(const uint8_t* data, size_t length, std::vector<uint8_t>& out);
};
