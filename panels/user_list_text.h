// Small readers the user list shares between its rows and its menu: a
// record's sex word and a text cut to a column's byte width.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "shell/hall_records.h"

// Word 17 (byte 68) of a user record carries the sex: 1 female, 0 male.
inline int32_t UserSex(const UserRecord& user) { return user.word17; }

// TruncateWithEllipsis into a string: the text as it fits `n` bytes with its
// NUL, whole when shorter, else cut on a character boundary and ended with "..".
std::string CutWithDots(std::string_view text, int n);
