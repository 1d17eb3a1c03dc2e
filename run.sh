#!/usr/bin/env bash
# Installs what is missing, builds, installs the VST3 bundles and Tessaro, and starts Tessaro
# when there is a display to show it on.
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
tessaro=$HOME/.local/bin/tessaro
if [ -z "${DISPLAY:-}" ]; then
    echo "Tessaro is installed as $tessaro but not started: there is no graphical display here" \
        "(DISPLAY is not set). Start it in a desktop session with \"$tessaro\" or from the desktop's menu."
    exit 0
fi
exec "$tessaro" "$@"
