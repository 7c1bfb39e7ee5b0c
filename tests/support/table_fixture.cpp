/*
 * Sets up a table window in a test scene and logs what it does. Requests, wait texts, boxes and
 * system lines go into the application's one journal, so a test can check their order across
 * sources. The requester answers from queues kept per request id, and queued steps let a test act
 * while a request is under way. Sounds take another road: each has a length of its own, by which
 * plays in the platform's journal are turned back into names. The Take methods give only what came
 * since their last call.
 */
#include "tests/support/table_fixture.h"

#include <algorithm>

#include "platform/gbk.h"
#include "platform/glyph_source.h"
#include "platform/journal.h"
#include "tests/support/default_skin_table_wnd.h"
#include "tests/support/pack_writer.h"
#include "tests/support/sound_writer.h"

namespace test {

// ---- records ------------------------------------------------------------------------------

std::vector<uint8_t> GameMessage(uint32_t message_id, const std::vector<uint8_t>& body,
                                 uint32_t room, uint32_t user) {
  // The header's last word is the size of the body alone, without the header.
  std::vector<uint8_t> out = Words({int32_t(room), int32_t(user), int32_t(message_id), 0,
                                    int32_t(body.size())});
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// Words count from 0, and one that is not wholly there reads as 0: with 10 bytes, word(1) reads
// bytes 4 to 7 and word(2) gives 0.
int32_t SentRequest::word(size_t i) const {
  if (bytes.size() < 4 * (i + 1)) return 0;
  int32_t w;
  std::memcpy(&w, bytes.data() + 4 * i, 4);
  return w;
}

// ---- the request road ---------------------------------------------------------------------

void RecordingRequester::Disconnect() {
  if (journal) journal->push_back("disconnect");
  CGameRequester::Disconnect();
}

// Records the request, takes the next queued answer for its id, runs the next queued step, and
// only then fills in the results. `length` comes in as the request's size and leaves as the
// reply's. An id with nothing queued gets a default Answer.
int RecordingRequester::ProcessRequest(std::string& err_text, uint32_t request_id,
                                       uint32_t& length, const void* data, uint32_t& result,
                                       uint8_t*& reply, int want_reply) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  // Null data is kept as an empty body, whatever `length` says; the journal line still shows the
  // length given.
  requests.push_back({request_id, std::vector<uint8_t>(bytes, bytes + (bytes ? length : 0)),
                      want_reply});
  if (journal)
    journal->push_back("request " + std::to_string(request_id) + " " + std::to_string(length));
  Answer answer;
  // Taken before the step below runs, so a request of the same id made inside that step gets the
  // following answer, not this one.
  if (auto it = answers_.find(request_id); it != answers_.end() && !it->second.empty()) {
    answer = it->second.front();
    it->second.pop_front();
  }
  reply = nullptr;
  if (auto it = meanwhile_.find(request_id); it != meanwhile_.end() && !it->second.empty()) {
    // Moved out and removed before it runs, so the step may send requests or queue more steps
    // without being run again itself.
    const std::function<void()> step = std::move(it->second.front());
    it->second.pop_front();
    step();
  }
  if (!answer.answered) {
    result = kResultRequestFailed;
    err_text = "request failed";
    length = 0;
    return 0;
  }
  result = answer.result;
  length = uint32_t(answer.reply.size());
  // The array is the caller's to delete. When no reply is wanted the pointer stays null, although
  // `length` still tells the answer's size.
  if (want_reply && !answer.reply.empty()) {
    reply = new uint8_t[answer.reply.size()];
    std::memcpy(reply, answer.reply.data(), answer.reply.size());
  }
  return 1;
}

std::vector<SentRequest> RecordingRequester::Sent(uint32_t request_id) const {
  std::vector<SentRequest> out;
  for (const SentRequest& r : requests)
    if (r.id == request_id) out.push_back(r);
  return out;
}

// ---- the application ---------------------------------------------------------------------------

TableTestApp::TableTestApp() {
  requester.SetGameApp(this);
  // The requester writes into this object's journal, so requests and texts stand in the order in
  // which they happened.
  requester.journal = &journal;
}

void TableTestApp::ShowWaitText(const char* text, int show) {
  // Showing "Loading" logs "wait Loading", and hiding it logs "wait hide Loading"; a null text
  // logs as empty.
  journal.push_back(std::string(show ? "wait " : "wait hide ") + (text ? text : ""));
}

void TableTestApp::ShowReliefConfigResult(bool ok, const char* text, int32_t arg,
                                          const uint8_t* /*record*/) {
  journal.push_back("config " + std::to_string(ok) + " " + (text ? text : "") + " " +
                    std::to_string(arg));
}

void TableTestApp::ShowReliefGrantResult(bool ok, const char* text, int32_t a, int32_t b,
                                         int32_t amount) {
  journal.push_back("grant " + std::to_string(ok) + " " + (text ? text : "") + " " +
                    std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(amount));
}

// An onlooker takes the first onlooker record whose user id is 0, and the result is null when the
// records run out. A player takes the chair's record, whoever held it before.
UserRecord* TableTestApp::SeatUser(int chair, int32_t user_id, std::string_view nickname,
                                   bool looker) {
  UserRecord* u = nullptr;
  for (int i = 0; looker && !u; ++i) {
    UserRecord* slot = GetLookerUser(i);
    if (!slot) return nullptr;
    if (slot->userId == 0) u = slot;
  }
  if (!looker) u = GetSeatUser(chair);
  if (!u) return nullptr;
  // Clears what an earlier user left; the zeros also end the nickname, which is cut one byte short
  // of its field.
  std::memset(u, 0, sizeof *u);
  u->userId = user_id;
  std::memcpy(u->nickname, nickname.data(), plat::gbk::cut(nickname, sizeof u->nickname - 1));
  u->tableNo = GetMyTableNo();
  u->chair = chair;
  u->looker = looker;
  return u;
}

UserRecord* TableTestApp::SeatSelf(int chair, int32_t user_id, std::string_view nickname,
                                   bool looker) {
  SetOwnUser(user_id, chair);
  GetCommandLine().looker = looker;
  return SeatUser(chair, user_id, nickname, looker);
}

// Chairs 0 to 5 get users 1001 to 1006. With own = 2 the own user is 1003; as a looker it is 2001,
// looking on at chair 2 while 1003 stays seated there.
void TableTestApp::SeatTable(int own, bool looker) {
  for (int c = 0; c < 6; ++c) SeatUser(c, 1001 + c, "Player" + std::to_string(c));
  if (looker)
    SeatSelf(own, 2001, "Looker", true);
  else
    SetOwnUser(1001 + own, own);
  // Set on both paths, so seating a player after a looker clears the flag again.
  GetCommandLine().looker = looker;
  SetSeatedCount(6);
}

// ---- the window ---------------------------------------------------------------------------------

namespace {

// The fixture's sounds last 300, 310, ... ms: how a play is told apart.
uint32_t SoundLength(size_t index) { return 300 + 10 * uint32_t(index); }

// Built on first use and then shared by every window in the program.
const std::vector<uint8_t>& TableSoundPack() {
  static const std::vector<uint8_t> pack = [] {
    PackWriter writer;
    for (size_t i = 0; i < TableSounds().size(); ++i) {
      ToneSpec tone;
      tone.rate = 8000;
      // At 8000 frames a second a millisecond is 8 frames: index 2 lasts 320 ms, which is 2560
      // frames.
      tone.frames = SoundLength(i) * 8;
      const std::vector<uint8_t> wav = make_wav(tone);
      writer.add(TableSounds()[i] + ".sound", ".wav", std::string(wav.begin(), wav.end()));
    }
    return writer.build();
  }();
  return pack;
}

}  // namespace

// A sound's place in this list sets its length, and TakeSounds reads the length back into the
// name. Adding a name at the end leaves the others' lengths as they are.
const std::vector<std::string>& TableSounds() {
  static const std::vector<std::string> sounds = {
      "SndTouchButton", "SndHitButton", "Snd_HitCard", "snd_sort", "snd_ArrageTable",
      "宣点", "革命", "要头", "烧牌声", "Snd_kanpai",
      // The play flow's.
      "Snd_Throw", "Snd_Bomb4", "Snd_Bomb5", "Snd_Bomb6", "Snd_Bomb78", "Snd_4King", "Snd_Pass",
      "Snd_msg", "SndHi"};
  return sounds;
}

namespace {

// The side-bar host: system lines into the journal.
class JournalHost : public CViewObject {
 public:
  explicit JournalHost(TableJournal* journal) : journal_(journal) {}
  uint32_t OnEvent(EngineEvent* e) override {
    // The line is logged first and the event then handled as usual; events without a text are only
    // passed on.
    if (e && e->id == kEventSystemText && e->p1)
      journal_->push_back(std::string("line ") + reinterpret_cast<const char*>(e->p1));
    return CViewObject::OnEvent(e);
  }

 private:
  TableJournal* journal_;
};

}  // namespace

TableTestWnd::TableTestWnd(TableTestApp* app, TableJournal* journal)
    : CGameTableWnd(app), journal_(journal) {}

void TableTestWnd::LoadSkins() {
  // First: the first pack to supply a name wins over the skin's own.
  LoadPackMemory(TableSoundPack().data(), uint32_t(TableSoundPack().size()));
  for (const std::vector<uint8_t>& pack : DefaultSkinPacks())
    LoadPackMemory(pack.data(), uint32_t(pack.size()));
}

void TableTestWnd::CreateChildren() { SetSubSystem(new JournalHost(journal_)); }

// Logs text, seconds, style and picture, parted by "|", and then shows the real box. A box
// "Leave?" for 10 seconds in style 1 without a picture logs "box Leave?|10|1|-".
int TableTestWnd::ShowMsgBox1(const char* text, const EngineEvent* ok_event,
                              const EngineEvent* cancel_event, int seconds, int style,
                              const char* picture) {
  // A quit box is one box: the base shows it as a message box.
  if (!in_quit_box_)
    journal_->push_back("box " + std::string(text ? text : "") + "|" + std::to_string(seconds) +
                        "|" + std::to_string(style) + "|" + (picture ? picture : "-"));
  return CGameTableWnd::ShowMsgBox1(text, ok_event, cancel_event, seconds, style, picture);
}

int TableTestWnd::ShowQuitBox(const char* text, int seconds, int style, const char* picture) {
  journal_->push_back("quit " + std::string(text ? text : "") + "|" + std::to_string(seconds) +
                      "|" + std::to_string(style) + "|" + (picture ? picture : "-"));
  // Raised only around the base call, so one quit box leaves a "quit" line and no "box" line
  // beside it.
  in_quit_box_ = true;
  const int shown = CGameTableWnd::ShowQuitBox(text, seconds, style, picture);
  in_quit_box_ = false;
  return shown;
}

// ---- the scene ----------------------------------------------------------------------------------

// The panel scene; on the fixture's headless platform its manual clock moves
// with the ticks and glyphs are boxes, as on the widget bed.
class TableFixtureScene : public PanelScene<WidgetEngine> {
 public:
  TableFixtureScene(HeadlessPlatform* platform, int width, int height, CViewObject* root)
      : PanelScene<WidgetEngine>(width, height, root), platform_(platform) {
    // A null platform means that the caller started a backend of its own, whose glyphs and clock
    // are then left alone.
    if (platform_) plat::use_box_glyphs_for_test();
  }

 protected:
  void AdvanceTime(uint32_t ms) override {
    if (platform_)
      platform_->clock().advance(ms);
    else
      PanelScene<WidgetEngine>::AdvanceTime(ms);
  }

 private:
  HeadlessPlatform* platform_;
};

TableFixture::TableFixture(int width, int height, bool headless)
    : platform_(headless ? std::make_unique<HeadlessPlatform>() : nullptr),
      app_(std::make_unique<TableTestApp>()) {
  // Each step needs the one before: the window takes the application and its journal, the
  // application learns of the window, and the scene takes the window as its root. The single frame
  // then runs before a test touches anything.
  window_ = new TableTestWnd(app_.get(), &app_->journal);
  app_->AttachTableWnd(window_);
  scene_ = std::make_unique<TableFixtureScene>(platform_.get(), width, height, window_);
  scene_->Frames(1);
}

TableFixture::~TableFixture() = default;

PanelScene<WidgetEngine>& TableFixture::scene() { return *scene_; }

void TableFixture::AttachView(CViewObject* view) {
  // The layout runs after the view is set, so that it takes the new view into account, and a frame
  // follows.
  window_->SetGameView(view);
  window_->LayoutChildren();
  scene_->Frames(1);
}

// Goes through the whole sound journal on each call: "create" entries tie a stream's handle to a
// length, and "play" entries name the handle. All plays are named anew, and those already handed
// out are then skipped by count.
std::vector<std::string> TableFixture::TakeSounds() {
  std::vector<std::pair<int64_t, std::string>> streams;  // handle, name
  std::vector<std::string> played;
  for (const plat::JournalEntry& e : plat::Journal::entries(plat::JournalKind::sound)) {
    if (e.text == "create" && e.values.size() == 2) {
      // A stream of 320 ms matches index 2, "Snd_HitCard"; a length outside the list adds nothing,
      // and plays of that stream come out as "?".
      for (size_t i = 0; i < TableSounds().size(); ++i)
        if (int64_t(SoundLength(i)) == e.values[1])
          streams.emplace_back(e.values[0], TableSounds()[i]);
    } else if (e.text == "play" && !e.values.empty()) {
      std::string name = "?";
      // The search runs to the end, so when a handle was used again the latest stream created
      // before this play gives the name.
      for (const auto& [handle, known] : streams)
        if (handle == e.values[0]) name = known;
      played.push_back(name);
    }
  }
  // Keeps the start in range if the sound journal was emptied and now holds fewer plays than were
  // already taken.
  const size_t from = std::min(played.size(), sounds_taken_);
  std::vector<std::string> fresh(played.begin() + std::ptrdiff_t(from), played.end());
  sounds_taken_ = played.size();
  return fresh;
}

std::vector<std::string> TableFixture::TakeJournal() {
  TableJournal& j = app_->journal;
  // The application's journal must only grow between calls, because the count already taken is the
  // starting place here.
  std::vector<std::string> out(j.begin() + std::ptrdiff_t(journal_taken_), j.end());
  journal_taken_ = j.size();
  return out;
}

}  // namespace test
