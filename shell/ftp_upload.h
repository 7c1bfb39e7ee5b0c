// Copies a saved match-table replay to a file server: one short-lived worker
// a file, which stores it over FTP and ends.  Nothing is retried, queued or
// shown to the user; several uploads may run at once.  Whoever started an
// upload ends it when it goes: a transfer still running is cancelled and
// its worker joined.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/message_queue.h"

namespace plat {
class Thread;
class Transfer;
}  // namespace plat

// The job the starter fills and the worker owns (or hands on with its
// completion message).
struct FtpUploadJob {
  plat::Hwnd notifyWindow;   // told when done; 0 for none
  uint32_t notifyMessage;
  uint32_t reserved;
  uint32_t done;             // 1 once the transfer has ended
  char server[64];           // "host" or "host:port"
  char remoteFolder[260];    // on the server, ending in '/' when not empty
  char remoteName[260];
  char localPath[260];
  char user[32];             // "" logs in anonymously
  char password[32];
};
static_assert(sizeof(FtpUploadJob) == 924);

// What the starter and the worker share: the switch that cancels the
// transfer, whether it has begun yet or not.
class FtpUploadControl {
 public:
  void Cancel();
  // The worker's transfer from now on; false (and the transfer cancelled)
  // once the upload was cancelled.
  bool Attach(const std::shared_ptr<plat::Transfer>& transfer);

 private:
  std::mutex mutex_;
  bool cancelled_ = false;
  std::shared_ptr<plat::Transfer> transfer_;
};

// A running upload: its worker and the switch that ends it.
class FtpUpload {
 public:
  FtpUpload(std::unique_ptr<plat::Thread> thread, std::shared_ptr<FtpUploadControl> control);
  // Cancels what still runs (curl sees it within about a second) and joins
  // the worker.
  ~FtpUpload();
  FtpUpload(const FtpUpload&) = delete;
  FtpUpload& operator=(const FtpUpload&) = delete;

  // Waits up to `ms` (real time) for the worker to end; true once joined.
  bool WaitFor(uint32_t ms);
  void Cancel();

 private:
  std::unique_ptr<plat::Thread> thread_;
  std::shared_ptr<FtpUploadControl> control_;
};

// Fills a new job (each text cut to its field on a character boundary) and
// starts its worker; null when no worker could start (the job is freed).
// With a window, the worker posts (message, the job, the result) to it, and
// the window's thread then owns the job; without one the worker frees it.
std::unique_ptr<FtpUpload> StartFtpUpload(const char* local_path, const char* server,
                                          const char* remote_folder, const char* remote_name,
                                          const char* user, const char* password,
                                          plat::Hwnd notify_window, uint32_t notify_message);
// The worker's body: the transfer, then done and the notice; answers 0.
uint32_t FtpUploadThread(FtpUploadJob* job, FtpUploadControl* control = nullptr);
// Stores the job's file; nonzero when it was stored.  A failure is logged.
// `control`, when given, can cancel the transfer.
int FtpUploadFile(FtpUploadJob* job, FtpUploadControl* control = nullptr);

// The upload server of the program ini ([Upload] Server): "" when unset.
std::string GetReplayUploadServer(const std::string& ini_path);
