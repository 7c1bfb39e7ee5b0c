/*
 * Makes file system entries that are not regular files, checks that they are still there, and runs
 * a call under a watchdog that can free it from a named pipe. Making and checking switch over the
 * same enum and must agree on what each kind is on disk: the device is a symbolic link, so the
 * check looks at the entry itself before following it.
 */
#include "tests/support/special_files.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "platform/event.h"

namespace test {

const char* NameOf(SpecialFile kind) {
  switch (kind) {
    case SpecialFile::fifo:
      return "named pipe";
    case SpecialFile::folder:
      return "folder";
    case SpecialFile::device:
      return "device";
    case SpecialFile::socket:
      return "socket";
  }
  return "?";
}

bool MakeSpecialFile(const std::string& os_path, SpecialFile kind) {
  switch (kind) {
    case SpecialFile::fifo:
      return mkfifo(os_path.c_str(), 0600) == 0;
    case SpecialFile::folder:
      return mkdir(os_path.c_str(), 0700) == 0;
    case SpecialFile::device:
      return symlink("/dev/zero", os_path.c_str()) == 0;
    case SpecialFile::socket: {
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      // The path and its ending zero must both fit the fixed array, so a path of exactly its size
      // is refused too.
      if (os_path.size() >= sizeof address.sun_path) return false;
      std::memcpy(address.sun_path, os_path.c_str(), os_path.size() + 1);
      const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (fd < 0) return false;
      // It is bind that creates the entry in the folder.
      const bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
      ::close(fd);  // the entry stays, with nobody listening
      return bound;
    }
  }
  return false;
}

bool IsSpecialFile(const std::string& os_path, SpecialFile kind) {
  struct stat st;
  // lstat does not follow links, so a link to a folder does not pass as a folder.
  if (lstat(os_path.c_str(), &st) != 0) return false;
  switch (kind) {
    case SpecialFile::fifo:
      return S_ISFIFO(st.st_mode);
    case SpecialFile::folder:
      return S_ISDIR(st.st_mode);
    case SpecialFile::device:
      // The link test must come first, since stat then overwrites st with the link's target.
      return S_ISLNK(st.st_mode) && stat(os_path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
    case SpecialFile::socket:
      return S_ISSOCK(st.st_mode);
  }
  return false;
}

bool ReturnsWithoutWaiting(const std::string& os_path, const std::function<void()>& call,
                           uint32_t ms) {
  plat::Event done(plat::Reset::manual, false);
  std::atomic<bool> blocked{false};
  std::thread watchdog([&] {
    if (done.wait_for(ms)) return;
    blocked = true;
    // A reader or writer waiting in open() for its other end gets one, which
    // goes at once: a reader sees the end of the file, a writer a broken
    // pipe.  Again until the call is back.
    while (!done.wait_for(10)) {
      struct stat st;
      if (lstat(os_path.c_str(), &st) != 0 || !S_ISFIFO(st.st_mode)) continue;
      // The reader must open first: a non-blocking open for writing fails on a pipe that has no
      // reader, while one for reading succeeds without a writer.
      const int reader = ::open(os_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      const int writer = ::open(os_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (writer >= 0) ::close(writer);
      if (reader >= 0) ::close(reader);
    }
  });
  call();
  done.set();
  // The watchdog uses this function's locals by reference, so it has to end before they go.
  watchdog.join();
  // A call that merely took longer than `ms` counts as blocked too, even when no pipe held it.
  return !blocked;
}

}  // namespace test
