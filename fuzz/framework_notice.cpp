// Any table notice the server may push, through the card-table framework's
// session into a framework view holding hands on every chair: whatever the id
// and bytes, the view reads only within the body, indexes only its own boards
// and cards, and drops what does not fit.  The body is a heap block of exactly
// its size, so a step past it is caught.
// Input: [id u32 LE][setup bits][body...]; setup bit 0 onlooker, bit 1 a game
// runs, bit 2 the own hand sorted upward, bit 3 a play on the table, bit 4
// the own turn.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "net/game_client_session.h"
#include "net/packet_records.h"
#include "shell/card_game_app.h"
#include "shell/hall_records.h"
#include "shell/tiny_global.h"
#include "table/framework/card_hand_ctrl.h"
#include "table/framework/card_table_view.h"

namespace {

constexpr int kChairs = 6;
constexpr int kOwnChair = 2;

class FuzzTableState : public CTinyGlobal {
 public:
  int32_t phase = 0;
  int32_t acting = 0;
  int IsPhaseFlag1() override { return phase & 1; }
  int32_t GetRecordWord12() override { return 0; }
  int IsChairReady(int) override { return 0; }
  int32_t GetPhaseFlags() override { return phase; }
  void SetPhaseFlags(int32_t value) override { phase = value; }
  int32_t GetGameNumber() override { return 1; }
  int32_t GetBaseSilver() override { return 0; }
  int32_t GetBaseScore() override { return 0; }
  int32_t GetActingChair() override { return acting; }
  int32_t GetRecordWord13() override { return 0; }
  void ResetTableRecord() override {}
  void SetActingChair(int32_t chair) override { acting = chair; }
  int32_t MarkChairReady(const uint8_t*, size_t) override { return -1; }
};

// The view outside any engine: it draws nothing and plays nothing, but reads
// and changes its cards, its game state area and its chairs' entries.
class FuzzView : public CCardTableView {
 public:
  int32_t area[1 + sizeof(CardCombination) / 4 + 8] = {-1};
  int32_t entries[8][4] = {};
  int32_t* GetGameStateArea() override { return area; }
  int32_t* GetChairEntry(int32_t chair) override {
    return chair >= 0 && chair < 8 ? entries[chair] : nullptr;
  }
};

class FuzzApp : public CCardGameApp {
 public:
  FuzzApp() : CCardGameApp("vrsk", 21478, 4, 0) {}
  FuzzView* view = nullptr;
  FuzzTableState state;
  uint32_t GetPlayerCount() override { return kChairs; }
  CGameViewServices* GetGameView() override { return view; }
  CTinyGlobal* GetTableState() override { return &state; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  const uint32_t id = ReadU32(data);
  const uint8_t setup = data[4];
  FuzzApp app;
  for (int c = 0; c < kChairs; ++c) {
    UserRecord* u = app.GetSeatUser(c);
    u->userId = 1001 + c;
    u->chair = c;
    std::memcpy(u->nickname, "Player", 7);
  }
  app.SetOwnUser(1001 + kOwnChair, kOwnChair);
  app.GetCommandLine().looker = setup & 1;
  app.state.phase = (setup & 2) ? 1 : 0;
  app.state.acting = (setup & 16) ? kOwnChair : 0;

  FuzzView view;
  app.view = &view;
  std::vector<std::unique_ptr<CCardHandCtrl>> cards;
  for (int i = 0; i < kViewCardCount; ++i) {
    cards.push_back(std::make_unique<CCardHandCtrl>());
    CCardHandCtrl* card = cards.back().get();
    view.Cards[i] = card;
    // Eight cards a chair: the own ones known, the others face down.
    if (i < 8 * kChairs) {
      card->state = kCardInHand;
      card->ownerChair = i / 8;
      card->rowIndex = i % 8;
      card->rowCount = 8;
      card->raised = 0;
      card->code = card->ownerChair == kOwnChair ? i * 3 % kViewCardCount : -1;
    }
  }
  view.ChairCount = kChairs;
  view.SortMode = (setup & 4) ? kSortSizeUp : kSortSizeDown;
  if (setup & 8) {
    view.area[0] = 4;
    CardCombination play{};
    play.type = CT_SINGLE;
    play.mask = CT_SINGLE;
    play.count = 1;
    play.cards[0] = 5;
    for (int i = 1; i < kComboCards; ++i) play.cards[i] = -1;
    std::memcpy(view.area + 1, &play, sizeof play);
  }

  CGameClientSession session;
  session.SetGameApp(&app);
  std::vector<uint8_t> body(data + 5, data + size);
  const uint8_t* bytes = body.empty() ? nullptr : body.data();
  session.Dispatch(id, bytes, uint32_t(body.size()));
  // The state it leaves behind is still a table's.
  if (view.area[0] < -1 || view.area[0] >= kChairs) __builtin_trap();
  for (const auto& card : cards)
    if (card->code < -1 || card->code >= kViewCardCount) __builtin_trap();
  for (int i = 0; i < kViewCardCount; ++i) view.Cards[i] = nullptr;
  return 0;
}
