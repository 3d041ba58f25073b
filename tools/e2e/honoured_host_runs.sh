#!/usr/bin/env bash
# The README's "four deliverables together" meeting of Ondine and an honoured host, on the real
# clock, RUNS times (default 50): simhw, Ondine (its window up), then `asio_host --as Cubase4`
# with init, run 200, quit. A run counts only when Ondine ended with 0 and, after AE_Init, the
# host held both of the converter's MIDI ports. Each run has its own runtime and state folders,
# so nothing of this machine's other simhw or programs is touched. Prints one line per run and
# the count; exits 1 when any run failed.
#
#   tools/e2e/honoured_host_runs.sh [RUNS] [BUILD-DIR]
set -uo pipefail

runs="${1:-50}"
B="${2:-build/default}"
simhw="$B/tools/simhw/simhw"
ondine="$B/remote_app/Ondine"
host="$B/tools/asio_host/asio_host"
extension="$B/asio_ext/VXFW_RavaDar.so"
for program in "$simhw" "$ondine" "$host" "$extension"; do
  [ -e "$program" ] || { echo "missing: $program (build first)" >&2; exit 2; }
done

# Waits up to $2 tenths of a second for the command $1 to succeed.
wait_for() {
  local tries="$2"
  until eval "$1"; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || return 1
    sleep 0.1
  done
}

# Succeeds once the child $1 has ended (a zombie until waited for).
ended() {
  [ ! -e "/proc/$1" ] || [ "$(awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null)" = Z ]
}

passed=0
for run in $(seq 1 "$runs"); do
  dir="$(mktemp -d)"
  export PLATFORM_WORLD=simhw PLATFORM_RUNTIME_DIR="$dir/run" PLATFORM_STATE_DIR="$dir/state"
  export PLATFORM_DISPLAY=offscreen
  mkdir -m 0700 -p "$PLATFORM_RUNTIME_DIR" "$PLATFORM_STATE_DIR"
  why=""
  "$simhw" start > "$dir/simhw.out" 2>&1 || why="simhw did not start"

  ondinePid=""
  if [ -z "$why" ]; then
    "$ondine" --snapshot "$dir/ondine.png" > "$dir/ondine.out" 2> "$dir/ondine.err" &
    ondinePid=$!
    wait_for '[ -e "$dir/ondine.png" ]' 200 || why="Ondine's window did not come up"
  fi

  if [ -z "$why" ]; then
    mkfifo "$dir/host.in"
    # The extension's trace lines go to host.err, kept with the run when it fails.
    PLATFORM_DEBUG_OUTPUT=1 "$host" --as Cubase4 "$extension" < "$dir/host.in" > "$dir/host.out" 2> "$dir/host.err" &
    hostPid=$!
    exec 3> "$dir/host.in"
    echo init >&3
    if wait_for 'grep -q "AE_Init = " "$dir/host.out"' 200; then
      "$simhw" status > "$dir/status" 2>&1
      # The host's client entry, up to the next client.
      held="$(awk '/^client #/ { inside = index($0, "(asio_host, pid") > 0 } inside' "$dir/status")"
      case "$held" in
        *"MIDI in 0"*"MIDI out 0"* | *"MIDI out 0"*"MIDI in 0"*) ;;
        *) why="the host runs without the converter" ;;
      esac
    else
      why="AE_Init did not return"
    fi
    printf 'run 200\nquit\n' >&3
    exec 3>&-
    wait "$hostPid" || why="${why:-asio_host ended with $?}"
    # The host closed Ondine at AE_Init; one that is still there was not closed.
    if wait_for 'ended "$ondinePid"' 100; then
      code=0
      wait "$ondinePid" || code=$?
      [ "$code" -eq 0 ] || why="${why:-Ondine ended with $code}"
    else
      why="${why:-Ondine was not closed}"
      kill "$ondinePid" 2>/dev/null
      wait "$ondinePid" 2>/dev/null
    fi
  elif [ -n "$ondinePid" ]; then
    kill "$ondinePid" 2>/dev/null
    wait "$ondinePid" 2>/dev/null
  fi
  [ -z "$why" ] || "$simhw" log > "$dir/simhw.log" 2>&1
  "$simhw" stop > /dev/null 2>&1

  if [ -z "$why" ]; then
    passed=$((passed + 1))
    echo "run $run: the host took the converter"
    rm -rf "$dir"
  else
    echo "run $run: FAILED: $why (kept in $dir)"
  fi
done
echo "$passed of $runs runs: the honoured host took the converter"
[ "$passed" -eq "$runs" ]
