# Shared by scripts/run and scripts/test.  Source it; do not run it.
set -euo pipefail

TAVREL_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
JOBS="$(nproc 2>/dev/null || echo 2)"

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# The packages listed in scripts/packages/*.txt that are not installed, one a
# line.  One query asks for them all: a query each took seconds on a loaded
# machine, and scripts/run acts on a signal only once the command under way
# has ended.
missing_packages() {
  local wanted
  wanted="$(cat "$TAVREL_ROOT"/scripts/packages/*.txt | grep -v '^\s*#' | awk 'NF && !seen[$1]++ {print $1}')"
  # shellcheck disable=SC2086  # one word a package
  dpkg-query -W -f='${Package} ${Status}\n' $wanted 2>/dev/null |
    awk -v wanted="$wanted" '$2 == "install" && $3 == "ok" && $4 == "installed" { ok[$1] = 1 }
      END { n = split(wanted, w, "\n"); for (i = 1; i <= n; i++) if (!(w[i] in ok)) print w[i] }'
}

# The space left on the file system of the project's folder, as df gives it
# ("3.1G"); "?" where df cannot tell.
free_space() {
  df -hP "$TAVREL_ROOT" 2>/dev/null | awk 'NR == 2 { print $4; found = 1 } END { if (!found) print "?" }'
}

# Installs the packages named (none: nothing).
install_packages() {
  [ "$#" -gt 0 ] || return 0
  echo "== installing: $*"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "$@"
}

# Installs the packages listed in scripts/packages/*.txt that are missing.
ensure_packages() {
  local missing=()
  mapfile -t missing < <(missing_packages)
  install_packages "${missing[@]}"
}

# The ThreadSanitizer stage of scripts/test: the programs it builds, the
# ctest tests it runs (the shards of tests_net, tests_platform and
# tests_shell; the end-to-end games) and the suites it runs in the shards
# (GoogleTest's filter).
TSAN_TARGETS=(tests_net tests_platform tests_shell
              e2e_first_play e2e_two_games e2e_onlooker e2e_dropped_connection)
TSAN_CTEST_REGEX='^(tests_net|tests_platform|tests_shell)\.[0-9]+of[0-9]+$'
TSAN_CTEST_REGEX+='|^LocalGame[A-Za-z]*\.'
TSAN_TESTS='GameChannel*:ProxySocket.*:RealProxy.*:GameRequestClient.*:CommThreadTest.*'
TSAN_TESTS+=':WaitDialogTest.*:ColorFlowTest.*:Thread.*:Event.*:MessageQueue.*:Socket.*'
TSAN_TESTS+=':SocketWatcher.*:SendMessageTest.*:BusTest.*:BusFrameTest.*:TransferTest.*'
TSAN_TESTS+=':MidiStreamThread.*:HallStubTest.*:AppStartTest.*:LocalGame*'

# Objects of earlier builds are reused through ccache when it is installed
# (a launcher set in the environment is kept).  The test programs'
# precompiled headers (TAVREL_PCH) are cached only with this sloppiness.
compiler_launcher_options() {
  if [ -z "${CMAKE_CXX_COMPILER_LAUNCHER:-}" ] && command -v ccache >/dev/null 2>&1; then
    echo "-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache"
  fi
}
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"

# The options of the build folder `build`, which scripts/run and scripts/test
# share: optimised, with line tables for backtraces (-g1: a third of the
# compile time of full debug information), the test programs' common
# headers precompiled, the files of each library and test program compiled
# sixteen at a time as one unit, and the unit-test programs run as shards (a
# process for a share of a program's tests rather than for each test).
BUILD_OPTIONS=(
  -DCMAKE_BUILD_TYPE=RelWithDebInfo
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
  -DTAVREL_PCH=ON
  -DTAVREL_UNITY=16
  -DTAVREL_TEST_SHARDS=4
)
# The sanitizer builds (build-asan, build-tsan): -Og compiles as fast as -O0
# and runs the tests faster.
SANITIZER_BUILD_OPTIONS=(
  -DCMAKE_BUILD_TYPE=Debug
  "-DCMAKE_CXX_FLAGS_DEBUG=-Og -g1"
  "-DCMAKE_C_FLAGS_DEBUG=-Og -g1"
  -DTAVREL_PCH=ON
  -DTAVREL_UNITY=16
  -DTAVREL_TEST_SHARDS=4
  -DTAVREL_BENCH=OFF
)

# configure_and_build <build dir> [cmake options...] [-- targets...]
# Without targets it builds everything (tests, benchmarks, fuzz corpora).
configure_and_build() {
  local dir="$1"; shift
  local options=() targets=()
  while [ "$#" -gt 0 ]; do
    if [ "$1" = "--" ]; then shift; targets=("$@"); break; fi
    options+=("$1"); shift
  done
  echo "== configuring $dir"
  # shellcheck disable=SC2046
  cmake -S "$TAVREL_ROOT" -B "$TAVREL_ROOT/$dir" -G Ninja $(compiler_launcher_options) \
    "${options[@]}" >/dev/null
  if [ "${#targets[@]}" -gt 0 ]; then
    echo "== building ${targets[*]} ($JOBS jobs)"
    cmake --build "$TAVREL_ROOT/$dir" -j "$JOBS" --target "${targets[@]}"
  else
    echo "== building everything ($JOBS jobs)"
    cmake --build "$TAVREL_ROOT/$dir" -j "$JOBS"
  fi
}
