#include "shell/replay_wnd.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/core/canvas_object.h"
#include "engine/core/engine_files.h"
#include "engine/core/image_object.h"
#include "engine/core/object_module.h"
#include "engine/widgets/button_control.h"
#include "engine/widgets/canvas_sizing.h"
#include "engine/widgets/progress_bar.h"
#include "net/table_notify_handler.h"
#include "platform/file_chooser.h"
#include "shell/game_app_base.h"
#include "shell/game_table_wnd.h"

namespace {

constexpr uint32_t kColourKey = 0xFF00FF;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr double kPartRise = 0.01;      // the controls just above the board
constexpr double kPlayCentre = 30;      // from the board's left edge
constexpr double kButtonGap = 15;       // between one button and the next
constexpr double kOpenFileCentre = 30;  // from the board's right edge
constexpr double kProgressGap = 10;     // after NextStep
constexpr double kProgressRise = 6;     // above the board's middle, the time text below
constexpr int32_t kTimeTextSize = 10;
constexpr int32_t kTipTextSize = 12;
constexpr int32_t kTipHeight = 18;

// The controls follow the board: moved, shown, hidden, faded and destroyed
// with it, their depth kept just above it.
constexpr uint32_t kPartLink = LINK_OWNED | LINK_ALPHA | LINK_REDRAW | LINK_DEPTH | LINK_MOVE |
                               LINK_SHOW | LINK_HIDE | LINK_HIDE_RESTORE;

constexpr const char* kFileFilter = "Rep file(*.tvrep)|*.tvrep||";
constexpr const char* kFileName = "Replay Name";

}  // namespace

CReplayWnd::CReplayWnd(CGameAppBase& app, ReplayFormat format) : app_(app), stream_(app, format) {}

CReplayWnd::~CReplayWnd() = default;

// ---- the board ----------------------------------------------------------------------

void CReplayWnd::OnCreate() {
  const ImageFrameRecord picture = LoadResource(kReplayBoardPicture, 0);
  const int32_t w = std::max(picture.width, 1), h = std::max(picture.height, 1);
  board_ = CreateCanvas(w, h, kColourKey);
  if (!board_) return;
  board_->SetColourKey(kColourKey);
  if (picture.image) board_->DrawImage(&picture, 0, 0, -1, -1, 0, 1.0);
  board_->SetFont(kTimeTextSize, 400, "宋体");
  board_->SetTextColour(kWhite, 1.0);
  board_->MoveTo(GetX(), GetY());
  SetBody(board_, kPartLink);
  SetDraggable(true);
  AddFlags(OBJECT_FLAG_PIXEL_HIT);

  const double left = board_->GetLeft(), right = board_->GetRight(), y = board_->GetY();
  play_button_ = MakeButton(kReplayPlayPicture, kReplayEventPlay, left + kPlayCentre, y);
  // Each next button starts a gap after the one before (a missing one is 0 wide).
  double edge = play_button_ ? play_button_->GetRight() : left + kPlayCentre;
  auto follow = [&](const char* name, uint32_t event_id) {
    const ImageFrameRecord frame = LoadResource(name, 0);
    CButtonControl* b = MakeButton(name, event_id, edge + kButtonGap + frame.width / 2.0, y);
    if (b) edge = b->GetRight();
    return b;
  };
  reset_button_ = follow("Rep_btnReset", kReplayEventReset);
  pre_step_button_ = follow("Rep_btnPreStep", kReplayEventPreStep);
  next_step_button_ = follow("Rep_btnNextStep", kReplayEventNextStep);
  open_file_button_ = MakeButton("Rep_btnOpenFile", kReplayEventOpenFile, right - kOpenFileCentre, y);

  const ImageFrameRecord back = LoadResource(kReplayProgressPicture, 0);
  const ImageFrameRecord fill = LoadResource(kReplayProgressPicture, 1);
  auto* bar = new CProgressBar;
  AddObject(bar);
  if (bar->IsAttached()) {
    bar->Create(&back, &fill, 0.0);
    bar->SetZ(board_->GetZ() + kPartRise);
    bar->MoveTo(edge + kProgressGap + back.width / 2.0, y - kProgressRise);
    AddChild(bar, kPartLink);
    progress_ = bar;
  } else {
    delete bar;
  }
  UpdateButtons();
  UpdateTimeText();
}

CButtonControl* CReplayWnd::MakeButton(const char* picture, uint32_t event_id, double x_centre,
                                       double y_centre) {
  const ImageFrameRecord frame = LoadResource(picture, 0);
  auto* button = new CButtonControl;
  AddObject(button);
  if (!button->IsAttached()) {
    delete button;
    return nullptr;
  }
  const ControlNotifyRecord notify{GetId(), event_id, 0, 0};
  button->Create(&frame, &notify, BUTTON_FLAG_ENTER_KEY, 0);
  button->SetZ(board_->GetZ() + kPartRise);
  button->MoveTo(x_centre, y_centre);
  // The hover raised on the picture shows the tip; the first move after it hides it.
  if (CImageObject* image = button->GetImageObject()) {
    image->AddListener(ORVALIS_EVENT_MOUSE_HOVER, GetId(), kReplayEventTip, button->GetId(), 0);
    image->AddListener(ORVALIS_EVENT_MOUSE_HOVER_END, GetId(), kReplayEventTipHide, 0, 0);
  }
  AddChild(button, kPartLink);
  return button;
}

void CReplayWnd::UpdateButtons() {
  const bool loaded = IsLoaded();
  auto enable = [](CButtonControl* b, bool on) {
    if (b && b->IsInputEnabled() != on) b->ShowPanel(on);
  };
  enable(play_button_, loaded);
  enable(reset_button_, loaded);
  enable(pre_step_button_, loaded && record_index_ > 0);
  enable(next_step_button_, loaded && record_index_ < stream_.GetRecordCount());
  enable(open_file_button_, true);
}

void CReplayWnd::UpdateTimeText() {
  if (!board_) return;
  const ImageFrameRecord picture = LoadResource(kReplayBoardPicture, 0);
  board_->Clear();
  if (picture.image) board_->DrawImage(&picture, 0, 0, -1, -1, 0, 1.0);
  if (IsLoaded() && progress_) {
    const int32_t total = std::max(stream_.GetLastTime(), 0);
    const double position = std::clamp(progress_->GetPosition(), 0.0, 1.0);
    const auto elapsed = uint32_t(std::lround(position * total));
    char text[64];
    std::snprintf(text, sizeof text, "%s/%s", FormatDuration(elapsed).c_str(),
                  FormatDuration(uint32_t(total)).c_str());
    // Under the bar, from its left end.
    const int32_t x = int32_t(progress_->GetLeft() - board_->GetLeft());
    const int32_t y = int32_t(progress_->GetBottom() - board_->GetTop()) + 2;
    board_->DrawText(x, y, text);
  }
  board_->Invalidate();
}

void CReplayWnd::ShowButtonTip(uint32_t button_id) {
  const char* text = nullptr;
  auto is = [button_id](CButtonControl* b) { return b && b->GetId() == button_id; };
  CButtonControl* button = nullptr;
  // The play button's tip says what its picture says: 停止 while playing.
  const char* play_tip = stop_shown_ ? "停止" : "播放";
  for (auto [b, tip] : {std::pair{play_button_, play_tip}, std::pair{reset_button_, "停止"},
                        std::pair{pre_step_button_, "上一步"}, std::pair{next_step_button_, "下一步"},
                        std::pair{open_file_button_, "选择录像"}}) {
    if (is(b)) {
      button = b;
      text = tip;
    }
  }
  if (!text) return;
  tip_button_ = button_id;
  if (!tooltip_) {
    tooltip_ = CreateCanvas(6, kTipHeight, kWhite);
    if (!tooltip_) return;
    // The game makes the player topmost: a tip of the ordinary layer would
    // stand behind the board it explains.
    if (GetFlags() & OBJECT_FLAG_TOPMOST) tooltip_->SetTopmost();
    tooltip_->SetFont(kTipTextSize, 400, "宋体");
    tooltip_->SetTextColour(0, 1.0);
  }
  const int32_t width = 6 * int32_t(std::strlen(text)) + 6;
  SizeCanvas(this, tooltip_, width, kTipHeight);
  tooltip_->SetFillColour(kWhite);
  tooltip_->Clear();
  tooltip_->DrawBorder(0x808080, 1);
  tooltip_->DrawText(3, 3, text);
  // Above the panel, just over the button.
  tooltip_->SetZ(GetZ() + 1);
  tooltip_->MoveTo(button->GetX(), button->GetTop() - kTipHeight / 2.0 - 2);
  tooltip_->Show();
  tooltip_->Invalidate();
}

void CReplayWnd::SetPlayPicture(const char* picture) {
  if (!play_button_) return;
  const ImageFrameRecord frame = LoadResource(picture, 0);
  play_button_->SetPicture(&frame, false);
  stop_shown_ = std::strcmp(picture, kReplayStopPicture) == 0;
  // A tip still up over the button (a click leaves it until the pointer
  // moves) follows the new picture.
  if (tooltip_ && tooltip_->IsVisible() && tip_button_ == play_button_->GetId())
    ShowButtonTip(tip_button_);
}

// ---- events -------------------------------------------------------------------------

uint32_t CReplayWnd::OnEvent(EngineEvent* event) {
  if (!event) return 1;
  switch (event->id) {
    case kReplayEventPlay:
      TogglePlay();
      break;
    case kReplayEventTick: {
      pending_action_ = 0;
      // A wait that ended while a pause's cancel was on its way does nothing.
      if (!playing_) return 0;
      EngineEvent due{GetId(), kReplayEventTickDue, 0, 0};
      PostEvent(&due);
      return 0;
    }
    case kReplayEventTickDue:
      // Paused, or already waiting again (a step or a seek came between).
      if (!playing_ || pending_action_) return 0;
      Tick();
      break;
    case kReplayEventReset:
      Reset();
      break;
    case kReplayEventPreStep:
      OnPreStep();
      break;
    case kReplayEventNextStep:
      OnNextStep();
      break;
    case kReplayEventOpenFile:
      ChooseFile();
      break;
    case kReplayEventTip:
      ShowButtonTip(uint32_t(event->p1));
      return 0;
    case kReplayEventTipHide:
      if (tooltip_) {
        tooltip_->Hide();
        tooltip_->Invalidate();
      }
      return 0;
    case ORVALIS_EVENT_PROGRESS_DRAG:
      break;
    case ORVALIS_EVENT_PROGRESS_CHOSEN: {
      if (!IsLoaded() || !event->p1) return 0;
      const double position = *reinterpret_cast<const double*>(event->p1);
      SeekToTime(int(std::clamp(position, 0.0, 1.0) * stream_.GetLastTime()));
      break;
    }
    default:
      return CPanelObject::OnEvent(event);
  }
  UpdateTimeText();
  return 0;
}

// ---- files --------------------------------------------------------------------------

void CReplayWnd::ChooseFile() {
  plat::FileFilter filter = plat::FileFilter::parse(kFileFilter);
  filter.file_name = kFileName;
  const auto path = plat::choose_file_to_open(app_.GetMainWnd(), filter,
                                              GetModuleDirectory() + "replays\\");
  if (path) LoadFile(*path);
}

bool CReplayWnd::LoadFile(const std::string& path) {
  uint32_t size = 0;
  const std::unique_ptr<uint8_t[]> bytes = ReadWholeFile(path, &size);
  if (!bytes) return false;  // the reader logged it
  if (!Load(bytes.get(), size)) return false;
  app_.SetReplayMode(true);
  Reset();
  if (progress_) progress_->EnableDrag(true);
  // The time shows from the start, not from the first press of a button.
  UpdateTimeText();
  return true;
}

bool CReplayWnd::Load(const uint8_t* bytes, size_t length) {
  // A refused file leaves the one being played as it was.
  if (!stream_.Load(bytes, length)) return false;
  CancelPending();
  playing_ = false;
  cursor_ = stream_.GetFirstRecordOffset();
  record_index_ = 0;
  current_time_ = 0;
  return true;
}

bool CReplayWnd::Save(std::string* path, bool write) {
  const std::string where = MakeSavePath();
  if (path) *path = where;
  return stream_.Save(where, write);
}

// ---- playback -----------------------------------------------------------------------

void CReplayWnd::StartPlayback() {
  // What the table still had under way ends before the table is cleared.
  SettleTable();
  // The table window tells the view, which clears its table for the file.
  if (CGameTableWnd* table = dynamic_cast<CGameTableWnd*>(app_.GetAppTableWnd()))
    table->OnReplayEvent3();
  Rewind();
}

void CReplayWnd::Reset() {
  CancelPending();
  playing_ = false;
  SetPlayPicture(kReplayPlayPicture);
  if (!IsLoaded()) {
    UpdateButtons();
    return;
  }
  StartPlayback();
  // The first record shows at once.
  scheduled_time_ = PlayNextRecord();
  UpdateButtons();
}

void CReplayWnd::CancelPending() {
  if (pending_action_) CancelAction(pending_action_);
  pending_action_ = 0;
}

void CReplayWnd::TogglePlay() {
  playing_ = !playing_;
  if (playing_) {
    scheduled_time_ = current_time_;
    SetPlayPicture(kReplayStopPicture);
    Tick();
  } else {
    CancelPending();
    SetPlayPicture(kReplayPlayPicture);
  }
}

void CReplayWnd::Tick() {
  // Records of the same or an earlier millisecond go out in this one loop:
  // a file of a great many records at one time cannot run the stack out.
  for (;;) {
    const int t = PlayNextRecord();
    if (t == -1) break;  // the end: the playing flag and the stop picture stay
    if (t <= scheduled_time_) {
      scheduled_time_ = t;
      continue;
    }
    ScheduleNext(t);
    break;
  }
  // The step buttons follow the position (at the end, NextStep goes off).
  UpdateButtons();
}

void CReplayWnd::ScheduleNext(int t) {
  CancelPending();
  const int64_t wait = std::min<int64_t>(int64_t(t) - scheduled_time_, max_gap_);
  const EngineEvent done{GetId(), kReplayEventTick, 0, 0};
  pending_action_ = StartWaitFrames(uint32_t(std::max<int64_t>(wait, 0)), &done);
  scheduled_time_ = t;
}

void CReplayWnd::OnPreStep() {
  if (playing_) TogglePlay();
  StepBack();
  UpdateButtons();
}

void CReplayWnd::OnNextStep() {
  if (playing_) TogglePlay();
  PlayNextRecord();
  UpdateButtons();
}

int CReplayWnd::PlayNextRecord() {
  if (!IsLoaded() || record_index_ >= stream_.GetRecordCount()) return -1;
  // The stream checked every record's extent when it took the file.
  const std::optional<ReplayRecordView> record = stream_.ReadRecord(cursor_);
  if (!record) return -1;
  // Each record comes to a table on which the records before it have played
  // out: a play never finds the deal before it still half dealt.
  SettleTable();
  OnRecordTypeHook(record->type);
  std::optional<ReplayRecordView> block;
  if (record->type == kNotifyGameStarted) {
    if (stream_.GetBlockOffset() != kReplayNoBlock)
      block = stream_.ReadRecord(size_t(stream_.GetBlockOffset()));
    // Known before the start record's own handling deals the cards.
    KeepDealtCards(*record, block ? &*block : nullptr);
  }
  DeliverRecord(record->type, record->payload, record->length);
  current_time_ = record->elapsed;
  if (block) DeliverRecord(block->type, block->payload, block->length);
  cursor_ = record->next;
  if (!seeking_) ShowProgress();
  ++record_index_;
  if (record_index_ >= stream_.GetRecordCount()) return -1;
  int next = -1;
  return NextRecordTime(&next) ? next : -1;
}

bool CReplayWnd::NextRecordTime(int* ms) const {
  if (record_index_ >= stream_.GetRecordCount()) return false;
  const std::optional<ReplayRecordView> record = stream_.ReadRecord(cursor_);
  if (!record) return false;
  *ms = record->elapsed;
  return true;
}

void CReplayWnd::ShowProgress() {
  const int32_t last = stream_.GetLastTime();
  if (last != 0 && progress_) progress_->SetPosition(double(current_time_) / last);
}

namespace {

// The start record's own codes: its words 20-68.
constexpr size_t kStartOwnCardsOffset = 20 * 4;
constexpr int32_t kStartOwnCards = 49;

std::vector<int32_t> WordsAt(const uint8_t* bytes, size_t length, size_t offset, size_t count) {
  std::vector<int32_t> words;
  if (!bytes || offset > length) return words;
  count = std::min(count, (length - offset) / 4);
  words.resize(count);
  if (count) std::memcpy(words.data(), bytes + offset, count * 4);
  return words;
}

}  // namespace

void CReplayWnd::KeepDealtCards(const ReplayRecordView& start, const ReplayRecordView* block) {
  own_dealt_chair_ = int32_t(app_.GetMyChair());
  own_dealt_ = WordsAt(start.payload, start.length, kStartOwnCardsOffset, kStartOwnCards);
  block_dealt_.clear();
  if (block) block_dealt_ = WordsAt(block->payload, block->length, 0, block->length / 4);
}

int32_t CReplayWnd::GetDealtCards(int32_t chair, int32_t* out, int32_t capacity) {
  if (!out || capacity <= 0 || chair < 0) return 0;
  std::fill(out, out + capacity, -1);
  const int32_t* run = nullptr;
  size_t available = 0;
  const size_t from = size_t(chair) * size_t(capacity);
  if (from + size_t(capacity) <= block_dealt_.size()) {
    run = block_dealt_.data() + from;
    available = size_t(capacity);
  } else if (chair == own_dealt_chair_ && !own_dealt_.empty()) {
    run = own_dealt_.data();
    available = std::min(own_dealt_.size(), size_t(capacity));
  }
  if (!run) return 0;
  int32_t n = 0;
  for (size_t i = 0; i < available; ++i)
    if (run[i] >= 0) out[n++] = run[i];
  return n;
}

void CReplayWnd::DeliverRecord(int32_t type, const uint8_t* payload, uint32_t length) {
  if (CTableNotifyHandler* handler = app_.GetNotifyHandler())
    handler->Dispatch(uint32_t(type), payload, length);
}

void CReplayWnd::Rewind() {
  cursor_ = stream_.GetFirstRecordOffset();
  record_index_ = 0;
  current_time_ = 0;
}

void CReplayWnd::SeekToRecord(int n) {
  // Back: the table set up again from the file and rebuilt from its first
  // record (records only ever add to a table; none takes a play back).
  const bool back = n < record_index_;
  if (back) StartPlayback();
  // The bar shows where the seek ends, not each record on the way (a
  // thousand redraws made a step back slow).
  const bool outer = !seeking_;
  seeking_ = true;
  const int from = record_index_;
  while (record_index_ < n && PlayNextRecord() != -1) {
  }
  if (outer) {
    seeking_ = false;
    if (back || record_index_ != from) SettleTable();
    ShowProgress();
  }
}

void CReplayWnd::StepBack() {
  if (record_index_ < 1) return;
  Mute(true);
  SeekToRecord(record_index_ - 1);
  Mute(false);
}

void CReplayWnd::SeekToTime(int ms) {
  // A wait left running would end at once when the table plays out.
  if (playing_) CancelPending();
  int next = 0;
  if (!NextRecordTime(&next) || next >= ms) StartPlayback();
  Mute(true);
  seeking_ = true;
  while (NextRecordTime(&next) && next < ms && PlayNextRecord() != -1) {
  }
  seeking_ = false;
  SettleTable();
  ShowProgress();
  Mute(false);
  // Playing on from here, not from where the last wait was scheduled.
  if (playing_) {
    scheduled_time_ = current_time_;
    if (NextRecordTime(&next)) ScheduleNext(next);
  }
  UpdateButtons();
}

void CReplayWnd::SettleTable() {
  CObjectModule* objects = GetObjectModule();
  if (!objects) return;
  Mute(true);
  objects->SkipActionTime(kReplaySettleMs, kReplaySettleSliceMs);
  Mute(false);
}

void CReplayWnd::Mute(bool on) {
  if (on) {
    if (mute_depth_++ == 0) SetSoundOption(1);
  } else if (mute_depth_ > 0 && --mute_depth_ == 0) {
    SetSoundOption(0);
  }
}
