#!/usr/bin/env bash
# Installs the Debian packages the project needs. Idempotent; quiet when all is present.
set -euo pipefail
PACKAGES=(
  g++ cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev
  libgoogle-perftools-dev
  libboost-dev
  qt6-base-dev qt6-base-dev-tools libgl-dev zlib1g-dev
  xvfb xauth fonts-ipafont-gothic
  clang libclang-rt-14-dev libfuzzer-14-dev
)
missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  echo "installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
fi
# The game server that the network tests run on loopback, beside the repository.
peer="$(dirname "$0")/../../shared/peers/csa-server/install-deps.sh"
if [ -f "$peer" ]; then sh "$peer" >/dev/null; fi
