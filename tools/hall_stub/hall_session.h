// The hall stand-in's session: what a real hall prepares before it starts
// the client on one machine.  A hall folder of its own (the shared ini
// pointing at it, the hall's ini without a proxy, character pictures, the
// web views' host list, the users folder), the '|' command line that points
// the client at a local game server, the entry data the client asks for,
// the session's 商城 and 帮助 pages named in the client's program ini, and a
// readable line for each status record the client sends back.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tools/game_server/table_description.h"

inline constexpr int32_t kSessionGameKind = 53;
inline constexpr const char* kSessionServerAddress = "127.0.0.1";
inline constexpr int32_t kSessionHallSideId = 1;

// Where a session keeps its files (GBK, '/'-ended): the hall folder, and the
// client's own config and data folders, so the user's settings and shared
// ini stay untouched.
struct SessionFolders {
  std::string root;
  std::string hall;
  std::string config;  // the client's TAVREL_CONFIG_DIR; its system/ holds qmtr.ini
  std::string data;    // the client's TAVREL_DATA_DIR
};
SessionFolders MakeSessionFolders(std::string root);

// Writes every file of the hall folder and the shared ini; `hall_program` is
// the program the shared ini names as the hall's (a link to it is made in
// the hall folder).  The first file that cannot be written is named in
// `error`.  The web views' host list holds 127.0.0.1, localhost and
// `web_hosts` (the session's page server, "127.0.0.1:<port>").
bool PrepareSessionFolders(const SessionFolders& folders, const std::string& hall_program,
                           std::string* error, const std::vector<std::string>& web_hosts = {});

// The client's program ini, beside the client's program (its module name).
inline constexpr const char* kSessionClientIni = "vrsk.ini";
// Names the session's pages on `web_host` ("127.0.0.1:<port>") in the
// client's program ini `client_ini`, the other keys kept: [ADVERT] Shop, the
// shop's host and path (the client opens http://<Shop>/), and MatchPage, the
// page 帮助 opens (the help page).  False when the ini cannot be written.
bool NameSessionPages(const std::string& client_ini, const std::string& web_host);
// The web address in a text the client hands the hall to open: as it is
// when it has a scheme, else a host the client's way, http://<text>/.
std::string SessionPageAddress(std::string_view text);

// The client's side of the session: who it plays as.
struct SessionSeat {
  int32_t userId = 0;
  int32_t tableNumber = 0;
  int32_t chair = 0;
  bool looker = false;
};
// The seat of `user_id` at `table` (a player first, then an onlooker);
// nullopt when the table has no such user.
std::optional<SessionSeat> FindSessionSeat(const game_server::TableDescription& table,
                                           int32_t user_id);

// "53|127.0.0.1|1|<hall>|0|<user>|<table>|<chair>|<looker>|0|<title>|<port>".
std::string BuildSessionCommandLine(const SessionSeat& seat, uint32_t hall_wnd,
                                    const std::string& title, uint16_t port);

// The entry data's game form (copy-data 1): the described room and table,
// its six players and its onlookers.  The room's web host (where the client
// finds its web pages) and its notice host are `web_host`.
std::vector<uint8_t> BuildSessionGameEntry(const game_server::TableDescription& table,
                                           const std::string& web_host = kSessionServerAddress);
// The user record the hall sends (copy-data 7) when the client asks it to
// show a user (0x9108): a seated user with its silver and score, or an
// onlooker; empty for a user not at the table.
std::vector<uint8_t> BuildSessionUserRecord(const game_server::TableDescription& table,
                                            int32_t user_id);
// The match form, for a client that asks with 0x9118.
std::vector<uint8_t> BuildSessionMatchEntry(const game_server::TableDescription& table,
                                            const SessionSeat& seat,
                                            const std::string& title,
                                            const std::string& web_host = kSessionServerAddress);

// "status 2 code 0 user 5000 table 1 chair 0 looker 0 disconnected 0 game 53
// version 4.0" for a status record of copy-data kind 2 or 5; an error line
// when it is too short.
std::string DescribeStatusRecord(uint32_t kind, std::span<const uint8_t> record);
