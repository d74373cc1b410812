# Shared by build.sh and test.sh: set-up, configure and timing helpers.
QV_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
QV_BUILD_DIR="${QVZORV_BUILD_DIR:-$QV_ROOT/build/release}"
QV_JOBS="${QVZORV_JOBS:-$(nproc)}"

qv_phase() {
  local name="$1"; shift
  local start=$SECONDS
  echo "== $name"
  "$@"
  echo "== $name: $((SECONDS - start)) s"
}

qv_setup() {
  # shellcheck source=setup.sh
  qv_phase "set-up" source "$QV_ROOT/scripts/setup.sh"
  export CCACHE_DIR="${CCACHE_DIR:-$QVZORV_CACHE/ccache}"
  export CCACHE_BASEDIR="$QV_ROOT" CCACHE_NOHASHDIR=1 CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-8G}"
}

# qv_configure DIR SANITIZER [extra cmake args...]
qv_configure() {
  local dir="$1" sanitizer="$2"; shift 2
  local compilers=()
  if [[ -n "$sanitizer" ]]; then
    compilers=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
  fi
  local build_type=Release
  [[ -n "$sanitizer" ]] && build_type=RelWithDebInfo
  qv_phase "configure ${sanitizer:-release}" qv_quiet cmake -S "$QV_ROOT" -B "$dir" -G Ninja \
    -DCMAKE_BUILD_TYPE="$build_type" \
    -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
    -DQVZORV_JUCE_DIR="$QVZORV_JUCE_DIR" -DQVZORV_VALIDATOR="$QVZORV_VALIDATOR" \
    -DQVZORV_SANITIZER="$sanitizer" "${compilers[@]}" "$@"
}

# Runs a command with its output kept back unless it fails.
qv_quiet() {
  local log; log=$(mktemp)
  if "$@" >"$log" 2>&1; then rm -f "$log"; else cat "$log"; rm -f "$log"; return 1; fi
}
