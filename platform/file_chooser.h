// The open-file dialog.  The interactive backend runs `yad --file` (GTK 3)
// from an argument vector and waits for it as a serviced wait: no message,
// timer or tick of the program runs until the user has chosen.  The chooser
// dies with the program, and a terminate signal ends it (terminate_signal.h:
// nobody chose; once the program is ending none starts).  Headless,
// the chooser gives the next scripted answer, else cancel (journalled); a
// test that allows real processes runs the chooser program as found on PATH.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/message_queue.h"

namespace plat {

struct FileFilter {
  struct Entry {
    std::string name;      // "Rep file(*.tvrep)"
    std::string patterns;  // "*.tvrep", several separated by ';'
  };
  std::vector<Entry> entries;
  std::string file_name;  // the name offered at first ("" for none)

  // The system's filter text: name|patterns pairs, ended by "||".
  static FileFilter parse(std::string_view pairs);
};

// [ui] The chosen file's path (GBK), or nullopt when the user cancelled, no
// chooser program could start (logged), or the chosen name has no GBK form
// (logged).  `folder` (GBK, the program's paths) is where it opens.
std::optional<std::string> choose_file_to_open(Hwnd owner, const FileFilter& filter,
                                               std::string_view folder);

// The chooser program's arguments for a filter and an opening path (UTF-8).
std::vector<std::string> file_chooser_arguments(const FileFilter& filter,
                                                const std::string& start_path_utf8);

// Headless: the next chooser gives this answer (nullopt: cancel); answers
// are used in the order given, shutdown forgets the rest.
void queue_file_chooser_answer(std::optional<std::string> path);

}  // namespace plat
