#include "platform/os_name.h"

namespace plat::detail {

// Until the GBK tables are available only ASCII names are converted; other
// bytes pass through unchanged, which is exact for every ASCII name.
std::optional<std::string> to_os_name(std::string_view gbk) { return std::string(gbk); }

std::optional<std::string> from_os_name(std::string_view os) { return std::string(os); }

}  // namespace plat::detail
