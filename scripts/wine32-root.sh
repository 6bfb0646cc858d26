#!/usr/bin/env bash
# Builds, on first use, a private root that holds Debian's own 32-bit Wine, and prints
# its folder. This kernel cannot run 32-bit code, so qemu-i386's user-mode emulation runs
# that Wine.
#
#   usage: wine32-root.sh            (builds the root if needed)
#          wine32-root.sh --loader   (prints the path of its Wine loader, builds nothing)
#
# The root lives in ${XDG_CACHE_HOME:-~/.cache}/resetpendingupdate-wine32, or in
# $WINE32_ROOT. So each user has a root of their own, which all of that user's checkouts
# and build folders share. It is rebuilt only when the host's Wine changes. Nothing of
# i386 is installed system-wide: the packages are only downloaded and unpacked into the
# root.
set -eu
root="$(realpath -m "${WINE32_ROOT:-${XDG_CACHE_HOME:-$HOME/.cache}/resetpendingupdate-wine32}")"
if [ "${1:-}" = --loader ]; then
  echo "$root/root/usr/lib/wine/wine"
  exit 0
fi
wine_version="$(dpkg-query -W -f='${Version}' wine64)"
stamp="wine $wine_version, root layout 1"

# The i386 X libraries that user32 loads at run time (not in wine32's dependencies).
x_libraries=(libxrender1 libxrandr2 libxi6 libxcursor1 libxinerama1 libxcomposite1
             libxfixes3 libxxf86vm1)

root_ready() {
  [ "$(cat "$root/.ready" 2>/dev/null)" = "$stamp" ]
}

# apt-get may only see i386 packages once the architecture is known to dpkg; that
# installs nothing.
enable_i386_lists() {
  dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
  if ! apt-cache show "wine32:i386=$wine_version" >/dev/null 2>&1; then
    apt-get update -qq
  fi
}

# name:i386=version of every package that installing wine32 would bring, the same Wine
# version as the host's (its wineserver serves both).
i386_closure() {
  apt-get install -s --no-install-recommends "wine32:i386=$wine_version" \
    "libwine:i386=$wine_version" "${x_libraries[@]/%/:i386}" |
    sed -n 's/^Inst \([^ ]*:i386\) (\([^ ]*\) .*/\1=\2/p'
}

build_root() {
  local work="$root.partial"
  rm -rf "$work"
  mkdir -p "$work/debs" "$work/root"
  local packages
  mapfile -t packages < <(i386_closure)
  [ ${#packages[@]} -gt 0 ] || { echo "wine32-root: no i386 packages found" >&2; exit 1; }
  echo "wine32-root: fetching ${#packages[@]} i386 packages into $root" >&2
  # As root apt warns that it downloads unsandboxed into a folder its own user cannot
  # write; every other message stays.
  (cd "$work/debs" && apt-get download -qq "${packages[@]}" 2> >(grep -v unsandboxed >&2))
  for deb in "$work"/debs/*.deb; do dpkg -x "$deb" "$work/root"; done
  rm -rf "$work/debs"
  local r="$work/root"

  # Its own loader cache, or the guest's loader would read the host's and pick up the
  # host's /lib32 libc.
  mkdir -p "$r/etc"
  printf '%s\n' /lib/i386-linux-gnu /usr/lib/i386-linux-gnu >"$r/etc/ld.so.conf"
  ldconfig -r "$r"

  # user32 loads zlib1.dll, which Debian's Wine takes from the mingw-w64 runtime.
  cp /usr/i686-w64-mingw32/lib/zlib1.dll "$r/usr/lib/i386-linux-gnu/wine/i386-windows/"

  # The kernel cannot exec the 32-bit loader: in its place, a script that has qemu run
  # it. A 2 GiB guest, because qemu ignores MAP_FIXED_NOREPLACE and Wine's reservation
  # of a 4 GiB one makes every start take about a minute.
  mv "$r/usr/lib/wine/wine" "$r/usr/lib/wine/wine.i386"
  cat >"$r/usr/lib/wine/wine" <<EOF
#!/bin/sh
# Debian has no Wine preloader; the loader reserves its address space itself.
export WINELOADERNOEXEC=1
exec qemu-i386 -R 0x7fff0000 -L "$root/root" -0 "$root/root/usr/lib/wine/wine" \\
  "$root/root/usr/lib/wine/wine.i386" "\$@"
EOF
  chmod +x "$r/usr/lib/wine/wine"

  # The host's 64-bit loader beside the 32-bit one, so that each finds the other and
  # either kind of process can start the other; the 64-bit PE files are only linked.
  cp /usr/lib/wine/wine64 "$r/usr/lib/wine/"
  mkdir -p "$r/usr/lib/x86_64-linux-gnu/wine"
  cp -r /usr/lib/x86_64-linux-gnu/wine/x86_64-unix "$r/usr/lib/x86_64-linux-gnu/wine/"
  ln -sfn /usr/lib/x86_64-linux-gnu/wine/x86_64-windows "$r/usr/lib/x86_64-linux-gnu/wine/x86_64-windows"

  echo "$stamp" >"$work/.ready"
  rm -rf "$root"
  mv "$work" "$root"
}

if ! root_ready; then
  mkdir -p "$(dirname "$root")"
  (
    flock 9
    if ! root_ready; then
      enable_i386_lists
      build_root
    fi
  ) 9>"$root.lock"
fi
echo "$root/root"
