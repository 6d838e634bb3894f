#!/usr/bin/env bash
# Rewrites the committed busy-animation frames from the generator.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${TARNVALE_BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target tarnvale-loading-frames
"$build/bin/tarnvale-loading-frames" "$root/data/ViewerGUI/GFX/LI_image_seq"
