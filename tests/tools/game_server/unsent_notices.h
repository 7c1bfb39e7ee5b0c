// The notification ids and game message ids the client dispatches that no
// game of the local server's table sends, each with the reason: the
// coverage tests (at the server and through the client) name every other id
// as sent.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace test {

// Notification ids.
inline const std::map<uint32_t, std::string>& UnsentNotifications() {
  // The keys are ids as they stand at the outer level of a notification, not those carried within
  // 229500. That is why the three 1984034x answers are listed here although the table does send
  // them: they travel inside 229500 and never as notifications of their own. Once the table begins
  // to send an id itself, its entry has to go, because the list would then claim the opposite.
  // Give an id one entry only: a map built from a list keeps a single entry for a repeated key and
  // reports nothing, so a second reason would be lost.
  static const std::map<uint32_t, std::string> ids = {
      {19840344, "宣点 answers go inside 229500 (the game message of that id), where the "
                 "recording feed keeps them"},
      {19840345, "革命 answers go inside 229500 (the game message of that id), where the "
                 "recording feed keeps them"},
      {19840346, "要头 answers go inside 229500 (the game message of that id), where the "
                 "recording feed keeps them"},
      {211160, "a whole table record: the client's handler resets the table (every card "
               "sprite, player board and chair entry) before it copies the record, which is "
               "also what it restores from after a lost connection; so the server gives it "
               "only as the enter reply (a record after each play would empty a live table)"},
      {221165, "bidding: this game has no bidding"},
      {221168, "bidding over: this game has no bidding"},
      {211240, "a chair's connection is lost: the request handler's, on a closed connection"},
      {229550, "an onlooker asks to look at a hand: the request handler's"},
      {229570, "the answer to an onlooker: the request handler's"},
      {229580, "a hand shown to an onlooker: the request handler's"},
      {211200, "chat: the request handler's"},
      {211000, "a player left: the request handler's"},
      {229522, "robot mode: a hall service the local server does not offer"},
      {229523, "robot start: a hall service the local server does not offer"},
      {229527, "robot close: a hall service the local server does not offer"},
      {211300, "a hall notice outside the table"},
      {60031, "server text from the hall"},
      {201200, "a call from the hall"},
      {201210, "hall notice"}, {201212, "hall notice"}, {201213, "an exit request from the hall"},
      {210530, "hall notice"}, {211010, "a seat is empty after a forced exit: the request handler's, after that game's end"},
      {211011, "a user record from the hall"}, {211020, "hall notice"}, {211025, "hall notice"},
      {211028, "a random table (the hall's table choice)"}, {211030, "the hall's user list"},
      {211110, "silver too low: the local table has no silver limit"},
      {211120, "not seated: every chair of the local table is seated"},
      {211130, "score too low: no score limit"}, {211132, "score over the limit: no score limit"},
      {211134, "a user's bout limit: none"}, {211136, "the table's bout limit: none"},
      {211137, "outside the opening hours: always open"}, {211138, "a hall text notice"},
      {211150, "a table snapshot of match mode: no matches"},
      {211170, "match players: no matches"}, {211190, "match notice"}, {211191, "match notice"},
      {211199, "match notice"}, {211201, "match notice"}, {211202, "match notice"},
      {211203, "match notice"}, {211204, "match notice"},
      {211205, "match sign-up failed: no matches"}, {211206, "match withdrawal failed: no matches"},
      {211210, "the room's out count is full: the hall's"}, {211220, "hall notice"},
      {211230, "a game timed out: the hall's watch"}, {211241, "hall notice"},
      {211242, "hall notice"}, {211243, "hall notice"}, {211400, "match notice"},
      {211410, "a match result: no matches"}, {211430, "match notice"}, {211440, "match notice"},
      {211510, "hall notice"}, {211600, "hall notice"}, {211700, "hall notice"},
      {211800, "a hint to change tables: one table only"}, {211900, "hall notice"},
      {211910, "hall notice"}, {211920, "hall notice"}, {214100, "platform notice"},
      {214101, "platform notice"}, {214102, "platform notice"}, {214103, "platform notice"},
  };
  // The map is built on the first call and lives until the program ends, so callers may keep this
  // reference or pointers to the reasons.
  return ids;
}

// Game message ids (inside 229500).
inline const std::map<uint32_t, std::string>& UnsentGameMessages() {
  // These ids are compared with the message id inside a 229500 body, so the two lists are separate
  // and an id found in one says nothing about the other. For example, 19840344 is in the list
  // above but not here, since it is sent as a game message. Auto-play and a returning chair are
  // left out because a client's own request sets them off, so playing a game through does not
  // produce them.
  static const std::map<uint32_t, std::string> ids = {
      {19840324, "a chair is back: sent when a client says it is present, not by a game"},
      {19840329, "auto-play on: a client's auto-play, not a game's"},
      {19840330, "auto-play off: a client's auto-play, not a game's"},
      {19840337, "a hand shown to onlookers: the request handler's"},
  };
  // As above, one shared map for the whole program, which callers can read but not change.
  return ids;
}

}  // namespace test
