// The threads of the test's own process, as the system lists them.
#pragma once

#include <string>

namespace test {

// Threads of this process whose name (as given to plat::Thread::start, cut
// to 15 bytes) is `name`; -1 when the list cannot be read.  A thread left
// running (detached) is counted until it has returned.
int ThreadsNamed(const std::string& name);

}  // namespace test
