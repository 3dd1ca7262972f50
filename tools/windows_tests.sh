#!/usr/bin/env bash
# Builds quorl.exe and the test programs for Windows with mingw-w64, checks
# that quorl.exe needs no DLL beyond the system's, and runs the tests under
# Wine in a fresh, temporary Wine prefix (made once, removed at the end).
# The golden folders run there too: every output byte must match.
#
#   tools/windows_tests.sh [BUILD_FOLDER [CMAKE_OPTION...]]
#
# The build folder is build-windows-tests unless given; it is configured
# with the windows preset (CMakePresets.json: warnings are errors) and the
# options given.
#
# Needs cmake, g++-mingw-w64-x86-64-posix, googletest, wine and wine64
# (tools/check.sh installs them). Honours QUORL_JOBS.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/lib/configure.sh

build=${1:-build-windows-tests}
shift $(( $# > 0 ? 1 : 0 ))
started=$SECONDS

configure_preset windows "$build" "$@"
build_targets "$build"
built=$SECONDS

# One self-contained file: only DLLs that every Windows has.
bash tools/windows_imports.sh "$build/quorl.exe"

prefix=$(mktemp -d "${TMPDIR:-/tmp}/quorl-wine.XXXXXX")
export WINEPREFIX=$prefix WINEDEBUG=-all
# No Mono or Gecko: nothing here needs them, and wineboot would look for them.
export WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$prefix"
}
trap cleanup EXIT

wine wineboot --init >/dev/null 2>&1
booted=$SECONDS
(cd "$build" && ctest --output-on-failure -j "$QUORL_JOBS")
echo "Windows: build $((built - started)) s, Wine prefix $((booted - built)) s, tests $((SECONDS - booted)) s"
