#!/usr/bin/env bash
# Black-box tests of brenvale-sync on small trees: exit statuses, output lines, refused runs that
# touch nothing, and (natively) Ctrl-C once and twice, and SIGTERM.
# usage: sync_cli_test.sh native PROGRAM
#        sync_cli_test.sh wine PROGRAM.exe RUNNER...   (RUNNER runs a Windows program under Wine)
set -u
mode=$1
program=$2
shift 2
runner=("$@")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# A sanitizer build's reports go to files of the test's own, each shown with the case whose run
# wrote it (the cases hold the program's stderr to compare it). Suppression files named by the
# options are read from copies there: the runs as another user may not reach the checkout (a clone
# in a mode-700 folder), nor may they write into it. $work is left readable for them.
chmod 755 "$work"
mkdir -p "$work/sanitizer/reports"
chmod 1777 "$work/sanitizer/reports"
for options in ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS TSAN_OPTIONS; do
    value=""
    for option in $(tr ':' ' ' <<<"${!options:-}"); do
        if [[ $option == suppressions=* ]]; then
            copy=$work/sanitizer/$options-suppressions.txt
            cp "${option#suppressions=}" "$copy" && chmod 644 "$copy"
            option=suppressions=$copy
        fi
        value+=$option:
    done
    export "$options=${value}log_path=$work/sanitizer/reports/report"
done

# Texts as the program writes them into a file or a pipe: UTF-8, from either build.
text() { printf '%s' "$1"; }
# winepath in the runner's prefix: alone it would make a prefix in the user's ~/.wine.
path() { if [ "$mode" = wine ]; then "${runner[@]}" winepath -w "$1" 2>/dev/null | tr -d '\r'; else printf '%s' "$1"; fi; }
# Runs the program in a locale: English natively unless told, as Wine's prefix is set up (Chinese)
# under Wine unless told.
run_in() { # LOCALE ARGS...; LOCALE empty: the default
    local locale=$1
    shift
    if [ "$mode" = wine ]; then
        BRENVALE_WINE_LOCALE=${locale:-${BRENVALE_WINE_LOCALE:-zh_CN.UTF-8}} "${runner[@]}" "$program" "$@"
    else
        LC_ALL=${locale:-C.UTF-8} "$program" "$@"
    fi
}
run() { run_in "" "$@"; }

pass() { echo "ok   $1"; }
fail() { echo "FAIL $1"; failures=$((failures + 1)); }
sanitizer_reports() { # name: a failure of the case, with the reports, when its runs wrote any
    local report
    for report in "$work"/sanitizer/reports/report.*; do
        [ -e "$report" ] || continue
        fail "$1: a sanitizer report ($(basename "$report"))"
        cat "$report"
        rm -f "$report"
    done
}
expect_status() { # name expected actual
    if [ "$2" = "$3" ]; then pass "$1: exit $3"; else fail "$1: exit $3, expected $2"; fi
    sanitizer_reports "$1"
}
expect_last_line() { # name file text
    local last
    last=$(tail -n 1 "$2")
    if [ "$last" = "$(text "$3")" ]; then pass "$1: last line"; else fail "$1: last line is '$last'"; fi
}
# A refusal's line: "brenvale-sync: WORDS：PATH（REASON），未做任何更改!" with some reason, or with none
# when REASON is "-"; in English "brenvale-sync: WORDS: PATH (REASON); nothing was changed".
expect_refusal() { # name file words path [reason|-|*]
    local last expected_start expected_end reason=${5:-*}
    last=$(tail -n 1 "$2")
    case "$3" in
    [a-z]*) expected_start="brenvale-sync: $3: $4" expected_end="; nothing was changed" open=" (" close=")" ;;
    *) expected_start="brenvale-sync: $3：$4" expected_end="，未做任何更改!" open="（" close="）" ;;
    esac
    local middle=${last#"$expected_start"}
    middle=${middle%"$expected_end"}
    if [ "$middle" = "$last" ] || [ "$expected_start$middle$expected_end" != "$last" ]; then
        fail "$1: last line is '$last'"
    elif [ "$reason" = - ] && [ -n "$middle" ]; then
        fail "$1: a reason where none was expected: '$last'"
    elif [ "$reason" = "*" ] && { [ "${middle#"$open"}" = "$middle" ] || [ "${middle%"$close"}" = "$middle" ] || [ "$middle" = "$open$close" ]; }; then
        fail "$1: no reason in '$last'"
    elif [ "$reason" != - ] && [ "$reason" != "*" ] && [ "$middle" != "$open$reason$close" ]; then
        fail "$1: reason '$middle', expected '$reason'"
    else
        pass "$1: the refusal names its path and reason"
    fi
}
expect_same_trees() { # name a b
    if diff -r "$2" "$3" >/dev/null; then pass "$1: trees equal"; else fail "$1: trees differ"; fi
}

make_tree() { # dir: a small tree with nested directories and an empty one
    mkdir -p "$1/sub/deeper" "$1/empty" "$1/数据"
    printf 'alpha' >"$1/a.txt"
    printf 'beta beta' >"$1/sub/b.txt"
    printf '' >"$1/sub/deeper/empty file"
    printf '备份' >"$1/数据/备份.txt"
}

out=$work/out
err=$work/err

# --help and --version
run --help >"$out" 2>"$err"
expect_status "help" 0 $?
grep -q 'brenvale-sync' "$out" && pass "help: usage shown" || fail "help: no usage"
run --version >"$out" 2>"$err"
expect_status "version" 0 $?
grep -q '^brenvale-sync [0-9]' "$out" && pass "version: shown" || fail "version: '$(cat "$out")'"

# Bad arguments are refused
for args in "" "only-one" "--bogus a b" "a b c"; do
    # shellcheck disable=SC2086
    run $args >"$out" 2>"$err"
    expect_status "arguments '$args'" 2 $?
    [ "$(wc -l <"$err")" -eq 1 ] && pass "arguments '$args': one-line reason" || fail "arguments '$args': stderr '$(cat "$err")'"
done

# A clean run, then a no-op run
make_tree "$work/remote"
run "$(path "$work/remote")" "$(path "$work/local")" >"$out" 2>"$err"
expect_status "first run" 0 $?
expect_same_trees "first run" "$work/remote" "$work/local"
# Every line before the summary is a status text the display showed: the first status, or the
# local directory a file is being copied into.
odd=$(awk '/^(Files copied:|复制文件:)/ { exit } { print }' "$out" | grep -v -x -F "$(text '正在计算更新...')" |
    grep -v -F "$(path "$work/local")")
[ -z "$odd" ] && pass "first run: status lines" || fail "first run: unexpected lines '$odd'"
expect_last_line "first run" "$out" "文件同步完成!"
if grep -q $'[\r\x1b]' "$out" "$err"; then fail "first run: control characters in the output"; else pass "first run: plain lines"; fi
[ -s "$err" ] && fail "first run: stderr '$(cat "$err")'" || pass "first run: nothing on stderr"
run --quiet "$(path "$work/remote")" "$(path "$work/local")" >"$out" 2>"$err"
expect_status "quiet no-op run" 0 $?
[ -s "$out" ] || [ -s "$err" ] && fail "quiet no-op run: printed something" || pass "quiet no-op run: silent"

# The number of copies in flight: any from 1 to 256 gives the same tree; anything else is refused
for n in 1 3 256; do
    run --quiet --transfers "$n" "$(path "$work/remote")" "$(path "$work/local $n")" >"$out" 2>"$err"
    expect_status "--transfers $n" 0 $?
    expect_same_trees "--transfers $n" "$work/remote" "$work/local $n"
done
run --quiet --transfers=2 "$(path "$work/remote")" "$(path "$work/local 2")" >"$out" 2>"$err"
expect_status "--transfers=2" 0 $?
expect_same_trees "--transfers=2" "$work/remote" "$work/local 2"
for bad in 0 257 x ""; do
    run --transfers "$bad" "$(path "$work/remote")" "$(path "$work/local bad")" >"$out" 2>"$err"
    expect_status "--transfers '$bad'" 2 $?
    [ -e "$work/local bad" ] && fail "--transfers '$bad': the local directory was made" || pass "--transfers '$bad': nothing made"
done

# --dry-run and --verbose: the plan lists exactly what the run then does, and changes nothing
change_lines() { grep -a -E '^(deleted|removed|created|copied|replaced|failed|skipped) ' "$1" | LC_ALL=C sort; }
digest() { # a folder's entries, kinds, sizes and contents
    (cd "$1" && find . -printf '%p %y %s\n' | LC_ALL=C sort && find . -type f -print0 | LC_ALL=C sort -z |
        xargs -0 cat | md5sum)
}
plan_trees() { # remote local: something of every kind to do
    rm -rf "$1" "$2"
    mkdir -p "$1/keep" "$1/made/inner" "$2/keep" "$2/gone/sub"
    printf 'same' >"$1/same.txt"
    printf 'same' >"$2/same.txt"
    printf 'remote' >"$1/other.txt"
    printf 'local, longer' >"$2/other.txt"
    printf 'n' >"$1/new.txt"
    printf 'a' >"$1/keep/a"
    printf 'a' >"$2/keep/a"
    printf 's' >"$2/keep/stale"
    printf 'ddd' >"$1/made/inner/d"
    printf 'cjk' >"$1/名字 😀.txt"
    printf 'x' >"$2/extra.txt"
    printf '1' >"$2/gone/1"
    printf '2' >"$2/gone/sub/2"
}
plan_trees "$work/plan remote" "$work/plan local"
before=$(digest "$work/plan local")
run -n -v "$(path "$work/plan remote")" "$(path "$work/plan local")" >"$work/plan.out" 2>"$err"
expect_status "dry run" 0 $?
[ "$before" = "$(digest "$work/plan local")" ] && pass "dry run: nothing changed" || fail "dry run: the local tree changed"
expected_lines=$(printf '%s\n' "deleted other.txt" "deleted extra.txt" "deleted keep/stale" "deleted gone/1" \
    "deleted gone/sub/2" "removed gone/sub/" "removed gone/" "created made/" "created made/inner/" \
    "copied new.txt" "copied other.txt" "copied made/inner/d" "copied 名字 😀.txt" | LC_ALL=C sort)
[ "$(change_lines "$work/plan.out")" = "$expected_lines" ] && pass "dry run: the plan's lines" ||
    fail "dry run: lines '$(change_lines "$work/plan.out")'"
grep -q -E '^(Dry run|预演)' "$work/plan.out" && pass "dry run: said in the summary" || fail "dry run: not said"
run -v "$(path "$work/plan remote")" "$(path "$work/plan local")" >"$out" 2>"$err"
expect_status "run after the dry run" 0 $?
[ "$(change_lines "$out")" = "$(change_lines "$work/plan.out")" ] && pass "run after the dry run: the lines planned" ||
    fail "run after the dry run: '$(change_lines "$out")'"
expect_same_trees "run after the dry run" "$work/plan remote" "$work/plan local"
# The summary's counts on this tree, in English and in Chinese
plan_trees "$work/plan remote" "$work/plan local"
run_in en_US.UTF-8 "$(path "$work/plan remote")" "$(path "$work/plan local")" >"$out" 2>"$err"
for line in "Files copied:   4 (13 B)" "Files deleted:  5" "Folders:        2 created, 2 removed" "Failed:         0"; do
    grep -q -x -F "$line" "$out" && pass "summary: '$line'" || fail "summary: no '$line' in '$(cat "$out")'"
done
plan_trees "$work/plan remote" "$work/plan local"
run_in zh_CN.UTF-8 "$(path "$work/plan remote")" "$(path "$work/plan local")" >"$out" 2>"$err"
for line in "复制文件: 4 个, 13 B" "删除文件: 5 个" "目录: 新建 2 个, 删除 2 个" "失败: 0 个"; do
    grep -q -x -F "$line" "$out" && pass "summary in Chinese: '$line'" || fail "summary in Chinese: no '$line'"
done

# --max-delete: seven entries would go; six refuses the run before it changes anything, seven lets it
plan_trees "$work/plan remote" "$work/plan local"
before=$(digest "$work/plan local")
run --max-delete 6 "$(path "$work/plan remote")" "$(path "$work/plan local")" >"$out" 2>"$err"
expect_status "--max-delete 6" 2 $?
grep -q -E '(delete 7 |删除 7 )' "$err" && pass "--max-delete 6: the planned number given" || fail "--max-delete 6: '$(cat "$err")'"
[ "$before" = "$(digest "$work/plan local")" ] && pass "--max-delete 6: nothing changed" || fail "--max-delete 6: changed"
run --max-delete=7 "$(path "$work/plan remote")" "$(path "$work/plan local")" >"$out" 2>"$err"
expect_status "--max-delete 7" 0 $?
expect_same_trees "--max-delete 7" "$work/plan remote" "$work/plan local"
# --max-delete-percent: five of the seven local files would go (71.4 %)
plan_trees "$work/plan remote" "$work/plan local"
before=$(digest "$work/plan local")
run --max-delete-percent 71 "$(path "$work/plan remote")" "$(path "$work/plan local")" >"$out" 2>"$err"
expect_status "--max-delete-percent 71" 2 $?
grep -q -E '(delete 5 of the 7 local files|删除 5 个本地文件（共 7 个）)' "$err" &&
    pass "--max-delete-percent 71: the numbers given" || fail "--max-delete-percent 71: '$(cat "$err")'"
[ "$before" = "$(digest "$work/plan local")" ] && pass "--max-delete-percent 71: nothing changed" ||
    fail "--max-delete-percent 71: changed"
run --max-delete-percent 101 "$(path "$work/plan remote")" "$(path "$work/plan local")" >"$out" 2>"$err"
expect_status "--max-delete-percent 101" 2 $?
run --max-delete-percent=72 "$(path "$work/plan remote")" "$(path "$work/plan local")" >"$out" 2>"$err"
expect_status "--max-delete-percent 72" 0 $?
expect_same_trees "--max-delete-percent 72" "$work/plan remote" "$work/plan local"

# A failure and its reason: a local folder holding a dot entry stays where the remote has a file
rm -rf "$work/fail remote" "$work/fail local"
mkdir -p "$work/fail remote" "$work/fail local/blocked"
printf 'x' >"$work/fail remote/blocked"
printf 'k' >"$work/fail local/blocked/.keep"
run -v "$(path "$work/fail remote")" "$(path "$work/fail local")" >"$out" 2>"$err"
expect_status "a failure" 1 $?
grep -q -P '^failed blocked\t.+' "$out" && pass "a failure: its line and reason" || fail "a failure: '$(cat "$out")'"
expect_last_line "a failure" "$err" "同步结束，有 1 个文件未能同步!"

# The exit statuses a scheduler acts on, one run each: 0 clean; 1 files that could not be synced
# (read the log); 2 refused for what was asked (fix the settings); 4 refused for a REMOTE that
# cannot be read (try again later). 5 (another run holds LOCAL) and 3 (stopped) need a lock held
# and a signal: "locked local", "one Ctrl-C" and "SIGTERM" below.
st=$work/statuses
mkdir -p "$st/remote" "$st/blocked/blocked" "$st/extra"
printf 'x' >"$st/remote/blocked"
printf 'k' >"$st/blocked/blocked/.keep"
printf 'x' >"$st/extra/extra.txt"
status_case() { # name expected ARGS...
    local name=$1 expected=$2
    shift 2
    run "$@" >"$out" 2>"$err"
    expect_status "status $expected: $name" "$expected" $?
}
status_case "a clean run" 0 -q "$(path "$st/remote")" "$(path "$st/clean")"
status_case "a file that could not be synced" 1 -q "$(path "$st/remote")" "$(path "$st/blocked")"
status_case "a bad argument" 2 --transfers 0 "$(path "$st/remote")" "$(path "$st/new")"
status_case "more deletions than --max-delete" 2 --max-delete 0 "$(path "$st/remote")" "$(path "$st/extra")"
status_case "an --exclude that is no pattern" 2 --exclude / "$(path "$st/remote")" "$(path "$st/new")"
status_case "a pattern list that cannot be read" 2 --exclude-from "$(path "$st/no list")" "$(path "$st/remote")" "$(path "$st/new")"
status_case "a log that cannot be opened" 2 --log "$(path "$st/no folder/sync.log")" "$(path "$st/remote")" "$(path "$st/new")"
status_case "nested folders" 2 "$(path "$st/remote")" "$(path "$st/remote/inside")"
status_case "--backup-keep-days without --backup-dir" 2 --backup-keep-days 3 "$(path "$st/remote")" "$(path "$st/new")"
status_case "--backup-keep-days that is no number" 2 --backup-dir "$(path "$st/bk")" --backup-keep-days soon "$(path "$st/remote")" "$(path "$st/new")"
status_case "a negative --backup-keep-days" 2 --backup-dir "$(path "$st/bk")" --backup-keep-days -1 "$(path "$st/remote")" "$(path "$st/new")"
status_case "a missing REMOTE" 4 "$(path "$st/no remote")" "$(path "$st/new")"
status_case "a --bwlimit that is no rate" 2 --bwlimit fast "$(path "$st/remote")" "$(path "$st/new")"
status_case "a negative --bwlimit" 2 --bwlimit -1 "$(path "$st/remote")" "$(path "$st/new")"
status_case "a --bwlimit beyond any link" 2 --bwlimit 2T "$(path "$st/remote")" "$(path "$st/new")"
grep -q -E -- '--bwlimit .*500k, 10M.*"2T"' "$err" &&
    pass "--bwlimit: the refusal says what a rate is" || fail "--bwlimit: refusal '$(cat "$err")'"
status_case "--bwlimit 0, no limit" 0 -q --bwlimit 0 "$(path "$st/remote")" "$(path "$st/bw0")"
status_case "--bwlimit=1.5M" 0 -q --bwlimit=1.5M "$(path "$st/remote")" "$(path "$st/bw1")"
[ -e "$st/new" ] || [ -e "$st/remote/inside" ] || [ -e "$st/bk" ] && fail "statuses: a refused run made its local folder" ||
    pass "statuses: the refused runs made nothing"

# A first sync held to 512 KiB/s on a terminal: the live line shows the speed and, once it is
# steady, the time left, rounded; the run takes the time the rate implies.
if [ "$mode" = native ] && command -v script >/dev/null; then
    mkdir -p "$work/bw/remote"
    for i in 1 2 3 4 5; do head -c 1048576 /dev/zero | tr '\0' "$i" >"$work/bw/remote/f$i"; done
    began=$(date +%s.%N)
    LC_ALL=C.UTF-8 script -qfec "$(printf '%q ' "$program" --bwlimit 512k "$work/bw/remote" "$work/bw/local")" /dev/null >"$out" 2>&1
    status=$?
    took=$(echo "$(date +%s.%N) - $began" | bc)
    expect_status "--bwlimit 512k on a terminal" 0 $status
    expect_same_trees "--bwlimit 512k on a terminal" "$work/bw/remote" "$work/bw/local"
    tr '\r' '\n' <"$out" | grep -a -q -E ' (4[6-9][0-9]|5[0-9][0-9])\.[0-9] KiB/s about [0-9]+ s left' &&
        pass "--bwlimit 512k: the live line shows the speed and the time left" ||
        fail "--bwlimit 512k: live line '$(tr '\r' '\n' <"$out" | grep -a 'KiB/s' | tail -n 3)'"
    [ "$(echo "$took >= 7.5" | bc)" = 1 ] && pass "--bwlimit 512k: $took s for 5 MiB" || fail "--bwlimit 512k: only $took s for 5 MiB"
fi

# --log appends the lines, the summary and the end text, run after run
rm -f "$work/sync.log"
plan_trees "$work/plan remote" "$work/plan local"
run -q --log "$(path "$work/sync.log")" "$(path "$work/plan remote")" "$(path "$work/plan local")" >"$out" 2>"$err"
expect_status "--log, first run" 0 $?
[ -s "$out" ] && fail "--log, first run: printed '$(cat "$out")'" || pass "--log, first run: quiet"
run -q --log="$(path "$work/sync.log")" "$(path "$work/plan remote")" "$(path "$work/plan local")" >"$out" 2>"$err"
expect_status "--log, second run" 0 $?
[ "$(grep -c '^# brenvale-sync ' "$work/sync.log")" -eq 2 ] && pass "--log: two runs appended" || fail "--log: '$(cat "$work/sync.log")'"
[ "$(grep -c -x -F "$(text '文件同步完成!')" "$work/sync.log")" -eq 2 ] && pass "--log: two end texts" || fail "--log: end texts"
[ "$(change_lines "$work/sync.log")" = "$expected_lines" ] && pass "--log: the change lines" ||
    fail "--log: lines '$(change_lines "$work/sync.log")'"

# Help in the user's language
run_in en_US.UTF-8 --help >"$out" 2>"$err"
head -n 1 "$out" | grep -q '^Usage: brenvale-sync' && pass "help in English" || fail "help in English: '$(head -n 1 "$out")'"
grep -q -- '--max-delete' "$out" && pass "help names --max-delete" || fail "help lacks --max-delete"
run_in zh_CN.UTF-8 --help >"$out" 2>"$err"
head -n 1 "$out" | grep -q '^用法: brenvale-sync' && pass "help in Chinese" || fail "help in Chinese: '$(head -n 1 "$out")'"

if [ "$mode" = native ]; then
    # Names a line must escape, and a link left out
    rm -rf "$work/odd remote" "$work/odd local"
    mkdir -p "$work/odd remote"
    printf 't' >"$work/odd remote/tab"$'\t'"name"
    printf 'b' >"$work/odd remote/bad"$'\xff'"byte"
    ln -s /etc/passwd "$work/odd remote/outside"
    run -v "$(path "$work/odd remote")" "$(path "$work/odd local")" >"$out" 2>"$err"
    expect_status "odd names" 0 $?
    expected=$(printf '%s\n' 'copied bad\xFFbyte' 'copied tab\x09name' 'created ./' 'skipped outside' | LC_ALL=C sort)
    [ "$(change_lines "$out")" = "$expected" ] && pass "odd names: escaped lines" || fail "odd names: '$(change_lines "$out")'"
fi

# Folders and files whose names no legacy code page holds, named on the command line
mkdir -p "$work/远程 😀 한국/sub ü"
printf 'emoji' >"$work/远程 😀 한국/a😀.txt"
printf 'accent' >"$work/远程 😀 한국/sub ü/CAFÉ.txt"
run --quiet "$(path "$work/远程 😀 한국")" "$(path "$work/本地 CAFÉ")" >"$out" 2>"$err"
expect_status "names of any script" 0 $?
expect_same_trees "names of any script" "$work/远程 😀 한국" "$work/本地 CAFÉ"
run "$(path "$work/远程 😀 한国")" "$(path "$work/本地 CAFÉ")" >"$out" 2>"$err"
expect_status "names of any script, a missing remote" 4 $?

# Names are used as given: a LOCAL whose name begins with a space is a folder of its own, never
# its sibling without the space; names that Windows' path rules would rewrite (trailing dots and
# spaces, device names) are ordinary names below the two folders given, and so is a LOCAL that
# ends with a space.
mkdir -p "$work/spaced/ mirror/old" "$work/spaced/mirror/old" "$work/spaced/remote"
printf 'mine' >"$work/spaced/mirror/old/precious.txt"
printf 'stale' >"$work/spaced/ mirror/old/stale.txt"
printf 'new' >"$work/spaced/remote/new.txt"
(cd "$work/spaced" && run "$(path "$work/spaced/remote")" " mirror" >"$out" 2>"$err")
expect_status "a LOCAL that begins with a space" 0 $?
expect_same_trees "a LOCAL that begins with a space" "$work/spaced/remote" "$work/spaced/ mirror"
[ "$(cat "$work/spaced/mirror/old/precious.txt" 2>/dev/null)" = mine ] && pass "a LOCAL that begins with a space: its sibling untouched" ||
    fail "a LOCAL that begins with a space: the sibling without the space changed"
mkdir -p "$work/named/remote/sub" "$work/named/remote/dir./inside" "$work/named/local "
for name in a a. 'b '; do printf '%s' "[$name]" >"$work/named/remote/$name"; done
for name in CON aux.c; do printf '%s' "[$name]" >"$work/named/remote/sub/$name"; done
printf 'in' >"$work/named/remote/dir./inside/file"
printf 'sibling' >"$work/named/local"
# winepath drops a trailing space: the last name is joined by hand.
named_local=$(path "$work/named")$([ "$mode" = wine ] && printf '\\' || printf /)"local "
run "$(path "$work/named/remote")" "$named_local" >"$out" 2>"$err"
expect_status "names Windows would rewrite" 0 $?
expect_same_trees "names Windows would rewrite" "$work/named/remote" "$work/named/local "
[ "$(cat "$work/named/local")" = sibling ] && pass "names Windows would rewrite: LOCAL's sibling untouched" ||
    fail "names Windows would rewrite: the LOCAL without its space changed"
run -v "$(path "$work/named/remote")" "$named_local" >"$out" 2>"$err"
expect_status "names Windows would rewrite, again" 0 $?
[ -z "$(change_lines "$out")" ] && pass "names Windows would rewrite, again: nothing to do" ||
    fail "names Windows would rewrite, again: '$(change_lines "$out")'"

# Names equal but for letter case, where the local file system takes them for one entry (Windows;
# natively a vfat image, where one can be mounted): the first of each pair in the remote listing
# is synced, the other is a failure that names it, and the next run ends the same, changing nothing.
collisions_local=""
mkdir -p "$work/cased/remote/Docs" "$work/cased/remote/docs"
printf 'upper' >"$work/cased/remote/A.txt"
printf 'lower!' >"$work/cased/remote/a.txt"
printf '1' >"$work/cased/remote/Docs/one"
printf '2' >"$work/cased/remote/docs/two"
if [ "$mode" = wine ]; then
    collisions_local=$work/cased/local
elif command -v mkfs.vfat >/dev/null && mkfs.vfat -C "$work/cased/vfat.img" 4096 >/dev/null 2>&1 &&
    mkdir -p "$work/cased/mnt" && mount -o loop "$work/cased/vfat.img" "$work/cased/mnt" 2>/dev/null; then
    collisions_local=$work/cased/mnt/local
    trap 'umount "$work/cased/mnt" 2>/dev/null; rm -rf "$work"' EXIT
else
    echo "skip names equal but for case: no vfat file system can be mounted here"
fi
if [ -n "$collisions_local" ]; then
    run "$(path "$work/cased/remote")" "$(path "$collisions_local")" >"$out" 2>"$err"
    expect_status "names equal but for case" 1 $?
    grep -q -E '^(Failed|失败)[^0-9]*2( 个)?$' "$out" && pass "names equal but for case: two failures" ||
        fail "names equal but for case: '$(grep -E '^(Failed|失败)' "$out")'"
    first=$(cd "$collisions_local" && find . | LC_ALL=C sort && cat A.txt a.txt Docs/* docs/* 2>/dev/null)
    case "$first" in
    *upperlower!*) fail "names equal but for case: both files' contents in one" ;;
    esac
    run -v "$(path "$work/cased/remote")" "$(path "$collisions_local")" >"$out" 2>"$err"
    expect_status "names equal but for case, again" 1 $?
    [ -z "$(change_lines "$out" | grep -v '^failed ')" ] && pass "names equal but for case, again: nothing changes" ||
        fail "names equal but for case, again: '$(change_lines "$out")'"
    [ "$first" = "$(cd "$collisions_local" && find . | LC_ALL=C sort && cat A.txt a.txt Docs/* docs/* 2>/dev/null)" ] &&
        pass "names equal but for case, again: the same tree" || fail "names equal but for case, again: the tree changed"
fi

# Refused runs touch nothing
tree_listing() { (cd "$work" && find remote local -printf '%p %s\n' | sort); }
before=$(tree_listing)
run_in zh_CN.UTF-8 "$(path "$work/remote")" "$(path "$work/remote/sub")" >"$out" 2>"$err"
expect_status "overlap" 2 $?
expect_last_line "overlap" "$err" "brenvale-sync: 远程目录和本地目录不能相同或互相包含！"
run_in zh_CN.UTF-8 "$(path "$work/no remote")" "$(path "$work/new local")" >"$out" 2>"$err"
expect_status "remote missing" 4 $?
expect_refusal "remote missing" "$err" 远程目录无法访问 "$(path "$work/no remote")"
run_in en_US.UTF-8 "$(path "$work/no remote")" "$(path "$work/new local")" >"$out" 2>"$err"
expect_status "remote missing, in English" 4 $?
expect_refusal "remote missing, in English" "$err" "the remote folder cannot be read" "$(path "$work/no remote")"
printf 'a file' >"$work/remote file"
run_in en_US.UTF-8 "$(path "$work/remote file")" "$(path "$work/new local")" >"$out" 2>"$err"
expect_status "remote file" 4 $?
expect_refusal "remote file" "$err" "the remote folder cannot be read" "$(path "$work/remote file")" "not a folder"
rm -f "$work/remote file"
[ "$before" = "$(tree_listing)" ] && pass "refused runs: nothing touched" || fail "refused runs: the trees changed"
[ -e "$work/new local" ] && fail "remote missing: the local directory was made" || pass "remote missing: no local directory"

# Local paths a run cannot use are refused with their own reason, touching nothing
printf 'a file' >"$work/local file"
for case in "local file|本地目录不是文件夹|local file|-" "no parent/local|本地目录的上级目录不存在|no parent|*"; do
    IFS='|' read -r name words named reason <<<"$case"
    before=$(cd "$work" && find . ! -path ./out ! -path ./err -printf '%p %s\n' | sort)
    run_in zh_CN.UTF-8 "$(path "$work/remote")" "$(path "$work/$name")" >"$out" 2>"$err"
    expect_status "local '$name'" 2 $?
    expect_refusal "local '$name'" "$err" "$words" "$(path "$work/$named")" "$reason"
    [ "$(wc -l <"$err")" -eq 1 ] && pass "local '$name': one line" || fail "local '$name': stderr '$(cat "$err")'"
    [ "$before" = "$(cd "$work" && find . ! -path ./out ! -path ./err -printf '%p %s\n' | sort)" ] && pass "local '$name': nothing touched" ||
        fail "local '$name': something changed"
done

# LOCAL given as a link to a folder: the link is followed once, at the start, the folder it names
# is synced, and each run ends clean. A link that leads nowhere is refused: nothing is made through
# it, and it stays as it was.
mkdir -p "$work/link target"
ln -s "link target" "$work/local link"
for attempt in first second; do
    run -v "$(path "$work/remote")" "$(path "$work/local link")" >"$out" 2>"$err"
    expect_status "LOCAL a link, $attempt run" 0 $?
done
[ -z "$(change_lines "$out")" ] && pass "LOCAL a link: nothing left for the second run" ||
    fail "LOCAL a link, second run: '$(change_lines "$out")'"
expect_same_trees "LOCAL a link" "$work/remote" "$work/link target"
[ "$(readlink "$work/local link")" = "link target" ] && pass "LOCAL a link: still the link" || fail "LOCAL a link: the link changed"
# Wine does not show a link that leads nowhere at all: there the run fails without a refusal.
ln -s "nowhere" "$work/dangling link"
run_in zh_CN.UTF-8 "$(path "$work/remote")" "$(path "$work/dangling link")" >"$out" 2>"$err"
status=$?
if [ "$mode" = native ]; then
    expect_status "LOCAL a link to nothing" 2 $status
    expect_refusal "LOCAL a link to nothing" "$err" 本地目录是无法跟随的链接 "$(path "$work/dangling link")"
else
    [ $status -ne 0 ] && pass "LOCAL a link to nothing: not clean" || fail "LOCAL a link to nothing: exit 0"
fi
[ "$(readlink "$work/dangling link")" = nowhere ] && [ ! -e "$work/nowhere" ] &&
    pass "LOCAL a link to nothing: nothing made" || fail "LOCAL a link to nothing: $(ls -l "$work")"
rm -rf "$work/link target" "$work/local link" "$work/dangling link"

if [ "$mode" = native ] && command -v flock >/dev/null; then
    # Another process holds the local folder's lock (flock on the folder, as a run takes it): the
    # run is refused before it touches anything; once the holder is killed, the next run goes ahead.
    mkdir -p "$work/locked"
    printf 'stays' >"$work/locked/extra.txt"
    # The holder waits for the lock (the probe below may hold it for an instant), and the probe
    # waits until the holder has it.
    (exec 9<"$work/locked" && flock 9 && exec sleep 60) &
    holder=$!
    for _ in $(seq 100); do flock -n "$work/locked" true && sleep 0.05 || break; done
    run_in zh_CN.UTF-8 "$(path "$work/remote")" "$(path "$work/locked")" >"$out" 2>"$err"
    expect_status "locked local" 5 $?
    expect_refusal "locked local" "$err" 本地目录正在被另一个程序同步 "$work/locked" -
    [ "$(ls -A "$work/locked")" = "extra.txt" ] && pass "locked local: nothing touched" ||
        fail "locked local: the folder changed: $(ls -A "$work/locked")"
    kill -KILL "$holder" 2>/dev/null
    wait "$holder" 2>/dev/null
    run --quiet "$(path "$work/remote")" "$(path "$work/locked")" >"$out" 2>"$err"
    expect_status "lock of a killed holder" 0 $?
    expect_same_trees "lock of a killed holder" "$work/remote" "$work/locked"
fi

# A run with a file that cannot be synced ends with 1 and says how many
mkdir -p "$work/r2" "$work/l2/blocked"
printf 'x' >"$work/r2/blocked"
printf 'y' >"$work/r2/missing"
printf '' >"$work/l2/blocked/.keep"
run "$(path "$work/r2")" "$(path "$work/l2")" >"$out" 2>"$err"
expect_status "failure" 1 $?
expect_last_line "failure" "$err" "同步结束，有 1 个文件未能同步!"

# --trash and --backup-dir: the local tree ends as without them, the lines say where each deleted
# file went, and the plan lists exactly what the run does. Natively the desktop's trash is the
# test's own (Wine's shell keeps the Recycle Bin in the folder its runner names).
change_lines_of() { grep -a -E '^(trashed|backed-up|deleted|removed|created|copied|replaced|failed) ' "$1" | LC_ALL=C sort; }
for deletion in trash backup; do
    plan_trees "$work/$deletion remote" "$work/$deletion local"
    if [ "$deletion" = trash ]; then set -- --trash; tag=trashed; else set -- --backup-dir "$(path "$work/backup")"; tag=backed-up; fi
    XDG_DATA_HOME=$work/data run -n -v "$@" "$(path "$work/$deletion remote")" "$(path "$work/$deletion local")" >"$work/plan.out" 2>"$err"
    expect_status "dry run --$deletion" 0 $?
    XDG_DATA_HOME=$work/data run -v "$@" "$(path "$work/$deletion remote")" "$(path "$work/$deletion local")" >"$out" 2>"$err"
    expect_status "run --$deletion" 0 $?
    [ "$(change_lines_of "$out")" = "$(change_lines_of "$work/plan.out")" ] && pass "run --$deletion: the lines planned" ||
        fail "run --$deletion: '$(change_lines_of "$out")' planned '$(change_lines_of "$work/plan.out")'"
    [ "$(grep -c "^$tag " "$out")" = 5 ] && pass "run --$deletion: five files tagged $tag" || fail "run --$deletion: tags '$(cat "$out")'"
    grep -q "^deleted " "$out" && fail "run --$deletion: a file was deleted" || pass "run --$deletion: nothing deleted for good"
    expect_same_trees "run --$deletion" "$work/$deletion remote" "$work/$deletion local"
done
# The run's own folder, named by its start: "YYYY-MM-DD HHMMSS".
run_folder=$(find "$work/backup" -mindepth 1 -maxdepth 1 -type d | head -n 1)
[[ "$(basename "$run_folder")" =~ ^[0-9]{4}-[0-9]{2}-[0-9]{2}\ [0-9]{6}$ ]] && [ "$(find "$work/backup" -mindepth 1 -maxdepth 1 | wc -l)" = 1 ] &&
    [ "$(cat "$run_folder/gone/sub/2" 2>/dev/null)" = 2 ] && [ "$(cat "$run_folder/other.txt" 2>/dev/null)" = "local, longer" ] &&
    pass "--backup-dir: the files under their own paths, in the run's folder" || fail "--backup-dir: $(cd "$work" && find backup)"
# --backup-keep-days: after a run that moved something aside, run folders older than the days kept
# go; the user's own folder stays, and the summary names the run's folder.
keep=$work/keep
mkdir -p "$keep/remote" "$keep/local" "$keep/backup/2020-01-01 000000" "$keep/backup/mine"
printf 'new' >"$keep/remote/f"
printf 'old!' >"$keep/local/f"
printf 'x' >"$keep/backup/2020-01-01 000000/x"
printf 'm' >"$keep/backup/mine/m"
run --backup-dir "$(path "$keep/backup")" --backup-keep-days 30 "$(path "$keep/remote")" "$(path "$keep/local")" >"$out" 2>"$err"
expect_status "--backup-keep-days 30" 0 $?
kept_run=$(find "$keep/backup" -mindepth 1 -maxdepth 1 -type d -name '2*' | head -n 1)
[ ! -e "$keep/backup/2020-01-01 000000" ] && [ "$(cat "$keep/backup/mine/m" 2>/dev/null)" = m ] &&
    [ "$(cat "$kept_run/f" 2>/dev/null)" = 'old!' ] && pass "--backup-keep-days 30: the old run folder went, the rest stays" ||
    fail "--backup-keep-days 30: $(cd "$keep" && find backup)"
grep -a -E "^(Backed up in: |本次备份: )" "$out" | grep -q -F "$(basename "$kept_run")" &&
    pass "--backup-keep-days 30: the summary names the run's folder" || fail "--backup-keep-days 30: summary '$(cat "$out")'"
if [ "$mode" = native ]; then
    [ "$(cat "$work/data/Trash/files/gone/sub/2" 2>/dev/null)" = 2 ] && [ -f "$work/data/Trash/info/gone.trashinfo" ] &&
        pass "--trash: the removed folder whole in the trash" || fail "--trash: $(cd "$work" && find data)"
fi
mkdir -p "$work/inside/r" "$work/inside/l"
run --backup-dir "$(path "$work/inside/r/bk")" "$(path "$work/inside/r")" "$(path "$work/inside/l")" >"$out" 2>"$err"
expect_status "--backup-dir inside REMOTE" 2 $?
[ -e "$work/inside/r/bk" ] && fail "--backup-dir inside REMOTE: made in the remote tree" || pass "--backup-dir inside REMOTE: nothing made"

# Exclusions: what the patterns and the built-in list name is left alone on both sides, the plan
# and the lines never mention it, the summary counts it, the log names the patterns in force.
exclusion_trees() { # remote local
    rm -rf "$1" "$2"
    mkdir -p "$1/build" "$1/sub" "$2/build" "$2/.git" "$2/sub"
    printf 'a' >"$1/a.txt"
    printf 'remote build' >"$1/build/x.o"
    printf 't' >"$1/sub/Thumbs.db"
    printf 'o' >"$1/sub/~\$report.docx"
    printf 'mine' >"$2/mine.txt"
    printf 'c' >"$2/.git/config"
    printf 'local build, kept' >"$2/build/x.o"
    printf 'local thumbs' >"$2/sub/Thumbs.db"
    printf 'x' >"$2/extra.txt"
}
exclusion_trees "$work/ex remote" "$work/ex local"
printf '# my own\r\n/build/\r\n.git/\r\n\r\n' >"$work/patterns.txt"
rm -f "$work/ex.log"
run_in en_US.UTF-8 -v --exclude mine.txt --exclude-from "$(path "$work/patterns.txt")" --log "$(path "$work/ex.log")" \
    "$(path "$work/ex remote")" "$(path "$work/ex local")" >"$out" 2>"$err"
expect_status "exclusions" 0 $?
[ "$(cat "$work/ex local/mine.txt" "$work/ex local/.git/config" "$work/ex local/build/x.o" "$work/ex local/sub/Thumbs.db" 2>&1)" = \
    "mineclocal build, keptlocal thumbs" ] && pass "exclusions: excluded local entries kept" || fail "exclusions: local entries changed"
[ -e "$work/ex local/sub/~\$report.docx" ] || [ -e "$work/ex local/extra.txt" ] ||
    [ "$(cat "$work/ex local/a.txt")" != a ] && fail "exclusions: the rest was not synced" || pass "exclusions: the rest synced"
grep -a -q -E '(mine|\.git|build|Thumbs|report)' <(change_lines "$out") && fail "exclusions: a line names an excluded entry: '$(change_lines "$out")'" ||
    pass "exclusions: no line names an excluded entry"
grep -q -x -F "Excluded:       5" "$out" && pass "exclusions: counted" || fail "exclusions: summary '$(cat "$out")'"
grep -q -x -F "# exclude /build/" "$work/ex.log" && grep -q -x -F "# exclude Thumbs.db" "$work/ex.log" &&
    pass "exclusions: the log names the patterns" || fail "exclusions: log '$(cat "$work/ex.log")'"
exclusion_trees "$work/ex remote" "$work/ex local"
run --quiet --no-default-excludes "$(path "$work/ex remote")" "$(path "$work/ex local")" >"$out" 2>"$err"
expect_status "--no-default-excludes" 0 $?
[ "$(cat "$work/ex local/sub/Thumbs.db")" = t ] && [ -e "$work/ex local/sub/~\$report.docx" ] &&
    pass "--no-default-excludes: the built-in names synced" || fail "--no-default-excludes: not synced"
for bad in "--exclude=!x" "--exclude=/" "--exclude-from=$work/no such list"; do
    run "$bad" "$(path "$work/ex remote")" "$(path "$work/ex new")" >"$out" 2>"$err"
    expect_status "'$bad'" 2 $?
    [ -e "$work/ex new" ] && fail "'$bad': the local folder was made" || pass "'$bad': nothing made"
done
printf 'ok\n!kept\n' >"$work/bad patterns.txt"
run --exclude-from "$(path "$work/bad patterns.txt")" "$(path "$work/ex remote")" "$(path "$work/ex new")" >"$out" 2>"$err"
expect_status "a list with a bad line" 2 $?
grep -q -F "patterns.txt:2" "$err" && pass "a list with a bad line: its number given" || fail "a list with a bad line: '$(cat "$err")'"

# --compare-times: a file of the same size with another time is replaced only when asked, and the
# copy keeps the remote's time, so the next run copies nothing.
rm -rf "$work/t remote" "$work/t local"
mkdir -p "$work/t remote" "$work/t local"
printf 'new!' >"$work/t remote/same size.txt"
printf 'old.' >"$work/t local/same size.txt"
printf 'same' >"$work/t remote/equal.txt"
printf 'same' >"$work/t local/equal.txt"
touch -d '2024-05-01 12:00:00' "$work/t remote/same size.txt" "$work/t remote/equal.txt" "$work/t local/equal.txt"
touch -d '2024-04-01 12:00:00' "$work/t local/same size.txt"
run -v "$(path "$work/t remote")" "$(path "$work/t local")" >"$out" 2>"$err"
[ "$(cat "$work/t local/same size.txt")" = old. ] && pass "sizes only: the same size stays" || fail "sizes only: replaced"
run -v --compare-times "$(path "$work/t remote")" "$(path "$work/t local")" >"$out" 2>"$err"
expect_status "--compare-times" 0 $?
[ "$(change_lines "$out")" = "$(printf '%s\n' "copied same size.txt" "deleted same size.txt" | LC_ALL=C sort)" ] &&
    pass "--compare-times: only the file of another time replaced" || fail "--compare-times: lines '$(change_lines "$out")'"
expect_same_trees "--compare-times" "$work/t remote" "$work/t local"
run -v --compare-times "$(path "$work/t remote")" "$(path "$work/t local")" >"$out" 2>"$err"
[ -z "$(change_lines "$out")" ] && pass "--compare-times, again: nothing to do" || fail "--compare-times, again: '$(change_lines "$out")'"

# --no-fsync: the copies land whole without the flush, and a plan with it tells the same lines as a
# run makes.
rm -rf "$work/nf local"
dd if=/dev/urandom of="$work/remote/sub/large.bin" bs=1M count=9 2>/dev/null
run -n -v --no-fsync "$(path "$work/remote")" "$(path "$work/nf local")" >"$out" 2>"$err"
expect_status "--no-fsync -n" 0 $?
planned=$(change_lines "$out")
[ -e "$work/nf local" ] && fail "--no-fsync -n: the local folder was made" || pass "--no-fsync -n: nothing made"
run -v --no-fsync "$(path "$work/remote")" "$(path "$work/nf local")" >"$out" 2>"$err"
expect_status "--no-fsync" 0 $?
expect_same_trees "--no-fsync" "$work/remote" "$work/nf local"
[ -n "$planned" ] && [ "$(change_lines "$out")" = "$planned" ] && pass "--no-fsync: the lines planned" ||
    fail "--no-fsync: planned '$planned', made '$(change_lines "$out")'"
rm -f "$work/remote/sub/large.bin"

# Written copies wait open until a batch of them is flushed: with few files allowed open the batches
# shrink, and every copy still lands.
if [ "$mode" != wine ] && command -v prlimit >/dev/null; then
    mkdir -p "$work/many remote"
    for i in $(seq 1 600); do printf '%s' "$i" >"$work/many remote/f$i"; done
    prlimit --nofile=200:200 "$program" -q "$work/many remote" "$work/many local" >"$out" 2>"$err"
    expect_status "600 copies with 200 files open at most" 0 $?
    expect_same_trees "600 copies with 200 files open at most" "$work/many remote" "$work/many local"
fi

# The program as another user runs it: a copy in $work, since the build tree may lie in a folder
# that user cannot reach.
others_program=$work/bin/$(basename "$program")
mkdir -p "$work/bin"
cp "$program" "$others_program"
chmod 755 "$work/bin" "$others_program"

if [ "$mode" = native ] && [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null &&
    unshare -m --propagation private true 2>/dev/null; then
    # LOCAL on a file system of its own (a tmpfs in a private mount namespace): the trash is the
    # one at that file system's top, .Trash/UID where .Trash is a sticky folder, else .Trash-UID,
    # made at the first deletion. A user who may make neither gets a refusal, and nothing changes.
    mkdir -p "$work/mnt" "$work/tr" "$work/xdg"
    printf 'r' >"$work/tr/r"
    cat >"$work/top-trash.sh" <<'SCRIPT'
set -u
work=$1 program=$2
mount -t tmpfs -o size=4m,mode=755 tmpfs "$work/mnt" || exit 9
mkdir -p "$work/mnt/l1" "$work/mnt/l2" "$work/mnt/l3"
for l in l1 l2 l3; do printf 'x' >"$work/mnt/$l/x"; done
XDG_DATA_HOME=$work/xdg "$program" -q --trash "$work/tr" "$work/mnt/l1" || exit 1
[ "$(cat "$work/mnt/.Trash-0/files/x")" = x ] || exit 2
grep -qx "Path=$work/mnt/l1/x" "$work/mnt/.Trash-0/info/x.trashinfo" || exit 3
mkdir "$work/mnt/.Trash" && chmod 1777 "$work/mnt/.Trash"
XDG_DATA_HOME=$work/xdg "$program" -q --trash "$work/tr" "$work/mnt/l2" || exit 4
[ "$(cat "$work/mnt/.Trash/0/files/x")" = x ] || exit 5
rm -rf "$work/mnt/.Trash"
chown nobody "$work/mnt/l3" "$work/mnt/l3/x"
XDG_DATA_HOME=$work/xdg setpriv --reuid=nobody --regid=nogroup --clear-groups "$program" --trash "$work/tr" "$work/mnt/l3" 2>"$work/mnt/err"
status=$?
[ "$status" = 2 ] || exit 6
grep -q "no trash" "$work/mnt/err" || exit 7
[ "$(cat "$work/mnt/l3/x")" = x ] || exit 8
exit 0
SCRIPT
    LC_ALL=C.UTF-8 unshare -m --propagation private sh "$work/top-trash.sh" "$work" "$others_program" >"$out" 2>"$err"
    step=$?
    case $step in
    0) pass "--trash on another file system: its top folder's trash, and a refusal where none can be made" ;;
    9) echo "skip --trash on another file system: no tmpfs can be mounted here" ;;
    *) fail "--trash on another file system: step $step ($(cat "$err"))" ;;
    esac
fi

if [ "$mode" = native ] && [ "$(id -u)" -eq 0 ] && command -v setpriv >/dev/null; then
    # A remote folder that can be listed but not searched (mode 644), read by a user whom the mode
    # binds: the sizes of its files cannot be read, so their local copies stay and the run says so.
    mkdir -p "$work/r3/locked" "$work/l3/locked"
    printf 'remote' >"$work/r3/locked/a"
    printf 'local copy' >"$work/l3/locked/a"
    printf 'x' >"$work/l3/locked/extra"
    printf 'b' >"$work/r3/b"
    chmod 644 "$work/r3/locked"
    chown -R nobody "$work/l3"
    setpriv --reuid=nobody --regid=nogroup --clear-groups "$others_program" "$work/r3" "$work/l3" >"$out" 2>"$err"
    expect_status "unsearchable remote folder" 1 $?
    expect_last_line "unsearchable remote folder" "$err" "同步结束，有 1 个文件未能同步!"
    [ "$(cat "$work/l3/locked/a")" = "local copy" ] && pass "unsearchable remote folder: local copy kept" ||
        fail "unsearchable remote folder: the local copy changed"
    [ -e "$work/l3/locked/extra" ] && fail "unsearchable remote folder: a file the listing lacks stayed" ||
        pass "unsearchable remote folder: a file the listing lacks went"
    [ "$(cat "$work/l3/b" 2>/dev/null)" = b ] && pass "unsearchable remote folder: the rest synced" ||
        fail "unsearchable remote folder: b missing"
    chmod 755 "$work/r3/locked"

    # A remote folder that cannot be listed at all: its line gives the system's reason and ends
    # with "/", and its local namesake stays as it is.
    mkdir -p "$work/r6/shut" "$work/l6/shut"
    printf 's' >"$work/r6/shut/s"
    printf 'k' >"$work/l6/shut/k"
    chmod 000 "$work/r6/shut"
    chown -R nobody "$work/l6"
    LC_ALL=C.UTF-8 setpriv --reuid=nobody --regid=nogroup --clear-groups "$others_program" -v "$work/r6" "$work/l6" >"$out" 2>"$err"
    expect_status "unreadable remote folder" 1 $?
    grep -q -x -F "$(printf 'failed shut/\tPermission denied')" "$out" && pass "unreadable remote folder: its line and reason" ||
        fail "unreadable remote folder: '$(change_lines "$out")'"
    [ "$(cat "$work/l6/shut/k")" = k ] && pass "unreadable remote folder: the local folder kept" ||
        fail "unreadable remote folder: the local folder changed"
    chmod 755 "$work/r6/shut"

    # A local folder the remote lacks that the user cannot remove (its parent is not writable):
    # it stays, and the run says so.
    mkdir -p "$work/r5" "$work/l5/shut/empty"
    chown -R nobody "$work/l5"
    chown root "$work/l5/shut"
    chmod 755 "$work/l5/shut"
    setpriv --reuid=nobody --regid=nogroup --clear-groups "$others_program" "$work/r5" "$work/l5" >"$out" 2>"$err"
    expect_status "a folder that cannot be removed" 1 $?
    expect_last_line "a folder that cannot be removed" "$err" "同步结束，有 1 个文件未能同步!"
fi

if [ "$mode" = native ] && [ -e /etc/fstab ] && unshare -m --propagation private true 2>/dev/null; then
    # A share that /etc/fstab lists and that is not mounted: its mount point is an empty folder.
    # In a private mount namespace with an fstab of its own, the run is refused and the local copy stays.
    mkdir -p "$work/share" "$work/l4/sub"
    printf 'k' >"$work/l4/sub/keep"
    printf '//server/share %s cifs noauto 0 0\n' "${work// /\\040}/share" >"$work/fstab"
    listing4() { (cd "$work" && find l4 -printf '%p %s\n' | sort); }
    before4=$(listing4)
    LC_ALL=zh_CN.UTF-8 unshare -m --propagation private sh -c 'mount --bind "$1" /etc/fstab && shift && exec "$@"' sh \
        "$work/fstab" "$program" "$work/share" "$work/l4" >"$out" 2>"$err"
    expect_status "unmounted share" 4 $?
    expect_refusal "unmounted share" "$err" 远程目录无法访问 "$work/share"
    [ "$before4" = "$(listing4)" ] && pass "unmounted share: nothing touched" ||
        fail "unmounted share: the local tree changed"
    # Without that fstab the same empty folder is an empty remote: the local tree follows it.
    run "$work/share" "$work/l4" >"$out" 2>"$err"
    expect_status "empty remote" 0 $?
    [ -z "$(ls -A "$work/l4")" ] && pass "empty remote: the local tree emptied" ||
        fail "empty remote: the local tree was not emptied"
fi

if [ "$mode" = native ]; then
    # Ctrl-C: a tree big enough to be interrupted after its first copy line
    big=$work/big
    for d in $(seq 1 20); do
        mkdir -p "$big/d$d"
        for f in $(seq 1 400); do printf '%*s' $((f * 10)) '' >"$big/d$d/f$f"; done
    done
    interrupt() { # name local signals...
        local name=$1 local_dir=$2
        shift 2
        "$program" "$big" "$local_dir" >"$out" 2>"$err" &
        local pid=$!
        for _ in $(seq 1 500); do grep -q "$local_dir" "$out" 2>/dev/null && break; sleep 0.01; done
        # Stopped while the signals are sent, so that all of them are pending when it goes on: a
        # stop ends a run at once, which must not end before the second signal arrives.
        kill -STOP "$pid" 2>/dev/null
        for signal in "$@"; do kill -"$signal" "$pid" 2>/dev/null; done
        kill -CONT "$pid" 2>/dev/null
        wait "$pid"
        return $?
    }
    interrupt "one Ctrl-C" "$work/stopped" INT
    expect_status "one Ctrl-C" 3 $?
    expect_last_line "one Ctrl-C" "$err" "同步已停止，部分文件未同步!"
    # SIGTERM, as `systemctl stop` sends it, stops the run as Ctrl-C does.
    interrupt "SIGTERM" "$work/terminated" TERM
    expect_status "SIGTERM" 3 $?
    expect_last_line "SIGTERM" "$err" "同步已停止，部分文件未同步!"

    # A second Ctrl-C ends the program at once (_exit from the signal handler), by design: every
    # thread of the run, the worker's, the copies' and the readers', ends with the process,
    # unjoined, whichever has finished by then. Only that report, a thread leak, is left out here;
    # races are still checked.
    TSAN_OPTIONS=${TSAN_OPTIONS:-}:report_thread_leaks=0 \
        interrupt "two Ctrl-C" "$work/killed" INT TERM # two of one kind may arrive as one
    expect_status "two Ctrl-C" 130 $?
    half=0
    while IFS= read -r -d '' file; do
        relative=${file#"$work/killed/"}
        case "$(basename "$file")" in "~brenvale-"*) continue ;; esac
        cmp -s "$file" "$big/$relative" || half=$((half + 1))
    done < <(find "$work/killed" -type f -print0)
    [ "$half" -eq 0 ] && pass "two Ctrl-C: no half-written file" || fail "two Ctrl-C: $half files differ"
    "$program" --quiet "$big" "$work/killed" && pass "two Ctrl-C: next run converges" || fail "two Ctrl-C: next run failed"
    expect_same_trees "two Ctrl-C, next run" "$big" "$work/killed"
fi

sanitizer_reports "the runs after the last exit checked"
echo "$failures failed"
[ "$failures" -eq 0 ]
