// The safe boxes of the local table's users: each user's silver kept apart
// from the game, and the protect password the take asks for.  Kept in a text
// file of the session folder, one account a line, so they survive a restart:
//
//   <user id> <silver> [<password: 8 to 16 digits>]
//
// '#' starts a comment.  A user without a line has an empty box and no
// password.  Every change is written at once (beside the file, then renamed).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace game_server {

struct SafeBoxAccount {
  int32_t silver = 0;
  std::string password;  // digits; empty: none
  // The challenge of the last password query (0: none standing) and the
  // wrong answers in a row.
  int32_t challenge = 0;
  int wrongAnswers = 0;
};

class CSafeBoxStore {
 public:
  // `path` empty: kept in memory only.
  explicit CSafeBoxStore(std::string path = {}) : path_(std::move(path)) {}

  // Reads the file (a missing one is empty); false with a line-numbered
  // error for a bad line, and nothing loaded.
  bool Load(std::string& error);
  static bool Parse(std::string_view text, std::map<int32_t, SafeBoxAccount>& out,
                    std::string& error);

  SafeBoxAccount& Account(int32_t userId) { return accounts_[userId]; }
  // Writes every account; false when the file cannot be written.
  bool Save() const;
  std::string Format() const;

 private:
  std::string path_;
  std::map<int32_t, SafeBoxAccount> accounts_;
};

}  // namespace game_server
