# Shared by the run, test and bench scripts: install packages, configure and build.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
# Room for several checkouts of a growing tree: at 5 GB, work trees built side by side evicted each
# other's entries before a CI clone could use them.
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-15G}"
# Paths below the checkout are hashed relative to it and the working directory is left out, so a
# clone in another folder (CI's, a second work tree) reuses what this one compiled.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$ROOT}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-true}"
# Depend mode: a miss goes straight to the compiler and the entry is keyed by the headers its -MD
# output names, where the default mode first ran the preprocessor over every source (about a sixth
# more CPU time on a cold build).
export CCACHE_DEPEND="${CCACHE_DEPEND:-true}"

vellumora_build() {
  "$ROOT/scripts/setup"
  # A cold build writes about 4 GB; say so up front rather than fail at a link step.
  local free_kb
  free_kb=$(df -Pk "$ROOT" 2>/dev/null | awk 'NR == 2 { print $4 }')
  if [ -n "$free_kb" ] && [ "$free_kb" -lt 6000000 ]; then
    echo "warning: only $((free_kb / 1024)) MB free on the disk of $ROOT; a cold build needs about 4 GB" >&2
  fi
  # The processor time of each compile, for scripts/build-profile (cmake/ccache-launch).
  export VELLUMORA_STEP_CPU_LOG="${VELLUMORA_STEP_CPU_LOG:-$BUILD_DIR/.step_cpu_log}"
  if [ ! -f "$BUILD_DIR/build.ninja" ]; then
    cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" "$@"
  fi
  cmake --build "$BUILD_DIR" --parallel "${JOBS:-$(nproc)}" ${BUILD_TARGETS:+--target $BUILD_TARGETS}
}
