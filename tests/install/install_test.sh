#!/usr/bin/env bash
# Installs the build into a temporary prefix, runs the installed program as a new
# user would (its own XDG folders) and an outside C host built with pkg-config.
# Arguments: build folder, station driver library, outside host source.
set -euo pipefail
build=$1 driver=$2 host_source=$3
top=$(mktemp -d)
trap 'rm -rf "$top"' EXIT
prefix=$top/prefix user=$top/user
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >"$top/install.log" || { cat "$top/install.log"; fail "cmake --install"; }
libdir=$(sed -n 's/^libdir=\${prefix}\///p' "$prefix"/lib*/pkgconfig/vidazo-livescan.pc | head -1)
[ -n "$libdir" ] || fail "no vidazo-livescan.pc"
for f in bin/vidazo "$libdir/vidazo/vidazo" "$libdir/vidazo/Appdata/title.dat" "$libdir/vidazo/Appdata/logo.jpg" \
         "$libdir/vidazo/帮助/模板.tdc" include/vidazo/livescan.h include/vidazo/mosaic.h include/vidazo/scanwire.h \
         "$libdir/libscansim.so"; do
  [ -e "$prefix/$f" ] || fail "$f is not installed"
done
for lib in scancore lsrelay mcrelay rollcam rollmix scanwire camscan ridgept; do
  [ -f "$prefix/$libdir/lib$lib.so" ] || fail "lib$lib.so is not installed"
done
# A plain-name load never looks in the current folder: no run path, built or installed,
# holds an empty entry.
for f in "$build"/bin/vidazo "$build"/bin/lib*.so "$prefix/$libdir/vidazo/vidazo" "$prefix/$libdir"/lib*.so; do
  path=$(readelf -d "$f" | sed -n 's/.*Library r\(un\)\{0,1\}path: \[\(.*\)\]/\2/p')
  [ -z "$path" ] || case ":$path:" in *::*) fail "$f has the run path '$path', whose empty entry is the current folder";; esac
done
# Nothing may be written under the prefix while the program runs: the prefix is made read-only.
listing() { find "$prefix" -printf '%P %s %T@ %m\n' | sort; }
listing >"$top/before"
chmod -R a-w "$prefix"

mkdir -p "$user/home" "$user/runtime"
chmod 700 "$user/runtime"
export HOME=$user/home XDG_CONFIG_HOME=$user/config XDG_DATA_HOME=$user/data XDG_RUNTIME_DIR=$user/runtime
export QT_QPA_PLATFORM=xcb
unset LC_ALL LC_MESSAGES
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
cd "$top"
env LANG=zh_CN.UTF-8 STATION_PERSON=张三 LD_PRELOAD="$driver" timeout 180 "$prefix/bin/vidazo" >"$top/run.log" 2>&1 || {
  cat "$top/run.log"; fail "the installed program ended with $?"; }
grep '^station driver' "$top/run.log" || true
grep -q 'station driver: saved ".* 张三"' "$top/run.log" || { cat "$top/run.log"; fail "no record saved"; }

records=$XDG_DATA_HOME/vidazo/records/默认
mapfile -t saved < <(find "$records" -mindepth 1 -maxdepth 1 -type d)
[ ${#saved[@]} -eq 1 ] || fail "expected one record under $records, found ${#saved[@]}"
case $(basename "${saved[0]}") in [0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9]0001\ 张三) ;; *) fail "record named ${saved[0]}";; esac
[ "$(stat -c %a "${saved[0]}")" = 700 ] || fail "record folder mode $(stat -c %a "${saved[0]}")"
[ "$(stat -c %a "${saved[0]}/基本信息.txt")" = 600 ] || fail "person file mode $(stat -c %a "${saved[0]}/基本信息.txt")"
iconv -f CP936 -t UTF-8 "${saved[0]}/基本信息.txt" | grep -q '^姓名=张三' || fail "person file without the name"
[ "$(stat -c %a "$XDG_DATA_HOME/vidazo/records")" = 700 ] || fail "record root mode"
chmod -R u+w "$prefix"
listing | diff "$top/before" - || fail "the program wrote under the prefix"
echo "installed program: record $(basename "${saved[0]}") saved 0700 under the data folder, prefix untouched"

# The outside host, built against the installed headers and libraries only.
export PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig
for family in vidazo-livescan vidazo-mosaic vidazo-scanwire; do
  pkg-config --exists "$family" || fail "pkg-config does not know $family"
done
cc -std=c99 -pedantic-errors -Wall -o "$top/outside_host" "$host_source" \
   $(pkg-config --cflags --libs vidazo-livescan) -Wl,-rpath,"$(pkg-config --variable=libdir vidazo-livescan)" \
   || fail "the outside host does not build"
cc -std=c99 -c -o "$top/other_families.o" -x c - $(pkg-config --cflags vidazo-mosaic vidazo-scanwire) <<'C' || fail "mosaic and scanwire headers"
#include <mosaic.h>
#include <scanwire.h>
int main(void) { return 0; }
C
VIDAZO_SCANCORE_LINK=sim "$top/outside_host" || fail "the outside host failed on the simulated scanner"
