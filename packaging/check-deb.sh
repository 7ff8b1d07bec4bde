#!/usr/bin/env bash
# Builds the Debian package from a build folder, installs it with apt-get as a person would, runs the
# installed program, lists its files, removes it again and checks that nothing of it is left: no file it
# listed, no trace in the desktop's caches of menus and file types. Run as root on a machine without
# Tarvel's package installed (a fresh container, or a developer machine it leaves as it found it).
#   packaging/check-deb.sh [build folder]
set -euo pipefail
build=$(realpath "${1:-build}")
app_id=com.orvane.zqoffice

if dpkg-query -W -f='${Status}' tarvel 2>/dev/null | grep -q installed; then
  echo "The tarvel package is already installed here; remove it first." >&2
  exit 1
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cpack -G DEB -B "$out" --config "$build/CPackConfig.cmake" >/dev/null
deb=$(ls "$out"/tarvel_*.deb)
echo "== $(basename "$deb"): $(dpkg-deb -f "$deb" Depends)"

DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >/dev/null
echo "== tarvel --version"
tarvel --version
echo "== dpkg -L tarvel"
dpkg -L tarvel | tee "$out/files"
test "$(command -v tarvel)" = /usr/bin/tarvel
grep -q "$app_id.desktop" /usr/share/applications/mimeinfo.cache
test -f /usr/share/mime/application/vnd.zq.universal+zip.xml

DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq tarvel >/dev/null
left=()
while read -r path; do
  # Folders such as /usr/share/icons/hicolor/48x48/apps belong to other packages as well.
  if [ -e "$path" ] && [ ! -d "$path" ]; then left+=("$path"); fi
done <"$out/files"
if dpkg-query -W tarvel >/dev/null 2>&1; then left+=("the package's record in dpkg"); fi
if grep -q "$app_id" /usr/share/applications/mimeinfo.cache 2>/dev/null; then left+=("mimeinfo.cache entries"); fi
if [ -e /usr/share/mime/application/vnd.zq.universal+zip.xml ]; then left+=("the .zqu type in the MIME database"); fi
if ((${#left[@]})); then
  printf 'Left behind: %s\n' "${left[@]}" >&2
  exit 1
fi
echo "== removed: nothing of tarvel is left"
