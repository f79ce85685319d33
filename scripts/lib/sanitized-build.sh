# Sourced by scripts/sanitize and scripts/fuzz: the one clang build that the
# sanitized test suites and the command-layer fuzzer share.
#
# Every module is compiled once, with AddressSanitizer and
# UndefinedBehaviorSanitizer and with libFuzzer's coverage hooks but not its
# runtime (fuzzer-no-link); the fuzzer alone links libFuzzer
# (desktop/shell/fuzz), and in the suites the sanitizers' runtime answers the
# hooks. The bundled SQLite is C: it takes none of the C++ flags, so it is
# built without the sanitizers, as it is shipped.
#   SPINROK_SANITIZE_BUILD_DIR  the build folder (build-sanitize by default)

sanitized_build_dir="${SPINROK_SANITIZE_BUILD_DIR:-$here/build-sanitize}"
source "$here/scripts/lib/compiler-cache.sh"

# The core's suites only: the window, the test bridge and the front end run
# inside GTK and WebKit, whose own allocations the leak checker would report.
sanitized_suites=(spinrok_common_tests spinrok_domain_tests spinrok_records_tests spinrok_storage_tests
                  spinrok_application_tests spinrok_commands_tests spinrok_invoke_tests)
sanitized_fuzzer=spinrok_fuzz_invoke

# Builds the given targets of the sanitized build with `jobs` parallel compiles.
build_sanitized() {
  local jobs=$1
  shift
  # clang 16 implements what libstdc++ 12's <expected> needs (conditionally
  # trivial special members) but still reports the older concepts level, which
  # hides std::expected; the define tells the header the truth. -O1 keeps the
  # build short and the reports exact; -g1 gives stack traces their lines.
  # Warnings are not errors here: the normal build already holds our code to
  # no warnings. The suites' shared precompiled header is left out: clang's
  # holds the checkout's absolute paths, so every file that read it missed the
  # compiler cache in a clone in another folder, and this build took minutes
  # where the cache could give it in seconds.
  local flags="-D__cpp_concepts=202002L -Wno-macro-redefined"
  flags+=" -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
  flags+=" -fsanitize=fuzzer-no-link"
  CC=clang-16 CXX=clang++-16 cmake -S "$here" -B "$sanitized_build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DSPINROK_WERROR=OFF -DSPINROK_FUZZ=ON -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_CXX_FLAGS_RELEASE="-O1 -g1" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON \
    $(compiler_cache_args) >/dev/null
  cmake --build "$sanitized_build_dir" --parallel "$jobs" --target "$@"
}
