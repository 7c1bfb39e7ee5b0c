#include "net/packet.h"

#include <new>
#include <vector>

#include "net/cipher_codec.h"
#include "net/net_log.h"
#include "net/zip_codec.h"

namespace {

constexpr size_t kStagePrefix = StageHeader::kSize + 4;  // header and stored length

// Puts [header][u32 stored length] in front of the buffer's bytes.
bool PrependStage(CByteBuffer& buffer, uint32_t mode, uint32_t inner, uint32_t stored) {
  uint8_t prefix[kStagePrefix];
  StageHeader{mode, inner, 0, 0}.Write(prefix);
  WriteU32(prefix + StageHeader::kSize, stored);
  return buffer.Prepend(prefix, sizeof prefix) == sizeof prefix;
}

// Replaces the buffer with one stage: header, stored length, stored bytes.
bool ReplaceWithStage(CByteBuffer& buffer, uint32_t mode, uint32_t inner,
                      const uint8_t* stored, uint32_t stored_length) {
  uint8_t prefix[kStagePrefix];
  StageHeader{mode, inner, 0, 0}.Write(prefix);
  WriteU32(prefix + StageHeader::kSize, stored_length);
  buffer.Clear();
  if (!buffer.Reserve(sizeof prefix + size_t(stored_length))) return false;
  if (buffer.Append(prefix, sizeof prefix) != sizeof prefix) return false;
  return stored_length == 0 || buffer.Append(stored, stored_length) == stored_length;
}

// The stages' and the message road's working buffers: one set for each
// thread, kept from message to message (a very large one is let go), so a
// message costs no allocation, and no page faults, for them.
struct Scratch {
  std::vector<uint8_t> stage;
  CByteBuffer body;
};
thread_local Scratch t_scratch;

void TrimScratch() {
  if (t_scratch.stage.capacity() > kKeepScratchBytes) std::vector<uint8_t>().swap(t_scratch.stage);
}

// The body buffer of one message road, emptied, and trimmed when it ends.
class ScratchBody {
 public:
  ScratchBody() { t_scratch.body.Clear(); }
  ~ScratchBody() {
    t_scratch.body.Clear();
    if (t_scratch.body.Capacity() > kKeepScratchBytes) t_scratch.body = CByteBuffer();
  }
  CByteBuffer& get() { return t_scratch.body; }
};

// Takes a stage's header and stored length off the front.
bool TakeStagePrefix(CByteBuffer& buffer, StageHeader& header, uint32_t& stored) {
  if (buffer.Size() < kStagePrefix) return false;
  header = StageHeader::Read(buffer.Data());
  stored = ReadU32(buffer.Data(StageHeader::kSize));
  buffer.Consume(kStagePrefix);
  return true;
}

bool ReplaceContent(CByteBuffer& buffer, const uint8_t* bytes, size_t n) {
  buffer.Clear();
  return n == 0 || buffer.Append(bytes, n) == n;
}

// Runs the cipher codec into `out`: once for the output length, then into a
// block of that size; `length` is the length the codec wrote.
bool CryptInto(const uint8_t* key, int key_bits, const uint8_t* in, uint32_t size,
               uint32_t flags, std::vector<uint8_t>& out, uint32_t& length) {
  length = 0;
  if (!CCipherCodec::Crypt(key, key_bits, in, size, nullptr, 0, &length, flags)) return false;
  try {
    if (out.size() < length) out.resize(length);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return CCipherCodec::Crypt(key, key_bits, in, size, out.data(), length, &length, flags) != 0;
}

}  // namespace

CPacket::CPacket(const uint8_t* key, int key_bits, uint32_t cipher_mode,
                 uint32_t compression_mode)
    : key_(key), key_bits_(key_bits), cipher_mode_(cipher_mode),
      compression_mode_(compression_mode) {}

int CPacket::SetParams(const uint8_t* key, int key_bits, uint32_t cipher_mode,
                       uint32_t compression_mode) {
  key_ = key;
  key_bits_ = key_bits;
  cipher_mode_ = cipher_mode;
  compression_mode_ = compression_mode;
  return 1;
}

int CPacket::Transform(CByteBuffer& buffer, int direction) {
  if (direction == kTransformSend)
    return CompressStage(buffer, direction) && CipherStage(buffer, direction) ? 1 : 0;
  if (direction == kTransformReceive)
    return CipherStage(buffer, direction) && CompressStage(buffer, direction) ? 1 : 0;
  return 0;
}

int CPacket::CompressStage(CByteBuffer& buffer, int direction) {
  if (direction == kTransformSend) {
    if (buffer.Size() > UINT32_MAX - 2 * kStagePrefix) return 0;
    const auto size = uint32_t(buffer.Size());
    const uint32_t mode = compression_mode_ & ~0xFFu;
    if (mode != 0) {
      std::vector<uint8_t>& zipped = t_scratch.stage;
      const bool zipped_ok = CZipCodec::Zip(buffer.Data(), size, zipped, mode | kCodecEncode) &&
                             zipped.size() <= UINT32_MAX - 2 * kStagePrefix;
      const int ok = zipped_ok && ReplaceWithStage(buffer, mode, size, zipped.data(),
                                                   uint32_t(zipped.size()));
      TrimScratch();
      if (zipped_ok) return ok;
      // A body that will not compress still goes out, plain.
    }
    return PrependStage(buffer, 0, size, size) ? 1 : 0;
  }
  if (direction != kTransformReceive) return 0;
  StageHeader header;
  uint32_t stored = 0;
  if (!TakeStagePrefix(buffer, header, stored)) return 0;
  if (header.mode == kStageModePlain) return 1;
  if (buffer.Size() != stored) return 0;
  std::vector<uint8_t>& plain = t_scratch.stage;
  const int ok = CZipCodec::Zip(buffer.Data(), stored, plain, header.mode | kCodecDecode) &&
                 ReplaceContent(buffer, plain.data(), plain.size());
  TrimScratch();
  return ok;
}

int CPacket::CipherStage(CByteBuffer& buffer, int direction) {
  if (direction == kTransformSend) {
    if (buffer.Size() > UINT32_MAX - 64) return 0;
    const auto size = uint32_t(buffer.Size());
    const uint32_t mode = cipher_mode_ & ~0xFFu;
    if (mode == 0) return PrependStage(buffer, 0, size, size) ? 1 : 0;
    std::vector<uint8_t>& sealed = t_scratch.stage;
    uint32_t length = 0;
    const int ok =
        CryptInto(key_, key_bits_, buffer.Data(), size, mode | kCodecEncode, sealed, length) &&
        ReplaceWithStage(buffer, mode, size, sealed.data(), length);
    TrimScratch();
    return ok;
  }
  if (direction != kTransformReceive) return 0;
  StageHeader header;
  uint32_t stored = 0;
  if (!TakeStagePrefix(buffer, header, stored)) return 0;
  if (header.mode == kStageModePlain) return 1;
  if (buffer.Size() != stored || header.inner_length > stored) return 0;
  std::vector<uint8_t>& plain = t_scratch.stage;
  uint32_t length = 0;
  const int ok = CryptInto(key_, key_bits_, buffer.Data(), stored, header.mode | kCodecDecode,
                           plain, length) &&
                 ReplaceContent(buffer, plain.data(), header.inner_length);
  TrimScratch();
  return ok;
}

int ComposeChunks(CByteBuffer& body, CByteBuffer& output, uint32_t max_chunk) {
  if (max_chunk == 0) return 0;
  // Room for every piece at once, which is what the pieces' appends would
  // have grown it to one by one.
  const size_t pieces = (body.Size() + max_chunk - 1) / max_chunk;
  if (body.Size() > 0 && !output.Reserve(body.Size() + 4 * pieces)) return 0;
  int count = 0;
  const uint8_t* p = body.Data();
  size_t left = body.Size();
  while (left > 0) {
    const auto n = uint32_t(left > max_chunk ? max_chunk : left);
    uint8_t length[4];
    WriteU32(length, n);
    if (output.Append(length, 4) != 4 || output.Append(p, n) != n) return 0;
    p += n;
    left -= n;
    ++count;
  }
  body.Clear();
  return count;
}

int DecomposePackets(const uint8_t* stream, size_t size, CByteBuffer& output,
                     uint32_t max_chunk) {
  output.Clear();
  if (!stream) return 0;
  // The pieces' bytes are fewer than the stream's: room for them all at once.
  if (size > 0 && !output.Reserve(size)) return 0;
  int count = 0;
  size_t offset = 0;
  while (size - offset >= 5) {
    const uint32_t length = ReadU32(stream + offset);
    offset += 4;
    // The length is a signed word: a negative one is no length error, it runs
    // past the end like any other piece too long for the stream.
    if (int64_t(int32_t(length)) > int64_t(max_chunk)) {
      LogPrintf("packet length error! len = %ld", long(int32_t(length)));
      return 0;
    }
    if (length > size - offset ||
        (length > 0 && output.Append(stream + offset, length) != length)) {
      LogPrintf("packet decompose error! len = %ld", long(int32_t(length)));
      return 0;
    }
    offset += length;
    ++count;
  }
  return count;
}

int BuildMessagePieces(const RequestRecord& request, CPacket& packet, uint32_t max_chunk,
                       CByteBuffer& pieces) {
  if (request.data_length > 0 && !request.data) return 0;
  ScratchBody scratch;
  CByteBuffer& body = scratch.get();
  uint8_t head[RequestHead::kSize + 4];
  request.head.Write(head);
  WriteU32(head + RequestHead::kSize, request.data_length);
  if (!body.Reserve(sizeof head + size_t(request.data_length))) return 0;
  if (body.Append(head, sizeof head) != sizeof head) return 0;
  if (request.data_length > 0 &&
      body.Append(request.data, request.data_length) != request.data_length)
    return 0;
  if (!packet.Transform(body, kTransformSend)) return 0;
  return ComposeChunks(body, pieces, max_chunk);
}

int ParseMessage(const uint8_t* assembled, size_t size, const uint8_t* key, int key_bits,
                 uint32_t max_chunk, ParsedMessage& out) {
  if (!assembled || size < RecvContext::kSize) return 0;
  ScratchBody scratch;
  CByteBuffer& body = scratch.get();
  if (!DecomposePackets(assembled + RecvContext::kSize, size - RecvContext::kSize, body,
                        max_chunk))
    return 0;
  CPacket packet(key, key_bits, 0, 0);
  if (!packet.Transform(body, kTransformReceive)) return 0;
  constexpr size_t kFront = RequestHead::kSize + 4;
  if (body.Size() < kFront) return 0;
  const uint32_t data_length = ReadU32(body.Data(RequestHead::kSize));
  if (int32_t(data_length) < 0 || data_length > body.Size() - kFront) return 0;
  std::unique_ptr<RequestRecord> record(new (std::nothrow) RequestRecord);
  if (!record) return 0;
  record->head = RequestHead::Read(body.Data());
  if (!SetRequestData(record.get(), body.Data(kFront), data_length)) return 0;
  out.context = RecvContext::Read(assembled);
  out.record = std::move(record);
  return 1;
}
