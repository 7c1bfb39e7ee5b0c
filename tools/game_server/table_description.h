// The one description of a local table: its room, number and flags, the six
// seated users and the onlookers.  The game server seats its table from it,
// and the hall stand-in builds the client's entry data from the same file, so
// both agree on who sits where.
//
// The file is text, one entry a line; a '#' at the start of a line or after
// a blank starts a comment (one inside a name is the name's):
//
//   room <room id>
//   table <table number>
//   flags <room flags>                       decimal or 0x hex (0 or 0x20)
//   options <room options>                   decimal or 0x hex (0x1000000: the safe box)
//   seat <chair> <user id> <silver> <score> <name>
//   looker <user id> <watched chair> <name>
//
// Names are UTF-8 in the file and run to the end of the line; chairs are
// 0..5.  A seat line replaces the default user of its chair; at most 64
// onlookers.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace game_server {

constexpr int kTableChairs = 6;
constexpr size_t kMaxLookers = 64;

struct TableSeat {
  int32_t userId = 0;
  int32_t silver = 0;
  int32_t score = 0;
  std::string name;  // UTF-8
};

struct TableLooker {
  int32_t userId = 0;
  int chair = 0;     // the chair watched
  std::string name;  // UTF-8
};

struct TableDescription {
  int32_t roomId = 0;
  int32_t tableNo = 0;
  uint32_t roomFlags = 0;
  uint32_t roomOptions = 0;
  std::array<TableSeat, kTableChairs> seats;
  std::vector<TableLooker> lookers;

  // The chair of a seated user, -1 when the user has no seat.
  int ChairOfUser(int32_t userId) const;
  // The onlooker entry of a user, null when none.
  const TableLooker* FindLooker(int32_t userId) const;
};

// Room 1001, table 1, flags 0, users 10001..10006 named "玩家1".."玩家6"
// with 10000 silver and 0 score, no onlookers.
TableDescription DefaultTableDescription();

// Reads a description over the defaults; false with a line-numbered error
// for a bad line (an unknown word, a missing or bad number, a chair outside
// 0..5, a user id used twice, too many onlookers).
bool ParseTableDescription(std::string_view text, TableDescription& out, std::string& error);
bool LoadTableDescription(const std::string& path, TableDescription& out, std::string& error);
// The text that reads back as `d`.
std::string FormatTableDescription(const TableDescription& d);

// A name in the system's own encoding (GBK), cut to `max_bytes` on a
// character boundary.
std::string NameGbk(const std::string& utf8, size_t max_bytes = 31);

}  // namespace game_server
