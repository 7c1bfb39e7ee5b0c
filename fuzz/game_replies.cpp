// Any answer to any request that waits for one: whatever the server's code
// and bytes, a request reads and writes only within the reply and its
// records.  The reply, the application's records and the caller's records are
// heap blocks of exactly their sizes, so a step past one is caught.
// Input: [operation][setup bits][sent][result u32 LE][reply bytes...];
// setup bit 0 onlooker, bit 1 a random-table room, bit 2 the user field on
// enter, bit 3 the random-table start check.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/fake_game_app.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 7) return 0;
  test::FakeGameApp app;
  app.looker = (data[1] & 1) != 0;
  app.room_options = ((data[1] & 2) ? kRoomOptionRandomTable : 0) |
                     ((data[1] & 4) ? kRoomOptionSendUserRecord : 0) |
                     ((data[1] & 8) ? kRoomOptionStartCheck | kRoomOptionStartCheck2 : 0);
  test::CaptureChannel channel;
  channel.SetGameApp(&app);
  test::CaptureChannel::Answer answer;
  answer.ok = data[2] & 1;
  answer.result = data[3] | uint32_t(data[4]) << 8 | uint32_t(data[5]) << 16 |
                  uint32_t(data[6]) << 24;
  answer.reply.assign(reinterpret_cast<const char*>(data + 7), size - 7);
  answer.err_text = "failed";
  channel.answers.push_back(answer);

  std::string err;
  int32_t amount = 100;
  uint32_t result = 0, major = 0, minor = 0;
  std::vector<uint8_t> box(32), pass(24), config(124);
  switch (data[0] % 18) {
    case 0: channel.QueryLeave(err); break;
    case 1: channel.Request201140(err); break;
    case 2: channel.EnterGameEx(err); break;
    case 3: channel.EnterGame(err); break;
    case 4: channel.Request201165(err); break;
    case 5: channel.TakeSilverReward(err, amount); break;
    case 6: channel.LeaveGame(err, app.user_id, 0); break;
    case 7: channel.ChangeTable(err); break;
    case 8: channel.Request201302(err); break;
    case 9: channel.QuerySafeBox(err, std::span<uint8_t, 32>(box.data(), 32)); break;
    case 10: channel.SaveToSafeBox(err, amount, result); break;
    case 11: channel.TakeFromSafeBox(err, amount, 0); break;
    case 12:
      channel.QuerySafeBoxPassword(err, std::span<uint8_t, 24>(pass.data(), 24), result);
      break;
    case 13: channel.GetAllowanceConfig(err, 0, std::span<uint8_t, 124>(config.data(), 124)); break;
    case 14: channel.TakeAllowance(err, 0, data[1] >> 4, amount); break;
    case 15: channel.TakeAllowance2(err, 0, data[1] >> 4, amount); break;
    case 16: channel.CheckVersion(err, major, minor); break;
    case 17: {
      // The notice's own bytes, as the message-state report reads them.
      std::vector<uint8_t> notice(data + 7, data + size);
      channel.ReportMessageState(answer.result, notice.data(), uint32_t(notice.size()));
      break;
    }
  }
  return 0;
}
