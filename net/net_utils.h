// Small services of the network library.
#pragma once

// When `text` (a 32-byte buffer) holds an empty string, fills it with 30
// lowercase hexadecimal digits of fresh UUID bytes, NUL-padded, and returns 1;
// otherwise returns 0 and leaves it unchanged.
int EnsureUuidString(char* text);
