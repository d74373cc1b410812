#!/usr/bin/env bash
# Builds the plug-in in Release and installs the bundle into ~/.vst3, where Linux VST3 hosts look.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/common.sh"

qv_setup
qv_configure "$QV_BUILD_DIR" ""
qv_phase "build plug-in" cmake --build "$QV_BUILD_DIR" --target QVZorvGate_VST3 -j"$QV_JOBS"

bundle="$QV_BUILD_DIR/QVZorvGate_artefacts/Release/VST3/QV Zorv Gate.vst3"
dest="$HOME/.vst3"
mkdir -p "$dest"
rm -rf "$dest/QV Zorv Gate.vst3"
cp -R "$bundle" "$dest/"
echo "Installed: $dest/QV Zorv Gate.vst3"
