#!/usr/bin/env bash
# scripts/run ended from outside at a given moment leaves nothing running.
#
#   run_script_end_test.sh BUILD_DIR HOW MOMENT
#
# HOW is how the script ends: TERM or INT (the signal sent to the script),
# KILL (the script itself killed, so that no trap of its runs) or CRASH (its
# working child killed, as when bash itself crashes).  MOMENT is what the
# script has reached when it is ended: "packages" (its check of the installed
# packages, which here never ends: a dpkg-query of the test's own, first on
# PATH, waits for ever), "server" (the game server has named its port),
# "client" (the hall stand-in has started the client), "entered" (the
# stand-in has given the client its entry: it goes to the table), "play"
# (the game's story has begun: without a display, where the own seat plays
# by itself) or "page" (the side bar's page has started the client's web
# engine host, which leads a process group of its own; a stand-in host,
# tests/platform/fake_web_host, whose engine process outlives it until a
# terminate signal).  Before "page" the web engine is off.  With DISPLAY set
# the script plays on that display; without it, on an Xvfb of its own.
#
# Every process of the script's working session, and every process whose
# command line names this test's own folder, must be gone within a minute;
# on a failure the script's output and the session's logs are printed.
set -u
build="$1" how="$2" moment="$3"
root="$(cd "$(dirname "$0")/../.." && pwd)"

work="$(mktemp -d "${TMPDIR:-/tmp}/tavrel-run-end.XXXXXX")"
export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" TAVREL_BUS_DIR="$work/bus"
export TAVREL_RUN_BUILT="$build" SDL_AUDIODRIVER=dummy TAVREL_WEB_ENGINE=off
session="$XDG_DATA_HOME/tavrel/session"
mkdir -p "$TAVREL_BUS_DIR"
if [ "$moment" = page ]; then
  # The stand-in host beside a module it names "linger": its engine process
  # stays after the host and the client end.
  mkdir -p "$work/web"
  ln -s "$build/tests/platform/fake_web_host" "$work/web/tavrel_web_host"
  export TAVREL_WEB_ENGINE="$work/web/linger.so" TAVREL_FAKE_HOST_LOG="$work/web/host.log"
  unset TAVREL_WEB_HOST
fi
if [ "$moment" = packages ]; then
  # The check runs (nothing is built: the script is ended during it).
  unset TAVREL_RUN_BUILT
  mkdir -p "$work/bin"
  printf '#!/bin/sh\n: >"%s"\nwhile :; do sleep 1; done\n' "$work/checking" >"$work/bin/dpkg-query"
  chmod +x "$work/bin/dpkg-query"
  export PATH="$work/bin:$PATH"
fi

script_pid=""
fail() {
  echo "FAILED: $*"
  echo "--- the script's output"; tail -n 40 "$work/out" 2>/dev/null
  for log in server.log hall.log xvfb.log; do
    echo "--- $log"; tail -n 40 "$session/$log" 2>/dev/null
  done
  echo "--- left running"; list_left | while read -r pid; do
    printf '%s %s\n' "$pid" "$(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)"
  done
  # Nothing of a failed run outlives the test either.
  list_left | xargs -r kill -KILL 2>/dev/null
  [ -n "$script_pid" ] && kill -KILL "$script_pid" 2>/dev/null
  rm -rf "$work"
  exit 1
}

# The session id of a process and whether it runs (not a zombie), from
# /proc/PID/stat (the state and the session follow the command name in
# parentheses): the session in $sid, and false for a process that has
# ended.  Builtins only: this is asked of every process, again and again.
sid=""
running_session_of() {
  local stat
  sid=""
  { IFS= read -r stat <"/proc/$1/stat"; } 2>/dev/null || return 1
  stat="${stat##*) }"
  set -- $stat
  [ "$1" = Z ] || [ "$1" = X ] && return 1
  sid="$4"
}

work_session=""
# Every live process of the script's working session or naming this test's
# folder on its command line (the client and the stand-in do: their folders).
list_left() {
  local dir pid args
  for dir in /proc/[0-9]*; do
    pid="${dir#/proc/}"
    [ "$pid" = "$$" ] && continue
    running_session_of "$pid" || continue
    if [ -n "$work_session" ] && [ "$sid" = "$work_session" ]; then
      echo "$pid"
      continue
    fi
    { mapfile -d '' args <"$dir/cmdline"; } 2>/dev/null || continue
    [[ "${args[*]}" == *"$work"* ]] && echo "$pid"
  done
}

# Waits up to SECONDS for a command to succeed.
wait_for() {
  local seconds="$1"; shift
  local end=$((SECONDS + seconds))
  until "$@"; do
    [ "$SECONDS" -ge "$end" ] && return 1
    sleep 0.1
  done
}

# As from a terminal: a command started in the background of a script would
# ignore interrupts.
env --default-signal=INT "$root/scripts/run" --seed 1 >"$work/out" 2>&1 &
script_pid=$!

# The script's working child: the process whose parent is the script and
# which leads a session of its own (the script's own short-lived helpers
# share its session).
child_of_script() {
  local dir pid line
  for dir in /proc/[0-9]*; do
    pid="${dir#/proc/}"
    { IFS= read -r line <"$dir/stat"; } 2>/dev/null || continue
    line="${line##*) }"
    set -- $line
    [ "$2" = "$script_pid" ] && [ "$4" = "$pid" ] && { echo "$pid"; return 0; }
  done
  return 1
}
child=""
find_child() { child="$(child_of_script)" && [ -n "$child" ]; }
if [ "$moment" != packages ]; then
  wait_for 60 find_child || fail "the script started no working child"
  running_session_of "$child" && work_session="$sid"
  [ -n "$work_session" ] || fail "the working child ended at once"
fi

reached() {
  case "$moment" in
    packages) [ -e "$work/checking" ] ;;
    server) grep -q '^== game server on' "$work/out" ;;
    client) grep -q '^spawned [0-9]' "$session/hall.log" 2>/dev/null ;;
    entered) grep -q '^sent entry' "$session/hall.log" 2>/dev/null ;;
    play) grep -qv '^==\|^There is no display' "$work/out" ;;
    page) grep -q '^engine [0-9]' "$work/web/host.log" 2>/dev/null ;;
  esac
}
wait_for 180 reached || fail "the script did not reach the moment '$moment'"

case "$how" in
  TERM | INT) kill "-$how" "$script_pid" ;;
  KILL) kill -KILL "$script_pid" ;;
  CRASH) kill -KILL "$child" ;;
  *) fail "unknown way to end: $how" ;;
esac

script_gone() { ! kill -0 "$script_pid" 2>/dev/null; }
wait_for 60 script_gone || fail "the script did not end"
wait "$script_pid" 2>/dev/null
nothing_left() { [ -z "$(list_left)" ]; }
wait_for 60 nothing_left || fail "processes the script started are still running"

echo "ended by $how at '$moment': nothing left"
rm -rf "$work"
exit 0
