// The messages between the client and the web engine's host process, as the
// socket hands them over: any bytes, cut at any point, give whole messages
// or refuse the stream; every field read stays inside its message (a field
// past the end reads as bad, never beyond); and what a good message holds
// reads back the same when written again.
//
// Input: the first byte picks where the stream is cut in two (as two reads
// of the socket); the rest is the stream.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/web_engine_wire.h"

namespace {

namespace wire = plat::web_engine::wire;

void check(bool ok) {
  if (!ok) std::abort();
}

// Reads a message field by field the way the side that takes it does, and
// writes what it read again: a good message must come back byte for byte
// up to the fields read.
void read_message(const std::string& message) {
  wire::Reader r(message);
  wire::Writer again(r.type());
  const int64_t page = r.num();
  again.num(page);
  switch (r.type()) {
    case wire::Type::load:
    case wire::Type::post: {
      const std::string url = r.text();
      again.text(url);
      if (r.type() == wire::Type::post) again.text(r.text());
      again.texts(r.texts());
      break;
    }
    case wire::Type::script:
    case wire::Type::on_script: {
      again.num(r.num());
      if (r.type() == wire::Type::on_script) again.num(r.num());
      again.text(r.text());
      break;
    }
    case wire::Type::on_finished:
      again.text(r.text());
      again.num(r.num());
      break;
    case wire::Type::on_decide:
    case wire::Type::created:
      again.num(r.num());
      again.text(r.text());
      break;
    default:
      for (int i = 0; i < 5; ++i) again.num(r.num());
      break;
  }
  if (r.bad()) return;
  const std::string& bytes = again.done();
  check(bytes.size() - 4 <= message.size());
  check(message.compare(0, bytes.size() - 4, bytes, 4) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string stream(reinterpret_cast<const char*>(data) + 1, size - 1);
  const size_t cut = data[0] % (stream.size() + 1);
  std::string buffer = stream.substr(0, cut);
  std::vector<std::string> messages;
  bool ok = wire::take_messages(buffer, messages);
  if (ok) {
    buffer += stream.substr(cut);
    ok = wire::take_messages(buffer, messages);
  }
  // Whatever was taken is whole: its bytes and their length words make up
  // the front of the stream.
  size_t taken = 0;
  for (const std::string& m : messages) {
    check(!m.empty() && m.size() <= wire::kMaxMessage);
    taken += 4 + m.size();
  }
  check(taken <= stream.size());
  if (ok) check(taken + buffer.size() == stream.size());
  for (const std::string& m : messages) read_message(m);
  return 0;
}
