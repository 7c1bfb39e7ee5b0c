// The engine image file: run-length code, whole files by every method, round
// trips of every kind of record, and damaged files refused cleanly.
#include "engine/render/pps_image.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/engine_log.h"
#include "tests/support/headless_platform.h"
#include "tests/support/temp_folder.h"

namespace pps_image_test {

using Bytes = std::vector<uint8_t>;

// The round-trip, cut, header-change and corpus tests all loop over this list, so a method added
// here is covered by each of them. It must hold only values the encoder accepts; 2 and 7 are used
// further down as methods it has to refuse.
const uint8_t kMethods[] = {PPS_METHOD_RAW, PPS_METHOD_RLE_RLE, PPS_METHOD_RLE_ZLIB,
                            PPS_METHOD_ZLIB_ZLIB, PPS_METHOD_BEST_ZLIB};

// The parentheses matter: braces would pick the vector's element-list constructor instead of
// making n copies of value.
Bytes Repeat(size_t n, uint8_t value) { return Bytes(n, value); }

// Codes a plane in units of 1 byte or, for any other unit, 3-byte pixels. The encoder counts
// units, not bytes, so a pixel plane's size is divided by 3 and must be a multiple of it.
Bytes Rle(const Bytes& plane, uint32_t unit) {
  // Starts at a wrong length on purpose: if the encoder left it alone for an empty plane, the copy
  // below would not come out empty.
  uint32_t size = 99;
  auto code = unit == 1 ? RleEncodeBytes(plane.data(), uint32_t(plane.size()), &size)
                        : RleEncodePixels24(plane.data(), uint32_t(plane.size() / 3), &size);
  return Bytes(code.get(), code.get() + size);
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// One plane and the exact code it must give. The unit is 1 for index or alpha bytes and 3 for
// colour pixels, and it decides what counts as an equal neighbour.
struct RleCase {
  const char* name;
  uint32_t unit;
  Bytes plane;
  Bytes code;
};

// The stated codes follow one token rule: count * 4, plus 1 for a literal, plus 2 for the long
// form, which takes a second byte, low byte first. A run of 100 gives 400 + 2 = 0x0192, stored as
// 92 01; a literal of 3 gives 12 + 1 = 0x0D; a literal of 64 gives 256 + 3 = 0x0103, stored as 03
// 01. A run token is followed by one unit, a literal by all of its units.
TEST(PpsRunLength, CodesToTheStatedBytesAndBack) {
  Bytes distinct64(64);
  for (int i = 0; i < 64; ++i) distinct64[i] = uint8_t(i * 3);
  const RleCase cases[] = {
      {"100 equal bytes: one long run", 1, Repeat(100, 0x5A), {0x92, 0x01, 0x5A}},
      {"1 2 3: a short literal", 1, {1, 2, 3}, {0x0D, 1, 2, 3}},
      {"7 7: a short run", 1, {7, 7}, {0x08, 7}},
      {"16384 equal bytes: runs of 16383 and 1", 1, Repeat(16384, 9), {0xFE, 0xFF, 9, 0x04, 9}},
      {"one byte: a literal of one", 1, {42}, {0x05, 42}},
      {"64 distinct bytes: a long literal", 1, distinct64, Concat({{0x03, 0x01}, distinct64})},
      {"literal, run, literal", 1, {1, 5, 5, 5, 2}, {0x05, 1, 0x0C, 5, 0x05, 2}},
      {"two runs of different values", 1, {3, 3, 4, 4}, {0x08, 3, 0x08, 4}},
      {"pixels: a run of two then a literal",
       3,
       {1, 2, 3, 1, 2, 3, 4, 5, 6},
       {0x08, 1, 2, 3, 0x05, 4, 5, 6}},
      {"pixels equal only in two of three bytes stay literal",
       3,
       {1, 2, 3, 1, 2, 4},
       {0x09, 1, 2, 3, 1, 2, 4}},
      {"an empty plane codes to nothing", 1, {}, {}},
  };
  // Each direction is held to the table by itself: the decoder reads the stated code, not the
  // encoder's output, so a mistake shared by both cannot cancel out.
  for (const RleCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Rle(c.plane, c.unit), c.code);
    Bytes back(c.plane.size() + 1, 0xEE);  // one guard byte
    EXPECT_TRUE(RleDecodePlane(c.code.data(), uint32_t(c.code.size()), c.unit, back.data(),
                               uint32_t(c.plane.size())));
    back.pop_back();
    EXPECT_EQ(back, c.plane);
  }
}

// The limit of 16383 counts pixels here, not bytes: it is the largest count that fits the 14 bits
// left in a two-byte token. The remaining 70 pixels give 70 * 4 + 2 = 282 = 0x011A, stored as 1A
// 01.
TEST(PpsRunLength, LongPixelRunsAreCutAt16383Units) {
  Bytes plane;
  for (int i = 0; i < 16383 + 70; ++i) plane.insert(plane.end(), {1, 2, 3});
  EXPECT_EQ(Rle(plane, 3), Bytes({0xFE, 0xFF, 1, 2, 3, 0x1A, 0x01, 1, 2, 3}));
}

// A hand-written code with the plane size the decoder is told to fill. Success needs both: no
// token goes past the plane, and the plane is full when the code ends.
struct DecodeCase {
  const char* name;
  Bytes code;
  uint32_t plane_size;
  bool ok;
};

// The first case walks through all four token forms with count 0: a run token still takes its unit
// (5, then 9), a literal takes none, and only the last token, 04 07, writes the single byte of the
// plane.
TEST(PpsRunLength, DecoderFillsItsPlaneExactlyOrRefuses) {
  const DecodeCase cases[] = {
      {"count 0 tokens write nothing",
       {0x00, 5, 0x01, 0x02, 0x00, 9, 0x03, 0x00, 0x04, 7},
       1,
       true},
      {"run past the plane", {0x0C, 7}, 2, false},
      {"literal past the plane", {0x0D, 1, 2, 3}, 2, false},
      {"plane not filled", {0x08, 7}, 3, false},
      {"long token cut after its first byte", {0x92}, 100, false},
      {"run without its unit", {0x08}, 2, false},
      {"literal with too few units", {0x0D, 1, 2}, 3, false},
      {"long literal of 16383 cut", {0xFF, 0xFF, 1}, 16383, false},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The extra byte lies just past the plane. It is checked after refusals too, since a decoder
    // that notices an overrun only after writing would still return false.
    Bytes plane(c.plane_size + 1, 0xEE);
    EXPECT_EQ(RleDecodePlane(c.code.data(), uint32_t(c.code.size()), 1, plane.data(), c.plane_size),
              c.ok);
    EXPECT_EQ(plane.back(), 0xEE);
  }
}

TEST(PpsPlanes, BestOfRleAndZlibKeepsTheShorterAndSaysWhich) {
  // A solid plane: run-length is 5 bytes, zlib more.
  const Bytes solid = Repeat(300, 7);
  PpsFrameHeader h{};
  uint32_t size = 0;
  // Image flags of 0 mean three-byte colour units, so the 300 bytes are 100 equal pixels: a
  // two-byte token and one pixel make the 5 bytes.
  auto best = PackBestOfRleZlib(solid.data(), 300, 0, &h, &size);
  EXPECT_EQ(h.flags, PPS_FRAME_COLOUR_RLE);
  EXPECT_EQ(Bytes(best.get(), best.get() + size), Rle(solid, 3));
  Bytes back(300);
  EXPECT_TRUE(DecodePlaneByFlags(best.get(), size, h.flags, back.data(), 300));
  EXPECT_EQ(back, solid);

  // A repeated ramp without equal neighbours: run-length stores it all, zlib
  // finds the repeats.
  Bytes ramp(3000);
  // The values climb from 0 to 199 and start again, so no two neighbours are equal and every byte
  // is a literal, while the same 200 bytes come back 15 times.
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = uint8_t(i % 200);
  // The header is cleared before it is used again, so the flag checked below comes from this call
  // alone and not from the solid plane.
  h = {};
  best = PackBestOfRleZlib(ramp.data(), 3000, IMAGE_FLAG_PALETTE, &h, &size);
  EXPECT_EQ(h.flags, PPS_FRAME_COLOUR_ZLIB);
  EXPECT_LT(size, 1000u);
  back.assign(3000, 0);
  EXPECT_TRUE(DecodePlaneByFlags(best.get(), size, h.flags | PPS_FRAME_INDEXED, back.data(), 3000));
  EXPECT_EQ(back, ramp);
  // zlib data must inflate to exactly the plane.
  EXPECT_FALSE(DecodePlaneByFlags(best.get(), size, h.flags, back.data(), 2999));
  // The buffer grows along with the claimed size, so the decoder has room for 3001 bytes and must
  // refuse because the data inflate to only 3000.
  back.resize(3001);
  EXPECT_FALSE(DecodePlaneByFlags(best.get(), size, h.flags, back.data(), 3001));
}

TEST(PpsPlanes, EqualLengthsKeepRunLength) {
  // Planes of growing length, partly runs and partly grain, until the two
  // codes are equally long; zlib must then not be chosen.
  bool tie_seen = false;
  // A fixed seed makes the grain, and so the length at which the tie occurs, the same on every run
  // for a given zlib.
  uint32_t seed = 1;
  Bytes plane;
  for (int n = 1; n < 4000 && !tie_seen; ++n) {
    seed = seed * 1103515245 + 12345;
    // Of every seven bytes three share the value n / 7 and four are pseudo-random. This mix lets
    // the run-length code and the zlib code grow at similar rates, so that their lengths can meet.
    plane.push_back(n % 7 < 3 ? uint8_t(n / 7) : uint8_t(seed >> 16));
    uint32_t rle_size = 0, zlib_size = 0;
    RleEncodeBytes(plane.data(), uint32_t(plane.size()), &rle_size);
    ZlibPackBuffer(plane.data(), uint32_t(plane.size()), &zlib_size);
    // Only the lengths of the two codes are compared here; the planes that do not tie are skipped,
    // and the first tie ends the loop.
    if (rle_size != zlib_size) continue;
    tie_seen = true;
    PpsFrameHeader h{};
    uint32_t size = 0;
    PackBestOfRleZlib(plane.data(), uint32_t(plane.size()), IMAGE_FLAG_PALETTE, &h, &size);
    EXPECT_EQ(h.flags, PPS_FRAME_COLOUR_RLE) << n;
    // At a tie both codes have this size, so it cannot tell which was kept; the flag checked above
    // does that.
    EXPECT_EQ(size, rle_size);
  }
  // Without this check the test would pass without testing anything if no tie turned up, for
  // instance after a change in how zlib packs.
  EXPECT_TRUE(tie_seen);
}

// ---- whole files ----

// A heap record of `frames` frames of w x h; frame 2 repeats frame 1, so it
// codes shorter as a delta.  Pixels mix a solid block (long runs) with noise.
ImageRecord MakeImage(uint32_t flags, uint16_t frames, uint16_t w, uint16_t h) {
  // The record owns its pixels, palette and delays as separate arrays, and the caller must release
  // them with FreeImageRecord. The flags are set before ImageIsIndexed and ImagePixelSize are
  // asked, because both take the record as their input.
  ImageRecord r;
  r.width = w;
  r.height = h;
  r.frames = frames;
  r.flags = flags;
  r.transparent = ImageIsIndexed(r) ? ((flags & IMAGE_FLAG_TRANSPARENT) ? 3 : 256) : 0x00FF00FF;
  const uint32_t ps = ImagePixelSize(r);
  const uint32_t frame_bytes = uint32_t(w) * h * ps;
  r.size = frame_bytes * frames;
  r.pixels = new uint8_t[r.size];
  uint32_t seed = 12345;
  for (uint32_t f = 0; f < frames; ++f) {
    uint8_t* p = r.pixels + f * frame_bytes;
    // Copying from one frame back is valid because frame 1 has been filled by then. With a single
    // frame this branch is not reached.
    if (f == 2) {
      std::memcpy(p, p - frame_bytes, frame_bytes);
      continue;
    }
    for (uint32_t i = 0; i < frame_bytes; ++i) {
      seed = seed * 1103515245 + 12345;
      // The first three quarters of the frame give every pixel the same bytes: in frame 1 of a
      // 32-bit record they are 50, 51, 52 and 53. Once colour and alpha are split into planes,
      // each plane therefore begins with one long run.
      const bool solid = i < frame_bytes * 3 / 4;
      p[i] = solid ? uint8_t(f * 40 + 10 + (i % ps)) : uint8_t(seed >> 16);
    }
    // Without alpha, a 32-bit record's alpha bytes are what the decoder gives.
    if (ps == 4 && !(flags & IMAGE_FLAG_ALPHA))
      for (uint32_t i = 3; i < frame_bytes; i += 4) p[i] = 0xFF;
  }
  // The extra block is tested first because it wins when both flags are set: the record then
  // carries the 32-byte block and no palette.
  if (flags & IMAGE_FLAG_EXTRA_BLOCK) {
    r.palette_count = 77;  // carried, though the block holds no palette
    r.palette = new uint8_t[kPpsExtraBlockSize];
    for (uint32_t i = 0; i < kPpsExtraBlockSize; ++i) r.palette[i] = uint8_t(0xA0 + i);
  } else if (flags & IMAGE_FLAG_PALETTE) {
    // Five entries of three bytes give 15 bytes. The offset kFrame0 used by the damage tests
    // depends on this size.
    r.palette_count = 5;
    r.palette = new uint8_t[15];
    for (int i = 0; i < 15; ++i) r.palette[i] = uint8_t(i * 17);
  }
  // Each frame gets a different delay, so delays stored in the wrong order or against the wrong
  // frame would show up.
  if (flags & IMAGE_FLAG_DELAYS) {
    r.delays = new uint32_t[frames];
    for (uint32_t f = 0; f < frames; ++f) r.delays[f] = 100 + f;
  }
  if (flags & IMAGE_FLAG_EXTRA_PAIR) {
    r.extra[0] = 0xBEEF;
    r.extra[1] = 0x1234;
  }
  return r;
}

// An empty result means the encoder refused; a real file has at least its header, so the two
// cannot be confused. With no block given, an extra block is taken from the record's own palette
// array.
Bytes Encode(const ImageRecord& r, uint8_t method, const uint8_t* block = nullptr) {
  uint32_t size = 0;
  auto file = EncodePpsImage(r, block, method, &size);
  if (!file) return {};
  return Bytes(file.get(), file.get() + size);
}

// Copies the header out, because a byte buffer gives no promise of alignment for the struct. The
// file must hold at least a full header, as nothing is checked here.
PpsImageHeader HeaderOf(const Bytes& file) {
  PpsImageHeader h;
  std::memcpy(&h, file.data(), sizeof h);
  return h;
}

// The frame headers of a well-formed file, in order.
std::vector<PpsFrameHeader> FramesOf(const Bytes& file) {
  // Frames start after the 32-byte header and whatever follows it: a 32-byte extra block, or three
  // bytes per palette entry. With 5 entries that is offset 47. The walk believes every stored
  // size, so it must not be given a damaged file.
  const PpsImageHeader h = HeaderOf(file);
  size_t pos = (h.flags & IMAGE_FLAG_EXTRA_BLOCK) ? 64
               : (h.flags & IMAGE_FLAG_PALETTE)   ? 32 + 3 * h.palette_count
                                                  : 32;
  std::vector<PpsFrameHeader> frames(h.frames);
  for (PpsFrameHeader& f : frames) {
    std::memcpy(&f, file.data() + pos, sizeof f);
    pos += sizeof f + f.colour_size + f.alpha_size;
  }
  return frames;
}

// Compares what a file carries, so serial is left out. The ASSERT lines return from this helper
// only, before a memcmp could run on sizes or pointers that do not match; the calling test goes
// on.
void ExpectSameRecord(const ImageRecord& a, const ImageRecord& b) {
  EXPECT_EQ(a.width, b.width);
  EXPECT_EQ(a.height, b.height);
  EXPECT_EQ(a.frames, b.frames);
  EXPECT_EQ(a.flags, b.flags);
  EXPECT_EQ(a.transparent, b.transparent);
  EXPECT_EQ(a.palette_count, b.palette_count);
  EXPECT_EQ(a.extra[0], b.extra[0]);
  EXPECT_EQ(a.extra[1], b.extra[1]);
  ASSERT_EQ(a.size, b.size);
  EXPECT_EQ(std::memcmp(a.pixels, b.pixels, a.size), 0);
  // With an extra block the length is 32 whatever palette_count says; MakeImage sets that count to
  // 77, which would otherwise read far past the array.
  const uint32_t palette = (a.flags & IMAGE_FLAG_EXTRA_BLOCK) ? 32
                           : (a.flags & IMAGE_FLAG_PALETTE)   ? a.palette_count * 3
                                                              : 0;
  ASSERT_EQ(a.palette == nullptr, b.palette == nullptr);
  if (palette) {
    EXPECT_EQ(std::memcmp(a.palette, b.palette, palette), 0);
  }
  ASSERT_EQ(a.delays == nullptr, b.delays == nullptr);
  // The delay of a one-frame image is stored as 0, so it would not match the source record.
  if (a.delays && a.frames > 1) {
    EXPECT_EQ(std::memcmp(a.delays, b.delays, a.frames * sizeof(uint32_t)), 0);
  }
}

// Each test gets its own headless platform, which supplies the folders that the log and saved
// files are read from.
class PpsFileTest : public ::testing::Test {
 protected:
  std::string DailyLog() {
    return test::read_text(platform_.folders().program() + GameLogFileName());
  }
  test::HeadlessPlatform platform_;
};

TEST_F(PpsFileTest, SmallFilesHaveTheStatedBytesForEveryMethod) {
  // 2 x 1, 32-bit with alpha; both pixels blue 1, green 2, red 3, alpha 4.
  ImageRecord r;
  r.width = 2;
  r.height = 1;
  r.frames = 1;
  r.flags = IMAGE_FLAG_ALPHA;
  r.size = 8;
  r.pixels = new uint8_t[8]{1, 2, 3, 4, 1, 2, 3, 4};
  // The packed bytes are compared exactly, so another zlib level or implementation could fail this
  // test even though its output inflates correctly.
  const Bytes zlib_colour = {0x78, 0x9C, 0x63, 0x64, 0x62, 0x66, 0x64,
                             0x62, 0x06, 0x00, 0x00, 0x2C, 0x00, 0x0D};
  const Bytes zlib_alpha = {0x78, 0x9C, 0x63, 0x61, 0x01, 0x00, 0x00, 0x0E, 0x00, 0x09};
  const Bytes rle_colour = {0x08, 1, 2, 3};
  const Bytes rle_alpha = {0x08, 4};
  // Colour and alpha are the two parts as stored. Raw keeps whole pixels in the colour part and
  // leaves alpha empty. The best method alone has the extra bit 0x10, which records that
  // run-length won for colour; for the others the method byte already says how the parts are
  // coded.
  struct Case {
    uint8_t method;
    uint16_t frame_flags;
    Bytes colour, alpha;
  } cases[] = {
      {PPS_METHOD_RAW, 0x04, {1, 2, 3, 4, 1, 2, 3, 4}, {}},
      {PPS_METHOD_RLE_RLE, 0x04, rle_colour, rle_alpha},
      {PPS_METHOD_RLE_ZLIB, 0x04, rle_colour, zlib_alpha},
      {PPS_METHOD_ZLIB_ZLIB, 0x04, zlib_colour, zlib_alpha},
      {PPS_METHOD_BEST_ZLIB, 0x14, rle_colour, zlib_alpha},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.method));
    // The 32-byte image header, one 20-byte frame header and the two parts: 60 bytes for raw, and
    // 32 + 20 + 4 + 2 = 58 when both parts are run-length coded.
    const uint32_t file_size = uint32_t(32 + 20 + c.colour.size() + c.alpha.size());
    const auto le32 = [](uint32_t v) {
      return Bytes{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    };
    // This layout is also the source of the offsets poked by the damage tests: in the image header
    // frames at 8, width at 10, height at 12, pixel size at 20, file size at 24 and palette count
    // at 28; in the frame header colour size at 8, alpha size at 12 and decoded size at 16.
    const Bytes expected = Concat({
        {'p', 'p', 's', c.method, 8, 0, 0, 0, 1, 0, 2, 0, 1, 0, 0, 0},
        {0, 0, 0, 0, 8, 0, 0, 0},
        le32(file_size),
        {0, 0, 0, 0},
        {uint8_t(c.frame_flags), 0, 0, 0, 0, 0, 0, 0},
        le32(uint32_t(c.colour.size())),
        le32(uint32_t(c.alpha.size())),
        {8, 0, 0, 0},
        c.colour,
        c.alpha,
    });
    const Bytes file = Encode(r, c.method);
    EXPECT_EQ(file, expected);
    ImageRecord back;
    EXPECT_EQ(DecodePpsImage(file.data(), file.size(), &back), 8u);
    ExpectSameRecord(r, back);
    FreeImageRecord(&back);
  }
  FreeImageRecord(&r);
}

// The image flags of one kind of record. The round-trip and corpus tests add delays and the
// trailing pair to them.
struct Kind {
  const char* name;
  uint32_t flags;
};

const Kind kKinds[] = {
    {"32-bit with alpha", IMAGE_FLAG_ALPHA | IMAGE_FLAG_TRANSPARENT},
    {"32-bit without alpha", IMAGE_FLAG_TRANSPARENT},
    {"indexed", IMAGE_FLAG_PALETTE},
    {"indexed with alpha", IMAGE_FLAG_PALETTE | IMAGE_FLAG_ALPHA | IMAGE_FLAG_TRANSPARENT},
    {"extra block", IMAGE_FLAG_EXTRA_BLOCK},
    {"extra block and palette flag, alpha",
     IMAGE_FLAG_EXTRA_BLOCK | IMAGE_FLAG_PALETTE | IMAGE_FLAG_ALPHA | IMAGE_FLAG_TRANSPARENT},
};

TEST_F(PpsFileTest, EveryKindRoundTripsByEveryMethod) {
  for (const uint8_t method : kMethods) {
    for (const Kind& kind : kKinds) {
      for (const uint16_t frames : {1, 3}) {
        SCOPED_TRACE(std::string(kind.name) + ", method " + std::to_string(method) + ", " +
                     std::to_string(frames) + " frames");
        // A one-frame record with delays still stores delay 0.
        const uint32_t flags = kind.flags | IMAGE_FLAG_DELAYS | IMAGE_FLAG_EXTRA_PAIR;
        // 17600 pixels: the solid block is a run longer than one token holds.
        ImageRecord r = MakeImage(flags, frames, 160, 110);
        // With three frames the all-zero delta of frame 2 spans all 17600 units of a plane, so its
        // run-length code has to be cut into runs of 16383 and 1217.
        const Bytes file = Encode(r, method);
        ASSERT_FALSE(file.empty());
        const PpsImageHeader h = HeaderOf(file);
        const std::vector<PpsFrameHeader> fh = FramesOf(file);

        // The header's file size: the header part, the frames, the pair.
        uint64_t expected_size = (flags & IMAGE_FLAG_EXTRA_BLOCK) ? 64
                                 : (flags & IMAGE_FLAG_PALETTE)   ? 32 + 3 * r.palette_count
                                                                  : 32;
        for (const PpsFrameHeader& f : fh) expected_size += 20 + f.colour_size + f.alpha_size;
        if (flags & IMAGE_FLAG_EXTRA_PAIR) expected_size += 4;
        EXPECT_EQ(h.file_size, expected_size);
        EXPECT_EQ(file.size(), expected_size);
        EXPECT_EQ(h.pixel_size, r.size);

        // The first frame has no earlier frame to be a delta of.
        EXPECT_FALSE(fh[0].flags & PPS_FRAME_DELTA);
        if (frames == 1) {
          EXPECT_EQ(fh[0].delay, 0u);
        } else {
          EXPECT_EQ(fh[1].delay, 101u);
          // The repeated frame's delta is all zero bytes: shorter, except
          // raw, where it is only as short, so the key frame stays.
          EXPECT_EQ(bool(fh[2].flags & PPS_FRAME_DELTA), method != PPS_METHOD_RAW);
        }

        ImageRecord back;
        back.serial = 9;  // not the file's to set
        ASSERT_EQ(DecodePpsImage(file.data(), file.size(), &back), r.size);
        ExpectSameRecord(r, back);
        EXPECT_EQ(back.serial, 9u);
        FreeImageRecord(&back);
        FreeImageRecord(&r);
      }
    }
  }
}

TEST_F(PpsFileTest, ExtraBlockComesFromTheCallerOrTheRecord) {
  ImageRecord r = MakeImage(IMAGE_FLAG_EXTRA_BLOCK, 1, 4, 4);
  uint8_t zeros[32] = {};
  // The zero block differs from the record's own bytes, so the first pass shows that the caller's
  // block takes precedence. The second passes nullptr and must find the record's block in the
  // file.
  for (const uint8_t* block : std::initializer_list<const uint8_t*>{zeros, r.palette}) {
    const Bytes file = Encode(r, PPS_METHOD_BEST_ZLIB, block == r.palette ? nullptr : block);
    EXPECT_EQ(std::memcmp(file.data() + 32, block, 32), 0);
    ImageRecord back;
    ASSERT_NE(DecodePpsImage(file.data(), file.size(), &back), 0u);
    EXPECT_EQ(back.transparent, IMAGE_NO_TRANSPARENT_INDEX);
    EXPECT_EQ(std::memcmp(back.palette, block, 32), 0);
    FreeImageRecord(&back);
  }
  FreeImageRecord(&r);
}

TEST_F(PpsFileTest, ThirtyTwoBitImagesWithoutAlphaDecodeOpaque) {
  // Frame 2 repeats frame 1 and is stored as a delta: undoing it must not
  // turn the opaque alpha into 255 ^ 255.
  ImageRecord r = MakeImage(0, 3, 8, 8);
  // The source alpha is set to a value other than 255, so an encoder or decoder that let it
  // through would be caught by the comparison with 0xFF below.
  for (uint32_t i = 3; i < r.size; i += 4) r.pixels[i] = 0x11;  // not stored
  for (const uint8_t method : kMethods) {
    if (method == PPS_METHOD_RAW) continue;  // raw stores the frame whole
    SCOPED_TRACE(int(method));
    const Bytes file = Encode(r, method);
    // Makes sure a delta is really being decoded; with key frames only, the case this test is for
    // would not occur.
    ASSERT_TRUE(FramesOf(file)[2].flags & PPS_FRAME_DELTA);
    ImageRecord back;
    ASSERT_EQ(DecodePpsImage(file.data(), file.size(), &back), r.size);
    for (uint32_t i = 0; i < r.size; ++i)
      ASSERT_EQ(back.pixels[i], i % 4 == 3 ? 0xFF : r.pixels[i]) << i;
    FreeImageRecord(&back);
  }
  FreeImageRecord(&r);
}

TEST_F(PpsFileTest, EncoderRefusesWhatItCannotStore) {
  ImageRecord r = MakeImage(IMAGE_FLAG_PALETTE, 2, 4, 4);
  EXPECT_TRUE(Encode(r, 2).empty());
  EXPECT_TRUE(Encode(r, 7).empty());
  // Each refusal comes from one change that is then undone, and the last check encodes the
  // restored record. This shows that the changes, and not the record itself, caused the refusals.
  r.size -= 1;  // pixels shorter than the frames
  EXPECT_TRUE(Encode(r, PPS_METHOD_RAW).empty());
  r.size += 1;
  r.palette_count = 0;
  EXPECT_TRUE(Encode(r, PPS_METHOD_RAW).empty());
  r.palette_count = 5;
  EXPECT_FALSE(Encode(r, PPS_METHOD_RAW).empty());
  FreeImageRecord(&r);
}

TEST_F(PpsFileTest, SaveWritesTheHeadersFileSizeOfBytes) {
  ImageRecord r = MakeImage(IMAGE_FLAG_ALPHA, 3, 6, 5);
  Bytes file = Encode(r, PPS_METHOD_BEST_ZLIB);
  FreeImageRecord(&r);
  const std::string path = platform_.folders().data() + "saved.pps";
  // SavePpsFile gets a pointer without a length, so it can learn the size only from the header.
  // The added byte would appear in the written file if it took more.
  file.push_back(0x55);  // past the file's size: not written
  EXPECT_EQ(SavePpsFile(file.data(), path), 1);
  file.pop_back();
  const std::string written = test::read_text(path);
  EXPECT_EQ(Bytes(written.begin(), written.end()), file);

  const std::string other = platform_.folders().data() + "other.pps";
  // A wrong first magic byte must be noticed before the output file is created, as the check for
  // its absence shows.
  file[0] = 'P';
  EXPECT_EQ(SavePpsFile(file.data(), other), 0);
  EXPECT_FALSE(test::file_exists(other));
}

// ---- damaged files ----

// 3 frames of 5 x 4 indexed pixels with a palette, delays and the pair.
Bytes SmallFile(uint8_t method, uint32_t flags = IMAGE_FLAG_PALETTE | IMAGE_FLAG_DELAYS |
                                                 IMAGE_FLAG_EXTRA_PAIR | IMAGE_FLAG_ALPHA) {
  // By default this gives two bytes per pixel, index and alpha: 40 bytes a frame and 120 in all,
  // the numbers that the damage cases are built around.
  ImageRecord r = MakeImage(flags, 3, 5, 4);
  Bytes file = Encode(r, method);
  FreeImageRecord(&r);
  return file;
}

template <typename T>
void Poke(Bytes& file, size_t offset, T value) {
  // The number of bytes overwritten is the size of T, so callers name the type of the header
  // field. The offset is not checked against the file's length.
  std::memcpy(file.data() + offset, &value, sizeof value);
}

// The damage is a plain function pointer, so its lambdas cannot capture anything and find their
// place in the file through fixed offsets or the headers in the bytes.
struct DamageCase {
  const char* name;
  const char* logged;  // the reason the log line gives
  uint8_t method;
  void (*damage)(Bytes&);
};

// The 32-byte image header plus 5 palette entries of 3 bytes. This holds only for files with a
// palette and no extra block.
constexpr size_t kFrame0 = 32 + 15;  // first frame header of SmallFile

TEST_F(PpsFileTest, DamagedFilesAreRefusedWithALogLineAndTheRecordUntouched) {
  const DamageCase cases[] = {
      {"wrong magic", "not an engine image", 3, [](Bytes& f) { f[2] = 'x'; }},
      {"header cut", "file shorter than its header", 3, [](Bytes& f) { f.resize(31); }},
      {"method 2", "unknown compression method", 3, [](Bytes& f) { f[3] = 2; }},
      {"method 7", "unknown compression method", 3, [](Bytes& f) { f[3] = 7; }},
      {"no frames", "image without pixels", 3, [](Bytes& f) { Poke<uint16_t>(f, 8, 0); }},
      {"width 0", "image without pixels", 3, [](Bytes& f) { Poke<uint16_t>(f, 10, 0); }},
      {"palette of 257", "palette of more than 256 entries", 3,
       [](Bytes& f) { Poke<uint32_t>(f, 28, 257); }},
      {"palette past the data", "palette or extra block cut", 3,
       [](Bytes& f) { Poke<uint32_t>(f, 28, 256); }},
      {"pixel size one more", "frames do not add up to the pixel size", 3,
       [](Bytes& f) { Poke<uint32_t>(f, 20, 121); }},
      {"frame decoded size one less", "frame of the wrong decoded size", 3,
       [](Bytes& f) { Poke<uint32_t>(f, kFrame0 + 16, 39); }},
      {"frame flags say 32-bit", "frame flags disagree with the image flags", 3,
       [](Bytes& f) { f[kFrame0] &= ~PPS_FRAME_INDEXED; }},
      {"colour part past the data", "frame data cut", 3,
       [](Bytes& f) { Poke<uint32_t>(f, kFrame0 + 8, HeaderOf(f).file_size); }},
      {"run-length part that overruns its plane", "frame data do not decode", 3,
       [](Bytes& f) {
         PpsFrameHeader h;
         std::memcpy(&h, f.data() + kFrame0, sizeof h);
         // The end of the first colour part. The two inserted bytes are a valid run token for one
         // index, so the part still parses but gives 21 indices for a plane of 20.
         const size_t end = kFrame0 + 20 + h.colour_size;
         f.insert(f.begin() + end, {0x04, 0x01});  // one more index
         Poke<uint32_t>(f, kFrame0 + 8, h.colour_size + 2);
       }},
      {"zlib parts that inflate past their planes", "frame data do not decode", 5,
       [](Bytes& f) {
         // Width 4 instead of 5, every size consistent with it.
         Poke<uint16_t>(f, 10, 4);
         // 3 frames of 4 x 4 pixels at 2 bytes are 96 bytes, or 32 a frame. Since all the sizes
         // agree, the refusal must come from the inflated data, which are still made for width 5.
         Poke<uint32_t>(f, 20, 96);
         size_t pos = kFrame0;
         for (int i = 0; i < 3; ++i) {
           PpsFrameHeader h;
           std::memcpy(&h, f.data() + pos, sizeof h);
           Poke<uint32_t>(f, pos + 16, 32);
           pos += 20 + h.colour_size + h.alpha_size;
         }
       }},
      {"a few bytes claiming 96 MB of frames", "frame data too short for its size", 3,
       [](Bytes& f) {
         Poke<uint16_t>(f, 10, 4096);
         Poke<uint16_t>(f, 12, 4096);
         // 3 * 4096 * 4096 * 2 is 100663296 bytes. Every frame's decoded size is changed to match,
         // so the sums hold and only the shortness of the coded data gives the file away.
         Poke<uint32_t>(f, 20, 3u * 4096 * 4096 * 2);
         size_t pos = kFrame0;
         for (int i = 0; i < 3; ++i) {
           PpsFrameHeader h;
           std::memcpy(&h, f.data() + pos, sizeof h);
           Poke<uint32_t>(f, pos + 16, 4096u * 4096 * 2);
           pos += 20 + h.colour_size + h.alpha_size;
         }
       }},
      {"zlib part damaged", "frame data do not decode", 5,
       [](Bytes& f) { f[kFrame0 + 20 + 2] ^= 0xFF; }},
      {"raw colour size differs", "raw frame of the wrong size", 1,
       [](Bytes& f) { Poke<uint32_t>(f, kFrame0 + 8, 39); }},
      {"trailing pair cut", "trailing pair cut", 3, [](Bytes& f) { f.resize(f.size() - 1); }},
  };
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes file = SmallFile(c.method);
    ImageRecord probe;
    // The untouched file must decode first, so that the refusal below can only be due to the
    // damage.
    ASSERT_EQ(DecodePpsImage(file.data(), file.size(), &probe), 120u);
    FreeImageRecord(&probe);
    c.damage(file);
    const std::string log_before = DailyLog();
    ImageRecord r;
    // Marker values in the record show whether a refused decode has written to it.
    r.serial = 77;
    r.width = 3;
    EXPECT_EQ(DecodePpsImage(file.data(), file.size(), &r), 0u);
    EXPECT_EQ(r.serial, 77u);
    EXPECT_EQ(r.width, 3);
    EXPECT_EQ(r.pixels, nullptr);
    EXPECT_EQ(r.palette, nullptr);
    // Looks only at what this decode added to the log. Several cases expect the same reason, so a
    // line left by an earlier case could otherwise satisfy the check.
    const std::string logged = DailyLog().substr(log_before.size());
    EXPECT_NE(logged.find(c.logged), std::string::npos) << logged;
  }
}

// Every result of a damaged file is a refusal or a record whose sizes agree.
void ExpectRefusedOrConsistent(const Bytes& file) {
  ImageRecord r;
  r.serial = 5;
  const uint32_t size = DecodePpsImage(file.data(), file.size(), &r);
  // Both outcomes are allowed, because a changed byte may leave a valid file, for example one with
  // another transparent colour. What is not allowed is a half-filled record or sizes that
  // disagree.
  if (size == 0) {
    EXPECT_EQ(r.pixels, nullptr);
    EXPECT_EQ(r.serial, 5u);
    return;
  }
  EXPECT_EQ(size, r.size);
  // The product is taken in 64 bits, so large damaged dimensions cannot wrap around and happen to
  // equal the 32-bit size.
  EXPECT_EQ(uint64_t(r.width) * r.height * r.frames * ImagePixelSize(r), r.size);
  EXPECT_NE(r.pixels, nullptr);
  FreeImageRecord(&r);
}

TEST_F(PpsFileTest, EveryCutOfAFileIsRefused) {
  for (const uint8_t method : kMethods) {
    SCOPED_TRACE(int(method));
    const Bytes file = SmallFile(method);
    for (size_t n = 0; n < file.size(); ++n) {
      // Every cut is copied to a vector of its own, so the bytes that were cut off do not follow
      // it in memory and cannot help the decoder by accident.
      const Bytes cut(file.begin(), file.begin() + n);
      ImageRecord r;
      ASSERT_EQ(DecodePpsImage(cut.data(), cut.size(), &r), 0u) << n;
      ASSERT_EQ(r.pixels, nullptr);
    }
  }
}

TEST_F(PpsFileTest, ChangingAnyHeaderByteNeverBreaksTheDecoder) {
  for (const uint8_t method : kMethods) {
    for (const uint32_t flags :
         {IMAGE_FLAG_PALETTE | IMAGE_FLAG_DELAYS | IMAGE_FLAG_EXTRA_PAIR | IMAGE_FLAG_ALPHA,
          uint32_t(IMAGE_FLAG_ALPHA)}) {
      SCOPED_TRACE(int(method));
      const Bytes file = SmallFile(method, flags);
      // The image header and the first frame header, each byte in turn.
      const size_t end = kFrame0 + 20 - ((flags & IMAGE_FLAG_PALETTE) ? 0 : 15);
      for (size_t i = 0; i < end; ++i) {
        // Flips each bit by itself and then all eight together, always starting from the undamaged
        // file.
        for (const uint8_t change : {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0xFF}) {
          Bytes damaged = file;
          damaged[i] ^= change;
          ExpectRefusedOrConsistent(damaged);
        }
      }
    }
  }
}

// Writes the fuzz seed corpus (one file per method and kind) when
// TAVREL_WRITE_CORPUS names the corpus folder; otherwise checks that the
// stored seeds still decode.
TEST_F(PpsFileTest, SeedCorpusDecodes) {
  const char* write_to = std::getenv("TAVREL_WRITE_CORPUS");
  // Writing does not end the test: the check of the stored seeds still runs afterwards, on the
  // folder under TAVREL_SOURCE_DIR.
  if (write_to) {
    for (const uint8_t method : kMethods) {
      for (size_t k = 0; k < std::size(kKinds); ++k) {
        const uint32_t flags = kKinds[k].flags | IMAGE_FLAG_DELAYS | IMAGE_FLAG_EXTRA_PAIR;
        ImageRecord r = MakeImage(flags, 3, 6, 5);
        const Bytes file = Encode(r, method);
        FreeImageRecord(&r);
        // The kind appears in the name only as its position in kKinds, so reordering that table
        // changes what each seed file stands for.
        const std::string name = std::string(write_to) + "/method" + std::to_string(method) +
                                 "_kind" + std::to_string(k) + ".pps";
        test::write_text(name, std::string(file.begin(), file.end()));
      }
    }
  }
  const char* source = std::getenv("TAVREL_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  int seeds = 0;
  for (const auto& entry :
       std::filesystem::directory_iterator(std::string(source) + "/fuzz/corpus/pps_image")) {
    const std::string bytes = test::read_text(entry.path());
    ImageRecord r;
    EXPECT_NE(DecodePpsImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &r), 0u)
        << entry.path();
    FreeImageRecord(&r);
    ++seeds;
  }
  // 5 methods times 6 kinds make 30 seeds. A new method or kind, or a stray file in the folder,
  // fails here until the corpus matches again.
  EXPECT_EQ(seeds, int(std::size(kMethods) * std::size(kKinds)));
}

}  // namespace pps_image_test
