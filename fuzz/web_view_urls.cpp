// The web views' list reader, host filter and URL scheme over any bytes:
// a u16 (little-endian) length of a list file, that many bytes of it, then
// URLs separated by '\n'.  Every host read is at most 63 bytes, one a whole
// record; every URL is tested, filtered and dispatched without reading past
// it.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "platform/log.h"
#include "shell/fix_html_view.h"
#include "shell/url_list_file.h"
#include "shell/url_scheme_handler.h"

namespace {

// The filter over the input's list instead of a file.
class FuzzView : public CFixHtmlView {
 public:
  explicit FuzzView(std::span<const uint8_t> file) : file_(file) {}
  size_t LoadUrlList(std::vector<std::string>& list) override {
    std::vector<std::string> hosts = ReadUrlList(file_);
    list.insert(list.end(), hosts.begin(), hosts.end());
    return list.size();
  }

 private:
  std::span<const uint8_t> file_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = (plat::set_log_sink([](std::string_view) {}), true);
  (void)quiet;
  if (size < 2) return 0;
  const size_t file_size = std::min<size_t>(size - 2, size_t(data[0]) | size_t(data[1]) << 8);
  const std::vector<uint8_t> file(data + 2, data + 2 + file_size);  // exact: reads past are caught
  const std::vector<std::string> hosts = ReadUrlList(file);
  if (hosts.size() != file.size() / kUrlListRecordBytes) std::abort();
  for (const std::string& h : hosts)
    if (h.size() > kUrlListHostBytes) std::abort();

  FuzzView view(file);
  const uint8_t* at = data + 2 + file_size;
  const uint8_t* end = data + size;
  while (at <= end) {
    const uint8_t* stop = at;
    while (stop < end && *stop != '\n') ++stop;
    const std::string url(reinterpret_cast<const char*>(at), size_t(stop - at));
    view.IsUrlAllowed(url.c_str());
    CUrlSchemeHandler handler(url, nullptr, nullptr);
    const bool scheme = handler.IsOldScheme() || handler.IsNewScheme();
    // No view to post to: the scheme's pages are handled, never posted.
    if (handler.Dispatch() != (scheme || handler.IsCommand("changeclothing") ||
                               handler.IsCommand("becomemember") ||
                               handler.IsCommand("memberclose")))
      std::abort();
    if (handler.IsPosted()) std::abort();
    if (handler.ToHttpUrl().compare(0, 4, "http") != 0) std::abort();
    AppendUrlQuery(url, "uid=1");
    at = stop + 1;
  }
  return 0;
}
