#include "platform/clipboard.h"

#include <mutex>

#include "platform/gbk.h"
#include "platform/journal.h"

namespace plat {
namespace {

std::mutex g_clipboard_mutex;
detail::ClipboardBackend* g_clipboard_backend = nullptr;
std::optional<std::string> g_headless_text;  // UTF-8, as another program would read it

// CRLF becomes LF; a lone CR stays.
std::string to_other_programs(std::string_view gbk) {
  std::string out;
  out.reserve(gbk.size());
  for (size_t i = 0; i < gbk.size(); ++i) {
    if (gbk[i] == '\r' && i + 1 < gbk.size() && gbk[i + 1] == '\n') continue;
    out += gbk[i];
  }
  return gbk::to_utf8(out);
}

// LF becomes CRLF unless a CR is before it already.
std::string from_other_programs(std::string_view utf8) {
  const size_t nul = utf8.find('\0');
  if (nul != std::string_view::npos) utf8 = utf8.substr(0, nul);
  const std::string gbk = gbk::from_utf8(utf8);
  std::string out;
  out.reserve(gbk.size() + gbk.size() / 8);
  for (size_t i = 0; i < gbk.size(); ++i) {
    // ASCII bytes are never trail bytes of a line end: CR and LF are below
    // 0x40, so a byte walk is safe here.
    if (gbk[i] == '\n' && (i == 0 || gbk[i - 1] != '\r')) out += '\r';
    out += gbk[i];
  }
  return out;
}

}  // namespace

bool clipboard_set_text(std::string_view gbk) {
  const size_t nul = gbk.find('\0');
  if (nul != std::string_view::npos) gbk = gbk.substr(0, nul);
  const std::string utf8 = to_other_programs(gbk);
  std::lock_guard<std::mutex> lock(g_clipboard_mutex);
  if (g_clipboard_backend) return g_clipboard_backend->set_utf8(utf8);
  g_headless_text = utf8;
  JournalEntry e;
  e.kind = JournalKind::clipboard;
  e.text = std::string(gbk);
  e.detail = "set";
  Journal::record(std::move(e));
  return true;
}

std::optional<std::string> clipboard_get_text() {
  std::optional<std::string> utf8;
  {
    std::lock_guard<std::mutex> lock(g_clipboard_mutex);
    utf8 = g_clipboard_backend ? g_clipboard_backend->get_utf8() : g_headless_text;
  }
  if (!utf8) return std::nullopt;
  return from_other_programs(*utf8);
}

void inject_clipboard_utf8(std::string_view utf8) {
  std::lock_guard<std::mutex> lock(g_clipboard_mutex);
  g_headless_text = std::string(utf8);
}

namespace detail {

void set_clipboard_backend(ClipboardBackend* backend) {
  std::lock_guard<std::mutex> lock(g_clipboard_mutex);
  g_clipboard_backend = backend;
}

void reset_clipboard() {
  std::lock_guard<std::mutex> lock(g_clipboard_mutex);
  g_headless_text.reset();
}

}  // namespace detail
}  // namespace plat
