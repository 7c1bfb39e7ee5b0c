// The program's command line as one text, and the rule that turns argument
// lists into such a text and back.  The rule: arguments are joined with single
// blanks; an argument that is empty or holds a blank is put in double quotes.
// Splitting undoes it: blanks separate, double quotes group (an empty pair is
// an empty argument), there are no escapes.  An argument holding '"' cannot
// round-trip, so callers replace quotes in the text fields they put in a line.
// Every text is GBK (a GBK trail byte is never a blank or a quote).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace plat {

// The arguments after the program's own path, joined by the rule.
std::string command_tail();
// The program's own path, quoted, then a blank and the tail (when there is one).
std::string full_command_line();
std::vector<std::string> split_command_line(std::string_view line);
std::string join_command_line(const std::vector<std::string>& arguments);

// The arguments the program was started with (without its path), GBK.  Read
// from the process by default; main or a test may set them.
const std::vector<std::string>& command_arguments();
void set_command_arguments(std::vector<std::string> arguments);

}  // namespace plat
