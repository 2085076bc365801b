#!/usr/bin/env bash
# Black-box test of brenvale.exe under Wine on an X display: start it, type the two paths and press
# the start button with xdotool, wait until the local tree equals the remote one and the window is
# idle again, save a screenshot, close the window and expect exit code 0. At 96 DPI also: a run that
# would delete most of the local files asks first (否 and 是), and a run with a failure lists it in a
# box whose 是 opens the run's log with the program registered for ".log" files (a stand-in that
# copies what it is given). With BRENVALE_WINE_DPI
# (the runner's screen DPI) the clicks land where the window scaled its controls, and the
# screenshot's name tells the DPI.
# usage: window_blackbox_test.sh PROGRAM.exe ARTIFACT_DIR RUNNER...
set -u
program=$1
artifacts=$2
shift 2
runner=("$@")
dpi=${BRENVALE_WINE_DPI:-96}
at() { echo $(($1 * dpi / 96)); } # a place of the 96-DPI layout on this screen
shot="$artifacts/brenvale-windows-run.png"
[ "$dpi" = 96 ] || shot="$artifacts/brenvale-windows-run-dpi$dpi.png"
for tool in xdotool import; do
    command -v "$tool" >/dev/null || { echo "needs $tool"; exit 1; }
done
[ -n "${DISPLAY:-}" ] || { echo "needs an X display"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/remote/sub" "$artifacts"
cp "$program" "$work/bin/"
printf 'alpha' >"$work/remote/a.txt"
printf 'beta beta' >"$work/remote/sub/b.txt"
printf '备份' >"$work/remote/数据.txt"

(cd "$work/bin" && exec "${runner[@]}" "$work/bin/$(basename "$program")") &
pid=$!

window=""
for _ in $(seq 1 300); do
    window=$(xdotool search --name '^Brenvale$' 2>/dev/null | head -n 1)
    [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || { echo "FAIL no window"; kill "$pid"; exit 1; }
for _ in $(seq 1 100); do [ -f "$work/bin/Ostrel.ini" ] && break; sleep 0.1; done # the window has loaded
sleep 1.5
eval "$(xdotool getwindowgeometry --shell "$window")" # X, Y: the client area's top left

type_into() { # x y text: replaces what the box holds
    xdotool mousemove $((X + $(at "$1"))) $((Y + $(at "$2"))) click 1
    sleep 0.3
    xdotool key Home shift+End Delete
    xdotool type --delay 15 "$3"
}
# winepath in the runner's prefix: alone it would make a prefix in the user's ~/.wine.
remote_path=$("${runner[@]}" winepath -w "$work/remote" | tr -d '\r')
local_path=$("${runner[@]}" winepath -w "$work/local" | tr -d '\r')
synced=no
for attempt in 1 2; do # a busy Wine may miss the first keys
    [ "$attempt" -gt 1 ] && xdotool key Return # closes a message box a half-typed path brought up
    type_into 150 18 "$remote_path"
    type_into 150 50 "$local_path"
    sleep 0.3
    xdotool mousemove $((X + $(at 344))) $((Y + $(at 222))) click 1
    for _ in $(seq 1 150); do
        if [ -d "$work/local" ] && diff -r "$work/remote" "$work/local" >/dev/null 2>&1; then
            synced=yes
            break 2
        fi
        sleep 0.1
    done
    echo "attempt $attempt: not synced yet"
done
sleep 2 # the watcher ticks once a second
import -window root "$shot" 2>/dev/null
failures=0
if [ "$synced" = yes ]; then echo "ok   the local tree follows the remote one"; else echo "FAIL trees differ"; failures=1; fi
if [ -f "$work/bin/Ostrel.ini" ]; then echo "ok   settings file beside the program"; else echo "FAIL no Ostrel.ini"; failures=1; fi

# The message box the window shows ("信息："), once it is there.
find_box() {
    box=""
    for _ in $(seq 1 150); do
        box=$(xdotool search --name '^信息：$' 2>/dev/null | head -n 1)
        [ -n "$box" ] && return 0
        sleep 0.1
    done
    return 1
}
# answer yes|no: the buttons' keys, 是(Y) and 否(N).
answer() {
    xdotool windowactivate --sync "$box" 2>/dev/null
    sleep 0.5
    if [ "$1" = yes ]; then xdotool key y; else xdotool key n; fi
    for _ in $(seq 1 50); do xdotool search --name '^信息：$' >/dev/null 2>&1 || break; sleep 0.1; done
}
press_start() {
    xdotool windowactivate --sync "$window" 2>/dev/null
    xdotool mousemove $((X + $(at 344))) $((Y + $(at 222))) click 1
}
check() { if [ "$1" = 0 ]; then echo "ok   $2"; else echo "FAIL $2"; failures=1; fi; }

# At the screen's own DPI only (the others test the layout): a run that would delete most of the
# local files asks first (否 leaves them, 是 lets it go on); a run with a failure lists it once the
# window is idle, and 是 opens its log with the program Windows opens ".log" files with (here a
# stand-in that copies the file it is given).
if [ "$dpi" = 96 ] && [ "$synced" = yes ]; then
    mkdir -p "$work/local/old"
    for i in $(seq 1 25); do printf 'old' >"$work/local/old/$i.txt"; done
    press_start
    if find_box; then
        check 0 "a large deletion is asked about"
        answer no
        sleep 2.5
        [ "$(ls "$work/local/old" | wc -l)" -eq 25 ]
        check $? "否 left the local files"
        press_start
        if find_box; then answer yes; else check 1 "no question the second time"; fi
        sleep 2.5
        diff -r "$work/remote" "$work/local" >/dev/null 2>&1
        check $? "是 let the run delete them"
    else
        check 1 "no question before a large deletion"
    fi

    copy_to=$("${runner[@]}" winepath -w "$work/opened.log" | tr -d '\r')
    "${runner[@]}" reg add 'HKCR\.log' /ve /d brenvale.testlog /f >/dev/null 2>&1
    "${runner[@]}" reg add 'HKCR\brenvale.testlog\shell\open\command' /ve \
        /d "C:\\windows\\system32\\cmd.exe /c copy \"%1\" \"$copy_to\"" /f >/dev/null 2>&1
    mkdir -p "$work/local/blocked"
    printf 'k' >"$work/local/blocked/.keep"
    printf 'x' >"$work/remote/blocked"
    press_start
    if find_box; then
        check 0 "a failure is told in a box"
        import -window root "$artifacts/brenvale-windows-failures.png" 2>/dev/null
        answer yes
        for _ in $(seq 1 100); do [ -s "$work/opened.log" ] && break; sleep 0.1; done
        grep -q -P '^failed blocked/?\t.+' "$work/opened.log" 2>/dev/null
        check $? "是 opened the run's log"
        import -window root "$artifacts/brenvale-windows-after-yes.png" 2>/dev/null
    else
        check 1 "no box after a run with a failure"
    fi
    logs=("$work/bin/日志"/*.log)
    [ "${#logs[@]}" -eq 4 ]
    check $? "one log per run beside the settings (${#logs[@]})"
fi

# A busy Wine (or a viewer just started) may take the focus from the first Alt+F4.
for attempt in 1 2 3; do
    xdotool windowactivate --sync "$window" 2>/dev/null; xdotool mousemove $((X + $(at 150))) $((Y + $(at 18))) click 1 key alt+F4
    for _ in $(seq 1 40); do kill -0 "$pid" 2>/dev/null || break 2; sleep 0.1; done
done
if kill -0 "$pid" 2>/dev/null; then
    echo "FAIL the program did not end"; kill "$pid"; failures=1
else
    wait "$pid"
    status=$?
    if [ "$status" -eq 0 ]; then echo "ok   exit code 0"; else echo "FAIL exit code $status"; failures=1; fi
fi
echo "screenshot: $shot"
exit $failures
