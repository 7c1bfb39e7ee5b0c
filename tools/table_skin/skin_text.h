// The characters of a GBK text, each one or two bytes.
#pragma once

#include <string>
#include <vector>

std::vector<std::string> SplitGbk(const char* text);
