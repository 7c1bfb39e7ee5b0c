// Internal to the platform layer: the posix_spawn attributes of every program
// the layer spawns (the process module's programs and opener, the web
// engine's host), so that each begins as from a shell:
// no signal blocked, whatever the starting thread blocks, and the signals
// this layer ignores for itself (a write to a closed socket, a file past its
// size limit) back at their default action.
#pragma once

#include <spawn.h>

namespace plat::detail {

class ChildSpawnAttributes {
 public:
  ChildSpawnAttributes();
  ~ChildSpawnAttributes();
  ChildSpawnAttributes(const ChildSpawnAttributes&) = delete;
  ChildSpawnAttributes& operator=(const ChildSpawnAttributes&) = delete;

  const posix_spawnattr_t* get() const { return &attr_; }
  // The child leads a process group of its own (its number is the child's),
  // so that it and whatever it starts can be ended together.
  void own_process_group();

 private:
  posix_spawnattr_t attr_;
};

// Hands a child the layer spawned by its own means (the web engine's host,
// once ended) to the process reaper, which collects it when it ends, so that
// no caller waits for a child's last moments; its end is not told.
void reap_child(int pid);

}  // namespace plat::detail
