#!/bin/sh
# Runs a Windows program under Wine as a Chinese Windows system would: ANSI code page 936 (GBK).
# usage: run-under-wine.sh WINE PREFIX PROGRAM [ARGS...]   (PROGRAM may be one of Wine's, e.g. winepath)
# The prefix belongs to the build folder; the first run creates it, under a lock so that parallel
# test runs do not race. BRENVALE_WINE_LOCALE picks another locale (en_US.UTF-8: code page 1252);
# Wine takes the code page from each program's locale, so one prefix serves every locale.
# BRENVALE_WINE_DPI (say 144 or 192) runs the program on a screen of that DPI: the screen's DPI
# (LogPixels) belongs to the prefix, so each DPI but 96 has a prefix of its own beside the first.
set -eu
wine=$1
prefix=$2
shift 2
locale=${BRENVALE_WINE_LOCALE:-zh_CN.UTF-8}
dpi=${BRENVALE_WINE_DPI:-96}
[ "$dpi" = 96 ] || prefix="$prefix-dpi$dpi"
export WINEPREFIX="$prefix" WINEDEBUG=-all LANG="$locale" LC_ALL="$locale"
# No Mono or Gecko installer prompts; no menu builder, which would put a shortcut's menu entry,
# icons and desktop link into the user's own ~/.local/share, ~/.config/menus and ~/Desktop.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# Wine's Recycle Bin is the freedesktop trash of XDG_DATA_HOME: kept inside the prefix, never the
# user's own ~/.local/share. The tests read it from there.
export XDG_DATA_HOME="$prefix/xdg-data"
# A prefix counts as made only once its first boot finished: a boot cut short (a busy machine, a killed
# test) leaves a prefix without its device links or system files, where programs then fail in odd ways
# (a sparse file "too large"). Such a prefix is made again from nothing.
ready="$prefix/.brenvale-prefix-ready"
(
    flock 9
    attempt=0
    while [ ! -f "$ready" ] && [ $attempt -lt 3 ]; do
        attempt=$((attempt + 1))
        rm -rf "$prefix"
        mkdir -p "$prefix"
        "$wine" wineboot --init >/dev/null 2>&1 || true
        if [ "$dpi" != 96 ]; then
            value=$dpi
            for key in 'HKCU\Control Panel\Desktop' 'HKCC\Software\Fonts'; do
                "$wine" reg add "$key" /v LogPixels /t REG_DWORD /d "$value" /f >/dev/null 2>&1 || true
            done
        fi
        wineserver -w 2>/dev/null || true
        if [ -f "$prefix/system.reg" ] && [ -e "$prefix/dosdevices/c:" ] && [ -e "$prefix/dosdevices/com1" ] &&
            [ -d "$prefix/drive_c/windows/system32" ]; then
            touch "$ready"
        fi
    done
    [ -f "$ready" ] || echo "run-under-wine: the Wine prefix $prefix could not be made" >&2
) 9>"$prefix.lock"
mkdir -p "$XDG_DATA_HOME"
exec "$wine" "$@"
