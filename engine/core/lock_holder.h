// A re-entrant lock with the word that tells whether it is held.
#pragma once

#include <cstdint>
#include <mutex>

class CLockHolder {
 public:
  void Lock() {
    mutex_.lock();
    ++held_;
  }
  void Unlock() {
    held_ = 0;
    mutex_.unlock();
  }
  bool IsHeld() const { return held_ != 0; }

 private:
  std::recursive_mutex mutex_;
  uint32_t held_ = 0;
};

// Holds a lock for the rest of the scope.
class CLockScope {
 public:
  explicit CLockScope(CLockHolder& lock) : lock_(lock) { lock_.Lock(); }
  ~CLockScope() { lock_.Unlock(); }
  CLockScope(const CLockScope&) = delete;
  CLockScope& operator=(const CLockScope&) = delete;

 private:
  CLockHolder& lock_;
};
