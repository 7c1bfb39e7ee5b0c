// The card table's view of the chat's emoticon codes: the chat bubbles by
// the player boards recognise a code by these names.  They are views of the
// one code table the side panels' chat display reads, in its order, so the
// two can never differ.
#pragma once

#include <array>
#include <string_view>

#include "panels/emoticon_code_table.h"

using EmoticonNameTable = std::array<std::string_view, EMOTICON_CODE_COUNT>;

// The names over the code table; run once to fill `EmoticonNames`.
EmoticonNameTable InitEmoticonNames();

// "#" and two characters each, five GBK bytes; filled before main runs and
// never changed.
extern const EmoticonNameTable EmoticonNames;
