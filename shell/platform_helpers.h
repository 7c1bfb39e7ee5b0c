// Small helpers the shell, the request sender and the panels share: the
// platform's shared ini (the machine id and the hall's program path), the
// hall's folder, wealth titles, colour texts, and the in-place '|' splitting
// and blank trimming of the command-line and entry-data parsers.  Texts are GBK.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The platform's shared ini, in plat::system_folder().
inline constexpr const char* kSharedIniFile = "qmtr.ini";
inline constexpr const char* kSharedIniSection = "SYSTEM";

// Removes blanks (' ' only) from both ends, moving the rest to the front.
char* TrimBlanks(char* text);

// Splits `text` in place at '|' into at most `max` fields whose starts go into
// `parts`.  When fields remain after the max-th, the '|' ending it becomes a
// NUL and `rest` (when given) points after it; else `rest` is null.  A null
// text or a max below 1 gives 0 fields and changes nothing.  An empty text is
// one empty field; a trailing '|' gives an empty last field.
int SplitAtBar(char* text, char** parts, int max, char** rest);

// Writes the physical addresses of the wired adapters, in order, into the
// buffer; only whole addresses that fit are written.  The number written, or
// -1 when the adapter list cannot be read.
int ReadEthernetAddresses(uint8_t* buffer, size_t size);

// The machine id (at most 31 characters) into a 32-byte `out`: the hex text
// of the adapter addresses, else the shared ini's UniqueID, else a new UUID's
// hex text, which is then stored as the UniqueID.
void GetMachineUniqueID(char* out);

// The shared ini's ExePath (at most 259 bytes), "" when absent.
std::string GetHallExePath();
// The folder of the hall's program, ending in a separator.  When ExePath is
// missing, empty, drive-prefixed or has no folder, the program's own folder
// (logged once), so nothing is ever read or written under the root folder.
std::string GetHallFolder();
// True when ExePath names a usable hall program (so it may be started).
bool HallExePathUsable();
// "<hall folder>Share\advert\domain.dat".
std::string GetAdvertDomainFile();

// The wealth title of an amount of silver into `out` (at least 11 bytes).
char* GetWealthTitle(int silver, char* out);

// Up to three blank-separated decimal numbers as a COLORREF (red in the low
// byte); a missing number repeats the one before; the default for "".
uint32_t ParseRgbText(const char* text, uint32_t default_colour);

std::string IntToText(int n);

namespace plat {
class AudioDevice;
}
// The device the program's sounds play on (the application's); null: none.
void SetSoundOutput(plat::AudioDevice* device);
// Plays the program's "sound" resource `id` once from memory, beside what
// plays already (the flags of the old sound call change nothing here).  1
// when it plays; 0 for an unknown id, an unreadable sound or no device.
int PlaySoundResource(int id, uint32_t flags);
