#!/usr/bin/env bash
# Installs what the build needs, idempotently:
#  - Debian packages that are missing (apt-get, only when something is missing);
#  - the JUCE 8 source tree (Debian's `juce` source package of trixie, Debian's patches applied);
#  - Steinberg's VST3 validator, built from Debian's `vst3sdk` source package of trixie.
# Fetched trees live in a cache outside the work tree: $QVZORV_CACHE, default ~/.cache/qvzorv.
# The machine's own apt configuration is only read (to learn the archive's address), never changed.
set -euo pipefail
rm -rf "${QVZORV_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/qvzorv}"/*-fetch.* 2>/dev/null || true

CACHE="${QVZORV_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/qvzorv}"
JUCE_VERSION="8.0.6"
JUCE_DIR="$CACHE/juce-$JUCE_VERSION"
SDK_DIR="$CACHE/vst3sdk"
VALIDATOR="$CACHE/validator/bin/validator"
SUITE="trixie"

log() { printf '[setup] %s\n' "$*"; }

# ---------------------------------------------------------------- packages
PACKAGES=(cmake g++ pkg-config dpkg-dev ccache
  libasound2-dev libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libxcomposite-dev
  libfreetype-dev libfontconfig1-dev libpng-dev libjpeg-dev zlib1g-dev libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth
  clang llvm libclang-rt-14-dev ninja-build xz-utils ca-certificates)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if ((${#missing[@]})); then
  log "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  log "packages: all present"
fi

# ---------------------------------------------------------------- private apt configuration
# The archive's address is the machine's own Debian archive (read from its apt sources).
archive_uri() {
  local uri=""
  if compgen -G "/etc/apt/sources.list.d/*.sources" >/dev/null; then
    uri=$(awk 'tolower($1)=="uris:" { for (i=2;i<=NF;i++) print $i }' /etc/apt/sources.list.d/*.sources \
          | grep -E '/debian/?$' | head -n1 || true)
  fi
  if [[ -z "$uri" && -f /etc/apt/sources.list ]]; then
    uri=$(awk '$1=="deb" { for (i=2;i<=NF;i++) if ($i ~ /^(https?|file):/) { print $i; break } }' /etc/apt/sources.list \
          | grep -E '/debian/?$' | head -n1 || true)
  fi
  [[ -n "$uri" ]] || { echo "no Debian archive found in the machine's apt sources" >&2; return 1; }
  printf '%s\n' "${uri%/}"
}

APT_DIR="$CACHE/apt"
apt_private() {
  apt-get -q \
    -o Dir::Etc::sourcelist="$APT_DIR/sources.list" -o Dir::Etc::sourceparts=- \
    -o Dir::State::Lists="$APT_DIR/lists" -o Dir::Cache="$APT_DIR/cache" \
    -o APT::Sandbox::User=root "$@"
}
apt_private_ready=0
prepare_private_apt() {
  ((apt_private_ready)) && return 0
  mkdir -p "$APT_DIR/lists/partial" "$APT_DIR/cache/archives/partial"
  echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $(archive_uri) $SUITE main" > "$APT_DIR/sources.list"
  apt_private update >/dev/null
  apt_private_ready=1
}

# ---------------------------------------------------------------- JUCE
if [[ -f "$JUCE_DIR/.complete" && -f "$JUCE_DIR/CMakeLists.txt" ]] \
   && grep -q "VERSION $JUCE_VERSION" "$JUCE_DIR/CMakeLists.txt"; then
  log "JUCE $JUCE_VERSION: cached at $JUCE_DIR"
else
  log "fetching Debian's juce source package ($SUITE)"
  prepare_private_apt
  work=$(mktemp -d "$CACHE/juce-fetch.XXXXXX")
  (cd "$work" && apt_private source "juce/$SUITE" >/dev/null)
  src=$(find "$work" -maxdepth 1 -mindepth 1 -type d -name 'juce-*' | head -n1)
  [[ -n "$src" ]] || { echo "juce source tree not unpacked" >&2; exit 1; }
  grep -q "VERSION $JUCE_VERSION" "$src/CMakeLists.txt" || { echo "unexpected JUCE version in $src" >&2; exit 1; }
  rm -rf "$JUCE_DIR"
  mv "$src" "$JUCE_DIR"
  rm -rf "$work"
  touch "$JUCE_DIR/.complete"
  log "JUCE $JUCE_VERSION: ready at $JUCE_DIR"
fi

# ---------------------------------------------------------------- VST3 validator
if [[ -x "$VALIDATOR" ]]; then
  log "VST3 validator: cached at $VALIDATOR"
else
  log "fetching Debian's vst3sdk source package ($SUITE)"
  prepare_private_apt
  work=$(mktemp -d "$CACHE/vst3sdk-fetch.XXXXXX")
  # The Debian tarball of this package is missing from the archive, so the exit status is not
  # trusted: every orig tarball is checked against the suite's Sources index instead.
  (cd "$work" && apt_private source --download-only "vst3sdk/$SUITE" >/dev/null 2>&1 || true)
  index=$(find "$APT_DIR/lists" -name "*_dists_${SUITE}_main_source_Sources*" | head -n1)
  [[ -n "$index" ]] || { echo "no Sources index for $SUITE" >&2; exit 1; }
  # apt keeps its lists compressed; its helper reads any of its formats.
  mapfile -t sums < <(/usr/lib/apt/apt-helper cat-file "$index" | awk '
    /^Package: / { pkg=$2 }
    /^Checksums-Sha256:/ { insums=(pkg=="vst3sdk"); next }
    /^[^ ]/ { insums=0 }
    insums && $3 ~ /orig/ { print $1, $3 }' | sort -u)
  ((${#sums[@]} >= 6)) || { echo "vst3sdk orig tarballs not listed in the Sources index" >&2; exit 1; }
  rm -rf "$SDK_DIR"; mkdir -p "$SDK_DIR"
  for line in "${sums[@]}"; do
    sum=${line%% *}; file=${line#* }
    [[ -f "$work/$file" ]] || { echo "missing $file" >&2; exit 1; }
    echo "$sum  $work/$file" | sha256sum -c --quiet - || { echo "checksum mismatch: $file" >&2; exit 1; }
    case "$file" in
      *orig.tar.*)               dest="$SDK_DIR" ;;
      *orig-base.tar.*)          dest="$SDK_DIR/base" ;;
      *orig-cmake.tar.*)         dest="$SDK_DIR/cmake" ;;
      *orig-pluginterfaces.tar.*) dest="$SDK_DIR/pluginterfaces" ;;
      *orig-public-sdk.tar.*)    dest="$SDK_DIR/public.sdk" ;;
      *orig-vstgui4.tar.*)       dest="$SDK_DIR/vstgui4" ;;
      *) continue ;;
    esac
    mkdir -p "$dest"
    tar -xf "$work/$file" -C "$dest" --strip-components=1
  done
  rm -rf "$work"
  log "building the VST3 validator"
  cmake -S "$SDK_DIR" -B "$CACHE/vst3sdk-build" -DCMAKE_BUILD_TYPE=Release \
    -DSMTG_ENABLE_VSTGUI_SUPPORT=OFF -DSMTG_ENABLE_VST3_PLUGIN_EXAMPLES=OFF \
    -DSMTG_ENABLE_VST3_HOSTING_EXAMPLES=OFF -DSMTG_ADD_VST3_UTILITIES=OFF \
    -DSMTG_RUN_VST_VALIDATOR=OFF >/dev/null
  cmake --build "$CACHE/vst3sdk-build" --target validator -j"$(nproc)" >/dev/null
  built=$(find "$CACHE/vst3sdk-build" -type f -name validator -perm -u+x | head -n1)
  [[ -n "$built" ]] || { echo "validator was not built" >&2; exit 1; }
  mkdir -p "$(dirname "$VALIDATOR")"
  cp "$built" "$VALIDATOR"
  log "VST3 validator: ready at $VALIDATOR"
fi

# For the build scripts that source this one.
export QVZORV_CACHE="$CACHE" QVZORV_JUCE_DIR="$JUCE_DIR" QVZORV_VALIDATOR="$VALIDATOR"
