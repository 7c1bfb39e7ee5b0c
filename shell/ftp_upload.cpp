/*
 * Runs one FTP upload on its own worker thread and lets the starter cancel it or wait for it.
 * StartFtpUpload copies the texts into a heap job and hands it to the worker, which transfers the
 * file and then either posts the job to a window or frees it. The control object, guarded by its
 * mutex, is shared by both sides, so a cancel works before, during or after the transfer's start.
 */
#include "shell/ftp_upload.h"

#include <cstring>

#include "net/net_log.h"
#include "platform/event.h"
#include "platform/profile.h"
#include "platform/thread.h"
#include "platform/transfer.h"
#include "shell/game_app_base.h"

namespace {

// Null is stored as empty text. The length passed on counts the terminator, so "abc" gives 4.
template <size_t N>
void CopyField(char (&field)[N], const char* text) {
  CopyTextField(field, N, text ? text : "", text ? std::strlen(text) + 1 : 1);
}

}  // namespace

void FtpUploadControl::Cancel() {
  std::lock_guard<std::mutex> lock(mutex_);
  // The flag is remembered even when no transfer exists yet; Attach then finds it and cancels the
  // transfer as it arrives.
  cancelled_ = true;
  if (transfer_) transfer_->cancel();
}

bool FtpUploadControl::Attach(const std::shared_ptr<plat::Transfer>& transfer) {
  std::lock_guard<std::mutex> lock(mutex_);
  transfer_ = transfer;
  if (cancelled_ && transfer_) transfer_->cancel();
  return !cancelled_;
}

FtpUpload::FtpUpload(std::unique_ptr<plat::Thread> thread,
                     std::shared_ptr<FtpUploadControl> control)
    : thread_(std::move(thread)), control_(std::move(control)) {}

FtpUpload::~FtpUpload() {
  // Cancel comes before the join; otherwise destruction would last as long as the rest of the
  // transfer.
  control_->Cancel();
  thread_->join();
}

bool FtpUpload::WaitFor(uint32_t ms) { return thread_->join_for(ms); }

void FtpUpload::Cancel() { control_->Cancel(); }

std::unique_ptr<FtpUpload> StartFtpUpload(const char* local_path, const char* server,
                                          const char* remote_folder, const char* remote_name,
                                          const char* user, const char* password,
                                          plat::Hwnd notify_window, uint32_t notify_message) {
  // A raw pointer, because ownership moves to the worker and from there possibly through a window
  // message.
  auto* job = new FtpUploadJob{};
  job->notifyWindow = notify_window;
  job->notifyMessage = notify_message;
  CopyField(job->server, server);
  CopyField(job->remoteFolder, remote_folder);
  CopyField(job->remoteName, remote_name);
  CopyField(job->localPath, local_path);
  CopyField(job->user, user);
  CopyField(job->password, password);
  auto control = std::make_shared<FtpUploadControl>();
  auto thread = plat::Thread::start("replay upload",
                                    [job, control] { return FtpUploadThread(job, control.get()); });
  if (!thread) {
    // The worker never ran, so the job still belongs to this function.
    delete job;
    return nullptr;
  }
  return std::make_unique<FtpUpload>(std::move(thread), std::move(control));
}

uint32_t FtpUploadThread(FtpUploadJob* job, FtpUploadControl* control) {
  const int result = FtpUploadFile(job, control);
  // Set before posting, since the receiver may free the job at once; after a successful post the
  // worker must not touch it.
  job->done = 1;
  if (job->notifyWindow) {
    const bool posted = plat::post_message(
        job->notifyWindow, job->notifyMessage, reinterpret_cast<uintptr_t>(job),
        uintptr_t(result),
        [](const plat::Msg& m) { delete reinterpret_cast<FtpUploadJob*>(m.wparam); });
    if (posted) return 0;
  }
  // Reached without a window or when the post failed; either way the job is still the worker's.
  delete job;
  return 0;
}

int FtpUploadFile(FtpUploadJob* job, FtpUploadControl* control) {
  plat::FtpTarget target;
  target.server = job->server;
  // The remote path: the folder followed directly by the name.
  target.remote_path = std::string(job->remoteFolder) + job->remoteName;
  target.user = job->user;
  target.password = job->password;
  plat::TransferResult result = plat::TransferResult::failed;
  std::string error;
  // The callback writes to this function's locals by reference, so the wait below has no time
  // limit and the function stays until the transfer ends.
  auto transfer = plat::Transfer::ftp_put(target, job->localPath,
                                          [&](const plat::TransferOutcome& outcome) {
                                            result = outcome.result;
                                            error = outcome.error;
                                          });
  if (transfer && control) control->Attach(transfer);  // a cancel ends it from now on
  if (!transfer || !transfer->wait_for(plat::kInfinite)) {
    LogPrintf("Replay upload of %s could not start", job->localPath);
    return 0;
  }
  if (result != plat::TransferResult::done) {
    LogPrintf("Replay upload of %s to %s failed: %s", job->localPath, job->server,
              error.c_str());
    return 0;
  }
  return 1;
}

std::string GetReplayUploadServer(const std::string& ini_path) {
  // As large as the job's server field, so a name read here, at most 63 bytes, also fits there.
  char server[sizeof FtpUploadJob::server] = {};
  plat::profile_string("Upload", "Server", "", server, sizeof server, ini_path);
  return server;
}
