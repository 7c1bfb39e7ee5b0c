// MNG through libmng.  The library reads the whole file first, then plays the
// animation on a clock of our own: each time it asks to wait, the canvas it
// has drawn so far is one frame, shown for that wait.  Play stops after one
// pass (a looping file would go on for ever), so frames and delays come out
// as the GIF reader gives them: full size, composited, 32-bit with alpha.
//
// libmng is C: nothing may unwind through it, so its callbacks only note a
// failure and answer false, and the refusal is thrown once it has returned.
//
// libmng plays, inside one call, everything between two waits, and the
// reader's own bound on waits cannot stop it there; reading the file it may
// also build a picture again for every turn of a loop.  So its work is
// bounded as it goes: the passes it plays through, the frames it shows, and
// one budget of work in bytes: the canvas, every canvas row it draws, every
// frame copied, every large block it makes and the most small memory it
// holds.  Past a cap the picture is refused: from then on every callback
// that can answer false does, and libmng's allocations fail, so libmng stops
// at its next step.
// The budget keeps any file to some tens of milliseconds; the canvas is made
// only when libmng first draws, so a file refused while it is read (most
// damaged files) costs next to nothing whatever size it declares.
#include <cstdio>  // before libmng.h, whose jpeglib.h needs FILE

#include <libmng.h>
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "platform/image_reader_common.h"

namespace plat::image_detail {

namespace {

// Waits that draw nothing still cost a pass; a file of nothing but waits
// must end.
constexpr uint32_t kMngMaxWaits = 4 * kMaxImageFrames;
// Passes libmng may play through before the reader gets a wait to stop it
// at (the reader keeps one pass).  The copy libmng gets repeats at most twice
// (prepare_for_libmng); more, with no wait between, is a file that loops some
// other way (a TERM chunk whose action is no repeat, but with a count).
constexpr uint32_t kMngMaxPasses = 2;
// Frames libmng may show, with or without a wait between them.
constexpr uint32_t kMngMaxRefreshes = 4 * kMaxImageFrames;
// The work of one decode in bytes: the canvas, twice, each canvas row
// libmng asks for (counted whole, and at least kMngRowFloor), each frame
// copied out of the canvas, every large block libmng makes, twice, each
// time it makes one fresh, and the small memory libmng holds at its most
// (buffers and zlib state).
//
// Fresh memory (the canvas, a large block the C library makes) is mapped
// anew, zeroed and then written whole, so it counts twice; a sanitizer's
// build never gives a freed block again, so there every block is fresh.
// Hence every block libmng frees is kept for the rest of the decode (up to
// kMngSpareBlocks of them) and given again, zeroed, for one it fits: warm
// memory, which costs a small part of fresh memory's page faults and
// mapping.  A large block given again counts half its size; a small one is
// counted, as any small block, only as memory past the most libmng has
// held.  A file that makes a picture again for every turn of a loop thus
// costs libmng's own work, not a fresh block each time.  A frame is the
// canvas itself until libmng draws again: only then is it copied, so the
// last frame, and a still picture's only one, cost nothing.  A row of a
// thin canvas costs libmng its own work for the row whatever its width,
// hence the floor.
//
// Fresh memory on a busy machine goes at some milliseconds a megabyte (ten
// in a sanitizer's build with the machine loaded to four times its cores),
// so 11 MiB keeps a decode to some tens of milliseconds: room for a canvas
// of 1024 x 768 with small pictures on it (9.5 MB), or the 54 card faces of
// 98 x 132 as frames (10.1 MB), the largest pictures a skin holds, or a
// picture of 640 x 480 filling its canvas (9.1 MB).  A canvas
// whose clearing and itself pass the budget (a thin one libmng would clear
// and draw row by row, 85 x 21878) is refused before it is made.
constexpr uint64_t kMngMaxWork = uint64_t(11) << 20;
constexpr uint64_t kMngRowFloor = 64;
// libmng's blocks this large or larger are counted whole each time they are
// made; smaller ones only as memory past the most it has held.
constexpr size_t kMngLargeBlock = size_t(64) << 10;
// Blocks libmng freed that a decode keeps to give again.
constexpr size_t kMngSpareBlocks = 16;

// Every block made for libmng starts with this head, which links it into
// its decode's list: libmng leaves some blocks unfreed when an allocation
// fails on its way (the row buffers it had made before), and those are
// freed with the decode.
struct alignas(std::max_align_t) MngBlock {
  MngBlock* prev;
  MngBlock* next;
  size_t size;  // bytes after the head
};

struct MngPlayer {
  MngPlayer() = default;
  MngPlayer(const MngPlayer&) = delete;
  MngPlayer& operator=(const MngPlayer&) = delete;
  // Frees what libmng left behind, and the blocks kept to give again.
  ~MngPlayer() {
    while (blocks.next != &blocks) {
      MngBlock* b = blocks.next;
      blocks.next = b->next;
      std::free(b);
    }
    for (size_t i = 0; i < spares; ++i) std::free(spare[i]);
  }

  std::span<const uint8_t> data;
  size_t pos = 0;
  std::string failure;  // set by a callback that refused

  uint32_t width = 0, height = 0;
  // B, G, R, A, rows top down; empty until made.  The last frame taken is
  // the canvas itself until libmng draws again (held), so a still
  // picture's pixels are written once.
  std::vector<uint8_t> canvas;
  DecodedImage* image = nullptr;  // the frames taken
  bool held = false;
  std::vector<uint8_t> scratch;  // a row for libmng when it asks for one outside the canvas
  uint32_t now = 0;              // the clock libmng reads, in ms
  uint32_t wait = 0;             // the last wait it asked for, in ms
  bool drawn = false;            // the canvas changed since the last frame was taken

  // The work done, against the caps above.
  uint32_t passes = 0;
  uint32_t refreshes = 0;
  uint64_t work = 0;  // bytes, against kMngMaxWork
  uint64_t live = 0, live_peak = 0;  // bytes of small blocks libmng holds, and the most it has held
  MngBlock blocks{&blocks, &blocks, 0};  // the blocks libmng holds, a ring through this head
  MngBlock* spare[kMngSpareBlocks] = {};  // blocks libmng freed, unlinked
  size_t spares = 0;

  // Notes the first failure; answers false for the callback to give libmng.
  mng_bool stop(const std::string& why) {
    if (failure.empty()) failure = why;
    return MNG_FALSE;
  }
  // Makes the canvas, fresh memory zeroed and then written: twice its size.
  // One the budget would not let us show is refused before it is made: the
  // canvas and, when libmng is to draw (it first clears the whole canvas to
  // its background), that pass must fit.  False on refusal.
  bool make_canvas(bool drawing) {
    const uint64_t bytes = uint64_t(width) * height * 4;
    if (work + (drawing ? 3 : 2) * bytes > kMngMaxWork) {
      stop("a canvas of " + std::to_string(width) + " x " + std::to_string(height) +
           " is more than " + std::to_string(kMngMaxWork) + " bytes of work to draw and show");
      return false;
    }
    try {
      canvas.resize(bytes);
    } catch (const std::bad_alloc&) {  // nothing may unwind through libmng
      stop("out of memory");
      return false;
    }
    work += 2 * bytes;
    return true;
  }
  // Counts `bytes` of work; false (the failure noted) past the budget.
  bool spend(uint64_t bytes) {
    work += bytes;
    if (work <= kMngMaxWork) return true;
    if (failure.empty())
      stop("more than " + std::to_string(kMngMaxWork) + " bytes of work while decoding");
    return false;
  }
  // Copies the frame held in the canvas out of it, before libmng draws
  // again; false (the failure noted) past the budget.
  bool release_held() {
    if (!held) return true;
    if (!spend(canvas.size())) return false;
    // Copied by memcpy: a sanitizer's memmove (what a vector's copy calls)
    // goes byte by byte.
    try {
      std::vector<uint8_t>& pixels = image->frames.back().pixels;
      pixels.resize(canvas.size());
      std::memcpy(pixels.data(), canvas.data(), canvas.size());
    } catch (const std::bad_alloc&) {  // nothing may unwind through libmng
      stop("out of memory");
      return false;
    }
    held = false;
    return true;
  }
};

MngPlayer& player_of(mng_handle h) { return *static_cast<MngPlayer*>(mng_get_userdata(h)); }

// libmng's allocator gets no handle, so the budget is reached through the
// thread's current player, set by read_mng around its use.
thread_local MngPlayer* tls_mng_player = nullptr;

void link_block(MngPlayer& p, MngBlock* b) {
  b->prev = &p.blocks;
  b->next = p.blocks.next;
  p.blocks.next->prev = b;
  p.blocks.next = b;
}

// libmng expects zeroed blocks.
mng_ptr mng_alloc(mng_size_t n) {
  MngPlayer* p = tls_mng_player;
  if (n > SIZE_MAX - sizeof(MngBlock)) return nullptr;
  MngBlock* reuse = nullptr;  // the smallest kept block it fits in
  size_t at = 0;
  if (p) {
    if (!p->failure.empty()) return nullptr;  // refused: libmng is to stop
    for (size_t i = 0; i < p->spares; ++i) {
      const size_t size = p->spare[i]->size;
      if (size >= n && size / 2 <= n && (!reuse || size < reuse->size)) reuse = p->spare[at = i];
    }
  }
  if (p && n >= kMngLargeBlock) {
    // Fresh memory, zeroed and written whole: twice its size; a kept block,
    // warm, half.
    if (!p->spend(reuse ? uint64_t(n) / 2 : 2 * uint64_t(n))) return nullptr;
  } else if (p) {
    // Only small memory past the most libmng has held is new; a small block
    // freed and made again is warm.
    if (p->live + n > p->live_peak) {
      if (!p->spend(p->live + n - p->live_peak)) return nullptr;
      p->live_peak = p->live + n;
    }
    p->live += n;
  }
  if (reuse) {
    p->spare[at] = p->spare[--p->spares];
    std::memset(reuse + 1, 0, n);
    link_block(*p, reuse);
    return reuse + 1;
  }
  auto* b = static_cast<MngBlock*>(std::calloc(1, sizeof(MngBlock) + n));
  if (!b) return nullptr;
  b->size = n;
  if (p) link_block(*p, b);  // a block made outside a decode stays alone
  return b + 1;
}

void mng_release(mng_ptr ptr, mng_size_t n) {
  if (!ptr) return;
  MngPlayer* p = tls_mng_player;
  if (p && n < kMngLargeBlock) p->live -= std::min<uint64_t>(n, p->live);
  MngBlock* b = static_cast<MngBlock*>(ptr) - 1;
  if (b->next) {
    b->prev->next = b->next;
    b->next->prev = b->prev;
    // A block of this decode is kept to give again.
    if (p && p->spares < kMngSpareBlocks) {
      p->spare[p->spares++] = b;
      return;
    }
  }
  std::free(b);
}

mng_bool mng_open(mng_handle) { return MNG_TRUE; }
mng_bool mng_close(mng_handle) { return MNG_TRUE; }

mng_bool mng_read_data(mng_handle h, mng_ptr out, mng_uint32 length, mng_uint32p read) {
  MngPlayer& p = player_of(h);
  const size_t n = std::min<size_t>(length, p.data.size() - p.pos);
  std::memcpy(out, p.data.data() + p.pos, n);
  p.pos += n;
  *read = mng_uint32(n);
  return MNG_TRUE;
}

mng_bool mng_header(mng_handle h, mng_uint32 width, mng_uint32 height) {
  MngPlayer& p = player_of(h);
  if (p.width != 0) {  // a later header of the same stream: the canvas stays
    if (width == p.width && height == p.height) return MNG_TRUE;
    return p.stop("the picture's size changes from " + std::to_string(p.width) + "x" +
                  std::to_string(p.height) + " to " + std::to_string(width) + "x" +
                  std::to_string(height));
  }
  try {
    check_limits(width, height, 1, 4);
    check_page_pixels(width, height, "frame");
  } catch (const ImageError& e) {
    p.failure = e.what();
    return MNG_FALSE;
  }
  p.width = width;
  p.height = height;
  mng_set_canvasstyle(h, MNG_CANVAS_BGRA8);
  return MNG_TRUE;
}

// libmng draws into the row it gets without looking at it, so a row is
// answered even past the cap: a row outside the canvas, and every row once
// the decode is refused, is a scratch row as wide as libmng's picture (it
// may draw the rest of a picture before it stops; that row stays in the
// cache).  The refusal stops libmng at its next step.  The canvas is made at
// the first row asked for.
mng_ptr mng_canvas_line(mng_handle h, mng_uint32 line) {
  MngPlayer& p = player_of(h);
  if (line < p.height && p.canvas.empty() && p.failure.empty()) p.make_canvas(true);
  if (line >= p.height && p.failure.empty())
    p.stop("row " + std::to_string(line) + " is outside the picture");
  if (!p.failure.empty() || !p.spend(std::max<uint64_t>(uint64_t(p.width) * 4, kMngRowFloor)) ||
      !p.release_held()) {
    const size_t width = std::max<size_t>({p.width, mng_get_imagewidth(h), 1});
    if (p.scratch.size() < width * 4) p.scratch.assign(width * 4, 0);
    return p.scratch.data();
  }
  return p.canvas.data() + size_t(line) * p.width * 4;
}

mng_bool mng_refresh(mng_handle h, mng_uint32, mng_uint32, mng_uint32, mng_uint32) {
  MngPlayer& p = player_of(h);
  if (!p.failure.empty()) return MNG_FALSE;
  if (++p.refreshes > kMngMaxRefreshes)
    return p.stop("more than " + std::to_string(kMngMaxRefreshes) + " frames shown");
  p.drawn = true;
  return MNG_TRUE;
}

mng_uint32 mng_ticks(mng_handle h) { return player_of(h).now; }

mng_bool mng_timer(mng_handle h, mng_uint32 ms) {
  MngPlayer& p = player_of(h);
  if (!p.failure.empty()) return MNG_FALSE;
  p.wait = ms;
  return MNG_TRUE;
}

// Called at the end of the stream, each time libmng comes to it: while
// playing, `iterations` counts the passes played through.
mng_bool mng_pass_end(mng_handle h, mng_uint32 iterations, mng_uint32) {
  MngPlayer& p = player_of(h);
  if (!p.failure.empty()) return MNG_FALSE;
  p.passes = std::max<uint32_t>(p.passes, iterations);
  if (p.passes > kMngMaxPasses)
    return p.stop("the animation plays through more than " + std::to_string(kMngMaxPasses) +
                  " times without a pause");
  return MNG_TRUE;
}

struct MngCloser {
  void operator()(mng_handle h) const { mng_cleanup(&h); }
};

std::string library_error(mng_handle h, mng_retcode code) {
  mng_int8 severity = 0;
  mng_chunkid chunk = 0;
  mng_uint32 seq = 0;
  mng_int32 extra1 = 0, extra2 = 0;
  mng_pchar text = nullptr;
  mng_getlasterror(h, &severity, &chunk, &seq, &extra1, &extra2, &text);
  std::string why = text && *text ? text : "corrupt data";
  return why + " (libmng " + std::to_string(code) + ")";
}

// Takes the canvas as the next frame, shown for `ms`: the frame is held in
// the canvas until libmng draws again (release_held) or the decode ends.
void take_frame(MngPlayer& p, DecodedImage& image, uint32_t ms) {
  const uint64_t frame_bytes = uint64_t(p.width) * p.height * 4;
  if (p.canvas.empty() && !p.make_canvas(false)) refuse(p.failure);  // nothing drawn: a clear picture
  if (image.frames.size() + 1 > kMaxImageFrames) refuse("more than " + std::to_string(kMaxImageFrames) + " frames");
  if ((image.frames.size() + 1) * frame_bytes > kMaxDecodedBytes) refuse("decoded size over the limit");
  if (!p.release_held()) refuse(p.failure);  // shown again with nothing drawn between
  DecodedImage::Frame f;
  f.delay = (ms + 5) / 10;
  image.frames.push_back(std::move(f));
  p.held = true;
  p.drawn = false;
}

uint32_t be32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// libmng trusts the sizes its chunks give and does not check every buffer
// it makes for them: a picture chunk with a huge size crashes it.  So every
// size is checked against our limits before libmng sees the file, and
// magnification (which multiplies sizes after the fact) is not taken.
//
// libmng also plays, by itself, every frame between two waits: a file that
// repeats with no delay would keep it drawing for ever inside one call.  One
// pass is all that is read (the last frame's wait before the repeat
// included), so the copy libmng gets repeats at most twice (the chunk's CRC
// made again), and loops may repeat their bodies, nested ones multiplied, no
// more than the frame limit.
// The frame (MHDR) is the canvas; no picture in it may be larger, as the
// other readers' pages.
void check_picture(uint32_t width, uint32_t height, const char* what) {
  check_limits(width, height, 1, 4);
  check_page_pixels(width, height, what);
}

std::vector<uint8_t> prepare_for_libmng(std::span<const uint8_t> data) {
  std::vector<uint8_t> bytes(data.begin(), data.end());
  struct Loop {
    uint8_t level;
    uint64_t repeats;  // of the body, with every loop around it
  };
  std::vector<Loop> loops;
  size_t pos = 8;
  while (pos + 12 <= bytes.size()) {
    const uint32_t length = be32(&bytes[pos]);
    uint8_t* type = &bytes[pos + 4];
    uint8_t* body = &bytes[pos + 8];
    auto is = [&](const char* t) { return std::memcmp(type, t, 4) == 0; };
    // libmng makes a buffer of the length a chunk declares before it reads
    // it, and only then finds the file too short: a chunk cut short is
    // refused here, before it costs its declared size.
    if (length > bytes.size() - pos - 12)
      refuse("a chunk of " + std::to_string(length) + " bytes where " +
             std::to_string(bytes.size() - pos - 12) + " are left");
    if (is("MEND")) break;  // libmng reads nothing after the end
    if (is("MAGN")) refuse("magnified pictures are not taken");
    const bool picture = is("MHDR") || is("IHDR") || is("JHDR") || is("BASI");
    if (picture && length >= 8) check_picture(be32(body), be32(body + 4), is("MHDR") ? "frame" : "picture");
    if (is("DHDR") && length >= 12) check_picture(be32(body + 4), be32(body + 8), "picture");
    if (is("TERM") && length >= 10 && body[0] == 3 && be32(body + 6) > 2) {
      for (int i = 0; i < 4; ++i) body[6 + i] = i == 3 ? 2 : 0;  // repeated at most twice
      const uint32_t crc = uint32_t(crc32(crc32(0, nullptr, 0), type, 4 + length));
      for (int i = 0; i < 4; ++i) body[length + size_t(i)] = uint8_t(crc >> (24 - 8 * i));
    }
    if (is("LOOP") && length >= 5) {
      const uint8_t level = body[0];
      while (!loops.empty() && loops.back().level >= level) loops.pop_back();
      const uint64_t outer = loops.empty() ? 1 : loops.back().repeats;
      const uint64_t repeats = outer * std::max<uint32_t>(be32(body + 1), 1);
      if (repeats > kMaxImageFrames)
        refuse("loops repeating " + std::to_string(repeats) + " times, over the limit of " +
               std::to_string(kMaxImageFrames));
      loops.push_back({level, repeats});
    }
    if (is("ENDL") && length >= 1)
      while (!loops.empty() && loops.back().level >= body[0]) loops.pop_back();
    pos += size_t(length) + 12;
  }
  return bytes;
}

}  // namespace

DecodedImage read_mng(std::span<const uint8_t> data) {
  static constexpr uint8_t kSignature[8] = {0x8A, 'M', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (data.size() < 8 || std::memcmp(data.data(), kSignature, 8) != 0) refuse("not an MNG file");

  const std::vector<uint8_t> bytes = prepare_for_libmng(data);

  MngPlayer p;
  p.data = bytes;
  struct Scope {
    MngPlayer* before;
    explicit Scope(MngPlayer* p) : before(tls_mng_player) { tls_mng_player = p; }
    ~Scope() { tls_mng_player = before; }
  } scope(&p);

  // Declared after the scope so the handle is freed while the budget still counts.
  std::unique_ptr<std::remove_pointer_t<mng_handle>, MngCloser> handle(
      mng_initialize(&p, mng_alloc, mng_release, MNG_NULL));
  if (!handle) refuse("out of memory");
  mng_handle h = handle.get();
  // libmng keeps a copy of every chunk it reads for those who ask for the
  // chunks again; play does not need them (a picture's data, compressed,
  // again beside the picture).
  mng_set_storechunks(h, MNG_FALSE);
  mng_setcb_openstream(h, mng_open);
  mng_setcb_closestream(h, mng_close);
  mng_setcb_readdata(h, mng_read_data);
  mng_setcb_processheader(h, mng_header);
  mng_setcb_getcanvasline(h, mng_canvas_line);
  mng_setcb_refresh(h, mng_refresh);
  mng_setcb_gettickcount(h, mng_ticks);
  mng_setcb_settimer(h, mng_timer);
  mng_setcb_processmend(h, mng_pass_end);

  mng_retcode ret = mng_read(h);
  if (ret != MNG_NOERROR || p.width == 0)
    refuse(!p.failure.empty() ? p.failure : ret != MNG_NOERROR ? library_error(h, ret) : "no header");
  const uint32_t total_frames = mng_get_totalframes(h);
  const uint32_t total_time = mng_get_totalplaytime(h);

  DecodedImage image;
  image.width = p.width;
  image.height = p.height;
  p.image = &image;
  ret = mng_display(h);
  for (uint32_t waits = 0;; ++waits) {
    if (!p.failure.empty()) refuse(p.failure);
    if (ret == MNG_NOERROR) {
      if (p.drawn || image.frames.empty()) take_frame(p, image, 0);
      break;
    }
    if (ret != MNG_NEEDTIMERWAIT) refuse(library_error(h, ret));
    // One pass of a looping animation is the whole picture.  libmng counts
    // frames from 1 and leaves the last frame's time out of the total, so a
    // pass is over once either count goes past its total, or once libmng has
    // come to the end of the stream (it does so before the last frame's
    // wait, which is taken here).
    const uint32_t frame = mng_get_currentframe(h), time = mng_get_currentplaytime(h);
    const bool over = (total_frames > 0 && frame > total_frames) ||
                      (total_time > 0 && time > total_time) || p.passes > 0 ||
                      waits >= kMngMaxWaits;
    if (p.drawn) {
      take_frame(p, image, p.wait);
    } else if (!image.frames.empty()) {
      image.frames.back().delay += (p.wait + 5) / 10;  // a wait that drew nothing
    }
    if (over) break;
    p.now += std::max<uint32_t>(p.wait, 1);
    ret = mng_display_resume(h);
  }
  if (p.held) image.frames.back().pixels = std::move(p.canvas);
  if (image.frames.size() == 1) image.frames[0].delay = 0;  // a still picture

  // In as few steps a pixel as can be: a fuzzing build counts each.
  for (const auto& f : image.frames) {
    const uint8_t* pixels = f.pixels.data();
    const size_t size = f.pixels.size();
    size_t i = 3;
    while (i < size && pixels[i] == 255) i += 4;
    if (i < size) {
      image.alpha_valid = true;
      break;
    }
  }
  return image;
}

}  // namespace plat::image_detail
