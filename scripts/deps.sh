#!/usr/bin/env bash
# Installs the Debian packages the project needs, only those that are missing.
#   scripts/deps.sh build|test
set -euo pipefail

BUILD_PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache lld
  qt6-base-dev qt6-base-dev-tools qt6-webengine-dev libqt6webenginecore6-bin libgl-dev
  nettle-dev libboost-stacktrace-dev
  libgtest-dev libgmock-dev libbenchmark-dev
)
RUN_PACKAGES=(php-cgi php-cli fonts-dejavu-core)
TEST_PACKAGES=(clang libclang-rt-14-dev python3-pyftpdlib xvfb xauth xdotool poppler-utils libxml2-utils w3c-sgml-lib php-tcpdf
  texlive-latex-base texlive-latex-recommended texlive-plain-generic texlive-fonts-recommended
  texlive-lang-cyrillic texlive-lang-greek cm-super-minimal
  latex-cjk-common latex-cjk-chinese-arphic-gbsn00lp latex-cjk-japanese-wadalab texlive-lang-other)

case "${1:-build}" in
  build) wanted=("${BUILD_PACKAGES[@]}" "${RUN_PACKAGES[@]}") ;;
  test) wanted=("${BUILD_PACKAGES[@]}" "${RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}") ;;
  *) echo "usage: $0 build|test" >&2; exit 2 ;;
esac

missing=()
for package in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if ((${#missing[@]})); then
  SUDO=""
  if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi
