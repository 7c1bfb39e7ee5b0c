// The program's folders, GBK and '/'-ended.
//   program: the folder of the executable (/proc/self/exe), or TAVREL_PROGRAM_DIR
//   data:    $XDG_DATA_HOME/tavrel/ (~/.local/share/tavrel/), or TAVREL_DATA_DIR;
//            also the per-user overlay for a program folder we cannot write
//   config:  $XDG_CONFIG_HOME/tavrel/ (~/.config/tavrel/), or TAVREL_CONFIG_DIR
#pragma once

#include <optional>
#include <string>

namespace plat {

struct Folders {
  std::string program;
  std::string program_file;  // the executable's file name, without folder
  std::string data;
  std::string config;
};

const Folders& folders();
// config + "system/": where the platform's shared ini files live.
std::string system_folder();

// Reads the environment and the executable's location again and forgets the
// listing caches.  Called by init and by test fixtures; not while other
// threads use the folders.
void reload_folders();

// Whether writes under the program folder go there (true) or to the per-user
// overlay under the data folder (false).  Probed by reload_folders.
bool program_folder_writable();
// Tests: force the answer (the probe cannot see read-only folders as root);
// nullopt returns to probing.
void force_program_folder_writable(std::optional<bool> writable);

}  // namespace plat
