// Plays one standard MIDI file held in memory through a timed MIDI stream:
// the tracks are merged by tick and converted a little at a time into two
// 1024-byte buffers of stream events, each refilled as the stream hands it
// back.  The music module makes one player per MIDI resource and drives it
// with Restart, Pause, Stop and IsPlaying.
//
// The stream's callbacks (OnDone, OnPositionCallback) run beside the main
// thread; every field they share is guarded by one lock that is never held
// while the stream is called.  The end of the music is finished on the main
// thread, at the player's next call (the music module asks IsPlaying often).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/event.h"
#include "platform/message_queue.h"
#include "platform/midi_stream.h"

// Posted to the owner window when a channel's volume changes: wParam the
// player, lParam channel | volume << 16 (percent).
constexpr uint32_t WM_MIDI_VOLUME = 1047;

constexpr uint32_t MIDI_BUFFER_SIZE = 1024;
constexpr uint32_t MIDI_EVENT_SIZE = 12;  // {delta, stream id 0, event word}

// FillBuffer and AddEventToBuffer answers.
constexpr int MIDI_FILL_OK = 0;               // buffer ready, more to come
constexpr int MIDI_FILL_ERROR = 1;            // anything else
constexpr int MIDI_FILL_UNREADABLE = -101;    // a track could not be read
constexpr int MIDI_FILL_STUCK = -102;         // after an unreadable track
constexpr int MIDI_FILL_END = -103;           // no more data
constexpr int MIDI_FILL_BUFFER_FULL = -104;   // the event waits for the next buffer
constexpr int MIDI_FILL_META_SKIPPED = -105;  // a meta event that is not played

// Player states.
constexpr uint32_t MIDI_STATE_IDLE = 0;  // idle or playing: the playing flag tells
constexpr uint32_t MIDI_STATE_STOPPING = 100;
constexpr uint32_t MIDI_STATE_STOPPED = 200;
constexpr uint32_t MIDI_STATE_ENDING = 300;  // data ran out; waiting for the last buffers

constexpr uint32_t MIDI_TRACK_ENDED = 1;

struct MidiTrackState {
  uint32_t flags = 0;  // MIDI_TRACK_ENDED
  uint32_t length = 0;
  const uint8_t* start = nullptr;
  const uint8_t* pos = nullptr;
  uint32_t next_tick = 0;  // absolute tick of the track's next event
  uint8_t running_status = 0;
};

struct MidiTrackEvent {
  uint32_t tick = 0;
  uint8_t status = 0;
  uint8_t data1 = 0;  // the meta type for meta events
  uint8_t data2 = 0;
  uint32_t length = 0;  // 2 or 3 for channel messages, else the data length
  std::unique_ptr<uint8_t[]> data;  // SysEx and meta events with data
};

// One stream buffer: the header the stream sees, then the fill state.
struct MidiStreamBuffer {
  plat::MidiBuffer header;
  std::unique_ptr<uint8_t[]> storage;
  uint32_t write_offset = 0;
  uint32_t capacity = MIDI_BUFFER_SIZE;
  uint32_t bytes_used = 0;
  uint32_t first_tick = 0;  // tick of the buffer's first event
  uint32_t time_limit_mark = 0;
};

// One played stream event: delta ticks, stream id, event word.
struct MidiStreamEvent {
  uint32_t delta = 0;
  uint32_t stream_id = 0;
  uint32_t event = 0;
};

class CMidiStreamPlayer {
 public:
  CMidiStreamPlayer();
  virtual ~CMidiStreamPlayer();
  CMidiStreamPlayer(const CMidiStreamPlayer&) = delete;
  CMidiStreamPlayer& operator=(const CMidiStreamPlayer&) = delete;

  // Takes the file image (also when refusing it).  1, or 0 when a file is
  // already open, the file is malformed or the stream cannot start.  The
  // stream stays paused until Restart.
  int Open(std::unique_ptr<uint8_t[]> data, uint32_t size, plat::Hwnd owner = 0);
  int Start();
  // Plays from the beginning (or resumes a paused player); `loop` makes the
  // converter start again at the end of the data.
  int Restart(int loop);
  void Pause();
  void Resume();
  int Stop(int reopen);
  int Rewind();
  // The music module's is-playing test: 1 while the stream runs.
  int IsPlaying();

  // The converter, in the order it runs.
  int FillBuffer(int reset, MidiStreamBuffer* buffer);
  int ReadVarLen(MidiTrackState* track, uint32_t* value);
  int ReadEvent(uint32_t track, MidiTrackEvent* event);
  int AddEventToBuffer(MidiTrackEvent* event, MidiStreamBuffer* buffer);
  void FreeBuffers();

  // Read by tests and the music module.
  uint32_t GetState();
  uint32_t GetTempo();
  uint32_t GetBufferTimeLimit();
  uint32_t GetChannelVolume(uint32_t channel);
  uint32_t GetTrackCount() const { return track_count_; }
  uint32_t GetDivision() const { return division_; }
  // The two stream buffers (valid between Start and the next Stop).
  const MidiStreamBuffer* GetBuffer(uint32_t index) const;

  // The stream's callback: open, close, done and position to the hooks.
  static void MidiStreamProc(CMidiStreamPlayer* player, uint32_t message,
                             plat::MidiBuffer* header);

 protected:
  virtual void OnStreamError(uint32_t result);
  virtual void OnParseError(uint32_t track, const char* text);
  virtual void OnStreamOpen();
  virtual void OnStreamClose();
  virtual void OnDone(plat::MidiBuffer* header);
  virtual void OnPositionCallback(plat::MidiBuffer* header, const MidiStreamEvent* event);

 private:
  int ParseFile(const uint8_t* data, uint32_t size);
  int StopLocked(std::unique_lock<plat::RecursiveLock>& lock, int reopen);
  int StartLocked(std::unique_lock<plat::RecursiveLock>& lock);
  int Reopen(std::unique_lock<plat::RecursiveLock>& lock);
  void FinishEnd(std::unique_lock<plat::RecursiveLock>& lock);
  void EndIfAllBack();
  void ResetBuffer(MidiStreamBuffer* buffer);
  void ReleaseEvent(MidiTrackEvent* event);
  void WriteEvent(MidiStreamBuffer* buffer, uint32_t delta, uint32_t word);

  uint32_t data_size_ = 0;
  std::unique_ptr<uint8_t[]> data_;
  uint32_t format_ = 0;
  uint32_t track_count_ = 0;
  uint32_t division_ = 0;
  uint32_t playing_ = 0;
  std::unique_ptr<plat::MidiStream> stream_;
  uint32_t bytes_played_ = 0;
  uint32_t looping_ = 0;
  uint32_t last_tick_ = 0;
  uint32_t buffer_time_limit_ = 0;
  uint32_t tempo_ = 0;
  uint32_t tempo_scale_ = 100;
  uint32_t insert_tempo_ = 0;
  uint32_t current_buffer_ = 0;
  int32_t free_buffers_ = 0;
  uint32_t paused_ = 0;
  uint32_t state_ = MIDI_STATE_IDLE;
  plat::Event buffer_return_{plat::Reset::automatic, false};  // "Wait For Buffer Return"
  plat::Hwnd owner_ = 0;
  std::vector<MidiTrackState> tracks_;
  std::vector<uint32_t> channel_volumes_;
  std::vector<MidiStreamBuffer> buffers_;

  // Converter scratch.
  uint32_t current_track_ = 0;
  uint32_t chosen_track_ = 0;
  uint32_t status_ = 0;  // 1 done, 2 stuck, 4 event pending
  MidiTrackEvent pending_;

  // The data ran out and the last buffers came back: the stop, reopen and
  // rewind that follow run on the main thread.
  bool end_pending_ = false;
  uint32_t buffers_out_ = 0;  // buffers on the stream

  plat::RecursiveLock lock_;  // the fields above, shared with the callbacks
  // Held across a refill's queueing so Stop can wait out a refill in flight.
  std::mutex refill_fence_;
};
