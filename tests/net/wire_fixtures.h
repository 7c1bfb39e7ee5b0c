// Small writers and readers of wire packets for the network tests.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "net/packet.h"
#include "net/packet_receiver.h"
#include "net/wire_packet.h"

namespace wire_test {

using Bytes = std::vector<uint8_t>;

// Reads the digits in pairs, so a trailing odd digit is dropped: "abc" gives the single byte 0xab.
// A pair in which std::stoul finds no number makes it throw, and an empty string gives no bytes.
inline Bytes FromHex(const std::string& hex) {
  Bytes out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// High nibble first and in lower case, so 0xB3 becomes "b3". The tests compare this text with the
// peer's output character by character, so the case of the digits matters.
inline std::string ToHex(const uint8_t* p, size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += digits[p[i] >> 4];
    s += digits[p[i] & 15];
  }
  return s;
}
inline std::string ToHex(const Bytes& b) { return ToHex(b.data(), b.size()); }

// A body of n bytes that does not repeat in short cycles.
inline Bytes Pattern(size_t n, uint32_t seed = 1) {
  Bytes out(n);
  uint32_t x = seed * 2654435761u + 12345;
  for (auto& b : out) {
    // Bits 16 to 23 are taken because the low bits of a generator modulo 2^32 repeat quickly; the
    // lowest one merely alternates. Equal arguments give equal bytes, so a test can call this
    // again for its expected data.
    x = x * 1103515245u + 12345u;
    b = uint8_t(x >> 16);
  }
  return out;
}

// The game channel's key.
inline const Bytes& GameKey() {
  static const Bytes key = FromHex("5ab31c07e94d2f68a0c713be4d9952f1");
  return key;
}

// The key is borrowed: it must outlive the settings and hold at least 16 bytes, since Pieces
// passes a length of 128 bits whatever the vector's size.
struct Settings {
  uint32_t cipher_mode = kStageModeAes;
  uint32_t zip_mode = 0;
  uint32_t max_chunk = kMaxChunkSize;
  bool crc = true;
  const Bytes* key = &GameKey();
};

// A packet with any fields: the chunk length word is n unless `n_word` says
// otherwise, the length word 56 + n unless `length` says otherwise.
inline Bytes RawPacket(const PacketInfo& info, const Bytes& chunk, bool crc = true,
                       std::optional<uint32_t> length = {},
                       std::optional<uint32_t> n_word = {}) {
  // The overrides change the two words alone, not the buffer's size. A 10-byte chunk gives 70
  // bytes with a length word of 66, which leaves out the word's own 4 bytes.
  Bytes p(kWirePacketOverhead + chunk.size());
  WriteU32(p.data(), length.value_or(uint32_t(56 + chunk.size())));
  PacketInfo header = info;
  header.crc_flag = 0;
  header.crc = 0;
  header.Write(p.data() + 4);
  WriteU32(p.data() + 56, n_word.value_or(uint32_t(chunk.size())));
  std::copy(chunk.begin(), chunk.end(), p.begin() + kWirePacketOverhead);
  if (crc) {
    // The order matters: the CRC is taken with the flag already 1 and its own field still 0. It
    // also comes after any overridden words, so a packet with a wrong length still carries a
    // matching CRC.
    WriteU32(p.data() + 4 + PacketInfo::kCrcFlagOffset, 1);
    WriteU32(p.data() + 4 + PacketInfo::kCrcOffset, WirePacketCrc(p.data(), p.size()));
  }
  return p;
}

inline PacketInfo Header(uint32_t kind, uint32_t sequence, uint32_t index, bool last,
                         bool reply_wanted = false) {
  PacketInfo info;
  info.kind = kind;
  info.packet_counter = 1;
  info.message_sequence = sequence;
  info.chunk_index = index;
  info.last_chunk = last ? 1 : 0;
  info.reply_wanted = reply_wanted ? 1 : 0;
  return info;
}

// The chunk pieces of one message, as the channel builds them.
inline Bytes Pieces(uint32_t id, const Bytes& data, const Settings& s = {}) {
  RequestRecord request;
  request.head.id = id;
  SetRequestData(&request, data.data(), uint32_t(data.size()));
  CPacket packet(s.key->data(), 128, s.cipher_mode, s.zip_mode);
  CByteBuffer pieces;
  // An empty result stands for a failed build.
  if (!BuildMessagePieces(request, packet, s.max_chunk, pieces)) return {};
  return Bytes(pieces.Data(), pieces.Data() + pieces.Size());
}

// The wire packets of one message (kind 1), concatenated.
inline Bytes Encode(uint32_t id, const Bytes& data, uint32_t sequence,
                    std::atomic<uint32_t>& counter, bool reply_wanted = false,
                    const Settings& s = {}) {
  const Bytes pieces = Pieces(id, data, s);
  // The caller's counter goes into every Next call, so messages encoded one after another for a
  // stream share one count.
  CWirePacketWriter writer(pieces.data(), pieces.size(), sequence, reply_wanted, s.crc);
  Bytes wire, packet;
  while (writer.Next(counter, packet)) wire.insert(wire.end(), packet.begin(), packet.end());
  return wire;
}

// The same message's packets rewritten as replies (kind 2).
inline std::vector<Bytes> ReplyPackets(uint32_t code, const Bytes& data, uint32_t sequence,
                                       const Settings& s = {}) {
  const Bytes pieces = Pieces(code, data, s);
  // The writer's own CRC is off because changing the kind would spoil it; RawPacket stamps the
  // final one. The counter starts at 0 on each call, and the packets stay separate so that a test
  // can feed them one by one.
  CWirePacketWriter writer(pieces.data(), pieces.size(), sequence, false, false);
  std::vector<Bytes> out;
  Bytes packet;
  std::atomic<uint32_t> counter{0};
  while (writer.Next(counter, packet)) {
    PacketInfo info = PacketInfo::Read(packet.data() + 4);
    info.kind = kPacketKindReply;
    out.push_back(RawPacket(info, Bytes(packet.begin() + kWirePacketOverhead, packet.end()),
                            s.crc));
  }
  return out;
}

struct Received {
  uint32_t kind;
  RecvContext context;
  uint32_t id;
  Bytes data;
};

// Parses what the receiver completes, as the channel does.
class ParsingSink : public IAssemblySink {
 public:
  explicit ParsingSink(const Bytes& key = GameKey()) : key_(key) {}
  void OnMessageComplete(CByteBuffer& b) override { Parse(kPacketKindMessage, b); }
  void OnReplyComplete(CByteBuffer& b) override { Parse(kPacketKindReply, b); }

  std::vector<Received> received;
  int parse_failures = 0;

 private:
  void Parse(uint32_t kind, CByteBuffer& b) {
    ParsedMessage m;
    // No stage settings are needed here, because the stages follow the mode words in the body. A
    // failure leaves no entry in received and shows up in parse_failures alone.
    if (!ParseMessage(b.Data(), b.Size(), key_.data(), 128, kMaxChunkSize, m)) {
      ++parse_failures;
      return;
    }
    // The data is copied out so that the entry stays valid after the callback's buffer and m are
    // gone.
    Bytes data(m.record->data, m.record->data + m.record->data_length);
    received.push_back({kind, m.context, m.record->head.id, std::move(data)});
  }
  Bytes key_;
};

}  // namespace wire_test
