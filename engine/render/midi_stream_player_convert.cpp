// The file's parser and the converter from track events to stream buffers.
#include <cstring>
#include <new>

#include "engine/render/midi_stream_player.h"

namespace {

constexpr uint32_t kStatusDone = 1;
constexpr uint32_t kStatusStuck = 2;
constexpr uint32_t kStatusPending = 4;

constexpr uint8_t kMetaEndOfTrack = 0x2F;
constexpr uint8_t kMetaTempo = 0x51;

uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }
uint32_t be16(const uint8_t* p) { return uint32_t(p[0]) << 8 | p[1]; }

bool is_end_of_track(const MidiTrackEvent& e) { return e.status == 0xFF && e.data1 == kMetaEndOfTrack; }

}  // namespace

// Puts a track at its first event: a track of length 0 has ended, any other
// reads its first delta time.  A track whose bytes run out there has ended
// too (otherwise its empty read would stop the whole converter).
static bool InitTrack(CMidiStreamPlayer* player, MidiTrackState* t) {
  t->pos = t->start;
  t->running_status = 0;
  t->next_tick = 0;
  t->flags = 0;
  if (t->length == 0) {
    t->flags = MIDI_TRACK_ENDED;
    return true;
  }
  if (!player->ReadVarLen(t, &t->next_tick)) return false;
  if (t->pos == t->start + t->length) t->flags = MIDI_TRACK_ENDED;
  return true;
}

int CMidiStreamPlayer::ParseFile(const uint8_t* data, uint32_t size) {
  if (size < 14 || std::memcmp(data, "MThd", 4) != 0 || be32(data + 4) != 6) return 0;
  format_ = be16(data + 8);
  track_count_ = be16(data + 10);
  division_ = be16(data + 12);
  tracks_.assign(track_count_, MidiTrackState{});
  uint32_t at = 14;
  for (MidiTrackState& t : tracks_) {
    if (size - at < 8 || std::memcmp(data + at, "MTrk", 4) != 0) return 0;
    const uint32_t length = be32(data + at + 4);
    at += 8;
    if (length > size - at) return 0;
    t.length = length;
    t.start = data + at;
    at += length;
    if (!InitTrack(this, &t)) return 0;
  }
  return 1;
}

int CMidiStreamPlayer::Rewind() {
  std::lock_guard<plat::RecursiveLock> lock(lock_);
  last_tick_ = 0;
  for (MidiTrackState& t : tracks_)
    if (!InitTrack(this, &t)) return 0;
  return 1;
}

int CMidiStreamPlayer::ReadVarLen(MidiTrackState* track, uint32_t* value) {
  if (track->flags & MIDI_TRACK_ENDED) return 0;
  const uint8_t* end = track->start + track->length;
  uint32_t v = 0;
  uint8_t b;
  do {
    if (track->pos >= end) return 0;
    b = *track->pos++;
    v = v << 7 | (b & 0x7F);
  } while (b & 0x80);
  *value = v;
  return 1;
}

int CMidiStreamPlayer::ReadEvent(uint32_t index, MidiTrackEvent* event) {
  MidiTrackState& t = tracks_[index];
  const uint8_t* end = t.start + t.length;
  if ((t.flags & MIDI_TRACK_ENDED) || t.pos >= end) return 0;
  const uint8_t* const saved_pos = t.pos;
  const uint8_t saved_status = t.running_status;
  auto fail = [&](const char* text) {
    if (text) OnParseError(index, text);
    t.pos = saved_pos;
    t.running_status = saved_status;
    event->data.reset();
    return 0;
  };
  // Variable data (SysEx, meta): the length is checked against the rest of
  // the track before anything is allocated.
  auto read_data = [&](const char* truncated_length, const char* truncated) -> const char* {
    uint32_t length;
    if (!ReadVarLen(&t, &length)) return truncated_length;
    if (length > uint32_t(end - t.pos)) return truncated;
    event->length = length;
    if (length == 0) return nullptr;
    event->data.reset(new (std::nothrow) uint8_t[length]);
    if (!event->data) return "Out of memory during malloc call";
    std::memcpy(event->data.get(), t.pos, length);
    t.pos += length;
    return nullptr;
  };

  *event = MidiTrackEvent{};
  const uint8_t b = *t.pos++;
  if (b < 0x80) {
    if (t.running_status == 0) return fail("Reference to missing running status.");
    event->status = t.running_status;
    event->data1 = b;
    event->length = 2;
    const uint8_t kind = event->status & 0xF0;
    if (kind != 0xC0 && kind != 0xD0) {
      if (t.pos >= end) return fail(nullptr);
      event->data2 = *t.pos++;
      event->length = 3;
    }
  } else if (b == 0xF0 || b == 0xF7) {
    event->status = b;
    if (const char* error = read_data("SysEx event truncated (length)", "SysEx event truncated"))
      return fail(error);
  } else if (b == 0xFF) {
    event->status = b;
    if (t.pos >= end) return fail("Meta event truncated (length)");
    event->data1 = *t.pos++;
    if (const char* error = read_data("Meta event truncated (length)", "Meta event truncated"))
      return fail(error);
    if (event->data1 == kMetaEndOfTrack) t.flags |= MIDI_TRACK_ENDED;
  } else if (b > 0xF0) {
    return fail(nullptr);
  } else {
    t.running_status = b;
    event->status = b;
    const uint32_t data_bytes = (b & 0xF0) == 0xC0 || (b & 0xF0) == 0xD0 ? 1 : 2;
    if (uint32_t(end - t.pos) < data_bytes) return fail(nullptr);
    event->data1 = *t.pos++;
    if (data_bytes == 2) event->data2 = *t.pos++;
    event->length = data_bytes + 1;
  }

  event->tick = t.next_tick;
  if (!(t.flags & MIDI_TRACK_ENDED)) {
    // A track whose bytes end after an event has ended: its last event (often
    // a note off) still plays.
    if (t.pos == end) {
      t.flags |= MIDI_TRACK_ENDED;
    } else {
      uint32_t delta;
      if (!ReadVarLen(&t, &delta)) return fail(nullptr);
      t.next_tick += delta;
      if (t.pos == end) t.flags |= MIDI_TRACK_ENDED;
    }
  }
  return 1;
}

void CMidiStreamPlayer::ReleaseEvent(MidiTrackEvent* event) { event->data.reset(); }

void CMidiStreamPlayer::WriteEvent(MidiStreamBuffer* buffer, uint32_t delta, uint32_t word) {
  uint8_t* p = buffer->header.data + buffer->write_offset + buffer->bytes_used;
  const uint32_t record[3] = {delta, 0, word};
  std::memcpy(p, record, sizeof record);
  buffer->bytes_used += MIDI_EVENT_SIZE;
}

int CMidiStreamPlayer::AddEventToBuffer(MidiTrackEvent* event, MidiStreamBuffer* buffer) {
  std::lock_guard<plat::RecursiveLock> lock(lock_);
  if (buffer->bytes_used == 0) buffer->first_tick = last_tick_;
  // A buffer takes one more event after the first one found beyond the limit.
  if (last_tick_ - buffer->first_tick > buffer_time_limit_) {
    if (buffer->time_limit_mark) {
      buffer->time_limit_mark = 0;
      return MIDI_FILL_BUFFER_FULL;
    }
    buffer->time_limit_mark = 1;
  }

  const bool channel = event->status < 0xF0;
  const bool tempo = event->status == 0xFF && event->data1 == kMetaTempo;
  // Room is checked before anything is written or the time moves on, so an
  // event that waits for the next buffer keeps its delta and its data.
  const uint32_t room = buffer->capacity - buffer->bytes_used;
  if (insert_tempo_ && room < MIDI_EVENT_SIZE) return MIDI_FILL_BUFFER_FULL;
  const uint32_t need = (insert_tempo_ && tempo_ ? MIDI_EVENT_SIZE : 0) +
                        (channel || tempo ? MIDI_EVENT_SIZE : 0);
  if (need > room) return MIDI_FILL_BUFFER_FULL;

  if (insert_tempo_) {
    insert_tempo_ = 0;
    if (tempo_) WriteEvent(buffer, 0, (tempo_ * 100 / tempo_scale_) | plat::kMidiEventTempo);
  }
  // Deltas count from the last event written: an event that is dropped
  // leaves the time as it is, or every later event would play early.
  const uint32_t delta = event->tick - last_tick_;
  const bool tempo_valid =
      tempo && event->length >= 3 && (event->data[0] | event->data[1] | event->data[2]) != 0;
  if (channel || tempo_valid) last_tick_ = event->tick;

  if (channel) {
    uint32_t word = event->status | uint32_t(event->data1) << 8 | uint32_t(event->data2) << 16;
    if ((event->status & 0xF0) == 0xB0 && event->data1 == 7) word |= plat::kMidiEventCallback;
    WriteEvent(buffer, delta, word);
    return MIDI_FILL_OK;
  }
  if (event->status == 0xF0 || event->status == 0xF7) {  // dropped
    ReleaseEvent(event);
    return MIDI_FILL_OK;
  }
  // A tempo shorter than 3 bytes or of 0 would read past its data or divide
  // by zero: it is skipped like any other meta event.
  if (!tempo_valid) {
    ReleaseEvent(event);
    return MIDI_FILL_META_SKIPPED;
  }
  tempo_ = uint32_t(event->data[0]) << 16 | event->data[1] << 8 | event->data[2];
  WriteEvent(buffer, delta, (tempo_ * 100 / tempo_scale_) | plat::kMidiEventTempo);
  const uint64_t limit = uint64_t(division_) * 60000 / tempo_;
  buffer_time_limit_ = limit > UINT32_MAX ? UINT32_MAX : uint32_t(limit);
  ReleaseEvent(event);
  return MIDI_FILL_OK;
}

// Puts one event in; answers what FillBuffer answers, or -1 to choose again.
static int Placed(int result) {
  if (result == MIDI_FILL_OK || result == MIDI_FILL_META_SKIPPED) return -1;
  if (result == MIDI_FILL_BUFFER_FULL) return MIDI_FILL_BUFFER_FULL;
  return MIDI_FILL_ERROR;
}

int CMidiStreamPlayer::FillBuffer(int reset, MidiStreamBuffer* buffer) {
  std::lock_guard<plat::RecursiveLock> lock(lock_);
  buffer->bytes_used = 0;
  if (reset) {
    bytes_played_ = 0;
    status_ = 0;
    pending_ = MidiTrackEvent{};
    current_track_ = chosen_track_ = 0;
  }
  bool rewound = false;
  if (status_ & kStatusDone) {
    if (!looping_) return MIDI_FILL_END;
    Rewind();
    bytes_played_ = 0;
    status_ = 0;
    rewound = true;
  }
  if (status_ & kStatusStuck) return MIDI_FILL_STUCK;
  if (status_ & kStatusPending) {
    status_ &= ~kStatusPending;
    if (is_end_of_track(pending_)) {
      ReleaseEvent(&pending_);
    } else {
      const int r = Placed(AddEventToBuffer(&pending_, buffer));
      if (r == MIDI_FILL_BUFFER_FULL) {
        status_ |= kStatusPending;
        return MIDI_FILL_OK;
      }
      if (r != -1) return r;
    }
  }
  for (;;) {
    bool found = false;
    for (uint32_t i = 0; i < tracks_.size(); ++i) {
      current_track_ = i;
      const MidiTrackState& t = tracks_[i];
      if (t.flags & MIDI_TRACK_ENDED) continue;
      if (!found || t.next_tick < tracks_[chosen_track_].next_tick) chosen_track_ = i;
      found = true;
    }
    if (!found) {
      status_ |= kStatusDone;
      // Looping music with nothing to play would refill empty buffers for ever.
      if (rewound && buffer->bytes_used == 0) return MIDI_FILL_END;
      return MIDI_FILL_OK;
    }
    if (!ReadEvent(chosen_track_, &pending_)) {
      status_ |= kStatusStuck;
      return MIDI_FILL_UNREADABLE;
    }
    if (is_end_of_track(pending_)) {
      ReleaseEvent(&pending_);
      continue;
    }
    const int r = Placed(AddEventToBuffer(&pending_, buffer));
    if (r == MIDI_FILL_BUFFER_FULL) {
      status_ |= kStatusPending;
      return MIDI_FILL_OK;
    }
    if (r != -1) return r;
  }
}
