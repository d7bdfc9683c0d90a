#!/usr/bin/env bash
# Installs the outside programs that some tests use to read our outputs back (an X server, a clipboard
# client, office and browser readers, an editor for tags files, a PDF reader,
# and Free Pascal's sources as real code to read). The program never needs them; the tests
# that use one skip with a message when it is missing. Safe to run again; without root (or sudo) it only
# says what is missing.
set -euo pipefail

packages=(
  xvfb
  xauth
  xclip
  libreoffice-writer-nogui
  chromium
  texlive-latex-base
  texlive-latex-recommended
  # The LaTeX output's font, TeX Gyre Cursor.
  tex-gyre
  openbox
  wmctrl
  vim
  poppler-utils
  # Real code for the tests that read a large tree (the outline of
  # classesh.inc, find in files over a whole tree).
  fpc-source
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  apt_get=(apt-get)
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  apt_get=(sudo apt-get)
else
  echo "readers: not installed (${missing[*]}); the tests that need them will skip" >&2
  exit 0
fi
echo "readers: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
"${apt_get[@]}" update -qq
"${apt_get[@]}" install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
