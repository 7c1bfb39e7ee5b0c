/*
 * Prepares a local session for the client: its folders and ini files, the command line, and the
 * records that describe who sits at the table. The folder names are made first, and the
 * preparation step then fills those folders. The command line and the entry data both rest on one
 * TableDescription: a user id is looked up there to give a seat, and the seat goes into the
 * command line and the match form. Names pass from UTF-8 to GBK on their way into user records,
 * and the hall record writers lay out the entry data.
 */
#include "tools/hall_stub/hall_session.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/file_system.h"
#include "platform/profile.h"
#include "shell/hall_messages.h"
#include "shell/url_list_file.h"
#include "tools/hall_records/hall_record_writer.h"
#include "tools/hall_stub/session_pages.h"
#include "tools/table_skin/table_skin.h"

namespace {

// The hall ini, the program link and the domain file lie below the hall folder; the shared ini
// lies in system/ below the config folder.
constexpr const char* kHallIni = "RaziZudu.ini";
constexpr const char* kSharedIni = "qmtr.ini";
constexpr const char* kHallProgramName = "tavrel_hall";
constexpr const char* kDomainFile = "Share/advert/domain.dat";

// An empty folder stays empty, so it still means the current directory; a slash added to it would
// name the file system's root.
std::string Slashed(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

bool WriteText(const std::string& path, const std::string& text) {
  return plat::fs::write_file_atomic(
      path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

// NameGbk's default limit cuts the name to 31 bytes. Seated users need their silver and score set
// after this call.
UserRecord UserOf(int32_t user_id, int chair, const std::string& utf8_name, int32_t table,
                  bool looker) {
  UserRecord r = hallrec::MakeUser(user_id, chair, game_server::NameGbk(utf8_name), {}, looker);
  r.tableNo = table;
  // The table's description gives a seat its silver and score (the caller
  // sets them) and an onlooker none: the writer's sample values, made from
  // the user id, would show in the user list as his score.
  r.silver = 0;
  r.score = 0;
  return r;
}

RoomInfo RoomOf(const game_server::TableDescription& table, const std::string& web_host) {
  RoomInfo room{};
  room.roomId = table.roomId;
  // The cast keeps the bit pattern, so flags with the top bit set become a negative number with
  // the same 32 bits.
  room.roomFlags = int32_t(table.roomFlags);
  room.roomOptions = int32_t(table.roomOptions);
  room.roomNumber = 1;
  hallrec::SetField(room.roomName, "本机房间");
  hallrec::SetField(room.webHost, web_host.c_str());
  // The table notice comes from the session's page server too.
  hallrec::SetField(room.noticeHost, web_host.c_str());
  hallrec::SetField(room.locationText, "本机");
  return room;
}

}  // namespace

// Later code joins file names straight onto these folders, so they end in '/': a root of "work"
// gives "work/", "work/hall/", "work/config/" and "work/data/".
SessionFolders MakeSessionFolders(std::string root) {
  root = Slashed(std::move(root));
  return {root, root + "hall/", root + "config/", root + "data/"};
}

// The steps stop at the first failure and what was already written stays in place. `error` may be
// null when the caller needs only the result.
bool PrepareSessionFolders(const SessionFolders& f, const std::string& hall_program,
                           std::string* error, const std::vector<std::string>& web_hosts) {
  auto fail = [&](const std::string& what) {
    if (error) *error = what;
    return false;
  };
  // The folders come first because the link and the files below are created inside them.
  for (const std::string& folder :
       {f.hall, f.hall + "users/", f.hall + "Share/advert/", f.config + "system/", f.data})
    if (!plat::fs::create_directories(folder)) return fail(folder);

  // The shared ini names the hall's program; its folder is the hall folder.
  const std::string exe = f.hall + kHallProgramName;
  ::unlink(exe.c_str());
  // The link stores the path as given, so a relative `hall_program` is resolved from the hall
  // folder and not from the current directory.
  if (::symlink(hall_program.c_str(), exe.c_str()) != 0) return fail(exe);
  const std::string shared = f.config + "system/" + kSharedIni;
  if (!WriteText(shared, "[SYSTEM]\r\nExePath=" + exe + "\r\n")) return fail(shared);

  const std::string hall_ini = f.hall + kHallIni;
  if (!WriteText(hall_ini, "[PROXY]\r\nNeed=0\r\n")) return fail(hall_ini);

  if (!WriteCharacterPictures(f.hall)) return fail(f.hall + kCharacterFolder);

  const std::string domain = f.hall + kDomainFile;
  std::vector<std::string> hosts = {kSessionServerAddress, "localhost"};
  hosts.insert(hosts.end(), web_hosts.begin(), web_hosts.end());
  const auto list = WriteUrlList(hosts);
  // A list that cannot be built and a file that cannot be written are both reported under the
  // domain file's name.
  if (!list || !plat::fs::write_file_atomic(domain, std::span<const uint8_t>(*list)))
    return fail(domain);
  return true;
}

bool NameSessionPages(const std::string& client_ini, const std::string& web_host) {
  // Without them 商城 and 帮助 only said that the room has no such page.
  std::string shop = web_host + kSessionShopPath;
  shop.pop_back();  // the client adds the closing '/'
  const std::string help = "http://" + web_host + kSessionHelpPath + "?game=" +
                           std::to_string(kSessionGameKind);
  // The second key is written only when the first succeeded, so false can mean that neither or
  // just Shop is in the ini.
  return plat::write_profile_string("ADVERT", "Shop", shop.c_str(), client_ini) &&
         plat::write_profile_string("ADVERT", "MatchPage", help.c_str(), client_ini);
}

// A "://" anywhere in the text counts as a scheme. The slash added otherwise makes up for the one
// NameSessionPages takes off the shop's path.
std::string SessionPageAddress(std::string_view text) {
  if (text.find("://") != std::string_view::npos) return std::string(text);
  return "http://" + std::string(text) + "/";
}

std::optional<SessionSeat> FindSessionSeat(const game_server::TableDescription& table,
                                           int32_t user_id) {
  // Chair 0 is a real seat and -1 means none, hence the test for >= 0. For an onlooker, the chair
  // in the result is the one being watched.
  if (const int chair = table.ChairOfUser(user_id); chair >= 0)
    return SessionSeat{user_id, table.tableNo, chair, false};
  if (const game_server::TableLooker* looker = table.FindLooker(user_id))
    return SessionSeat{user_id, table.tableNo, looker->chair, true};
  return std::nullopt;
}

// The line has twelve fields. In the default table user 10003 sits in chair 2 of table 1, which
// gives "10003|1|2|0|0" for user, table, chair, looker and the fixed 0 before the title.
std::string BuildSessionCommandLine(const SessionSeat& seat, uint32_t hall_wnd,
                                    const std::string& title, uint16_t port) {
  // '|' and '"' would split or unwrap the line; the title loses them.
  std::string safe_title;
  // Each such character becomes one space, so "A|B" turns into "A B" and the title keeps its
  // length.
  for (char c : title) safe_title += (c == '|' || c == '"') ? ' ' : c;
  char line[512];
  std::snprintf(line, sizeof line, "%d|%s|%d|%u|0|%d|%d|%d|%d|0|%s|%u", kSessionGameKind,
                kSessionServerAddress, kSessionHallSideId, hall_wnd, seat.userId,
                seat.tableNumber, seat.chair, seat.looker ? 1 : 0, safe_title.c_str(),
                unsigned(port));
  return line;
}

// All six chairs are written, in chair order, followed by the onlookers. The writer fills in the
// counts, and with no level text set it clears the flag that announces one.
std::vector<uint8_t> BuildSessionGameEntry(const game_server::TableDescription& table,
                                           const std::string& web_host) {
  hallrec::GameEntry e;
  e.room = RoomOf(table, web_host);
  e.table.tableNo = table.tableNo;
  for (int chair = 0; chair < game_server::kTableChairs; ++chair) {
    const game_server::TableSeat& s = table.seats[size_t(chair)];
    UserRecord u = UserOf(s.userId, chair, s.name, table.tableNo, false);
    u.silver = s.silver;
    u.score = s.score;
    e.seated.push_back(u);
  }
  for (const game_server::TableLooker& l : table.lookers)
    e.watching.push_back(UserOf(l.userId, l.chair, l.name, table.tableNo, true));
  return hallrec::WriteGameEnterData(std::move(e));
}

// Looks for a seat first and an onlooker second, the same order as FindSessionSeat, so both agree
// on a user's role.
std::vector<uint8_t> BuildSessionUserRecord(const game_server::TableDescription& table,
                                            int32_t user_id) {
  UserRecord u{};
  if (const int chair = table.ChairOfUser(user_id); chair >= 0) {
    const game_server::TableSeat& s = table.seats[size_t(chair)];
    u = UserOf(s.userId, chair, s.name, table.tableNo, false);
    u.silver = s.silver;
    u.score = s.score;
  } else if (const game_server::TableLooker* l = table.FindLooker(user_id)) {
    u = UserOf(l->userId, l->chair, l->name, table.tableNo, true);
  } else {
    return {};
  }
  const auto* bytes = reinterpret_cast<const uint8_t*>(&u);
  return std::vector<uint8_t>(bytes, bytes + sizeof u);
}

std::vector<uint8_t> BuildSessionMatchEntry(const game_server::TableDescription& table,
                                            const SessionSeat& seat, const std::string& title,
                                            const std::string& web_host) {
  hallrec::MatchEntry e;
  e.room = RoomOf(table, web_host);
  e.room.noticePeriod = 60;
  e.table.tableNo = table.tableNo;
  std::string name;
  // An onlooker is found by user id and a player by chair, which is range-checked because it
  // indexes the seats. Without a match the name stays empty and the record is still written.
  if (seat.looker) {
    if (const game_server::TableLooker* l = table.FindLooker(seat.userId)) name = l->name;
  } else if (seat.chair >= 0 && seat.chair < game_server::kTableChairs) {
    name = table.seats[size_t(seat.chair)].name;
  }
  // The silver and score of the own record stay 0 here, for a player too.
  e.own = UserOf(seat.userId, seat.chair, name, table.tableNo, seat.looker);
  // One byte less than the field is offered, so the last byte stays zero and even a cut title ends
  // in a NUL.
  hallrec::SetField(e.match.title, sizeof e.match.title - 1, title);
  return hallrec::WriteMatchEnterData(e);
}

std::string DescribeStatusRecord(uint32_t kind, std::span<const uint8_t> record) {
  // Only a record shorter than the message is refused; bytes beyond the message are ignored.
  if (record.size() < sizeof(HallStatusMessage))
    return "status " + std::to_string(kind) + " too short: " + std::to_string(record.size()) +
           " bytes";
  HallStatusMessage m;
  // The bytes are copied into a real message because the span need not be aligned for its fields.
  std::memcpy(&m, record.data(), sizeof m);
  char line[256];
  std::snprintf(line, sizeof line,
                "status %u code %d user %d table %d chair %d looker %d disconnected %d game %d "
                "version %d.%d",
                kind, m.code, m.userId, m.tableNo, m.chair, m.looker, m.disconnected, m.gameKind,
                m.versionMajor, m.versionMinor);
  return line;
}
