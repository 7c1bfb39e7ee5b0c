// The default skin's background music: a short looping tune in C major that
// the music module plays (as "default") while the player's music switch is on.
#pragma once

#include <cstdint>
#include <vector>

// The resource the game view asks the music module for.
inline constexpr const char* kDefaultMusicName = "default";

// A Standard MIDI File (format 1: a tempo track and four instrument tracks,
// 16 bars at 100 beats a minute, about 38 seconds) whose last bar leads back
// to its first, so played again from the start it loops without a seam.
std::vector<uint8_t> DefaultMusic();
