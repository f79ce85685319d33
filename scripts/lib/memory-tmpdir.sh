# Sourced by scripts/test and scripts/sanitize.
#
# use_memory_tmpdir points TMPDIR at a fresh folder on a memory file system
# (/dev/shm) when there is one, and leaves it where it was otherwise. The test
# suites create, sync and delete thousands of small databases; on a disk they
# spend most of their time waiting for its flushes. The disk's own temporary
# folder stays named in SPINROK_DISK_TMPDIR, for the tests whose subject is
# the disk itself (a process killed while it writes, a write cut off as on a
# full disk). The folder goes when the calling script exits: its EXIT trap
# calls remove_memory_tmpdir.

memory_tmpdir=""

use_memory_tmpdir() {
  # An outer runner has done it already.
  [ -z "${SPINROK_DISK_TMPDIR:-}" ] || return 0
  export SPINROK_DISK_TMPDIR="${TMPDIR:-/tmp}"
  local shm=/dev/shm
  if [ -d "$shm" ] && [ -w "$shm" ] && [ "$(stat -f -c %T "$shm" 2>/dev/null)" = tmpfs ]; then
    memory_tmpdir=$(mktemp -d "$shm/spinrok-test.XXXXXX")
    export TMPDIR="$memory_tmpdir"
    trap remove_memory_tmpdir EXIT
  fi
}

remove_memory_tmpdir() {
  if [ -n "$memory_tmpdir" ]; then rm -rf "$memory_tmpdir"; fi
}
