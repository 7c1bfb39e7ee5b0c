/*
 * Turns bytes into Base64 text, three bytes to four characters; EncodeToBytes runs Encode and
 * copies the text out.
 */
#include "net/base64_coder.h"

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

bool CBase64Coder::Encode(const uint8_t* data, size_t length, std::string& text) {
  text.clear();
  // Null data is accepted for length 0, which gives an empty text and true.
  if (length > 0 && !data) return false;
  text.reserve((length + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= length; i += 3) {
    const uint32_t v = uint32_t(data[i]) << 16 | uint32_t(data[i + 1]) << 8 | data[i + 2];
    text += kAlphabet[v >> 18 & 63];
    text += kAlphabet[v >> 12 & 63];
    text += kAlphabet[v >> 6 & 63];
    text += kAlphabet[v & 63];
  }
  const size_t rest = length - i;
  // The missing bits count as zero and '=' fills up the group: "M" gives "TQ==" and "Ma" gives
  // "TWE=".
  if (rest > 0) {
    uint32_t v = uint32_t(data[i]) << 16;
    if (rest == 2) v |= uint32_t(data[i + 1]) << 8;
    text += kAlphabet[v >> 18 & 63];
    text += kAlphabet[v >> 12 & 63];
    text += rest == 2 ? kAlphabet[v >> 6 & 63] : '=';
    text += '=';
  }
  return true;
}

bool CBase64Coder::EncodeToBytes(const uint8_t* data, size_t length, std::vector<uint8_t>& out) {
  std::string text;
  if (!Encode(data, length, text)) return false;
  out.assign(text.begin(), text.end());
  return true;
}
