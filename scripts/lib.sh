# Shared by scripts/build, scripts/test and scripts/run. Source it; do not run it.

TV_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Debian packages every build or test step needs (":i386" entries need the
# i386 architecture).
TV_PACKAGES=(
  cmake make g++ binutils clang libclang-rt-14-dev
  g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686 mingw-w64-common
  googletest
  wine wine32:i386 wine64-tools libwine:i386
  xvfb xauth x11-utils fonts-liberation fonts-wine
  python3
  nasm
  grub-pc-bin
)

tv_sudo() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

tv_install_deps() {
  local missing=() need_i386=0 pkg
  for pkg in "${TV_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$pkg")
      case "$pkg" in *:i386) need_i386=1 ;; esac
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  if [ $need_i386 -eq 1 ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    tv_sudo dpkg --add-architecture i386
  fi
  tv_sudo apt-get update -qq
  tv_sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

tv_jobs() { echo "${TV_JOBS:-$(nproc 2>/dev/null || echo 4)}"; }

# A Wine prefix has neither of the fixed-pitch faces the programs name:
# "Courier New" (tarvost's listing font and hex displays) and "Courier" (the
# suite's printed reports). tv_wine_fonts maps both, in the prefix WINEPREFIX
# names, to Liberation Mono (fonts-liberation), which has Courier New's
# metrics; without it they come out in a proportional face.
tv_wine_fonts() {
  local reg
  reg=$(mktemp --suffix=.reg) || return 1
  printf '%s\r\n' 'REGEDIT4' '' '[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]' \
    '"Courier New"="Liberation Mono"' '"Courier"="Liberation Mono"' >"$reg"
  wine reg import "Z:$reg" >/dev/null 2>&1 </dev/null
  local rc=$?
  rm -f "$reg"
  return $rc
}

# tv_build_native [sanitize]
tv_build_native() {
  local san=OFF
  [ "${1:-}" = sanitize ] && san=ON
  cmake -S "$TV_ROOT" -B "$TV_ROOT/build/native" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTV_SANITIZE=$san >/dev/null
  cmake --build "$TV_ROOT/build/native" -j"$(tv_jobs)"
}

tv_build_win32() {
  cmake -S "$TV_ROOT" -B "$TV_ROOT/build/win32" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$TV_ROOT/cmake/mingw-i686.cmake" >/dev/null
  cmake --build "$TV_ROOT/build/win32" -j"$(tv_jobs)"
}

# tv_build_all [sanitize]: both trees. The native tree keeps whatever
# sanitizer setting it was last configured with unless one is asked for.
tv_build_all() {
  if [ "${1:-}" = sanitize ]; then
    tv_build_native sanitize
  elif [ -f "$TV_ROOT/build/native/CMakeCache.txt" ]; then
    cmake --build "$TV_ROOT/build/native" -j"$(tv_jobs)"
  else
    tv_build_native
  fi
  tv_build_win32
}
