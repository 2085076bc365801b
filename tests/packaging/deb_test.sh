#!/usr/bin/env bash
# Checks the Debian package as a user gets it: lintian finds nothing, the unpacked tree holds the
# programs, their manual pages, the desktop entry and the icons; the systemd user timer's examples
# are there, not installed where systemd would find them, and systemd-analyze finds nothing wrong
# in them; the unpacked brenvale-sync tells the package's version and syncs a small tree; the
# unpacked brenvale, started as the unprivileged
# user nobody (who cannot write beside it), keeps its settings in that user's configuration folder
# and reads them back at the next start (the paths it read are synced by its start button); started
# by root from a system folder, it keeps them in root's configuration folder, not beside itself.
# usage: deb_test.sh PACKAGE.deb        (as root, on a display of its own made by xvfb-run)
set -u
if [ -z "${BRENVALE_ON_OWN_DISPLAY:-}" ]; then
    command -v xvfb-run >/dev/null || { echo "FAIL needs xvfb-run"; exit 1; }
    # -ac: the user nobody may use this private display without the root's X authority file;
    # -noreset: the server stays up between the window's two starts, when no client is connected.
    exec env BRENVALE_ON_OWN_DISPLAY=1 xvfb-run -a -s "-ac -noreset -screen 0 1024x768x24" bash "$0" "$@"
fi
deb=$1
failures=0
ok() { echo "ok   $*"; }
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
work=$(mktemp -d)
pid=""
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
chmod 755 "$work"

if lintian --fail-on error,warning "$deb" >"$work/lintian" 2>&1; then
    ok "lintian: no error or warning"
else
    fail "lintian: $(cat "$work/lintian")"
fi

version=$(dpkg-deb -f "$deb" Version)
[[ $(basename "$deb") == brenvale_${version}_*.deb ]] && ok "file name carries version $version" ||
    fail "file name $(basename "$deb") against version $version"
depends=$(dpkg-deb -f "$deb" Depends)
[[ $depends == *qt6-translations-l10n* && $depends == *libqt6widgets6* ]] &&
    ok "depends on Qt and its translations" || fail "Depends: $depends"
recommends=$(dpkg-deb -f "$deb" Recommends)
[[ $recommends == *fonts-wqy-microhei* ]] && ok "recommends the CJK font" || fail "Recommends: $recommends"
root=$work/unpacked
dpkg-deb -x "$deb" "$root" || { echo "FAIL dpkg-deb -x"; exit 1; }
for file in usr/bin/brenvale usr/bin/brenvale-sync usr/share/man/man1/brenvale.1.gz \
    usr/share/man/man1/brenvale-sync.1.gz usr/share/applications/brenvale.desktop \
    usr/share/icons/hicolor/48x48/apps/brenvale.png usr/share/doc/brenvale/copyright; do
    [ -f "$root/$file" ] && ok "holds /$file" || fail "no /$file"
done
# The systemd user timer for brenvale-sync, as examples to copy. systemd-analyze checks the units as
# systemd would load them, each warning a failure; its check wants the program at ExecStart, so it
# reads a copy of the service that names the unpacked one.
examples=$root/usr/share/doc/brenvale/examples
for file in brenvale-sync.service brenvale-sync.timer brenvale-sync.env; do
    [ -f "$examples/$file" ] && ok "holds /usr/share/doc/brenvale/examples/$file" || fail "no example $file"
done
[ -e "$root/usr/lib/systemd" ] || [ -e "$root/etc/systemd" ] && fail "units where systemd would find them" ||
    ok "no unit installed for systemd to find"
if command -v systemd-analyze >/dev/null; then
    mkdir -p "$work/units" "$work/runtime"
    chmod 700 "$work/runtime"
    sed "s|^ExecStart=/usr/bin/brenvale-sync |ExecStart=$root/usr/bin/brenvale-sync |" "$examples/brenvale-sync.service" \
        >"$work/units/brenvale-sync.service"
    cp "$examples/brenvale-sync.timer" "$work/units/"
    if ! grep -q "^ExecStart=$root/usr/bin/brenvale-sync " "$work/units/brenvale-sync.service"; then
        fail "the service does not run /usr/bin/brenvale-sync"
    elif said=$(cd "$work/units" && XDG_RUNTIME_DIR=$work/runtime systemd-analyze --user verify --man=no \
        ./brenvale-sync.timer ./brenvale-sync.service 2>&1) && [ -z "$said" ]; then
        ok "systemd-analyze verify: the timer and the service load without a warning"
    else
        fail "systemd-analyze verify: $said"
    fi
else
    echo "skip systemd-analyze verify: no systemd-analyze here"
fi

desktop=$root/usr/share/applications/brenvale.desktop
grep -qx 'Categories=Utility;' "$desktop" && grep -q '^Comment\[zh_CN\]=' "$desktop" && grep -qx 'Icon=brenvale' "$desktop" &&
    ok "desktop entry: Utility, Chinese comment, icon" || fail "desktop entry: $(cat "$desktop")"

said=$("$root/usr/bin/brenvale-sync" --version 2>&1)
[[ $said == *"$version"* ]] && ok "brenvale-sync --version: $version" || fail "brenvale-sync --version said: $said"
mkdir -p "$work/remote/sub" "$work/local"
printf 'alpha' >"$work/remote/a.txt"
printf '数据' >"$work/remote/sub/数据.txt"
printf 'stale' >"$work/local/old.txt"
"$root/usr/bin/brenvale-sync" -q "$work/remote" "$work/local"
status=$?
[ "$status" -eq 0 ] && diff -r "$work/remote" "$work/local" >/dev/null &&
    ok "the unpacked brenvale-sync synced a tree" || fail "sync: status $status, trees differ"

# The window program as nobody, with a home of its own; the unpacked /usr/bin stays root's.
for tool in setpriv xdotool; do command -v "$tool" >/dev/null || { echo "FAIL needs $tool"; exit 1; }; done
home=$work/home
mkdir -p "$home" "$work/wremote" "$work/wlocal"
printf 'from the window' >"$work/wremote/w.txt"
chown -R nobody "$home" "$work/wlocal"
settings=$home/.config/brenvale/Ostrel.ini
start_window() {
    (cd / && exec setpriv --reuid=nobody --regid=nogroup --clear-groups env -i PATH=/usr/bin:/bin \
        HOME="$home" DISPLAY="$DISPLAY" LANG=C.UTF-8 "$root/usr/bin/brenvale") &
    pid=$!
    window=""
    for _ in $(seq 1 100); do
        window=$(xdotool search --onlyvisible --name '^Brenvale$' 2>/dev/null | head -n 1)
        [ -n "$window" ] && break
        sleep 0.1
    done
}
stop_window() {
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    pid=""
}
setpriv --reuid=nobody --regid=nogroup --clear-groups true || fail "cannot run as nobody"
start_window
[ -n "$window" ] && ok "the window opened for nobody" || fail "no window for nobody"
for _ in $(seq 1 50); do [ -f "$settings" ] && break; sleep 0.1; done
stop_window
if [ -f "$settings" ] && [ "$(stat -c %U "$settings")" = nobody ]; then
    ok "settings file made in nobody's ~/.config/brenvale"
else
    fail "no settings file at $settings"
fi
[ -e "$root/usr/bin/Ostrel.ini" ] && fail "a settings file beside the installed program" || ok "nothing beside the program"
printf '[Ostrel]\r\n远程目录=%s\r\n本地目录=%s\r\n' "$work/wremote" "$work/wlocal" >"$settings"
start_window
[ -n "$window" ] && ok "the window opened again" || fail "no window at the second start"
sleep 1
xdotool mousemove --window "$window" 344 222 click 1 # the start button
synced=no
for _ in $(seq 1 100); do
    diff -r "$work/wremote" "$work/wlocal" >/dev/null 2>&1 && { synced=yes; break; }
    sleep 0.1
done
stop_window
[ "$synced" = yes ] && ok "the next start read both paths back and synced them" || fail "the stored paths were not used"

# The window as root from a system folder, as when root starts the installed /usr/bin/brenvale: in a
# mount namespace of its own the unpacked programs appear at /usr/local/bin. Root may write there,
# yet the settings go to root's configuration folder.
roothome=$work/roothome
mkdir -p "$roothome"
root_settings=$roothome/.config/brenvale/Ostrel.ini
if [ -d /usr/local/bin ] && unshare -m --propagation private true 2>/dev/null; then
    # unshare and sh exec in turn: the process started is the window itself.
    unshare -m --propagation private sh -c 'mount --bind "$1" /usr/local/bin && cd / &&
        exec env -i PATH=/usr/bin:/bin HOME="$2" DISPLAY="$3" LANG=C.UTF-8 /usr/local/bin/brenvale' \
        sh "$root/usr/bin" "$roothome" "$DISPLAY" &
    pid=$!
    for _ in $(seq 1 100); do [ -f "$root_settings" ] && break; sleep 0.1; done
    stop_window
    [ -f "$root_settings" ] && [ "$(cat "$root_settings")" = "$(printf '[Ostrel]\r\n远程目录=\r\n本地目录=\r')" ] &&
        ok "root's window keeps its settings in root's ~/.config/brenvale" ||
        fail "no settings file at $root_settings, or other bytes: $(od -An -c "$root_settings" 2>&1)"
    [ -e "$root/usr/bin/Ostrel.ini" ] && fail "root's window wrote beside the program in /usr/local/bin" ||
        ok "nothing beside the program for root"
else
    fail "needs /usr/local/bin and a mount namespace of its own (unshare -m)"
fi

[ "$failures" -eq 0 ]
