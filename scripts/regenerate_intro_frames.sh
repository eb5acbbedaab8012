#!/usr/bin/env bash
# scripts/regenerate_intro_frames.sh [BUILD]: rewrites the intro's golden frames
# (intro3d/tests/golden/spin-NNN.png) from the renderer as it now draws, after
# a deliberate change to the renderer or the model. Look at the pictures, then
# commit them with the change. BUILD defaults to build/.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
cmake --build "$build" --target intro3d_tests
INTRO3D_REGENERATE_GOLDEN=1 "$build/tests/intro3d_tests" --gtest_filter='GoldenFrame.ShippedModel*'
