// The replay object: one engine panel that records the table's server
// notifications into a replay file while a game runs, and in replay mode
// shows a small board over the table (play, stop, step, reset and open
// buttons, a progress bar and a time text) and plays a file back by handing
// its records, at their recorded pace, to the notification handler that
// serves live notifications, so the ordinary table code redraws the game.
//
// The base holds the panel, the controls, the stream and playback; the two
// format classes (replay_formats.h) hold what depends on the file layout:
// how a file's table is set up again, and which notifications they record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/scene/panel_object.h"
#include "net/game_client_session.h"
#include "shell/replay_stream.h"

class CButtonControl;
class CCanvasObject;
class CGameAppBase;
class CProgressBar;

// Notifications of the controls and of the replay object's own wait action.
inline constexpr uint32_t kReplayEventPlay = 80000001;
inline constexpr uint32_t kReplayEventTick = 80000002;
inline constexpr uint32_t kReplayEventReset = 80000003;
inline constexpr uint32_t kReplayEventPreStep = 80000004;
inline constexpr uint32_t kReplayEventNextStep = 80000005;
inline constexpr uint32_t kReplayEventOpenFile = 80000006;
inline constexpr uint32_t kReplayEventTip = 80000007;      // p1: the button's id
inline constexpr uint32_t kReplayEventTipHide = 80000008;
// The tick, posted on by the wait's end so that it runs outside the pass of
// the engine's timed actions (a record's table must be able to play out).
inline constexpr uint32_t kReplayEventTickDue = 80000009;

// The notifications the recorder and the player look at.
inline constexpr int32_t kNotifyTableRestart = 211028;
inline constexpr int32_t kNotifyGameStarted = 211040;
inline constexpr int32_t kNotifyGameOver = 211080;
inline constexpr int32_t kNotifyTableSnapshot = 211150;
inline constexpr int32_t kNotify211160 = 211160;
inline constexpr int32_t kNotifyCardsThrown = 221170;
inline constexpr int32_t kNotifyPassed = 223100;
// kNotifyGameMessage (229500) is the game channel's own, from net/game_client_session.h.

inline constexpr int kReplayDefaultMaxGap = 10000;  // ms
// Before a record is delivered, and at the end of a seek, the table's own
// timed work (a deal, the wait before the next turn, cards on their way)
// plays out at once, as if this much time had passed, in steps of the slice.
inline constexpr uint32_t kReplaySettleMs = 10000;
inline constexpr uint32_t kReplaySettleSliceMs = 100;
// The skin's pictures of the board.
inline constexpr const char* kReplayBoardPicture = "Rep_bitBoard";
inline constexpr const char* kReplayPlayPicture = "Rep_btnPlay";
inline constexpr const char* kReplayStopPicture = "Rep_btnStop";
inline constexpr const char* kReplayProgressPicture = "Rep_Rrogressbar";

class CReplayWnd : public CPanelObject {
 public:
  CReplayWnd(CGameAppBase& app, ReplayFormat format);
  ~CReplayWnd() override;

  // Builds the board and its controls from the skin.
  void OnCreate() override;
  uint32_t OnEvent(EngineEvent* event) override;

  // ---- playback ------------------------------------------------------------
  // Play, or pause while playing.
  virtual void TogglePlay();
  virtual void OnPreStep();
  virtual void OnNextStep();
  // Reads and loads a file; on success the program is in replay mode and
  // paused at the first record.  A file that cannot be read or is refused
  // leaves everything as it was.
  virtual bool LoadFile(const std::string& path);
  // The open-file chooser in the program's replays folder, then LoadFile.
  virtual void ChooseFile();
  // Back to the start: the table set up again and the first record shown.
  virtual void Reset();
  // Delivers what is due and schedules the next record's tick.
  virtual void Tick();
  virtual void SetMaxGap(int ms) { max_gap_ = ms; }

  // ---- recording and the file (the stream's) ----------------------------------
  virtual void BeginRecord() { stream_.BeginRecord(); }
  virtual void WriteTableRecord() { stream_.WriteTableRecord(); }
  virtual void WritePlayerRecord(int chair) { stream_.WritePlayerRecord(chair); }
  virtual void AppendRecord(int32_t type, const void* payload, uint32_t length) {
    stream_.AppendRecord(type, payload, length);
  }
  virtual void AppendBlock(const void* record, uint32_t length) {
    stream_.AppendBlock(record, length);
  }
  // Ends the recording: `path` gets the file's path (MakeSavePath) in every
  // case; with `write` set the file is written.  True when it was written
  // (a failed write is logged).
  virtual bool Save(std::string* path, bool write);
  // Takes a file's bytes (the stream checks them whole); playback starts
  // with Reset.
  virtual bool Load(const uint8_t* bytes, size_t length);
  // The file's table and players back into the application (the format
  // classes), the table window told, and the cursor before the first record.
  virtual void StartPlayback();
  virtual const uint8_t* GetHeader() { return stream_.GetHeader(); }
  virtual const uint8_t* GetTableRecord() { return stream_.GetTableRecord(); }
  virtual const uint8_t* GetPlayerRecord(int index) { return stream_.GetPlayerRecord(index); }
  // "<hall>replays\<user id>\<window title>\<title>_<date and time>.tvrep",
  // its folders made, the user's name and the game's icon stored beside.
  virtual std::string MakeSavePath();
  virtual const uint8_t* GetBlock() { return stream_.GetBlock(); }
  virtual size_t GetFirstRecordOffset() { return stream_.GetFirstRecordOffset(); }

  // ---- positions ------------------------------------------------------------------
  // Plays on until `n` records have been delivered; a position behind the
  // current one sets the table up again from the file (StartPlayback) and
  // delivers its records from the first, so the table shows what it showed
  // when it first reached that position.
  virtual void SeekToRecord(int n);
  // Sounds muted, on to the first record at or after `ms` (back: rebuilt
  // as above).
  virtual void SeekToTime(int ms);
  // Delivers the record at the cursor; the next record's time, or -1 when
  // none is left.
  virtual int PlayNextRecord();
  // One record back, sounds muted, the table rebuilt up to it.
  virtual void StepBack();
  // The table's timed work played out at once, sounds muted.
  virtual void SettleTable();
  virtual int GetCurrentTime() { return current_time_; }

  // ---- the board ------------------------------------------------------------------
  virtual void UpdateButtons();
  virtual void OnRecordTypeHook(int32_t /*type*/) {}
  virtual void UpdateTimeText();
  virtual void ShowButtonTip(uint32_t button_id);
  // One record to the application's notification handler.
  virtual void DeliverRecord(int32_t type, const uint8_t* payload, uint32_t length);
  virtual bool IsRecording() { return stream_.IsRecording(); }
  // The codes dealt to `chair` in the game being played: its run of
  // `capacity` codes (-1 after them) into `out`; their number, 0 when the
  // file does not say.  The own chair's come from the game's start record;
  // a stored block after it gives every chair's, one run of `capacity`
  // codes a chair in chair order.
  virtual int32_t GetDealtCards(int32_t chair, int32_t* out, int32_t capacity);
  virtual void SetStepBackEnabled(bool enabled) { step_back_locked_ = !enabled; }

  // The view hands over every server notification after the normal
  // dispatch (outside replay mode); each format keeps its own.
  virtual void RecordNotification(uint32_t id, const uint8_t* body, uint32_t length) = 0;

  // ---- state, for the owner and tests ----------------------------------------------
  bool IsLoaded() const { return !stream_.IsEmpty() && !stream_.IsRecording(); }
  bool IsPlaying() const { return playing_; }
  int GetRecordIndex() const { return record_index_; }
  int GetScheduledTime() const { return scheduled_time_; }
  int GetMaxGap() const { return max_gap_; }
  uint64_t GetPendingAction() const { return pending_action_; }
  const CReplayStream& GetStream() const { return stream_; }
  CCanvasObject* GetBoard() const { return board_; }
  CButtonControl* GetPlayButton() const { return play_button_; }
  CButtonControl* GetPreStepButton() const { return pre_step_button_; }
  CButtonControl* GetNextStepButton() const { return next_step_button_; }
  CButtonControl* GetResetButton() const { return reset_button_; }
  CButtonControl* GetOpenFileButton() const { return open_file_button_; }
  CProgressBar* GetProgressBar() const { return progress_; }
  CCanvasObject* GetTooltip() const { return tooltip_; }

 protected:
  CGameAppBase& app() { return app_; }
  bool StepBackLocked() const { return step_back_locked_; }

 private:
  CButtonControl* MakeButton(const char* picture, uint32_t event_id, double x_centre,
                             double y_centre);
  void SetPlayPicture(const char* picture);
  void CancelPending();
  void Rewind();
  // Waits for the record at `t` (the time of the next record) after the one
  // just delivered.
  void ScheduleNext(int t);
  // Sounds off while any caller wants them off.
  void Mute(bool on);
  // What a game's start record (and the block after it) say of the deal.
  void KeepDealtCards(const ReplayRecordView& start, const ReplayRecordView* block);
  // The bar at the current record's time.
  void ShowProgress();
  // The time of the record at the cursor, when one is left.
  bool NextRecordTime(int* ms) const;

  CGameAppBase& app_;
  int max_gap_ = kReplayDefaultMaxGap;
  CButtonControl* play_button_ = nullptr;
  CButtonControl* pre_step_button_ = nullptr;
  CButtonControl* next_step_button_ = nullptr;
  CButtonControl* reset_button_ = nullptr;
  CButtonControl* open_file_button_ = nullptr;
  uint64_t pending_action_ = 0;
  int scheduled_time_ = 0;
  CProgressBar* progress_ = nullptr;
  CCanvasObject* tooltip_ = nullptr;
  uint32_t tip_button_ = 0;   // the button whose tip was shown last
  bool stop_shown_ = false;   // the play button shows the stop picture
  CReplayStream stream_;
  size_t cursor_ = 0;
  int record_index_ = 0;
  int current_time_ = 0;
  bool playing_ = false;
  bool step_back_locked_ = false;
  bool seeking_ = false;
  int mute_depth_ = 0;
  // The deal of the game being played: the own chair's codes, and the
  // stored block's codes of every chair (empty when there is none).
  int32_t own_dealt_chair_ = -1;
  std::vector<int32_t> own_dealt_;
  std::vector<int32_t> block_dealt_;
  CCanvasObject* board_ = nullptr;
};
