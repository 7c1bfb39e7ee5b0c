#include "platform/fluid_synth_sink.h"

#include <dlfcn.h>
#include <fluidsynth.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/gbk.h"
#include "platform/log.h"

namespace plat {
namespace {

// The load under way on this thread: its file reads stop once it is
// cancelled, and what the library says about the failure that follows is
// not logged.
thread_local const std::atomic<bool>* t_load_cancel = nullptr;

bool load_cancelled() { return t_load_cancel && t_load_cancel->load(); }

void log_from_synth(int, const char* message, void*) {
  if (!load_cancelled()) log_line("synthesiser: %s", message);
}

// The synthesiser's library (FluidSynth, with its sound servers, GLib and
// codecs: some thirty libraries) is loaded when the first synthesiser is
// made, i.e. when MIDI music is first switched on, not at every start.
struct FluidLibrary {
#define TAVREL_FLUID_FUNCTIONS(X)                                                                \
  X(fluid_set_log_function) X(fluid_is_soundfont) X(new_fluid_settings) X(delete_fluid_settings) \
  X(fluid_settings_setnum) X(fluid_settings_setint) X(new_fluid_synth) X(delete_fluid_synth)     \
  X(fluid_synth_sfload) X(fluid_synth_all_notes_off) X(fluid_synth_cc) X(fluid_synth_noteoff)    \
  X(fluid_synth_noteon) X(fluid_synth_key_pressure) X(fluid_synth_program_change)                \
  X(fluid_synth_channel_pressure) X(fluid_synth_pitch_bend) X(fluid_synth_write_float)        \
  X(new_fluid_defsfloader) X(fluid_sfloader_set_callbacks) X(fluid_synth_add_sfloader)
#define TAVREL_FLUID_POINTER(name) decltype(&::name) name = nullptr;
  TAVREL_FLUID_FUNCTIONS(TAVREL_FLUID_POINTER)
#undef TAVREL_FLUID_POINTER
  bool loaded = false;
};

// The library's functions, loaded once; null when it cannot be loaded.  Its
// log settings are process-wide: warnings and worse go to our log, chatter
// nowhere.
const FluidLibrary* fluid() {
  static FluidLibrary lib;
  static std::once_flag once;
  std::call_once(once, [] {
    void* handle = ::dlopen(TAVREL_FLUIDSYNTH_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      const char* why = ::dlerror();
      log_line("no synthesiser library (%s): MIDI music plays silently", why ? why : "");
      return;
    }
    bool all = true;
#define TAVREL_FLUID_LOOKUP(name)                                             \
  lib.name = reinterpret_cast<decltype(lib.name)>(::dlsym(handle, #name)); \
  all = all && lib.name;
    TAVREL_FLUID_FUNCTIONS(TAVREL_FLUID_LOOKUP)
#undef TAVREL_FLUID_LOOKUP
    if (!all) {
      log_line("the synthesiser library lacks a function: MIDI music plays silently");
      return;
    }
    lib.fluid_set_log_function(FLUID_PANIC, log_from_synth, nullptr);
    lib.fluid_set_log_function(FLUID_ERR, log_from_synth, nullptr);
    lib.fluid_set_log_function(FLUID_WARN, log_from_synth, nullptr);
    lib.fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
    lib.fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
    lib.loaded = true;
  });
  return lib.loaded ? &lib : nullptr;
}
#undef TAVREL_FLUID_FUNCTIONS

// The SoundFont is read through these, a piece at a time, so that a load
// the sink's end cancels stops at its next piece.  The synthesiser's own
// loader is asked first for our prefixed name, which no other loader opens.
constexpr char kCancellablePrefix[] = "tavrel-cancellable:";
constexpr size_t kReadPiece = 256 * 1024;

void* open_font(const char* name) {
  const size_t prefix = sizeof kCancellablePrefix - 1;
  if (std::strncmp(name, kCancellablePrefix, prefix) != 0 || load_cancelled()) return nullptr;
  return std::fopen(name + prefix, "rb");
}

int read_font(void* buffer, fluid_long_long_t count, void* file) {
  auto* at = static_cast<char*>(buffer);
  while (count > 0) {
    if (load_cancelled()) return FLUID_FAILED;
    const size_t n = count < fluid_long_long_t(kReadPiece) ? size_t(count) : kReadPiece;
    if (std::fread(at, 1, n, static_cast<std::FILE*>(file)) != n) return FLUID_FAILED;
    at += n;
    count -= fluid_long_long_t(n);
  }
  return FLUID_OK;
}

int seek_font(void* file, fluid_long_long_t offset, int origin) {
  if (load_cancelled()) return FLUID_FAILED;
  return fseeko(static_cast<std::FILE*>(file), off_t(offset), origin) == 0 ? FLUID_OK
                                                                           : FLUID_FAILED;
}

fluid_long_long_t tell_font(void* file) { return ftello(static_cast<std::FILE*>(file)); }

int close_font(void* file) {
  return std::fclose(static_cast<std::FILE*>(file)) == 0 ? FLUID_OK : FLUID_FAILED;
}

// Stands for reset() among the kept messages (no MIDI short message is all
// ones: status 0xFF has no data bytes).
constexpr uint32_t kResetMark = 0xFFFFFFFFu;

void apply(fluid_synth_t* synth, uint32_t msg) {
  const FluidLibrary& f = *fluid();  // loaded: there is a synthesiser
  if (msg == kResetMark) {
    for (int ch = 0; ch < 16; ++ch) {
      f.fluid_synth_all_notes_off(synth, ch);
      f.fluid_synth_cc(synth, ch, 121, 0);  // reset all controllers
    }
    return;
  }
  const int ch = msg & 0x0F, d1 = (msg >> 8) & 0x7F, d2 = (msg >> 16) & 0x7F;
  switch (msg & 0xF0) {
    case 0x80: f.fluid_synth_noteoff(synth, ch, d1); break;
    case 0x90:
      if (d2) f.fluid_synth_noteon(synth, ch, d1, d2);
      else f.fluid_synth_noteoff(synth, ch, d1);
      break;
    case 0xA0: f.fluid_synth_key_pressure(synth, ch, d1, d2); break;
    case 0xB0: f.fluid_synth_cc(synth, ch, d1, d2); break;
    case 0xC0: f.fluid_synth_program_change(synth, ch, d1); break;
    case 0xD0: f.fluid_synth_channel_pressure(synth, ch, d1); break;
    case 0xE0: f.fluid_synth_pitch_bend(synth, ch, d1 | d2 << 7); break;
    default: break;
  }
}

// The library keeps what a message does to the voices (a note started or
// ended, a controller applied) in a queue that only rendering empties, and
// ends voices only as it renders them.  A synthesiser nobody renders (the
// machine has no sound output) would fill both within seconds of music and
// then refuse, and log, every message.  So between two renders it takes at
// most this many messages, far more than a tune brings in one audio buffer,
// and drops the rest: its voices stay well within the library's 256 and its
// queue within its size.  A program change only names the channel's
// instrument and always goes through, as does a reset.
constexpr uint32_t kMaxUnrendered = 128;

bool take_unrendered(std::atomic<uint32_t>& unrendered, uint32_t msg) {
  if (msg == kResetMark || (msg & 0xF0) == 0xC0) return true;
  uint32_t taken = unrendered.load(std::memory_order_relaxed);
  while (taken < kMaxUnrendered)
    if (unrendered.compare_exchange_weak(taken, taken + 1, std::memory_order_relaxed)) return true;
  return false;
}

}  // namespace

struct FluidSynthSink::Synth {
  fluid_settings_t* settings = nullptr;
  fluid_synth_t* synth = nullptr;
  ~Synth() {
    if (synth) fluid()->delete_fluid_synth(synth);
    if (settings) fluid()->delete_fluid_settings(settings);
  }
};

FluidSynthSink::FluidSynthSink(std::shared_ptr<Core> core) : core_(std::move(core)) {}

std::unique_ptr<FluidSynthSink> FluidSynthSink::create(const std::string& soundfont, int sample_rate) {
  std::string utf8 = gbk::to_utf8(soundfont);
  const bool readable = access(utf8.c_str(), R_OK) == 0;
  const FluidLibrary* f = readable ? fluid() : nullptr;
  if (readable && !f) return nullptr;  // the library said why
  if (!readable || !f->fluid_is_soundfont(utf8.c_str())) {
    log_line("no SoundFont at %s: MIDI music plays silently", utf8.c_str());
    return nullptr;
  }
  auto core = std::make_shared<Core>();
  core->path_utf8 = std::move(utf8);
  core->sample_rate = sample_rate;
  std::unique_ptr<FluidSynthSink> sink(new FluidSynthSink(core));
  sink->loader_ = Thread::start("soundfont load", [core]() -> uint32_t {
    load(*core);
    return 0;
  });
  if (!sink->loader_) load(*core);  // no thread to spare: load here
  return sink;
}

void FluidSynthSink::load(Core& c) {
  const FluidLibrary& f = *fluid();  // loaded by create()
  t_load_cancel = &c.cancel;
  auto s = std::make_unique<Synth>();
  s->settings = f.new_fluid_settings();
  if (s->settings) {
    f.fluid_settings_setnum(s->settings, "synth.sample-rate", double(c.sample_rate));
    f.fluid_settings_setint(s->settings, "synth.cpu-cores", 1);
    s->synth = f.new_fluid_synth(s->settings);
  }
  if (s->synth) {
    fluid_sfloader_t* reader = f.new_fluid_defsfloader(s->settings);
    if (reader && f.fluid_sfloader_set_callbacks(reader, open_font, read_font, seek_font,
                                                 tell_font, close_font) == FLUID_OK)
      f.fluid_synth_add_sfloader(s->synth, reader);  // the synthesiser owns it
  }
  const std::string name = kCancellablePrefix + c.path_utf8;
  const bool loaded =
      s->synth && !c.cancel && f.fluid_synth_sfload(s->synth, name.c_str(), 1) != FLUID_FAILED;
  t_load_cancel = nullptr;
  if (!loaded || c.cancel) {
    // A cancelled load says nothing: the sink is going.
    if (!c.cancel)
      log_line("the SoundFont %s could not be loaded: MIDI music plays silently",
               c.path_utf8.c_str());
    std::lock_guard<std::mutex> hold(c.pending_lock);
    c.failed = true;
    c.pending_count = 0;
  } else {
    std::lock_guard<std::mutex> hold(c.pending_lock);
    for (size_t i = 0; i < c.pending_count; ++i) apply(s->synth, c.pending[i]);
    c.pending_count = 0;
    c.synth = std::move(s);
    c.ready.store(c.synth.get(), std::memory_order_release);
  }
  c.loaded.set();
}

FluidSynthSink::~FluidSynthSink() {
  // A load under way stops at its next read (nobody will hear it now), and
  // its thread is joined: it logs, and nothing it uses may go before it.
  core_->cancel = true;
  if (loader_) loader_->join();
  loader_.reset();
  core_->ready = nullptr;
}

bool FluidSynthSink::wait_loaded(uint32_t ms) {
  return core_->loaded.wait_for(ms) && !core_->failed;
}

// Before the load: kept, unless the load is over by the time the lock is
// held (then played now, after the kept ones).
void FluidSynthSink::keep(uint32_t msg) {
  Core& c = *core_;
  std::lock_guard<std::mutex> hold(c.pending_lock);
  if (Synth* s = c.ready.load(std::memory_order_acquire)) {
    if (take_unrendered(c.unrendered, msg)) apply(s->synth, msg);
    return;
  }
  if (c.failed || c.pending_count == Core::kMaxPending) return;
  c.pending[c.pending_count++] = msg;
}

void FluidSynthSink::short_message(uint32_t msg) {
  if ((msg & 0xF0) == 0xF0) return;  // system messages: nothing to play
  if (Synth* s = core_->ready.load(std::memory_order_acquire)) {
    if (take_unrendered(core_->unrendered, msg)) apply(s->synth, msg);
  } else {
    keep(msg);
  }
}

void FluidSynthSink::reset() {
  if (Synth* s = core_->ready.load(std::memory_order_acquire)) apply(s->synth, kResetMark);
  else keep(kResetMark);
}

void FluidSynthSink::render(float* out, size_t frames, int) {
  Synth* s = core_->ready.load(std::memory_order_acquire);
  if (!s) return;
  const size_t chunk = sizeof scratch_ / sizeof scratch_[0] / 2;
  while (frames > 0) {
    const size_t n = frames < chunk ? frames : chunk;
    fluid()->fluid_synth_write_float(s->synth, int(n), scratch_, 0, 2, scratch_, 1, 2);
    for (size_t i = 0; i < 2 * n; ++i) out[i] += scratch_[i];
    out += 2 * n;
    frames -= n;
  }
  core_->unrendered.store(0, std::memory_order_relaxed);
}

}  // namespace plat
