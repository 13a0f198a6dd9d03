#!/usr/bin/env bash
# Package.Make: cpack makes the three packages (kxvaze, kxvaze-cli,
# kxvaze-sim) and their -dbgsym packages from the build folder, as a
# packager does (cpack -G DEB in it), for the package tests that follow.
set -euo pipefail
source "$(dirname "$0")/package_common.sh"
make_packages "$build" "$out"
