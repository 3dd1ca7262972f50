# Sourced by every script that builds (tools/*.sh, bench/*.sh), from the
# repository's top folder. It gives them one way to set up a build and one
# number of parallel jobs.
#
#   QUORL_JOBS   parallel jobs of builds and test runs (default: the
#                number of processors)
#
#   configure_preset PRESET FOLDER [CMAKE_OPTION...]
#       Configures the preset of CMakePresets.json into FOLDER, with the
#       options given. A folder keeps the generator it was first made with:
#       a new one gets Ninja when it is installed, one that holds a cache
#       keeps whatever that cache names (CMake refuses a change).
#   build_targets FOLDER [TARGET...]
#       Builds the targets given (all without any) with QUORL_JOBS jobs.
#   need_packages PACKAGE...
#       Installs the Debian packages given that are missing (as root, with
#       apt-get); fails at once, naming them, where it cannot.

QUORL_JOBS=${QUORL_JOBS:-$(nproc)}
export QUORL_JOBS

configure_preset() {
  local preset=$1 folder=$2
  shift 2
  local generator=()
  if [ ! -f "$folder/CMakeCache.txt" ] && command -v ninja >/dev/null; then
    generator=(-G Ninja)
  fi
  cmake --preset "$preset" -B "$folder" "${generator[@]}" "$@" >/dev/null
}

build_targets() {
  local folder=$1
  shift
  local targets=()
  [ $# -eq 0 ] || targets=(--target "$@")
  cmake --build "$folder" -j "$QUORL_JOBS" "${targets[@]}"
}

need_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  if [ "$(id -u)" != 0 ] || ! command -v apt-get >/dev/null; then
    echo "missing packages: ${missing[*]} (install them, or run this as root on Debian)" >&2
    exit 1
  fi
  echo "installing: ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
}
