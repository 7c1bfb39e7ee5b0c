// The music module's MIDI player: the standard MIDI file player joins here.
#include "engine/render/music_module.h"

std::unique_ptr<MusicMidiPlayer> MakeMidiStreamPlayer(plat::AudioDevice&) { return nullptr; }
