#include "engine/render/midi_stream_player.h"

#include <cstring>
#include <new>

#include "platform/window.h"

namespace {

using Lock = std::unique_lock<plat::RecursiveLock>;

// Stop's guard against a stream that never hands its buffers back.
constexpr uint32_t kBufferReturnWaitMs = 2000;
// The stream calls cannot report a cause; the error hooks get this.
constexpr uint32_t kStreamFailed = 1;

}  // namespace

CMidiStreamPlayer::CMidiStreamPlayer() = default;

CMidiStreamPlayer::~CMidiStreamPlayer() {
  Lock lock(lock_);
  end_pending_ = false;
  StopLocked(lock, 0);
}

int CMidiStreamPlayer::Open(std::unique_ptr<uint8_t[]> data, uint32_t size, plat::Hwnd owner) {
  Lock lock(lock_);
  if (data_ || !data) return 0;
  if (!ParseFile(data.get(), size)) {
    tracks_.clear();
    return 0;
  }
  data_ = std::move(data);
  data_size_ = size;
  owner_ = owner;
  channel_volumes_.assign(16, 100);
  if (StartLocked(lock)) return 1;
  // Give back what was taken: the stream, the buffers and the file.
  std::unique_ptr<plat::MidiStream> stream = std::move(stream_);
  lock.unlock();
  stream.reset();
  lock.lock();
  FreeBuffers();
  tracks_.clear();
  data_.reset();
  data_size_ = 0;
  return 0;
}

int CMidiStreamPlayer::Start() {
  Lock lock(lock_);
  return StartLocked(lock);
}

int CMidiStreamPlayer::StartLocked(Lock& lock) {
  if (buffers_out_ != 0) return 0;  // the buffers are still the stream's
  if (!stream_) {
    lock.unlock();
    std::unique_ptr<plat::MidiStream> stream = plat::MidiStream::open(
        plat::midi_output(),
        [this](uint32_t message, plat::MidiBuffer* header) { MidiStreamProc(this, message, header); });
    lock.lock();
    if (!stream) {
      OnStreamError(kStreamFailed);
      return 0;
    }
    stream_ = std::move(stream);
  }
  plat::MidiStream* stream = stream_.get();
  // A fresh stream is paused: nothing comes back while the buffers fill.
  buffers_.resize(2);
  free_buffers_ = 0;
  current_buffer_ = 0;
  plat::MidiBuffer* to_queue[2] = {};
  int count = 0;
  int result = MIDI_FILL_OK;
  for (uint32_t i = 0; i < 2; ++i) {
    if (result == MIDI_FILL_END) break;
    MidiStreamBuffer& b = buffers_[i];
    if (!b.storage) b.storage.reset(new (std::nothrow) uint8_t[MIDI_BUFFER_SIZE]);
    if (!b.storage) return 0;
    b.header = plat::MidiBuffer{};
    b.header.data = b.storage.get();
    b.header.length = MIDI_BUFFER_SIZE;
    b.header.user = i;
    ResetBuffer(&b);
    result = FillBuffer(i == 0, &b);
    if (result != MIDI_FILL_OK && result != MIDI_FILL_END) return 0;
    b.header.bytes_recorded = b.bytes_used;
    to_queue[count++] = &b.header;
  }
  const uint32_t division = division_;
  lock.unlock();
  stream->set_time_division(division);
  int queued = 0;
  while (queued < count && stream->queue(to_queue[queued])) ++queued;
  lock.lock();
  buffers_out_ = queued;
  if (queued < count) OnStreamError(kStreamFailed);
  current_buffer_ = 0;
  return 1;
}

void CMidiStreamPlayer::ResetBuffer(MidiStreamBuffer* buffer) {
  buffer->write_offset = 0;
  buffer->capacity = MIDI_BUFFER_SIZE;
  buffer->bytes_used = 0;
  buffer->first_tick = 0;
  buffer->time_limit_mark = 0;
}

void CMidiStreamPlayer::FreeBuffers() {
  Lock lock(lock_);
  for (MidiStreamBuffer& b : buffers_) {
    b.storage.reset();
    b.header = plat::MidiBuffer{};
  }
}

int CMidiStreamPlayer::Restart(int loop) {
  Lock lock(lock_);
  FinishEnd(lock);
  if (paused_) {
    lock.unlock();
    Resume();
    return 1;
  }
  if (playing_) StopLocked(lock, 1);
  // After a stop without reopening, the stream is opened again here, so the
  // music can still be replayed.
  if (!stream_ && data_ && !Reopen(lock)) return 0;
  state_ = MIDI_STATE_IDLE;
  if (!looping_) insert_tempo_ = 1;
  plat::MidiStream* stream = stream_.get();
  if (!stream) {
    OnStreamError(kStreamFailed);
    return 0;
  }
  // Playing before the stream runs: its first returned buffer is refilled.
  playing_ = 1;
  looping_ = loop;
  lock.unlock();
  stream->restart();
  return 1;
}

void CMidiStreamPlayer::Pause() {
  Lock lock(lock_);
  FinishEnd(lock);
  if (paused_ || !playing_ || !data_ || !stream_) return;
  paused_ = 1;
  plat::MidiStream* stream = stream_.get();
  lock.unlock();
  stream->pause();
}

void CMidiStreamPlayer::Resume() {
  Lock lock(lock_);
  FinishEnd(lock);
  if (!paused_ || !playing_ || !data_ || !stream_) return;
  paused_ = 0;
  plat::MidiStream* stream = stream_.get();
  lock.unlock();
  stream->restart();
}

int CMidiStreamPlayer::Stop(int reopen) {
  Lock lock(lock_);
  end_pending_ = false;  // this stop does what the end would do
  return StopLocked(lock, reopen);
}

int CMidiStreamPlayer::IsPlaying() {
  Lock lock(lock_);
  FinishEnd(lock);
  return int(playing_);
}

void CMidiStreamPlayer::FinishEnd(Lock& lock) {
  if (!end_pending_) return;
  end_pending_ = false;
  StopLocked(lock, 1);
}

int CMidiStreamPlayer::StopLocked(Lock& lock, int reopen) {
  if (playing_ || state_ != MIDI_STATE_STOPPED) {
    paused_ = 0;
    playing_ = 0;
    if (state_ != MIDI_STATE_STOPPED && state_ != MIDI_STATE_ENDING) state_ = MIDI_STATE_STOPPING;
    plat::MidiStream* stream = stream_.get();
    lock.unlock();
    if (stream) {
      // A refill that saw the player still playing finishes queueing first,
      // so the stop below hands its buffer back too.
      { std::lock_guard<std::mutex> fence(refill_fence_); }
      stream->stop();
      stream->reset();
    }
    lock.lock();
    // The buffers come back within milliseconds; the wait is only a guard.
    while (state_ != MIDI_STATE_STOPPED) {
      if (buffers_out_ == 0) {
        state_ = MIDI_STATE_STOPPED;
        break;
      }
      lock.unlock();
      const bool returned = buffer_return_.wait_for(kBufferReturnWaitMs);
      lock.lock();
      if (!returned) state_ = MIDI_STATE_STOPPED;
    }
  }
  if (state_ != MIDI_STATE_STOPPED) return 1;
  state_ = MIDI_STATE_IDLE;
  // The stream closes before the buffers go: its close returns once its
  // thread has ended, so no callback reads a buffer or this player after it.
  std::unique_ptr<plat::MidiStream> stream = std::move(stream_);
  lock.unlock();
  stream.reset();
  lock.lock();
  buffers_out_ = 0;
  FreeBuffers();
  if (!reopen) return 1;
  return Reopen(lock);
}

// Opens the stream again, rewound unless looping.  The rewind comes first:
// filled before it, the new buffers would begin a restart with the music
// from where the stop left it.
int CMidiStreamPlayer::Reopen(Lock& lock) {
  if (!looping_) {
    Rewind();
    bytes_played_ = 0;
    status_ = 0;
  }
  return StartLocked(lock);
}

uint32_t CMidiStreamPlayer::GetState() {
  Lock lock(lock_);
  return state_;
}

uint32_t CMidiStreamPlayer::GetTempo() {
  Lock lock(lock_);
  return tempo_;
}

uint32_t CMidiStreamPlayer::GetBufferTimeLimit() {
  Lock lock(lock_);
  return buffer_time_limit_;
}

uint32_t CMidiStreamPlayer::GetChannelVolume(uint32_t channel) {
  Lock lock(lock_);
  return channel < channel_volumes_.size() ? channel_volumes_[channel] : 0;
}

const MidiStreamBuffer* CMidiStreamPlayer::GetBuffer(uint32_t index) const {
  return index < buffers_.size() ? &buffers_[index] : nullptr;
}

void CMidiStreamPlayer::MidiStreamProc(CMidiStreamPlayer* player, uint32_t message,
                                       plat::MidiBuffer* header) {
  switch (message) {
    case plat::kMidiOpen:
      player->OnStreamOpen();
      break;
    case plat::kMidiClose:
      player->OnStreamClose();
      break;
    case plat::kMidiDone:
      player->OnDone(header);
      break;
    case plat::kMidiPosition:
      if (header && header->bytes_recorded >= sizeof(MidiStreamEvent) &&
          header->offset <= header->bytes_recorded - sizeof(MidiStreamEvent)) {
        MidiStreamEvent event;
        std::memcpy(&event, header->data + header->offset, sizeof event);
        player->OnPositionCallback(header, &event);
      }
      break;
    default:
      break;
  }
}

void CMidiStreamPlayer::OnStreamError(uint32_t) {}
void CMidiStreamPlayer::OnParseError(uint32_t, const char*) {}
void CMidiStreamPlayer::OnStreamOpen() {}
void CMidiStreamPlayer::OnStreamClose() {}

// Marks the end of the music once the last buffer is back; the stop, reopen
// and rewind run at the main thread's next call.  The caller holds the lock.
void CMidiStreamPlayer::EndIfAllBack() {
  if (buffers_out_ != 0) return;
  state_ = MIDI_STATE_STOPPED;
  end_pending_ = true;
  buffer_return_.set();
}

void CMidiStreamPlayer::OnDone(plat::MidiBuffer* header) {
  Lock lock(lock_);
  if (buffers_out_ > 0) --buffers_out_;
  if (state_ == MIDI_STATE_STOPPED) return;
  ++free_buffers_;
  if (state_ == MIDI_STATE_ENDING) {
    EndIfAllBack();
    return;
  }
  if (state_ == MIDI_STATE_STOPPING) {
    if (buffers_out_ == 0) {
      state_ = MIDI_STATE_STOPPED;
      buffer_return_.set();
    }
    return;
  }
  bytes_played_ += header->bytes_recorded;
  if (!playing_ || free_buffers_ == 0) return;

  lock.unlock();
  std::lock_guard<std::mutex> fence(refill_fence_);
  lock.lock();
  if (state_ != MIDI_STATE_IDLE || !playing_ || !stream_) return;  // a stop came first
  MidiStreamBuffer& b = buffers_[current_buffer_];
  ResetBuffer(&b);
  const int result = FillBuffer(0, &b);
  // A track that cannot be read ends the music as the end of the data does:
  // what was converted before it still plays, and the next fill ends.
  const bool partial = result == MIDI_FILL_UNREADABLE && b.bytes_used > 0;
  if (result != MIDI_FILL_OK && !partial) {
    state_ = MIDI_STATE_ENDING;
    EndIfAllBack();
    return;
  }
  b.header.bytes_recorded = b.bytes_used;
  plat::MidiStream* stream = stream_.get();
  ++buffers_out_;
  lock.unlock();
  const bool queued = stream->queue(&b.header);
  lock.lock();
  if (queued) {
    current_buffer_ = (current_buffer_ + 1) % 2;
    --free_buffers_;
  } else {
    --buffers_out_;
    OnStreamError(kStreamFailed);
  }
}

void CMidiStreamPlayer::OnPositionCallback(plat::MidiBuffer*, const MidiStreamEvent* event) {
  const uint32_t word = event->event;
  if ((word & 0x80000000u) || (word >> 24 & 0x3F) != 0) return;  // not a short message
  if ((word & 0xF0) != 0xB0 || (word >> 8 & 0xFF) != 7) return;
  const uint32_t channel = word & 0x0F;
  const uint32_t volume = (word >> 16 & 0x7F) * 100 / 127;
  plat::Hwnd owner;
  {
    Lock lock(lock_);
    if (channel >= channel_volumes_.size()) return;
    channel_volumes_[channel] = volume;
    owner = owner_;
  }
  if (owner && plat::is_window(owner))
    plat::post_message(owner, WM_MIDI_VOLUME, reinterpret_cast<uintptr_t>(this),
                       channel | volume << 16);
}
