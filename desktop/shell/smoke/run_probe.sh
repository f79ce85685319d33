#!/usr/bin/env bash
# Runs the desktop program's real-window checks in a fresh home of their own
# under a virtual X server (Xvfb), as CI does.
#   run_probe.sh PROBE SCENARIO [SCREENSHOT]   one scenario of spinrok-window-probe
#   run_probe.sh PROBE restart                 local storage across two starts
#   run_probe.sh PROBE window-manager          the frame's operations under a window manager
#   run_probe.sh PROBE window-frame            the page's own frame under a window manager
#   run_probe.sh PROBE dead-page [FOLDER]      web process deaths, the last of them ending the program
#   run_probe.sh PROBE unwritable              start-up with a data folder that cannot be made
#   run_probe.sh PROBE second-start-bus        a second start on one data folder, with a session bus
#   run_probe.sh PROBE file-chooser            the file chooser, with no critical warning of any process
#   run_probe.sh PROBE print-failure FOLDER    prints to places that cannot take them
set -euo pipefail
program=$1
scenario=$2
shift 2

home=$(mktemp -d)
trap 'end_x; rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache"
export XDG_RUNTIME_DIR="$home/runtime" GDK_BACKEND=x11 NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory
mkdir -p "$XDG_RUNTIME_DIR" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" && chmod 700 "$XDG_RUNTIME_DIR"

# A virtual X server of its own for each run, so that the scenarios run side
# by side: the server takes the first free display number itself (-displayfd)
# and tells it once it accepts clients, where picking a number beforehand
# would race with the other runs. It starts within a minute on a loaded
# machine, as the program does.
xvfb=""
in_x() {
  local ready="$home/x-display" display code=0
  rm -f "$ready" && mkfifo "$ready"
  Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$ready" 2>"$home/xvfb.log" &
  xvfb=$!
  if ! read -r -t 60 display <"$ready" || [ -z "$display" ]; then
    cat "$home/xvfb.log" >&2
    echo "FAIL  the virtual X server did not start" >&2
    return 1
  fi
  DISPLAY=":$display" "$@" || code=$?
  end_x
  return "$code"
}
end_x() {
  if [ -n "$xvfb" ]; then
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
    xvfb=""
  fi
}
# in_x with standard error kept in $home/stderr (and shown); the exit code in $code.
in_x_telling() {
  set +e
  in_x "$@" 2>"$home/stderr"
  code=$?
  set -e
  cat "$home/stderr" >&2
}

case "$scenario" in
  restart)
    in_x "$program" storage-write
    in_x "$program" storage-read
    ;;
  window-manager|window-frame)
    # Openbox stands for the desktop's window manager: it maximizes, iconifies
    # and carries out the move and resize drags the page starts. The program
    # starts once Openbox manages the screen (its start-up command has run):
    # on a busy machine a fixed second is not always enough.
    in_x bash -c 'openbox --sm-disable --startup "touch $2" >/dev/null 2>&1 & wm=$!
      for _ in $(seq 300); do [ -e "$2" ] && break; sleep 0.1; done
      "$0" "$1"; code=$?; kill $wm; exit $code' "$program" "$scenario" "$home/wm-ready"
    ;;
  second-start-bus)
    # A session bus of its own, as a desktop session has: the second start
    # reaches the first over it.
    in_x dbus-run-session -- "$program" "$scenario"
    ;;
  file-chooser)
    # A critical warning of the toolkit is a fault of the program's use of it,
    # whichever of its processes writes it.
    in_x_telling "$program" "$scenario"
    if [ "$code" -ne 0 ]; then exit 1; fi
    if grep -q "CRITICAL" "$home/stderr"; then
      echo "FAIL  a critical warning on standard error:" >&2
      grep "CRITICAL" "$home/stderr" >&2
      exit 1
    fi
    echo "ok    no critical warning on standard error"
    ;;
  dead-page)
    # The page's web process is killed three times within a minute: the
    # program gives up, tells why and ends with exit code 1.
    in_x_telling "$program" "$scenario" "$@"
    if [ "$code" -ne 1 ]; then echo "FAIL  the program ended with exit code $code, not 1" >&2; exit 1; fi
    if ! grep -q "^Spinrok: the page of window main crashed 3 times within a minute; Spinrok ends$" "$home/stderr"; then
      echo "FAIL  the reason was not told" >&2; exit 1
    fi
    if grep -q "^FAIL" "$home/stderr"; then exit 1; fi
    echo "ok    the third crash within a minute ends the program with exit code 1 and its reason"
    ;;
  unwritable)
    # A file where the data folder's parent should be: nothing can be created.
    # The probe closes the dialog that tells why, and checks the exit code.
    rm -rf "$XDG_DATA_HOME" && echo "not a folder" >"$XDG_DATA_HOME"
    set +e
    in_x "$program" unwritable-data-folder 2>"$home/stderr"
    code=$?
    set -e
    cat "$home/stderr" >&2
    if [ "$code" -ne 0 ]; then exit 1; fi
    if ! grep -q "^Failed to setup app: error encountered during setup hook: cannot create the data folder" "$home/stderr"; then
      echo "FAIL  the set-up failure was not told" >&2; exit 1
    fi
    echo "ok    the set-up failure text is on standard error"
    ;;
  print-failure)
    # Places that cannot take a PDF, made in a mount namespace of the run's
    # own, so that nothing stays mounted after it: a small file system that
    # is full, and a read-only one (a folder that cannot be written, even by
    # root). Where mounting is not allowed, a folder its owner may not write
    # stands in alone; it refuses anyone but root.
    full="$home/full" locked="$home/read-only"
    mkdir -p "$full" "$locked"
    if unshare -m true 2>/dev/null; then
      in_x unshare -m --propagation private sh -c '
        mount -t tmpfs -o size=256k spinrok-full "$1" && mount -t tmpfs -o ro,size=64k spinrok-read-only "$2" || exit 1
        dd if=/dev/zero of="$1/filler" bs=4k 2>/dev/null
        shift 2
        exec "$@"' sh "$full" "$locked" "$program" "$scenario" "$@" "$full" "$locked"
    else
      chmod 555 "$locked"
      if touch "$locked/writable" 2>/dev/null; then
        echo "FAIL  no folder that refuses a file can be made here (root, without the right to mount)" >&2
        exit 1
      fi
      in_x "$program" "$scenario" "$@" "$locked"
    fi
    ;;
  *)
    in_x "$program" "$scenario" "$@"
    ;;
esac
