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
#include "tools/table_skin/table_skin.h"

namespace {

constexpr const char* kHallIni = "RaziZudu.ini";
constexpr const char* kSharedIni = "qmtr.ini";
constexpr const char* kHallProgramName = "tavrel_hall";
constexpr const char* kDomainFile = "Share/advert/domain.dat";

std::string Slashed(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

bool WriteText(const std::string& path, const std::string& text) {
  return plat::fs::write_file_atomic(
      path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

UserRecord UserOf(const SessionUser& u, int32_t table, bool looker) {
  UserRecord r = hallrec::MakeUser(u.userId, u.chair, u.nickname, {}, looker);
  r.tableNo = table;
  return r;
}

RoomInfo RoomOf(const SessionTable& table) {
  RoomInfo room{};
  room.roomId = table.roomId;
  room.roomNumber = 1;
  hallrec::SetField(room.roomName, "本机房间");
  hallrec::SetField(room.webHost, kSessionServerAddress);
  hallrec::SetField(room.noticeHost, kSessionServerAddress);
  hallrec::SetField(room.locationText, "本机");
  return room;
}

}  // namespace

SessionTable LocalServerTable() {
  SessionTable t;
  t.roomId = 1;
  t.tableNumber = 1;
  const char* names[6] = {"本机玩家", "东家", "南家", "西家", "北家", "对家"};
  for (int chair = 0; chair < 6; ++chair)
    t.players.push_back({5000 + chair, chair, names[chair]});
  return t;
}

SessionFolders MakeSessionFolders(std::string root) {
  root = Slashed(std::move(root));
  return {root, root + "hall/", root + "config/", root + "data/"};
}

bool PrepareSessionFolders(const SessionFolders& f, const std::string& hall_program,
                           std::string* error) {
  auto fail = [&](const std::string& what) {
    if (error) *error = what;
    return false;
  };
  for (const std::string& folder :
       {f.hall, f.hall + "users/", f.hall + "Share/advert/", f.config + "system/", f.data})
    if (!plat::fs::create_directories(folder)) return fail(folder);

  // The shared ini names the hall's program; its folder is the hall folder.
  const std::string exe = f.hall + kHallProgramName;
  ::unlink(exe.c_str());
  if (::symlink(hall_program.c_str(), exe.c_str()) != 0) return fail(exe);
  const std::string shared = f.config + "system/" + kSharedIni;
  if (!WriteText(shared, "[SYSTEM]\r\nExePath=" + exe + "\r\n")) return fail(shared);

  const std::string hall_ini = f.hall + kHallIni;
  if (!WriteText(hall_ini, "[PROXY]\r\nNeed=0\r\n")) return fail(hall_ini);

  if (!WriteCharacterPictures(f.hall)) return fail(f.hall + kCharacterFolder);

  const std::string domain = f.hall + kDomainFile;
  const auto list = WriteUrlList({kSessionServerAddress, "localhost"});
  if (!list || !plat::fs::write_file_atomic(domain, std::span<const uint8_t>(*list)))
    return fail(domain);
  return true;
}

std::optional<SessionSeat> FindSessionSeat(const SessionTable& table, int32_t user_id) {
  for (const auto* list : {&table.players, &table.onlookers})
    for (const SessionUser& u : *list)
      if (u.userId == user_id)
        return SessionSeat{u.userId, table.tableNumber, u.chair, list == &table.onlookers};
  return std::nullopt;
}

std::string BuildSessionCommandLine(const SessionSeat& seat, uint32_t hall_wnd,
                                    const std::string& title, uint16_t port) {
  // '|' and '"' would split or unwrap the line; the title loses them.
  std::string safe_title;
  for (char c : title) safe_title += (c == '|' || c == '"') ? ' ' : c;
  char line[512];
  std::snprintf(line, sizeof line, "%d|%s|%d|%u|0|%d|%d|%d|%d|0|%s|%u", kSessionGameKind,
                kSessionServerAddress, kSessionHallSideId, hall_wnd, seat.userId,
                seat.tableNumber, seat.chair, seat.looker ? 1 : 0, safe_title.c_str(),
                unsigned(port));
  return line;
}

std::vector<uint8_t> BuildSessionGameEntry(const SessionTable& table, const SessionSeat& seat) {
  hallrec::GameEntry e;
  e.room = RoomOf(table);
  e.table.tableNo = table.tableNumber;
  for (const SessionUser& u : table.players)
    e.seated.push_back(UserOf(u, table.tableNumber, false));
  for (const SessionUser& u : table.onlookers)
    e.watching.push_back(UserOf(u, table.tableNumber, true));
  (void)seat;  // the own record is among them, as the table describes it
  return hallrec::WriteGameEnterData(std::move(e));
}

std::vector<uint8_t> BuildSessionMatchEntry(const SessionTable& table, const SessionSeat& seat,
                                            const std::string& title) {
  hallrec::MatchEntry e;
  e.room = RoomOf(table);
  e.room.noticePeriod = 60;
  e.table.tableNo = table.tableNumber;
  std::string nickname;
  for (const auto* list : {&table.players, &table.onlookers})
    for (const SessionUser& u : *list)
      if (u.userId == seat.userId && nickname.empty()) nickname = u.nickname;
  e.own = UserOf({seat.userId, seat.chair, nickname}, table.tableNumber, seat.looker);
  hallrec::SetField(e.match.title, sizeof e.match.title - 1, title);
  return hallrec::WriteMatchEnterData(e);
}

std::string DescribeStatusRecord(uint32_t kind, std::span<const uint8_t> record) {
  if (record.size() < sizeof(HallStatusMessage))
    return "status " + std::to_string(kind) + " too short: " + std::to_string(record.size()) +
           " bytes";
  HallStatusMessage m;
  std::memcpy(&m, record.data(), sizeof m);
  char line[256];
  std::snprintf(line, sizeof line,
                "status %u code %d user %d table %d chair %d looker %d disconnected %d game %d "
                "version %d.%d",
                kind, m.code, m.userId, m.tableNo, m.chair, m.looker, m.disconnected, m.gameKind,
                m.versionMajor, m.versionMinor);
  return line;
}
