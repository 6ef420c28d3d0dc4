#!/usr/bin/env bash
# Makes sure the machine has what building or testing quorvel needs.
#
#   scripts/install-deps.sh run            building and running the program
#   scripts/install-deps.sh test           every test of `make test` as well
#   scripts/install-deps.sh PACKAGE...     these Debian packages too
#
# On Debian and its kin (apt-get and dpkg), whatever is missing is installed
# from Debian's packages (as root, or through sudo). Elsewhere nothing is
# installed: the script checks for the commands that are needed and, when one
# is missing, says in one line what to install. Plain CMake needs none of
# this: `cmake -S . -B build && cmake --build build` builds the program with a
# C++17 compiler alone, and leaves out what it cannot find.
set -euo pipefail

have() { command -v "$1" >/dev/null 2>&1; }

profile=run
packages=()
for arg in "$@"; do
  case "$arg" in
    run | test) profile="$arg" ;;
    *) packages+=("$arg") ;;
  esac
done

# Debian's packages, and the commands that stand for them elsewhere.
run_packages=(cmake g++ make pkg-config libedit-dev)
test_packages=(libgtest-dev valgrind tmux clang libclang-rt-dev clang-format clang-tidy cppcheck
  libc++-dev libc++abi-dev g++-mingw-w64-x86-64-posix wine wine64 dpkg-dev lintian groff mandoc zip unzip
  acl attr libcap2-bin shellcheck e2fsprogs fusefat dosfstools exfat-fuse exfatprogs ntfs-3g locales-all
  libc-l10n unicode-data libfribidi-bin python3)
run_commands=(cmake make)
test_commands=(valgrind tmux clang++ clang-format clang-tidy cppcheck x86_64-w64-mingw32-g++-posix wine
  groff zip unzip shellcheck fribidi python3)

if ! have apt-get || ! have dpkg-query; then
  commands=("${run_commands[@]}")
  [ "$profile" = test ] && commands+=("${test_commands[@]}")
  missing=()
  for c in "${commands[@]}"; do have "$c" || missing+=("$c"); done
  have c++ || have g++ || have clang++ || missing+=("a C++17 compiler")
  # (Debian package names given for a single check are not looked for here.)
  if [ ${#missing[@]} -gt 0 ]; then
    echo "quorvel: please install with your system's package manager: ${missing[*]}" >&2
    exit 1
  fi
  exit 0
fi

wanted=("${run_packages[@]}")
[ "$profile" = test ] && wanted+=("${test_packages[@]}")
wanted+=("${packages[@]}")
need=()
for pkg in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'ok installed' || need+=("$pkg")
done
[ ${#need[@]} -eq 0 ] && exit 0

echo "Installing: ${need[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  have sudo || { echo "quorvel: please install (as root): apt-get install ${need[*]}" >&2; exit 1; }
  sudo=(sudo)
fi
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}" >/dev/null
