#include "tools/table_skin/skin_music.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "tools/smf/smf_writer.h"

namespace {

constexpr uint16_t kDivision = 480;  // ticks a quarter
constexpr uint32_t kEighth = kDivision / 2;
constexpr uint32_t kBar = kDivision * 4;
constexpr uint32_t kQuarterUs = 600000;  // 100 beats a minute

// A chord by its root (a note of the octave from C3) and whether its third
// is minor.
struct Chord {
  int root;
  bool minor;
};
constexpr Chord C{48, false}, Dm{50, true}, Em{52, true}, F{53, false}, G{55, false},
    Am{57, true};

// Two eight-bar halves: the first states the tune over I-vi-IV-V, the second
// answers it and turns back on the dominant for the loop.
constexpr std::array<Chord, 16> kChords = {C, Am, F, G, C, Am, Dm, G,
                                           F, G, Em, Am, F, G, C, G};

// The melody, bar by bar, as {note, eighths}; every bar fills eight eighths.
struct Step {
  int note;
  int eighths;
};
constexpr Step kEnd{0, 0};
constexpr Step kMelody[16][6] = {
    {{76, 2}, {79, 2}, {77, 1}, {76, 1}, {74, 2}, kEnd},
    {{72, 3}, {74, 1}, {76, 4}, kEnd},
    {{77, 2}, {81, 2}, {79, 1}, {77, 1}, {76, 2}, kEnd},
    {{74, 6}, {71, 2}, kEnd},
    {{72, 2}, {76, 2}, {79, 2}, {84, 2}, kEnd},
    {{81, 2}, {79, 1}, {76, 1}, {72, 2}, {76, 2}, kEnd},
    {{77, 2}, {74, 2}, {77, 1}, {81, 1}, {79, 2}, kEnd},
    {{79, 4}, {74, 2}, {71, 2}, kEnd},
    {{81, 2}, {84, 2}, {81, 1}, {79, 1}, {77, 2}, kEnd},
    {{79, 3}, {77, 1}, {74, 4}, kEnd},
    {{76, 2}, {79, 2}, {83, 2}, {79, 2}, kEnd},
    {{81, 6}, {76, 2}, kEnd},
    {{77, 2}, {76, 2}, {74, 2}, {72, 2}, kEnd},
    {{74, 2}, {79, 2}, {77, 1}, {76, 1}, {74, 2}, kEnd},
    {{76, 2}, {74, 1}, {72, 1}, {72, 4}, kEnd},
    {{74, 4}, {71, 2}, {67, 2}, kEnd},
};

// General MIDI programs (numbered from 0) and the channels that play them.
struct Voice {
  uint8_t channel, program, volume, pan;
};
constexpr Voice kFlute{0, 73, 100, 70}, kPiano{1, 0, 78, 54}, kBass{2, 32, 96, 64},
    kStrings{3, 48, 52, 80};

struct Note {
  uint32_t on, off;
  uint8_t key, velocity;
};

// One instrument's track: its name, program, volume, pan and a touch of
// reverb, then its notes with each note's end before any start at the same
// tick, closed at the end of the last bar.
smf::SmfTrack VoiceTrack(const Voice& v, std::vector<Note> notes) {
  struct Event {
    uint32_t tick;
    bool on;
    uint8_t key, velocity;
  };
  std::vector<Event> events;
  for (const Note& n : notes) {
    events.push_back({n.on, true, n.key, n.velocity});
    events.push_back({n.off, false, n.key, 0});
  }
  std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
    return a.tick != b.tick ? a.tick < b.tick : (!a.on && b.on);
  });
  const uint8_t ch = v.channel;
  smf::SmfTrack t;
  t.event(0, {uint8_t(0xC0 | ch), v.program});
  t.event(0, {uint8_t(0xB0 | ch), 7, v.volume});
  t.event(0, {uint8_t(0xB0 | ch), 10, v.pan});
  t.event(0, {uint8_t(0xB0 | ch), 91, 40});
  uint32_t now = 0;
  for (const Event& e : events) {
    t.event(e.tick - now, {uint8_t((e.on ? 0x90 : 0x80) | ch), e.key, e.velocity});
    now = e.tick;
  }
  return t.end(kBar * kChords.size() - now);
}

std::vector<Note> MelodyNotes() {
  std::vector<Note> notes;
  for (size_t bar = 0; bar < kChords.size(); ++bar) {
    uint32_t tick = uint32_t(bar) * kBar;
    for (const Step* s = kMelody[bar]; s->eighths; ++s) {
      const uint32_t length = uint32_t(s->eighths) * kEighth;
      // The bar's first note leans a little; a short gap keeps notes apart.
      const uint8_t velocity = tick % kBar == 0 ? 92 : 80;
      notes.push_back({tick, tick + length - 20, uint8_t(s->note), velocity});
      tick += length;
    }
  }
  return notes;
}

std::array<int, 3> Triad(const Chord& c) { return {c.root, c.root + (c.minor ? 3 : 4), c.root + 7}; }

// Broken chords in eighths: root, fifth, third above, fifth, and again an
// octave up at the bar's middle.
std::vector<Note> PianoNotes() {
  std::vector<Note> notes;
  for (size_t bar = 0; bar < kChords.size(); ++bar) {
    const std::array<int, 3> t = Triad(kChords[bar]);
    const int pattern[8] = {t[0], t[2], t[1] + 12, t[2], t[0] + 12, t[2], t[1] + 12, t[2]};
    for (int i = 0; i < 8; ++i) {
      const uint32_t on = uint32_t(bar) * kBar + uint32_t(i) * kEighth;
      notes.push_back({on, on + kEighth * 2, uint8_t(pattern[i]), uint8_t(i % 4 == 0 ? 64 : 52)});
    }
  }
  return notes;
}

// The root on the first beat, the fifth on the third, an octave below the
// chords.
std::vector<Note> BassNotes() {
  std::vector<Note> notes;
  for (size_t bar = 0; bar < kChords.size(); ++bar) {
    const int root = kChords[bar].root - 12;
    const uint32_t start = uint32_t(bar) * kBar;
    notes.push_back({start, start + kDivision * 2 - 30, uint8_t(root), 90});
    notes.push_back({start + kDivision * 2, start + kBar - 30, uint8_t(root + 7), 78});
  }
  return notes;
}

// The triad held for the whole bar, softly, an octave above the chords' root.
std::vector<Note> StringNotes() {
  std::vector<Note> notes;
  for (size_t bar = 0; bar < kChords.size(); ++bar) {
    const uint32_t start = uint32_t(bar) * kBar;
    for (int key : Triad(kChords[bar]))
      notes.push_back({start, start + kBar, uint8_t(key + 12), 48});
  }
  return notes;
}

}  // namespace

std::vector<uint8_t> DefaultMusic() {
  smf::SmfTrack conductor;
  conductor.event(0, {0xFF, 0x58, 0x04, 4, 2, 24, 8});  // 4/4
  conductor.tempo(0, kQuarterUs);
  conductor.end(kBar * kChords.size());
  return smf::make_smf(1, kDivision,
                       {conductor, VoiceTrack(kFlute, MelodyNotes()),
                        VoiceTrack(kPiano, PianoNotes()), VoiceTrack(kBass, BassNotes()),
                        VoiceTrack(kStrings, StringNotes())});
}
