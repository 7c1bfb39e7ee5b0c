/*
 * Two replay formats build on the same replay window for playback and recording. To play, each
 * restores the table from the recording's table and player records and then lets the base class
 * start. To record, each picks from the live notifications, opens a recording on its own starting
 * one and saves it when the game ends. Format 2 can also upload the saved file, and it owns its
 * uploads until they finish or it is destroyed.
 */
#include "shell/replay_formats.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/core/engine_files.h"
#include "engine/widgets/button_control.h"
#include "platform/deadline.h"
#include "platform/path.h"
#include "platform/thread.h"
#include "shell/ftp_upload.h"
#include "shell/game_app_base.h"

namespace {

template <class T>
T RecordAt(const uint8_t* at) {
  // Copied instead of cast, because a record inside the replay's bytes need not be aligned for T.
  // T has to be trivially copyable.
  T record;
  std::memcpy(&record, at, sizeof record);
  return record;
}

constexpr uint32_t kUploadJoinMs = 2000;

}  // namespace

// ---- format 1 ------------------------------------------------------------------------

void CReplayFormat1::StartPlayback() {
  app().ClearForReplay();
  if (const uint8_t* table = GetTableRecord()) {
    app().ApplyReplayTableHead(RecordAt<ReplayTableRecord1>(table));
    // The first chair without a player record ends the loop, so records must run from chair 0
    // without gaps. A chair with no seat user is passed over but still counted.
    for (int chair = 0; const uint8_t* player = GetPlayerRecord(chair); ++chair) {
      if (UserRecord* seat = app().GetSeatUser(chair))
        app().LoadReplayUserRecord(*seat, RecordAt<ReplayPlayerRecord1>(player));
    }
  }
  CReplayWnd::StartPlayback();
}

void CReplayFormat1::UpdateButtons() {
  // The base class sets the buttons first; called after the test below, it could bring back the
  // step-back button that is hidden here while stepping back is locked.
  CReplayWnd::UpdateButtons();
  CButtonControl* pre = GetPreStepButton();
  if (pre && StepBackLocked() && pre->IsInputEnabled()) pre->ShowPanel(false);
}

void CReplayFormat1::RecordNotification(uint32_t id, const uint8_t* body, uint32_t length) {
  const auto type = int32_t(id);
  // Handled before the IsRecording test, since these two open a recording themselves. The table
  // record goes in ahead of the notification, as playback restores the table first.
  if (type == kNotifyGameStarted || type == kNotifyTableRestart) {
    BeginRecord();
    WriteTableRecord();
    AppendRecord(type, body, length);
    return;
  }
  if (!IsRecording()) return;
  switch (type) {
    case kNotifyGameOver: {
      // Appended before the save, so that the file contains the end of the game.
      AppendRecord(type, body, length);
      std::string path;
      // The line says where the file is only when there is one.
      if (!Save(&path, app().IsRecorderOn())) return;
      // The link names the folder, so the file name and the separator before it are cut off; a
      // path without a separator is used whole.
      const size_t cut = plat::path::last_separator(path);
      const std::string folder = cut == std::string::npos ? path : path.substr(0, cut);
      std::string line = " <z=tv系统通知><c=255> 游戏录像已保存到<url_text=";
      line += folder;
      line += ",录像目录><c=255>\r\n";
      app().ShowSystemText(line.c_str());
      return;
    }
    case kNotifyGameMessage:
    case kNotifyPassed:
    case kNotifyCardsThrown:
      AppendRecord(type, body, length);
      return;
    default:
      return;
  }
}

// ---- format 2 ------------------------------------------------------------------------

CReplayFormat2::~CReplayFormat2() {
  // What has not ended by then is cancelled; each upload joins its worker.
  const plat::Deadline deadline(kUploadJoinMs);
  // The 2000 ms are shared by the uploads: if the first takes 1500, the second has 500 left. One
  // that is still running when its wait ends is cancelled.
  for (auto& upload : uploads_)
    if (!upload->WaitFor(deadline.remaining_ms())) upload->Cancel();
  uploads_.clear();
}

void CReplayFormat2::StartPlayback() {
  app().ClearForReplay();
  if (const uint8_t* table = GetTableRecord()) {
    // The application's present head is the base that the recorded table values are read into.
    SnapshotHead head = app().GetSnapshotHead();
    CReplayStream::ReadTableRecord2(RecordAt<ReplayTableRecord2>(table), head);
    // The snapshot as the server sends it: the head, then the chair records.
    std::vector<uint8_t> snapshot(sizeof head + size_t(kSeatCount) * sizeof(ChairRecord));
    std::memcpy(snapshot.data(), &head, sizeof head);
    for (int chair = 0; chair < kSeatCount; ++chair) {
      ChairRecord record{};
      // Recorded player values go over the chair record held now, or over zeros when there is
      // none. Unlike in format 1, a chair without a player record does not end the loop; its
      // record goes into the snapshot as it is.
      if (const ChairRecord* held = app().GetChairRecord(chair)) record = *held;
      if (const uint8_t* player = GetPlayerRecord(chair))
        CReplayStream::ReadPlayerRecord2(RecordAt<ReplayPlayerRecord2>(player), record);
      std::memcpy(snapshot.data() + sizeof head + size_t(chair) * sizeof record, &record,
                  sizeof record);
    }
    app().LoadTableSnapshot(snapshot.data(), uint32_t(snapshot.size()));
  }
  CReplayWnd::StartPlayback();
}

void CReplayFormat2::RecordNotification(uint32_t id, const uint8_t* body, uint32_t length) {
  const auto type = int32_t(id);
  // Here a snapshot opens the recording, and the table record is written in place of the
  // notification's own body. A game start is an ordinary entry, unlike in format 1.
  if (type == kNotifyTableSnapshot) {
    BeginRecord();
    WriteTableRecord();
    return;
  }
  // Nothing is kept before the first snapshot opened a recording.
  if (!IsRecording()) return;
  switch (type) {
    case kNotifyGameStarted:
    case kNotify211160:
    case kNotifyGameMessage:
      AppendRecord(type, body, length);
      return;
    case kNotifyGameOver: {
      AppendRecord(type, body, length);
      std::string path;
      // Save comes first in the test because it fills in the path; the upload then needs a value
      // other than 0 as well.
      if (Save(&path, app().IsRecorderOn()) && app().GetReplayUploadValue() != 0) Upload(path);
      return;
    }
    default:
      return;
  }
}

void CReplayFormat2::Upload(const std::string& path) {
  const std::string server = GetReplayUploadServer(app().GetIniPath());
  if (server.empty()) return;  // no server configured: no upload
  std::string name(plat::path::file_name(path));
  const size_t dot = name.rfind('.');
  // Lowers the extension alone: "Game.RPL" is sent as "Game.rpl". A name without a dot goes
  // unchanged.
  if (dot != std::string::npos) {
    std::string extension = name.substr(dot);
    LowerCaseAscii(extension);
    name = name.substr(0, dot) + extension;
  }
  // Finished uploads make room; running ones are kept to be waited for.
  std::erase_if(uploads_, [](const std::unique_ptr<FtpUpload>& u) { return u->WaitFor(0); });
  // A null result means no upload to track. The others must be kept in the list, because the
  // destructor and WaitForUploads find them there.
  if (auto upload = StartFtpUpload(path.c_str(), server.c_str(), "", name.c_str(), "", "", 0, 0))
    uploads_.push_back(std::move(upload));
}

bool CReplayFormat2::WaitForUploads(uint32_t ms) {
  const plat::Deadline deadline(ms);
  // One deadline covers the whole list, and the first upload to outlast it gives false. Nothing is
  // cancelled here, and an empty list gives true at once.
  for (auto& upload : uploads_)
    if (!upload->WaitFor(deadline.remaining_ms())) return false;
  return true;
}
