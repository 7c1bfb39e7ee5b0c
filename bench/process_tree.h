// The memory of a process and of every process it started, theirs included
// (the web engine's host, WebKit's web and network processes under it), as
// the system counts them: resident (Rss) and proportional (Pss: a page
// shared by n processes counts 1/n in each, so the sum is what the tree
// takes together), and the share of both in the GL driver's mappings (Mesa's
// DRI driver, gallium, LLVM, the GL vendor libraries).
#pragma once

#include <dirent.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace bench {

struct ProcessMemory {
  int pid = 0;
  std::string name;
  double rss_mb = 0, pss_mb = 0;
  double gl_rss_mb = 0, gl_pss_mb = 0;
};

inline bool IsGlDriverMapping(const std::string& line) {
  for (const char* part : {"_dri.so", "libLLVM", "libgallium", "libGLX_mesa", "libEGL_mesa",
                           "libglapi"})
    if (line.find(part) != std::string::npos) return true;
  return false;
}

inline ProcessMemory MemoryOfProcess(int pid) {
  ProcessMemory m;
  m.pid = pid;
  const std::string dir = "/proc/" + std::to_string(pid);
  std::ifstream comm(dir + "/comm");
  std::getline(comm, m.name);
  std::ifstream in(dir + "/smaps");
  bool gl = false;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) &&
        line.find('-') != std::string::npos && line.find(' ') > line.find('-')) {
      gl = IsGlDriverMapping(line);
      continue;
    }
    const bool rss = line.rfind("Rss:", 0) == 0, pss = line.rfind("Pss:", 0) == 0;
    if (!rss && !pss) continue;
    const double mb = std::atof(line.c_str() + 4) / 1024.0;
    (rss ? m.rss_mb : m.pss_mb) += mb;
    if (gl) (rss ? m.gl_rss_mb : m.gl_pss_mb) += mb;
  }
  return m;
}

// `root` and its descendants, root first.
inline std::vector<int> ProcessTree(int root) {
  std::multimap<int, int> children;
  if (DIR* dir = ::opendir("/proc")) {
    while (dirent* e = ::readdir(dir)) {
      const int pid = std::atoi(e->d_name);
      if (pid <= 0) continue;
      std::ifstream in(std::string("/proc/") + e->d_name + "/stat");
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      const size_t close = text.rfind(')');
      if (close == std::string::npos) continue;
      char state = 0;
      int parent = 0;
      if (std::sscanf(text.c_str() + close + 1, " %c %d", &state, &parent) == 2)
        children.emplace(parent, pid);
    }
    ::closedir(dir);
  }
  std::vector<int> tree = {root};
  for (size_t i = 0; i < tree.size(); ++i) {
    auto [first, last] = children.equal_range(tree[i]);
    for (auto it = first; it != last; ++it) tree.push_back(it->second);
  }
  return tree;
}

struct TreeMemory {
  std::vector<ProcessMemory> processes;  // root first
  double rss_mb = 0, pss_mb = 0, gl_rss_mb = 0, gl_pss_mb = 0;
  // "name pid: Pss MB (GL driver MB); ..." for every process.
  std::string Breakdown() const {
    std::string out;
    for (const ProcessMemory& p : processes) {
      char part[160];
      std::snprintf(part, sizeof part, "%s%s %d: %.1f MB (GL %.1f)", out.empty() ? "" : "; ",
                    p.name.c_str(), p.pid, p.pss_mb, p.gl_pss_mb);
      out += part;
    }
    return out;
  }
};

inline TreeMemory MemoryOfTree(int root) {
  TreeMemory t;
  for (int pid : ProcessTree(root)) {
    ProcessMemory m = MemoryOfProcess(pid);
    if (m.rss_mb == 0) continue;  // gone meanwhile, or a zombie
    t.rss_mb += m.rss_mb;
    t.pss_mb += m.pss_mb;
    t.gl_rss_mb += m.gl_rss_mb;
    t.gl_pss_mb += m.gl_pss_mb;
    t.processes.push_back(std::move(m));
  }
  return t;
}

}  // namespace bench
