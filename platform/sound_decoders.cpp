#include "platform/sound_decoders.h"

#include <mpg123.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/log.h"

namespace plat {
namespace {

uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t* p) { return uint32_t(p[0] | p[1] << 8 | p[2] << 16) | uint32_t(p[3]) << 24; }

// An MPEG audio frame header: sync, and no reserved version, layer, bit rate
// or sample rate.  Strict on purpose: libmpg123 would find "frames" in any
// bytes if it were asked to hunt for them.
bool is_mpeg_frame_header(std::span<const uint8_t> b) {
  if (b.size() < 4 || b[0] != 0xFF || (b[1] & 0xE0) != 0xE0) return false;
  return ((b[1] >> 3) & 3) != 1 && ((b[1] >> 1) & 3) != 0 && (b[2] >> 4) != 15 &&
         ((b[2] >> 2) & 3) != 3;
}

bool starts_with(std::span<const uint8_t> b, const char* tag) {
  size_t n = std::strlen(tag);
  return b.size() >= n && std::memcmp(b.data(), tag, n) == 0;
}

// ---- WAV -------------------------------------------------------------------

class WavDecoder final : public SoundDecoder {
 public:
  explicit WavDecoder(std::shared_ptr<const std::vector<uint8_t>> data) : data_(std::move(data)) {}

  // False, with the reason in `why`, when the bytes are not a PCM wave we read.
  bool parse(const char*& why) {
    const std::vector<uint8_t>& d = *data_;
    if (d.size() < 12 || !starts_with(d, "RIFF") || std::memcmp(&d[8], "WAVE", 4) != 0) {
      why = "not a RIFF wave";
      return false;
    }
    const uint8_t* fmt = nullptr;
    size_t fmt_size = 0;
    size_t pos = 12;
    while (d.size() - pos >= 8) {
      const uint8_t* chunk = &d[pos];
      size_t size = le32(chunk + 4);
      size_t body = pos + 8;
      size_t avail = d.size() - body;
      if (std::memcmp(chunk, "fmt ", 4) == 0) {
        fmt = chunk + 8;
        fmt_size = std::min(size, avail);
      } else if (std::memcmp(chunk, "data", 4) == 0 && !data_size_) {
        data_offset_ = body;
        data_size_ = std::min(size, avail);  // a cut-off file plays what it holds
      }
      if (size >= avail) break;
      pos = body + size + (size & 1);
    }
    if (!fmt || fmt_size < 16) {
      why = "no format chunk";
      return false;
    }
    uint16_t tag = le16(fmt);
    if (tag == 0xFFFE && fmt_size >= 26) tag = le16(fmt + 24);  // extensible: its sub-format
    channels_ = le16(fmt + 2);
    rate_ = int(std::min<uint32_t>(le32(fmt + 4), 0x7FFFFFFF));
    bits_ = le16(fmt + 14);
    if (tag != 1) {
      why = "not PCM";
      return false;
    }
    if ((channels_ != 1 && channels_ != 2) || (bits_ != 8 && bits_ != 16) || rate_ < 1000 ||
        rate_ > 384000) {
      why = "unsupported channels, sample size or rate";
      return false;
    }
    frame_bytes_ = size_t(channels_) * bits_ / 8;
    frames_ = data_size_ / frame_bytes_;
    if (frames_ == 0) {
      why = "no samples";
      return false;
    }
    format_ = SoundFormat::wav;
    return true;
  }

  size_t read(int16_t* out, size_t frames) override {
    size_t n = std::min<uint64_t>(frames, frames_ - next_);
    const uint8_t* src = data_->data() + data_offset_ + next_ * frame_bytes_;
    size_t samples = n * size_t(channels_);
    if (bits_ == 16) {
      for (size_t i = 0; i < samples; ++i) out[i] = int16_t(le16(src + 2 * i));
    } else {
      for (size_t i = 0; i < samples; ++i) out[i] = int16_t((int(src[i]) - 128) << 8);
    }
    next_ += n;
    return n;
  }

  bool rewind() override {
    next_ = 0;
    return true;
  }

 private:
  std::shared_ptr<const std::vector<uint8_t>> data_;
  size_t data_offset_ = 0;
  size_t data_size_ = 0;
  size_t frame_bytes_ = 0;
  int bits_ = 0;
  uint64_t next_ = 0;
};

// ---- MP3 -------------------------------------------------------------------

struct MemoryReader {
  std::shared_ptr<const std::vector<uint8_t>> data;
  size_t pos = 0;

  size_t read(void* out, size_t n) {
    n = std::min(n, data->size() - pos);
    std::memcpy(out, data->data() + pos, n);
    pos += n;
    return n;
  }
  int64_t seek(int64_t offset, int whence) {
    int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? int64_t(pos) : int64_t(data->size());
    int64_t target = base + offset;
    if (target < 0 || target > int64_t(data->size())) return -1;
    pos = size_t(target);
    return target;
  }
};

class Mp3Decoder final : public SoundDecoder {
 public:
  explicit Mp3Decoder(std::shared_ptr<const std::vector<uint8_t>> data) { reader_.data = std::move(data); }
  ~Mp3Decoder() override {
    if (handle_) {
      mpg123_close(handle_);
      mpg123_delete(handle_);
    }
  }

  bool open(const char*& why) {
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });  // needed by older libraries, harmless now
    int err = MPG123_OK;
    handle_ = mpg123_new(nullptr, &err);
    if (!handle_) {
      why = "the MP3 decoder could not start";
      return false;
    }
    mpg123_param(handle_, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    mpg123_param(handle_, MPG123_RESYNC_LIMIT, 2048, 0);
    // Every rate, mono or stereo, always 16-bit signed samples.
    mpg123_format_none(handle_);
    const long* rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    for (size_t i = 0; i < count; ++i)
      mpg123_format(handle_, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    mpg123_replace_reader_handle(handle_, &Mp3Decoder::read_cb, &Mp3Decoder::seek_cb, nullptr);
    long rate = 0;
    int channels = 0, encoding = 0;
    if (!start(rate, channels, encoding)) {
      why = "no MPEG audio frame";
      return false;
    }
    // A length tag (the Xing or Info frame) that declares more frames than
    // the bytes could hold, each frame being at least its 4-byte header, is
    // not believed: libmpg123 counts a resampled stream's declared frames one
    // by one (a stream whose tag frame has another rate than its sound, once
    // its format is fixed below), minutes for a kilobyte that declares four
    // billion.  Such a file is read as if the tag frame were sound.
    if (mpg123_framelength(handle_) > off_t(reader_.data->size() / 4)) {
      mpg123_close(handle_);
      mpg123_param(handle_, MPG123_ADD_FLAGS, MPG123_IGNORE_INFOFRAME, 0);
      if (!start(rate, channels, encoding)) {
        why = "no MPEG audio frame";
        return false;
      }
    }
    mpg123_scan(handle_);  // an exact length, also for files without a length tag
    off_t length = mpg123_length(handle_);
    if (length <= 0 || (channels != 1 && channels != 2)) {
      why = "no MPEG audio frame";
      return false;
    }
    rate_ = int(rate);
    channels_ = channels;
    frames_ = uint64_t(length);
    format_ = SoundFormat::mp3;
    // Fixes the format so the first read reports no change.
    mpg123_format_none(handle_);
    mpg123_format(handle_, rate, channels, encoding);
    return rewind();
  }

  size_t read(int16_t* out, size_t frames) override {
    if (ended_) return 0;
    // Never past the length the scan found, whatever a damaged tag makes the
    // decoder give: the length is what the sound is timed by.
    frames = std::min<uint64_t>(frames, frames_ - position_);
    size_t want = frames * size_t(channels_) * sizeof(int16_t);
    size_t got = 0;
    while (got < want) {
      size_t done = 0;
      int r = mpg123_read(handle_, reinterpret_cast<unsigned char*>(out) + got, want - got, &done);
      got += done;
      if (r == MPG123_OK) continue;
      if (r == MPG123_NEW_FORMAT && done == 0) continue;  // same format, announced once more
      ended_ = true;  // the end, or a damaged stream: stop here
      break;
    }
    size_t n = got / (size_t(channels_) * sizeof(int16_t));
    position_ += n;
    return n;
  }

  // Opens the bytes afresh rather than seeking: in a damaged stream a seek
  // can land elsewhere than the first pass began, and a replay must sound
  // the same as the first play.
  bool rewind() override {
    position_ = 0;
    mpg123_close(handle_);
    long rate = 0;
    int channels = 0, encoding = 0;
    ended_ = !start(rate, channels, encoding) || rate != rate_ || channels != channels_;
    return !ended_;
  }

 private:
  // Opens the bytes from their start and reads the first frame's format.
  bool start(long& rate, int& channels, int& encoding) {
    reader_.pos = 0;
    return mpg123_open_handle(handle_, &reader_) == MPG123_OK &&
           mpg123_getformat(handle_, &rate, &channels, &encoding) == MPG123_OK;
  }

  static mpg123_ssize_t read_cb(void* self, void* out, size_t n) {
    return mpg123_ssize_t(static_cast<MemoryReader*>(self)->read(out, n));
  }
  static off_t seek_cb(void* self, off_t offset, int whence) {
    return off_t(static_cast<MemoryReader*>(self)->seek(offset, whence));
  }

  MemoryReader reader_;
  mpg123_handle* handle_ = nullptr;
  uint64_t position_ = 0;
  bool ended_ = false;
};

// ---- Ogg Vorbis ------------------------------------------------------------

class OggDecoder final : public SoundDecoder {
 public:
  explicit OggDecoder(std::shared_ptr<const std::vector<uint8_t>> data) { reader_.data = std::move(data); }
  ~OggDecoder() override {
    if (open_) ov_clear(&file_);
  }

  bool open(const char*& why) {
    ov_callbacks io{};
    io.read_func = [](void* out, size_t size, size_t count, void* self) -> size_t {
      if (size == 0) return 0;
      return static_cast<MemoryReader*>(self)->read(out, size * count) / size;
    };
    io.seek_func = [](void* self, ogg_int64_t offset, int whence) -> int {
      return static_cast<MemoryReader*>(self)->seek(offset, whence) < 0 ? -1 : 0;
    };
    io.tell_func = [](void* self) -> long { return long(static_cast<MemoryReader*>(self)->pos); };
    if (ov_open_callbacks(&reader_, &file_, nullptr, 0, io) != 0) {
      why = "not an Ogg Vorbis stream";
      return false;
    }
    open_ = true;
    const vorbis_info* info = ov_info(&file_, -1);
    ogg_int64_t total = ov_pcm_total(&file_, -1);
    if (!info || (info->channels != 1 && info->channels != 2) || info->rate < 1000 ||
        info->rate > 384000 || total <= 0) {
      why = "unsupported channels or rate, or no samples";
      return false;
    }
    rate_ = int(info->rate);
    channels_ = info->channels;
    frames_ = uint64_t(total);
    format_ = SoundFormat::ogg;
    return true;
  }

  size_t read(int16_t* out, size_t frames) override {
    if (ended_) return 0;
    frames = std::min<uint64_t>(frames, frames_ - position_);
    size_t frame_bytes = size_t(channels_) * sizeof(int16_t);
    size_t want = frames * frame_bytes;
    size_t got = 0;
    while (got < want) {
      int section = 0;
      long n = ov_read(&file_, reinterpret_cast<char*>(out) + got, int(std::min<size_t>(want - got, 1 << 20)),
                       0, 2, 1, &section);
      if (n == OV_HOLE) continue;  // a gap in the pages; the samples go on after it
      const vorbis_info* info = n > 0 ? ov_info(&file_, section) : nullptr;
      if (!info || info->channels != channels_ || info->rate != rate_) {
        ended_ = true;  // the end, an error, or a chained stream of another shape
        break;
      }
      got += size_t(n);
    }
    // A partial frame can only come from a damaged stream; it is dropped.
    position_ += got / frame_bytes;
    return got / frame_bytes;
  }

  bool rewind() override {
    position_ = 0;
    ended_ = ov_pcm_seek(&file_, 0) != 0;
    return !ended_;
  }

 private:
  MemoryReader reader_;
  OggVorbis_File file_{};
  uint64_t position_ = 0;
  bool open_ = false;
  bool ended_ = false;
};

template <class Decoder>
std::unique_ptr<SoundDecoder> try_open(std::shared_ptr<const std::vector<uint8_t>> data,
                                       const char*& why) {
  auto decoder = std::make_unique<Decoder>(std::move(data));
  if constexpr (std::is_same_v<Decoder, WavDecoder>) {
    if (!decoder->parse(why)) return nullptr;
  } else {
    if (!decoder->open(why)) return nullptr;
  }
  return decoder;
}

}  // namespace

uint32_t SoundDecoder::duration_ms() const {
  if (rate_ <= 0) return 0;
  uint64_t ms = (frames_ * 1000 + uint64_t(rate_) - 1) / uint64_t(rate_);
  return uint32_t(std::min<uint64_t>(ms, 0xFFFFFFFFu));
}

SoundFormat sniff_sound_format(std::span<const uint8_t> b) {
  if (b.size() >= 12 && starts_with(b, "RIFF") && std::memcmp(&b[8], "WAVE", 4) == 0)
    return SoundFormat::wav;
  if (starts_with(b, "OggS")) return SoundFormat::ogg;
  if (starts_with(b, "ID3") || is_mpeg_frame_header(b)) return SoundFormat::mp3;
  return SoundFormat::unknown;
}

const char* sound_format_name(SoundFormat format) {
  switch (format) {
    case SoundFormat::wav: return "wav";
    case SoundFormat::mp3: return "mp3";
    case SoundFormat::ogg: return "ogg";
    case SoundFormat::unknown: break;
  }
  return "unknown";
}

std::unique_ptr<SoundDecoder> open_sound_decoder(std::shared_ptr<const std::vector<uint8_t>> data) {
  if (!data || data->empty()) {
    log_line("sound: no data");
    return nullptr;
  }
  SoundFormat format = sniff_sound_format(*data);
  const char* why = "unknown kind of sound data";
  std::unique_ptr<SoundDecoder> decoder;
  size_t size = data->size();
  switch (format) {
    case SoundFormat::wav: decoder = try_open<WavDecoder>(std::move(data), why); break;
    case SoundFormat::mp3: decoder = try_open<Mp3Decoder>(std::move(data), why); break;
    case SoundFormat::ogg: decoder = try_open<OggDecoder>(std::move(data), why); break;
    case SoundFormat::unknown: break;
  }
  if (!decoder)
    log_line("sound: %zu bytes refused (%s): %s", size, sound_format_name(format), why);
  return decoder;
}

}  // namespace plat
