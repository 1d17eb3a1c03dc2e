#!/usr/bin/env bash
# Installs what is missing, builds, installs the VST3 bundles and starts Tessaro.
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" release tessaro_deliverables

mkdir -p "$HOME/.vst3"
shopt -s nullglob
for bundle in "$root"/build/release/*/*_artefacts/Release/VST3/*.vst3; do
    rm -rf "$HOME/.vst3/$(basename "$bundle")"
    cp -r "$bundle" "$HOME/.vst3/"
    echo "Installed $HOME/.vst3/$(basename "$bundle")"
done

app=$root/build/release/standalone/Tessaro
"$root/scripts/install-desktop.sh" "$app"
exec "$HOME/.local/bin/tessaro" "$@"
