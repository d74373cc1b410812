#!/usr/bin/env bash
# Builds and runs every test: the release build (plug-in, engine/host/editor tests, benchmarks,
# validator), a ThreadSanitizer build of the engine and editor tests, and the libFuzzer targets.
# Ends with ctest's summary. Editor tests run in a real window under Xvfb.
#   QVZORV_SKIP_SANITIZERS=1   skip the tsan and fuzz flavours (quick local runs)
#   QVZORV_FUZZ_SECONDS=N      seconds per fuzz target (default 60)
#   further arguments go to ctest (for example -L engine)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/common.sh"
total_start=$SECONDS

qv_setup

tsan_dir="${QV_BUILD_DIR}-tsan"
fuzz_dir="${QV_BUILD_DIR}-fuzz"
extra=()
if [[ -z "${QVZORV_SKIP_SANITIZERS:-}" ]]; then
  qv_configure "$tsan_dir" thread
  qv_phase "build tsan" cmake --build "$tsan_dir" --target engine_tests editor_tests -j"$QV_JOBS"
  qv_configure "$fuzz_dir" fuzzer
  qv_phase "build fuzz" cmake --build "$fuzz_dir" --target fuzz_targets -j"$QV_JOBS"
  extra=(-DQVZORV_TSAN_DIR="$tsan_dir" -DQVZORV_FUZZ_DIR="$fuzz_dir")
else
  extra=(-DQVZORV_TSAN_DIR= -DQVZORV_FUZZ_DIR=)
fi
qv_configure "$QV_BUILD_DIR" "" -DQVZORV_FUZZ_SECONDS="${QVZORV_FUZZ_SECONDS:-60}" "${extra[@]}"
qv_phase "build release" cmake --build "$QV_BUILD_DIR" -j"$QV_JOBS"

# Editor tests need a display: one Xvfb for the whole run, with a screen large enough for the
# biggest window.
cd "$QV_BUILD_DIR"
status=0
qv_phase "tests" xvfb-run -a -s "-screen 0 2560x1440x24 -nolisten tcp" \
  ctest --output-on-failure -j"$QV_JOBS" "$@" || status=$?
echo "== total: $((SECONDS - total_start)) s"
exit $status
