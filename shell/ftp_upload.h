// Copies a saved match-table replay to a file server: one short-lived worker
// a file, which stores it over FTP and ends.  Nothing is retried, queued or
// shown to the user; several uploads may run at once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/message_queue.h"

namespace plat {
class Thread;
}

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

// Fills a new job (each text cut to its field on a character boundary) and
// starts its worker; null when no worker could start (the job is freed).
// With a window, the worker posts (message, the job, the result) to it, and
// the window's thread then owns the job; without one the worker frees it.
std::unique_ptr<plat::Thread> StartFtpUpload(const char* local_path, const char* server,
                                             const char* remote_folder, const char* remote_name,
                                             const char* user, const char* password,
                                             plat::Hwnd notify_window, uint32_t notify_message);
// The worker's body: the transfer, then done and the notice; answers 0.
uint32_t FtpUploadThread(FtpUploadJob* job);
// Stores the job's file; nonzero when it was stored.  A failure is logged.
int FtpUploadFile(FtpUploadJob* job);

// The upload server of the program ini ([Upload] Server): "" when unset.
std::string GetReplayUploadServer(const std::string& ini_path);
