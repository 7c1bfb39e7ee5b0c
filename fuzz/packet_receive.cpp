// The receive path: bytes from the server through the packet checks, message
// and reply reassembly, the piece stream, the stages and the body parse.
// Input: [expected reply sequence][read size][wire bytes...].
#include <cstddef>
#include <cstdint>

#include "net/net_log.h"
#include "net/packet.h"
#include "net/packet_receiver.h"

namespace {

const uint8_t kKey[16] = {0x5a, 0xb3, 0x1c, 0x07, 0xe9, 0x4d, 0x2f, 0x68,
                          0xa0, 0xc7, 0x13, 0xbe, 0x4d, 0x99, 0x52, 0xf1};

class Sink : public IAssemblySink {
 public:
  void OnMessageComplete(CByteBuffer& b) override { Parse(b); }
  void OnReplyComplete(CByteBuffer& b) override { Parse(b); }

 private:
  static void Parse(CByteBuffer& b) {
    ParsedMessage m;
    if (ParseMessage(b.Data(), b.Size(), kKey, 128, kMaxChunkSize, m) && m.record) {
      // Touch every byte the record claims.
      volatile uint8_t sum = 0;
      for (uint32_t i = 0; i < m.record->data_length; ++i) sum = sum + m.record->data[i];
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    SetLogCapture([](std::string_view) {});
    return true;
  }();
  (void)quiet;
  if (size < 2) return 0;
  CPacketReceiver receiver;
  receiver.Replies().ResetReply(data[0]);
  const size_t read = data[1] ? data[1] * 16u : size;
  Sink sink;
  for (size_t at = 2; at < size; at += read) {
    const size_t n = size - at < read ? size - at : read;
    receiver.Append(data + at, n);
    while (receiver.Process(sink) == 0 && !receiver.StreamLost()) {
    }
  }
  // The same bytes taken as an assembled buffer, and as one stage stack.
  ParsedMessage m;
  ParseMessage(data, size, kKey, 128, kMaxChunkSize, m);
  CByteBuffer body;
  body.Append(data, size);
  CPacket packet(kKey, 128, 0, 0);
  packet.Transform(body, kTransformReceive);
  return 0;
}
