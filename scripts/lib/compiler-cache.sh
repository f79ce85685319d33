# Sourced by the build scripts. Every compile goes through ccache, so that a
# build of sources already compiled once on this machine reuses their objects:
# scripts/run then scripts/test, the two build folders after a change to one
# file, or a fresh clone of the same commit in another folder. Paths are hashed
# relative to the checkout, which is what lets clones in different folders
# share the cache; the objects' debug information may then name the folder of
# the clone that compiled them first.
#   compiler_cache_args  prints the CMake options that put ccache in front of
#                        the compilers, or nothing when ccache is missing.
compiler_cache_args() {
  command -v ccache >/dev/null 2>&1 || return 0
  echo "-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache"
}
export CCACHE_BASEDIR="$here"
export CCACHE_NOHASHDIR=true
# The test suites share a precompiled header (cmake/SpinrokModule.cmake). To
# cache the files that use it, ccache hashes the header's compiled form and
# must take the build's word that no file's own defines or time macros change
# what it holds; the compiled form is also always newer than the compile that
# reads it, which the mtime and ctime checks would otherwise refuse.
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
