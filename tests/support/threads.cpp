/*
 * Counts threads by matching each task's comm entry under /proc/self/task.
 */
#include "tests/support/threads.h"

#include <dirent.h>

#include "tests/support/temp_folder.h"

namespace test {

int ThreadsNamed(const std::string& name) {
  DIR* tasks = opendir("/proc/self/task");
  if (!tasks) return -1;
  int n = 0;
  // An entry holds at most 15 bytes and a newline, so names alike that far count together.
  const std::string comm = name.substr(0, 15) + "\n";
  while (const dirent* task = readdir(tasks))
    if (task->d_name[0] != '.' &&
        read_text(std::string("/proc/self/task/") + task->d_name + "/comm") == comm)
      ++n;
  closedir(tasks);
  return n;
}

}  // namespace test
