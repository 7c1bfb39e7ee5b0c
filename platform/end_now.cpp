#include "platform/end_now.h"

#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <utility>
#include <vector>

namespace plat {
namespace {

struct Hooks {
  std::mutex mutex;
  uint32_t next_id = 1;
  std::vector<std::pair<uint32_t, EndHook>> list;
};
Hooks& hooks() {
  static Hooks* h = new Hooks;  // never destroyed: a thread may end the process at exit
  return *h;
}

std::mutex& ending_lock() {
  static std::mutex* m = new std::mutex;
  return *m;
}

}  // namespace

uint32_t add_end_hook(EndHook hook) {
  std::lock_guard<std::mutex> hold(hooks().mutex);
  const uint32_t id = hooks().next_id++;
  hooks().list.emplace_back(id, std::move(hook));
  return id;
}

void remove_end_hook(uint32_t id) {
  std::lock_guard<std::mutex> hold(hooks().mutex);
  std::erase_if(hooks().list, [id](const auto& h) { return h.first == id; });
}

void end_process_now(int code) {
  // Only one thread runs the hooks; another one that gets here waits for
  // the end it brings.
  ending_lock().lock();
  for (;;) {
    EndHook hook;
    {
      std::lock_guard<std::mutex> hold(hooks().mutex);
      if (hooks().list.empty()) break;
      hook = std::move(hooks().list.back().second);
      hooks().list.pop_back();
    }
    if (hook) hook();
  }
  std::fflush(nullptr);
  ::_exit(code);
}

namespace detail {
void reset_end_hooks() {
  std::lock_guard<std::mutex> hold(hooks().mutex);
  hooks().list.clear();
}
}  // namespace detail

}  // namespace plat
