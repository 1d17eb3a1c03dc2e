#!/usr/bin/env bash
# Installs the program for this user: the binary, a desktop entry that opens ".tsr" files and
# the file type itself, so that Tessaro starts from the desktop's menu and from a file manager.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
app=$1
data=${XDG_DATA_HOME:-$HOME/.local/share}
bin=$HOME/.local/bin

mkdir -p "$bin" "$data/applications" "$data/mime/packages" "$data/icons/hicolor/scalable/apps"
install -m 0755 "$app" "$bin/tessaro"
install -m 0644 "$root/resources/desktop/tessaro.svg" "$data/icons/hicolor/scalable/apps/tessaro.svg"
install -m 0644 "$root/resources/desktop/tessaro-project.xml" "$data/mime/packages/tessaro-project.xml"
# Desktop entries quote an Exec path with double quotes, escaping \ " ` and $ inside.
exec_path=$(printf '%s' "$bin/tessaro" | sed -e 's/[\\"`$]/\\&/g')
cat > "$data/applications/tessaro.desktop" <<ENTRY
[Desktop Entry]
Type=Application
Name=Tessaro
Comment=Sketch songs from sections, chords and melodies
Exec="$exec_path" %f
Icon=tessaro
Terminal=false
Categories=AudioVideo;Audio;Music;
MimeType=application/x-tessaro-project;
ENTRY
command -v update-mime-database >/dev/null && update-mime-database "$data/mime" >/dev/null 2>&1 || true
command -v update-desktop-database >/dev/null && update-desktop-database "$data/applications" >/dev/null 2>&1 || true
echo "Installed $bin/tessaro with its desktop entry and the .tsr file type"
