/*
 * Builds a skin in memory and writes it to disk. Rows of the picture table go through the painter
 * and the image encoder into a pack, joined by generated tones, while the ini text, a BMP and the
 * character PNGs are made by functions that need no input files. The builders return byte vectors,
 * and the two Write functions at the end choose the paths and gather one success flag. An empty
 * vector means failure, which the file writer turns into false.
 */
#include "tools/table_skin/table_skin.h"

#include <cmath>
#include <cstring>

#include "engine/core/resource_pack_writer.h"
#include "engine/render/pps_image.h"
#include "platform/file_system.h"
#include "platform/png_writer.h"
#include "shell/resources/tone_wave.h"
#include "tools/table_skin/skin_music.h"

namespace {

// Animations turn at 10 frames a second.
constexpr uint32_t kAnimationDelayMs = 100;

// Low byte first, as BMP headers need; bits above the sixteenth are dropped.
void Put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}

void Put32(std::vector<uint8_t>& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

// Empty bytes count as a failed write, so a builder's failure reaches the caller without a check
// of its own.
bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  const size_t slash = path.find_last_of("\\/");
  if (slash != std::string::npos) plat::fs::create_directories(path.substr(0, slash));
  return !bytes.empty() && plat::fs::write_file_atomic(path, bytes);
}

std::string Joined(const std::string& folder, const char* stored) {
  std::string out = folder + stored;
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

}  // namespace

std::vector<uint8_t> EncodeSkinPicture(const SkinBitmap& bitmap) {
  if (bitmap.width <= 0 || bitmap.height <= 0 || bitmap.frames <= 0) return {};
  ImageRecord record;
  record.width = uint16_t(bitmap.width);
  record.height = uint16_t(bitmap.height);
  record.frames = uint16_t(bitmap.frames);
  // The cast keeps a negative value's bits: a cap of 4 on a width of 20 gives 4 - 10 = -6, stored
  // as 65530.
  record.extra[0] = uint16_t(bitmap.extra[0]);
  record.extra[1] = uint16_t(bitmap.extra[1]);
  // Only a picture with see-through pixels carries its alpha: an opaque one
  // (the felt, the bars) is copied, not blended, wherever it is drawn.
  bool opaque = true;
  // One pixel with alpha below 255 in any frame makes the whole picture see-through.
  for (uint32_t p : bitmap.pixels) opaque = opaque && (p >> 24) == 0xFF;
  // This assigns the flags, so it must come before the lines that add more to them.
  record.flags = opaque ? 0 : IMAGE_FLAG_ALPHA | IMAGE_FLAG_TRANSPARENT;
  // The stretch caps of tracks and thumbs travel in the file's trailing pair,
  // written only under its flag: without it a long thumb would lose its middle.
  if (bitmap.extra[0] || bitmap.extra[1]) record.flags |= IMAGE_FLAG_EXTRA_PAIR;
  record.size = uint32_t(bitmap.pixels.size() * 4);
  std::vector<uint8_t> pixels(record.size);
  std::memcpy(pixels.data(), bitmap.pixels.data(), record.size);
  record.pixels = pixels.data();
  // One delay per frame; the vector is declared outside the branch because the record points into
  // it until the encoding is done.
  std::vector<uint32_t> delays(size_t(bitmap.frames), kAnimationDelayMs);
  if (bitmap.frames > 1) {
    record.flags |= IMAGE_FLAG_DELAYS;
    record.delays = delays.data();
  }
  uint32_t size = 0;
  std::unique_ptr<uint8_t[]> file =
      EncodePpsImage(record, nullptr, PPS_METHOD_BEST_ZLIB, &size);
  // The record only borrowed the buffers.
  record.pixels = nullptr;
  record.delays = nullptr;
  if (!file) return {};
  return std::vector<uint8_t>(file.get(), file.get() + size);
}

// Both packs take their own rows and sounds; only the common one also gets the emoticon index and
// the music.
std::vector<uint8_t> BuildSkinPack(SkinPainter& painter, SkinPack pack) {
  CResourcePackWriter writer;
  for (const SkinRow& row : SkinPictures()) {
    if (row.pack != pack) continue;
    const std::vector<uint8_t> file = EncodeSkinPicture(painter.Paint(row));
    writer.add(std::string(row.name) + ".imge", ".pps",
               std::string_view(reinterpret_cast<const char*>(file.data()), file.size()));
  }
  if (pack == SkinPack::common) {
    const std::string index = EmoticonIndexText();
    writer.add(kEmoticonIndexResource, ".txt", index);
  }
  for (const SkinSound& sound : SkinSounds()) {
    if (sound.pack != pack) continue;
    const std::vector<uint8_t> wave = ToneWave(sound.frequency, sound.seconds);
    writer.add(std::string(sound.name) + ".sound", ".wav",
               std::string_view(reinterpret_cast<const char*>(wave.data()), wave.size()));
  }
  if (pack == SkinPack::common) {
    // The background music: the extension tells the music module it is MIDI.
    const std::vector<uint8_t> music = DefaultMusic();
    writer.add(std::string(kDefaultMusicName) + ".sound", ".mid",
               std::string_view(reinterpret_cast<const char*>(music.data()), music.size()));
  }
  return writer.build();
}

// The bitmap's name comes from the constant WriteDefaultSkin saves it under, so the two stay in
// step.
std::string SkinIniText() {
  return "[CommColors]\r\n"
         "WaitBarfg=46 70 26\r\n"
         "WaitBarbg=115 148 66\r\n"
         "TitleText=240 224 176\r\n"
         "AdvHeader=8 88 53\r\n"
         "AdvText=0 0 0\r\n"
         "AdvBk=225 241 229\r\n"
         "AdvGrid=216 230 217\r\n"
         "\r\n"
         "[BitmapResource]\r\n"
         "CommDlgBK=" + std::string(kCommDlgBitmap) + "\r\n";
}

std::vector<uint8_t> CommDlgBitmap() {
  // 24-bit, bottom-up rows padded to four bytes: a soft green gradient with
  // a thin frame.
  constexpr int kW = 320, kH = 120;
  // Rounds up to a multiple of four: 320 pixels take 960 bytes and need no padding, while 321
  // would take 963 and be padded to 964.
  const uint32_t row_bytes = (kW * 3 + 3) & ~3u;
  std::vector<uint8_t> b;
  b.insert(b.end(), {'B', 'M'});
  // The pixels follow 14 + 40 bytes of headers, so the file is 54 + 960 * 120 = 115254 bytes long.
  Put32(b, 54 + row_bytes * kH);
  Put32(b, 0);
  Put32(b, 54);
  Put32(b, 40);
  Put32(b, kW);
  Put32(b, kH);
  Put16(b, 1);
  Put16(b, 24);
  Put32(b, 0);
  Put32(b, row_bytes * kH);
  Put32(b, 2835);
  Put32(b, 2835);
  Put32(b, 0);
  Put32(b, 0);
  // The positive height in the header means bottom row first, hence the downward count.
  for (int y = kH - 1; y >= 0; --y) {
    for (int x = 0; x < kW; ++x) {
      const bool edge = x == 0 || y == 0 || x == kW - 1 || y == kH - 1;
      // Runs from 0 at the top row to 1 at the bottom, so red falls from 232 to 192.
      const double t = double(y) / (kH - 1);
      const uint8_t r = edge ? 30 : uint8_t(std::lround(232 - 40 * t));
      const uint8_t g = edge ? 90 : uint8_t(std::lround(244 - 24 * t));
      const uint8_t bl = edge ? 40 : uint8_t(std::lround(226 - 50 * t));
      b.insert(b.end(), {bl, g, r});
    }
    for (uint32_t pad = kW * 3; pad < row_bytes; ++pad) b.push_back(0);
  }
  return b;
}

std::vector<uint8_t> CharacterPicture(int kind) {
  const int w = kind == 1 ? 32 : kind == 2 ? 48 : 135;
  const int h = kind == 1 ? 32 : kind == 2 ? 48 : 270;
  // A plain figure: a head and a body in two colours on transparency.
  std::vector<uint32_t> px(size_t(w) * h, 0);
  // Red is in the low byte here, unlike in SkinBitmap: 0x7FB4E6 lies in memory as E6 B4 7F FF on a
  // little-endian machine, the R, G, B, A order of PNG.
  auto set = [&](int x, int y, uint32_t bgr) {
    if (x >= 0 && y >= 0 && x < w && y < h) px[size_t(y) * w + x] = bgr | 0xFF000000u;
  };
  const double cx = w / 2.0;
  const double head_r = std::min(w, h) * (kind <= 2 ? 0.22 : 0.2);
  const double head_y = kind <= 2 ? h * 0.32 : h * 0.16;
  // The name plate puts the small one a pixel above its bottom edge: the
  // figure ends clear of the plate's rim.
  const int bottom = kind == 1 ? h - 3 : h;
  for (int y = 0; y < bottom; ++y) {
    for (int x = 0; x < w; ++x) {
      // Measured from pixel centres, so the figure is symmetric at odd widths too: at 135, column
      // 67 has dx 0.
      const double dx = x + 0.5 - cx, dy = y + 0.5 - head_y;
      if (dx * dx + dy * dy <= head_r * head_r) set(x, y, 0x7FB4E6);  // skin
      const double top = head_y + head_r + 1;
      // The coat widens downwards from 1.1 to nearly 2 head radii: in the large picture from about
      // 30 to 54 pixels each side. Rows above top are ruled out by the next test.
      const double half = head_r * (1.1 + 0.9 * (y - top) / std::max(1.0, bottom - top));
      if (y >= top && std::abs(dx) <= half) set(x, y, 0x2E5AB4);  // a red coat
    }
  }
  return plat::encode_png(reinterpret_cast<const uint8_t*>(px.data()), w, h);
}

bool WriteDefaultSkin(const std::string& program_folder) {
  SkinPainter painter;
  bool ok = WriteBytes(Joined(program_folder, kFramePackPath), BuildSkinPack(painter, SkinPack::frame));
  // The write stands before "&& ok" so that a failed file does not stop the later ones from being
  // tried.
  ok = WriteBytes(Joined(program_folder, kCommonPackPath), BuildSkinPack(painter, SkinPack::common)) && ok;
  const std::string ini = SkinIniText();
  ok = WriteBytes(Joined(program_folder, kSkinIniPath), std::vector<uint8_t>(ini.begin(), ini.end())) && ok;
  ok = WriteBytes(Joined(program_folder, "skins\\") + kCommDlgBitmap, CommDlgBitmap()) && ok;
  return ok;
}

bool WriteCharacterPictures(const std::string& hall_folder) {
  const std::string folder = Joined(hall_folder, kCharacterFolder);
  bool ok = true;
  // Each kind must match the size in its file name; 3 takes CharacterPicture's fallback size.
  const std::pair<int, const char*> files[] = {{1, "32x32.png"}, {2, "48x48.png"}, {3, "135x270.png"}};
  for (auto [kind, name] : files) ok = WriteBytes(folder + name, CharacterPicture(kind)) && ok;
  return ok;
}
