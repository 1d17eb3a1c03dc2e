#!/usr/bin/env bash
# Installs what the build needs and is missing: Debian packages and the pinned icon set.
# Quiet when everything is already there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

packages=(
    build-essential cmake ninja-build ccache lld pkg-config git patch
    juce-modules-source libfluidsynth-dev nlohmann-json3-dev
    libasound2-dev libcurl4-openssl-dev libfreetype-dev libfontconfig1-dev
    libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libxcomposite-dev
    libgl-dev libgtk-3-dev libwebkit2gtk-4.0-dev
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth xdotool openbox timgm6mb-soundfont fonts-dejavu-core
    clang libclang-rt-14-dev
    python3-mido python3-xlib shared-mime-info desktop-file-utils
    # Prints the threads' stacks of a test that runs past its deadline (tests/support/TestWatchdog.h).
    gdb
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# The machine may bring its own Node.js; Debian's npm is only a fallback.
command -v npm >/dev/null || missing+=(npm)
if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    sudo=""; [ "$(id -u)" -eq 0 ] || sudo=sudo
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

iconoir_version=7.12.1
icons="$root/third_party/iconoir"
if [ "$(cat "$icons/.version" 2>/dev/null)" != "$iconoir_version" ]; then
    echo "Fetching iconoir $iconoir_version"
    rm -rf "$icons" && mkdir -p "$icons"
    work=$(mktemp -d)
    (cd "$work" && npm pack --silent "iconoir@$iconoir_version" >/dev/null && tar xzf iconoir-*.tgz)
    cp -r "$work/package/icons" "$work/package/LICENSE" "$icons/"
    echo "$iconoir_version" > "$icons/.version"
    rm -rf "$work"
fi
