/*
 * Reads and writes the safe-box accounts as lines of text. Load passes the file to Parse, which
 * checks each line and builds the whole map before replacing the accounts; Save writes what Format
 * makes of that map. Load has to come before the first Save, which would otherwise replace the
 * file with the accounts in memory alone.
 */
#include "tools/game_server/safe_box_store.h"

#include <charconv>

#include "platform/file_system.h"
#include "tools/game_server/text_words.h"

namespace game_server {
namespace {

bool Number(std::string_view w, int64_t low, int64_t high, int64_t& out) {
  // The parse must use up the whole word, so 12x is refused although its digits read as 12; a
  // value too big for the type is an error too.
  const auto r = std::from_chars(w.data(), w.data() + w.size(), out);
  return !w.empty() && r.ec == std::errc() && r.ptr == w.data() + w.size() && out >= low &&
         out <= high;
}

}  // namespace

bool CSafeBoxStore::Parse(std::string_view text, std::map<int32_t, SafeBoxAccount>& out,
                          std::string& error) {
  // Accounts collect here until the last line is checked, so a bad line returns early with `out`
  // as it was.
  std::map<int32_t, SafeBoxAccount> accounts;
  int lineNo = 0;
  while (!text.empty()) {
    ++lineNo;
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (const size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    if (Trim(line).empty()) continue;
    const auto fail = [&](const char* what) {
      error = "line " + std::to_string(lineNo) + ": " + what;
      return false;
    };
    int64_t user = 0, silver = 0;
    if (!Number(NextWord(line), 1, INT32_MAX, user)) return fail("bad user id");
    if (!Number(NextWord(line), 0, INT32_MAX, silver)) return fail("bad silver");
    const std::string_view password = NextWord(line);
    // The key pad takes 8 to 16 digits.
    if ((!password.empty() && (password.size() < 8 || password.size() > 16)) ||
        password.find_first_not_of("0123456789") != std::string_view::npos)
      return fail("bad password");
    if (!Trim(line).empty()) return fail("more than three words");
    if (accounts.count(int32_t(user))) return fail("user id used twice");
    SafeBoxAccount& a = accounts[int32_t(user)];
    a.silver = int32_t(silver);
    a.password = std::string(password);
  }
  out = std::move(accounts);
  return true;
}

bool CSafeBoxStore::Load(std::string& error) {
  if (path_.empty() || !plat::fs::exists(path_)) return true;
  const auto bytes = plat::fs::read_file(path_, 1u << 20);
  if (!bytes) {
    error = "cannot read " + path_;
    return false;
  }
  return Parse(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()),
               accounts_, error);
}

// The challenge and the wrong answers are not written, so they start from 0 after a restart. The
// first line starts with # and is skipped when read back.
std::string CSafeBoxStore::Format() const {
  std::string s = "# safe boxes: user id, silver, password\n";
  for (const auto& [user, a] : accounts_) {
    s += std::to_string(user) + " " + std::to_string(a.silver);
    if (!a.password.empty()) s += " " + a.password;
    s += "\n";
  }
  return s;
}

bool CSafeBoxStore::Save() const { return path_.empty() || plat::fs::write_file_atomic(path_, Format()); }

}  // namespace game_server
