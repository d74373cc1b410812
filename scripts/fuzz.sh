#!/usr/bin/env bash
# Runs one libFuzzer target for a bounded time on a scratch copy of its seed corpus.
# Fails on any crash, leak, timeout or allocation beyond the limits below.
set -euo pipefail
target="$1" seeds="$2" seconds="${3:-60}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus"
[[ -d "$seeds" ]] && cp -R "$seeds/." "$work/corpus/"
cd "$work"
"$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1024 -malloc_limit_mb=64 \
  -max_len=4096 -print_final_stats=1 "$work/corpus"
