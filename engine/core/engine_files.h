// File and path helpers of the engine and the game.  Paths are the program's
// GBK, Windows-shaped paths: '\' and '/' both separate folders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// The program folder, ending in a separator.
std::string GetModuleDirectory();
std::string MakeModulePath(std::string_view relative);

// The file's bytes with one NUL after them (size excludes it).  Null for an
// empty path; null with a daily-log line for a file that does not open.
std::unique_ptr<uint8_t[]> ReadWholeFile(std::string_view path, uint32_t* size);
// Replaces the file whole (readers never see half of it); 1 or 0.
int WriteWholeFile(std::string_view path, const void* data, size_t size);

// A-Z to a-z, leaving both bytes of every double-byte character alone.
void LowerCaseAscii(std::string& text);
// ".png" of "folder\Card.PNG"; "" when the name has no dot.
std::string GetFileExtLower(std::string_view path);
// "Card" of "folder\Card.PNG".
std::string GetFileNameOnly(std::string_view path);
// "Card.png" of "folder\Card.PNG".
std::string SplitPathLower(std::string_view path);

int FileExists(std::string_view path);
int FileExistsInProgramDir(std::string_view relative);
// 1 when every folder of the path exists (or, with `create`, was made).
int CreateDirectoryTree(std::string_view path, int create);

int StringToInt(const char* text);
// "mm:ss" up to an hour inclusive, "hh:mm:ss" beyond.
std::string FormatDuration(uint32_t ms);
