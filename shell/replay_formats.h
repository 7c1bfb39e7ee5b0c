// The replay object's two file layouts: ordinary tables (format 1) and
// match tables (format 2).  Each sets the application's table up again from
// a file's records, and keeps the notifications its kind of table records.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "shell/ftp_upload.h"
#include "shell/replay_wnd.h"

class CReplayFormat1 : public CReplayWnd {
 public:
  explicit CReplayFormat1(CGameAppBase& app) : CReplayWnd(app, ReplayFormat::kTable) {}

  // The table record to the application's table head, each player record to
  // its seat.
  void StartPlayback() override;
  // Step-back can also be locked.
  void UpdateButtons() override;
  // 211040 and 211028 start a new recording (the unsaved one is dropped);
  // 211080 saves and names the folder in a chat line when the file was
  // written; thrown cards, passes and game messages are kept.
  void RecordNotification(uint32_t id, const uint8_t* body, uint32_t length) override;
};

class CReplayFormat2 : public CReplayWnd {
 public:
  explicit CReplayFormat2(CGameAppBase& app) : CReplayWnd(app, ReplayFormat::kMatch) {}
  // Waits a little for uploads still running, then cancels and joins them
  // (their files stay either way).
  ~CReplayFormat2() override;

  // The table record into the table snapshot, the player records into the
  // chair records and from them into the seats.
  void StartPlayback() override;
  // 211150 starts a new recording (and nothing before it is kept); 211040,
  // 211160 and game messages are kept; 211080 saves and, when the table
  // asks for it and a server is configured, uploads the file.
  void RecordNotification(uint32_t id, const uint8_t* body, uint32_t length) override;

  size_t GetUploadCount() const { return uploads_.size(); }
  // Waits (real time) for the uploads started so far; true when all ended.
  bool WaitForUploads(uint32_t ms);

 private:
  void Upload(const std::string& path);

  std::vector<std::unique_ptr<FtpUpload>> uploads_;
};
