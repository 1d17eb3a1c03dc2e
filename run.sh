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

app=$(echo "$root"/build/release/standalone/*_artefacts/Release/Tessaro)
if [ -x "$app" ]; then
    exec "$app" "$@"
else
    echo "Tessaro itself is not built yet; only the plugins above were installed."
fi
