# Shared by scripts/run and scripts/test.  Source it; do not run it.
set -euo pipefail

TAVREL_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
JOBS="$(nproc 2>/dev/null || echo 2)"

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Installs the packages listed in scripts/packages/*.txt that are missing.
ensure_packages() {
  local wanted missing=()
  wanted="$(cat "$TAVREL_ROOT"/scripts/packages/*.txt | grep -v '^\s*#' | awk 'NF && !seen[$1]++ {print $1}')"
  for pkg in $wanted; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$pkg")
    fi
  done
  if [ "${#missing[@]}" -gt 0 ]; then
    echo "== installing: ${missing[*]}"
    as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
  fi
}

# Objects of earlier builds are reused through ccache when it is installed
# (a launcher set in the environment is kept).
compiler_launcher_options() {
  if [ -z "${CMAKE_CXX_COMPILER_LAUNCHER:-}" ] && command -v ccache >/dev/null 2>&1; then
    echo "-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache"
  fi
}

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
