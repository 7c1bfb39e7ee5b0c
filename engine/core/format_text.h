// Text built printf-style, for the lines and labels the program shows.  The
// result is as long as the format makes it: nothing is cut, so a GBK
// character can never be split at a buffer's end.
#pragma once

#include <string>

std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
