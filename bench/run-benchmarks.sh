#!/usr/bin/env bash
# Times brenvale-sync against rsync, rclone and cp on trees from make-tree, several runs each, median
# reported, on a warm cache, and checks after every timed run that the local tree equals the
# remote one. Prints one table of medians and ratios.
# Every timed run starts after a sync of the work directory's file system, outside the timing, so no
# tool pays for another's write-back. Brenvale's copies are on the disk before they take their names;
# cp, rsync and rclone leave theirs in the page cache. So the initial sync and the large files are
# timed twice: as the tools leave them, and counted to the disk (each command followed by
# `sync -f` on that file system, the flush brenvale's own syncfs does). The initial sync also runs
# with --no-fsync (copies land without the flush) when the binary has that option.
# With --remote-delay-ms MS the remote tree is a simulated network share instead: a mount of the tree
# that delays every request MS milliseconds and counts them, by default slow-share (which answers
# many requests at once, as a file server does), or with --share slow-remote the older sshfs one
# (about ten requests at once); SLOW_REMOTE=/path/to/it times another of the same commands. It then times initial
# sync, no-op resync and resync after 1 % changed, counts the requests each run sent to the share,
# and prints one table of medians, ratios and request counts, then one against rclone at 8/8 and
# tuned for the link (64/64), with the peak of requests in flight where the share reports it; 5,000 files in 500 directories, and
# 3 runs below 10 ms, 1 run from 10 ms up, unless given. MS may be a list (1,10): one table per delay,
# on the same tree.
# With --bwlimit RATE as well (brenvale-sync's syntax: 2M), each share table is followed by one
# initial sync held to RATE, with its time and the rate it kept (the tree's bytes over the time),
# against RATE.
# With --big-tree it times only a large tree instead: 1,000,000 files of up to 6,000 bytes in 10,000
# directories (--files and --dirs make it another size), one run each unless --runs is given: the
# first sync against cp -r, counted to the disk, and the no-op resync against
# rsync -r --delete --size-only, with brenvale-sync's peak memory (max RSS from GNU time, installed
# with apt-get when missing) in all and per file. It needs about 8 GB of disk (the tree and its copy)
# and takes many minutes, so it is off by default.
# rclone runs as `rclone sync --size-only --transfers 8 --checkers 8`, with no configuration file and
# its cache under the work directory; it is installed (apt-get) when missing, and its columns read
# "not run" when that fails. RCLONE=/path/to/rclone times that binary and installs nothing.
# usage: bench/run-benchmarks.sh [--runs N] [--files N] [--dirs N] [--work DIR]
#                                [--remote-delay-ms MS[,MS...] [--share slow-share|slow-remote]
#                                 [--bwlimit RATE] | --big-tree]
# BRENVALE_SYNC=/path/to/brenvale-sync times that binary and builds nothing; the Qt window run then
# needs BRENVALE_WINDOW_RUN=/path/to/bench_window_run and is left out without it.
# Needs rsync, python3 (for make-tree) and util-linux's script (for the pseudo-terminal run); the
# slow remote needs root (slow-remote mounts, and installs sshfs when it is missing).
# The commands below are strings run by eval, so their $variables are meant unexpanded here, and the
# results named by printf -v are assigned where shellcheck cannot see it.
# shellcheck disable=SC2016,SC2154
set -euo pipefail
# Paths given relative to where the script started; a missing one stays, to be reported below.
for var in BRENVALE_SYNC BRENVALE_WINDOW_RUN; do
    [ -z "${!var:-}" ] || printf -v "$var" '%s' "$(realpath -m "${!var}")"
done
case ${RCLONE:-} in */*) RCLONE=$(realpath -m "$RCLONE") ;; esac # a bare name is looked up in PATH
cd "$(dirname "$0")/.."

runs="" files="" dirs="" work=${TMPDIR:-/tmp}/brenvale-bench delays="" big_tree=""
make_tree=${MAKE_TREE:-../shared/bench/make-tree}
share=slow-share
while [ $# -gt 0 ]; do
    case $1 in
    --runs) runs=$2; shift 2 ;;
    --files) files=$2; shift 2 ;;
    --dirs) dirs=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    --remote-delay-ms) delays=$2; shift 2 ;;
    --big-tree) big_tree=1; shift ;;
    --bwlimit) bwlimit=$2; shift 2 ;;
    --share) share=$2; shift 2 ;;
    *)
        echo "usage: $0 [--runs N] [--files N] [--dirs N] [--work DIR] [--remote-delay-ms MS[,MS...] [--share slow-share|slow-remote] [--bwlimit RATE] | --big-tree]" >&2
        exit 2
        ;;
    esac
done
[ -z "$delays" ] || [ -z "$big_tree" ] || { echo "bench: --big-tree times the local disk, not a share" >&2; exit 2; }
case $share in slow-share | slow-remote) ;; *) echo "bench: --share is slow-share or slow-remote" >&2; exit 2 ;; esac
slow_remote=${SLOW_REMOTE:-../shared/bench/$share}
[ -z "${bwlimit:-}" ] || [ -n "$delays" ] || { echo "bench: --bwlimit is timed over a share (--remote-delay-ms)" >&2; exit 2; }
runs_given=$runs
if [ -n "$big_tree" ]; then
    : "${runs:=1}" "${files:=1000000}" "${dirs:=10000}"
elif [ -n "$delays" ]; then
    [[ $delays =~ ^[0-9]+(\.[0-9]+)?(,[0-9]+(\.[0-9]+)?)*$ ]] ||
        { echo "bench: --remote-delay-ms takes milliseconds, several separated by commas (1,10)" >&2; exit 2; }
    : "${files:=5000}" "${dirs:=500}" # runs: per delay, below
else
    : "${runs:=5}" "${files:=20000}" "${dirs:=2000}"
fi
for tool in rsync python3 script bc; do
    command -v "$tool" >/dev/null || { echo "bench: $tool is needed" >&2; exit 2; }
done

if [ -n "${BRENVALE_SYNC:-}" ]; then
    sync_program=$BRENVALE_SYNC
    window_program=${BRENVALE_WINDOW_RUN:-}
else
    cmake --preset linux >/dev/null
    if [ -n "$delays$big_tree" ]; then
        cmake --build --preset linux --target brenvale-sync >/dev/null
    else
        cmake --build --preset linux --target brenvale-sync bench_window_run >/dev/null
    fi
    sync_program=$PWD/build/linux/app/brenvale-sync
    window_program=${BRENVALE_WINDOW_RUN:-$PWD/build/linux/bench/bench_window_run}
fi
[ -x "$sync_program" ] || { echo "bench: $sync_program is not an executable" >&2; exit 2; }

# apt_install PACKAGE: a helper tool the benchmark needs; a failure is left to the caller's check.
apt_install() {
    local sudo=""
    echo "bench: installing $1" >&2
    [ "$(id -u)" -eq 0 ] || sudo="sudo -n" # never waits for a password
    { $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$1" ||
        { $sudo apt-get update -qq && $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$1"; }; } \
        >/dev/null 2>&1 || true
}

# rclone, the parallel peer an expert would run instead: installed when missing; when that fails its
# columns read "not run" and the rest of the benchmark goes on. The big tree has no use for it.
rclone_program=""
if [ -z "$big_tree" ]; then
    rclone_program=${RCLONE:-rclone}
    command -v "$rclone_program" >/dev/null || [ -n "${RCLONE:-}" ] || apt_install rclone
    if ! command -v "$rclone_program" >/dev/null; then
        echo "bench: no rclone (${RCLONE:-not installed and the install failed}); its columns read \"not run\"" >&2
        rclone_program=""
    fi
fi

cat_tree() { find "$1" -type f -exec cat {} + >/dev/null; } # warms the cache
now() { date +%s.%N; }
median() { sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
verify() { # remote local
    diff -r "$1" "$2" >/dev/null || { echo "bench: $2 does not equal $1 after a timed run" >&2; exit 1; }
}
ratio() { printf '%.2f' "$(echo "$1 / $2" | bc -l)"; } # 0.50, not bc's .50

# time_runs NAME PREPARE COMMAND REMOTE: median seconds of COMMAND, PREPARE run untimed before each.
# The sync after PREPARE leaves no write-back of an earlier run to the timed one.
time_runs() {
    local name=$1 prepare=$2 command=$3 remote=$4 times=() start end
    for _ in $(seq 1 "$runs"); do
        eval "$prepare"
        sync -f "$work" 2>/dev/null || true
        start=$(now)
        eval "$command" >/dev/null 2>&1 || { echo "bench: '$name' failed" >&2; exit 1; }
        end=$(now)
        verify "$remote" "$dst"
        times+=("$(echo "$end - $start" | bc -l)")
    done
    printf '%s\n' "${times[@]}" | median
}
# to_disk COMMAND: COMMAND counted until its data is on the disk, through the flush of the copy's
# file system that brenvale-sync does itself (syncfs), so the other file systems' writes stay out.
to_disk() { printf '{ %s; } && sync -f "$work"' "$1"; }

fresh='rm -rf "$dst"'
fresh_empty='rm -rf "$dst"; mkdir -p "$dst"'
ours="\"$sync_program\" --quiet \"\$remote\" \"\$dst\""
# One copy at a time, beside the default number in flight; left out for a program without the option.
sync_help=$("$sync_program" --help 2>/dev/null || true)
offers() { grep -q -e "$1" <<<"$sync_help"; } # an option of this binary, which may predate it
ours_one=""
if offers --transfers; then
    ours_one="\"$sync_program\" --quiet --transfers 1 \"\$remote\" \"\$dst\""
fi
# Deletions to the desktop's trash (one on the copy's own file system, emptied before each run),
# beside the default deletion for good; left out for a program without the option.
ours_trash=""
if offers --trash; then
    ours_trash="XDG_DATA_HOME=\"\$work/trash-data\" \"$sync_program\" --quiet --trash \"\$remote\" \"\$dst\""
fi
# Copies that land without the flush: what durability costs beside the default; "not run" for a
# program without the option.
ours_no_fsync=""
if offers --no-fsync; then
    ours_no_fsync="\"$sync_program\" --quiet --no-fsync \"\$remote\" \"\$dst\""
fi
theirs='rsync -r --delete --size-only "$remote/" "$dst/"'
# No configuration file and the cache under the work directory: nothing in the user's home is read
# or written. Empty source directories are created too, or the copy would not equal the tree.
rclone_sync=""
[ -z "$rclone_program" ] ||
    rclone_sync="\"$rclone_program\" sync --size-only --transfers 8 --checkers 8 --create-empty-src-dirs --config /dev/null --cache-dir \"\$work/rclone-cache\" \"\$remote\" \"\$dst\""
# rclone tuned for a link with a long round trip: 64 transfers and 64 checkers.
rclone_sync64=${rclone_sync//--transfers 8 --checkers 8/--transfers 64 --checkers 64}
copy='cp -r "$remote" "$dst"'
mutate='i=0; while IFS= read -r f; do i=$((i + 1)); case $((i % 100)) in 0) printf x >>"$f" ;; 50) rm -f "$f" ;; esac; done < <(find "$dst" -type f | sort)'

if [ -n "$big_tree" ]; then
    command -v /usr/bin/time >/dev/null || apt_install time
    [ -x /usr/bin/time ] || { echo "bench: GNU time (/usr/bin/time) is needed for the peak memory" >&2; exit 2; }
    tree=$work/big-tree-$files-$dirs dst=$work/big-dst
    mkdir -p "$work"
    if [ ! -f "$tree.made" ]; then
        rm -rf "$tree"
        "$make_tree" "$tree" --files "$files" --dirs "$dirs" --max-size 6000
        touch "$tree.made"
    fi
    cat_tree "$tree" # the first copy to run reads no more from the disk than the second
    remote=$tree
    # The largest resident size of brenvale-sync over its runs, in KiB, from GNU time's %M.
    peak_log=$work/big-peak
    measured() { printf '/usr/bin/time -f %%M -a -o "%s" %s' "$peak_log" "$1"; }
    peak() { # the largest, and nothing left for the next scenario
        sort -n "$peak_log" | tail -n 1
        rm -f "$peak_log"
    }
    # Both tools find the names and sizes of both trees in memory, as on a machine in use; the
    # first to run would otherwise pay for reading them from the disk.
    warm='du -s "$remote" "$dst" >/dev/null'
    equal='[ -d "$dst" ] || cp -r "$remote" "$dst"'

    each="one run each"
    [ "$runs" = 1 ] || each="$runs runs each, median"
    echo "benchmark: big tree, $files files in $dirs directories ($(du -sh "$tree" | cut -f1)); $each;" \
        "the first sync counted to the disk"
    rm -f "$peak_log"
    t_first_cp=$(time_runs "big tree, first sync, cp" "$fresh" "$(to_disk "$copy")" "$tree")
    t_first_ours=$(time_runs "big tree, first sync, brenvale-sync" "$fresh" "$(to_disk "$(measured "$ours")")" "$tree")
    m_first_ours=$(peak)
    t_noop_ours=$(time_runs "big tree, no-op, brenvale-sync" "$equal; $warm" "$(measured "$ours")" "$tree")
    m_noop_ours=$(peak)
    t_noop_rsync=$(time_runs "big tree, no-op, rsync" "$equal; $warm" "$theirs" "$tree")
    rm -rf "$dst"

    per_file() { # peak KiB as bytes per file of the tree
        if [ "$files" -gt 0 ]; then printf '%.0f B' "$(echo "$1 * 1024 / $files" | bc -l)"; else echo "-"; fi
    }
    row() { # scenario ours rsync cp ratio peak per-file
        printf '%-34s %10s %10s %10s  %-24s %12s %10s\n' "$@"
    }
    printf '\n'
    row "scenario" "brenvale" "rsync" "cp" "ratio" "peak memory" "per file"
    row "first sync, counted to the disk" "$(printf '%.2fs' "$t_first_ours")" "-" "$(printf '%.2fs' "$t_first_cp")" \
        "$(ratio "$t_first_ours" "$t_first_cp") x cp + sync" "$m_first_ours KiB" "$(per_file "$m_first_ours")"
    row "no-op resync" "$(printf '%.2fs' "$t_noop_ours")" "$(printf '%.2fs' "$t_noop_rsync")" "-" \
        "$(ratio "$t_noop_ours" "$t_noop_rsync") x rsync" "$m_noop_ours KiB" "$(per_file "$m_noop_ours")"
    exit 0
fi

if [ -n "$delays" ]; then
    # The tools read the tree through the mount ($mnt); the copy ($dst) is on the local disk, and
    # every preparation works on the tree ($tree) and the copy directly, never through the mount.
    tree=$work/slow-tree-$files-$dirs mnt=$work/slow-mnt dst=$work/slow-dst
    mkdir -p "$work" "$mnt"
    unmount() { if mountpoint -q "$mnt"; then "$slow_remote" umount "$mnt" >/dev/null; fi; }
    unmount # left mounted by a run that was killed
    trap 'unmount || true' EXIT
    if [ ! -f "$tree.made" ]; then
        rm -rf "$tree"
        "$make_tree" "$tree" --files "$files" --dirs "$dirs"
        touch "$tree.made"
    fi
    cat_tree "$tree" # the share's own disk cache is warm, as on a file server in use
    rm -rf "$dst"

    # Every timed run starts on a fresh mount: sshfs keeps listings for 20 s and the kernel keeps
    # names, attributes and file pages, so a run soon after the previous one would be answered from
    # the client's caches and send almost no request. The counts start after the mount's own.
    remount() {
        unmount
        "$slow_remote" mount "$tree" "$mnt" --delay-ms "$delay" >/dev/null
        "$slow_remote" stats "$mnt" --reset >/dev/null
    }
    requests() { # the total since the last reset: the first line of stats, "requests N"
        "$slow_remote" stats "$mnt" | awk 'NR == 1 && $1 == "requests" { print $2; found = 1 } END { exit !found }'
    }

    peak() { # the most requests that waited at once since the last reset, where the share says it
        "$slow_remote" stats "$mnt" | awk '$1 == "peak_in_flight" { print $2 }'
    }

    # remote_runs KEY NAME PREPARE COMMAND: sets t_KEY, r_KEY and p_KEY to the median seconds, the
    # median request count and the median peak of requests in flight of COMMAND (p_KEY "-" where the
    # share does not report it), PREPARE run untimed before each; all empty when COMMAND is.
    remote_runs() {
        local key=$1 name=$2 prepare=$3 command=$4 times=() counts=() peaks=() start end
        printf -v "t_$key" '%s' "" && printf -v "r_$key" '%s' "" && printf -v "p_$key" '%s' ""
        [ -n "$command" ] || return 0
        for _ in $(seq 1 "$runs"); do
            eval "$prepare"
            sync -f "$work" 2>/dev/null || true
            remount
            start=$(now)
            eval "$command" >/dev/null 2>&1 || { echo "bench: '$name' failed" >&2; exit 1; }
            end=$(now)
            sleep 0.1 # the closes of files left open at the tool's exit reach the share after it
            counts+=("$(requests)")
            peaks+=("$(peak)")
            verify "$tree" "$dst"
            times+=("$(echo "$end - $start" | bc -l)")
        done
        printf -v "t_$key" '%s' "$(printf '%s\n' "${times[@]}" | median)"
        printf -v "r_$key" '%s' "$(printf '%s\n' "${counts[@]}" | median)"
        if [ -n "${peaks[0]}" ]; then
            printf -v "p_$key" '%s' "$(printf '%s\n' "${peaks[@]}" | median)"
        else
            printf -v "p_$key" '%s' "-"
        fi
    }

    verdict() { [ "$(echo "$1" | bc -l)" = 1 ] && echo met || echo missed; } # a bc comparison
    row() { # scenario ours rsync cp ratio time-target requests requests-target, then rclone's:
        # seconds, ratio, requests, target
        printf '%-34s %9s %9s %9s  %-13s %-24s %-21s %-16s %9s  %-14s %10s  %s\n' "$@"
    }
    secs() { printf '%.2fs' "$1"; }
    # rclone_share_cols SCENARIO: the four rclone columns of SCENARIO's row (init, noop or change); the
    # targets against rclone hold at 1 and 10 ms, the delays they were set for.
    rclone_share_cols() {
        local ours=t_$1_ours rclone=t_$1_rclone requests=r_$1_rclone factor=""
        ours=${!ours} rclone=${!rclone} requests=${!requests}
        if [ -z "$rclone" ]; then
            printf '%s\n' "not run" "-" "-" "-"
            return
        fi
        case "$delay:$1" in
        1:init) factor=0.8 ;;
        10:init | 10:change) factor=0.5 ;;
        10:noop) factor=0.4 ;;
        esac
        printf '%s\n' "$(secs "$rclone")" "$(ratio "$ours" "$rclone") x rclone" "$requests"
        if [ -n "$factor" ]; then
            echo "<= $factor x rclone: $(verdict "$ours <= $factor * $rclone")"
        else
            echo "(no target)"
        fi
    }

    remote=$mnt
    equal='[ -d "$dst" ] || cp -r "$tree" "$dst"'
    first=1
    for delay in ${delays//,/ }; do
        # One run from 10 ms up, where a run is long and varies little; three below.
        if [ -n "$runs_given" ]; then
            runs=$runs_given
        elif [ "$(echo "$delay >= 10" | bc -l)" = 1 ]; then
            runs=1
        else
            runs=3
        fi
        [ -n "$first" ] || printf '\n'
        first=""
        remount
        round_trip=$("$slow_remote" probe "$mnt" 200 | cut -d' ' -f1)
        echo "benchmark: $(basename "$slow_remote"), $delay ms delay per request ($round_trip ms per lookup measured), $files files" \
            "in $dirs directories ($(du -sh "$tree" | cut -f1)); $runs runs each on a fresh mount, median"
        remote_runs init_ours "initial, brenvale-sync" "$fresh" "$ours"
        remote_runs init_one "initial, brenvale-sync --transfers 1" "$fresh" "$ours_one"
        remote_runs init_rsync "initial, rsync" "$fresh_empty" "$theirs"
        remote_runs init_rclone "initial, rclone" "$fresh" "$rclone_sync"
        remote_runs init_rclone64 "initial, rclone 64/64" "$fresh" "$rclone_sync64"
        remote_runs init_cp "initial, cp" "$fresh" "$copy"
        remote_runs noop_ours "no-op, brenvale-sync" "$equal" "$ours"
        remote_runs noop_rsync "no-op, rsync" "$equal" "$theirs"
        remote_runs noop_rclone "no-op, rclone" "$equal" "$rclone_sync"
        remote_runs noop_rclone64 "no-op, rclone 64/64" "$equal" "$rclone_sync64"
        remote_runs change_ours "1 % changed, brenvale-sync" "$equal; $mutate" "$ours"
        remote_runs change_rsync "1 % changed, rsync" "$equal; $mutate" "$theirs"
        remote_runs change_rclone "1 % changed, rclone" "$equal; $mutate" "$rclone_sync"
        remote_runs change_rclone64 "1 % changed, rclone 64/64" "$equal; $mutate" "$rclone_sync64"
        rm -rf "$dst"

        printf '\n'
        row "scenario" "brenvale" "rsync" "cp" "ratio" "target" "requests b / r / cp" "target" \
            "rclone" "ratio" "requests" "target"
        mapfile -t init_rclone < <(rclone_share_cols init)
        row "initial sync into an empty dir" "$(secs "$t_init_ours")" "$(secs "$t_init_rsync")" "$(secs "$t_init_cp")" \
            "$(ratio "$t_init_ours" "$t_init_rsync") x rsync" "<= 0.3 x rsync: $(verdict "$t_init_ours <= 0.3 * $t_init_rsync")" \
            "$r_init_ours / $r_init_rsync / $r_init_cp" "<= rsync: $(verdict "$r_init_ours <= $r_init_rsync")" \
            "${init_rclone[@]}"
        if [ -n "$ours_one" ]; then
            row "initial, one copy at a time" "$(secs "$t_init_one")" "$(secs "$t_init_rsync")" "$(secs "$t_init_cp")" \
                "$(ratio "$t_init_one" "$t_init_rsync") x rsync" "(no target)" "$r_init_one / $r_init_rsync / $r_init_cp" \
                "<= rsync: $(verdict "$r_init_one <= $r_init_rsync")" "-" "-" "-" "-"
        fi
        mapfile -t noop_rclone < <(rclone_share_cols noop)
        row "no-op resync" "$(secs "$t_noop_ours")" "$(secs "$t_noop_rsync")" "-" \
            "$(ratio "$t_noop_ours" "$t_noop_rsync") x rsync" "<= 0.3 x rsync: $(verdict "$t_noop_ours <= 0.3 * $t_noop_rsync")" \
            "$r_noop_ours / $r_noop_rsync / -" "<= rsync: $(verdict "$r_noop_ours <= $r_noop_rsync")" "${noop_rclone[@]}"
        mapfile -t change_rclone < <(rclone_share_cols change)
        row "resync, 1 % changed + 1 % deleted" "$(secs "$t_change_ours")" "$(secs "$t_change_rsync")" "-" \
            "$(ratio "$t_change_ours" "$t_change_rsync") x rsync" \
            "<= 0.35 x rsync: $(verdict "$t_change_ours <= 0.35 * $t_change_rsync")" \
            "$r_change_ours / $r_change_rsync / -" "<= rsync: $(verdict "$r_change_ours <= $r_change_rsync")" \
            "${change_rclone[@]}"
        # Against rclone at its usual settings and tuned for the link, with the requests each sent and
        # the most that waited at once. Targets: at 10 ms at most 0.4 x rclone 8/8 and 1.0 x 64/64; at
        # 1 ms at most 0.8 x 8/8 and 1.0 x 64/64.
        if [ -n "$rclone_sync" ]; then
            printf '\n'
            row64() { printf '%-22s %9s %9s %-18s %9s %-18s %-22s %-16s %s\n' "$@"; }
            row64 "scenario" "brenvale" "rclone 8" "ratio" "rclone 64" "ratio" "requests b/8/64" "peak b/8/64" "targets"
            for key in init noop change; do
                local_t=t_${key}_ours r8=t_${key}_rclone r64=t_${key}_rclone64
                q=r_${key}_ours q8=r_${key}_rclone q64=r_${key}_rclone64
                pk=p_${key}_ours pk8=p_${key}_rclone pk64=p_${key}_rclone64
                case $delay in
                10) f8=0.4 f64=1.0 ;;
                1) f8=0.8 f64=1.0 ;;
                *) f8="" f64="" ;;
                esac
                targets="(none at this delay)"
                [ -z "$f8" ] || targets="<= $f8 x 8: $(verdict "${!local_t} <= $f8 * ${!r8}"), <= $f64 x 64: $(verdict "${!local_t} <= $f64 * ${!r64}")"
                row64 "$key" "$(secs "${!local_t}")" "$(secs "${!r8}")" "$(ratio "${!local_t}" "${!r8}") x 8/8" \
                    "$(secs "${!r64}")" "$(ratio "${!local_t}" "${!r64}") x 64/64" \
                    "${!q}/${!q8}/${!q64}" "${!pk}/${!pk8}/${!pk64}" "$targets"
            done
        fi
        if [ -n "${bwlimit:-}" ]; then
            # One run: at a rate, the time is the tree's size over it, whatever the share.
            rm -rf "$dst"
            sync -f "$work" 2>/dev/null || true
            remount
            start=$(now)
            eval "\"$sync_program\" --quiet --bwlimit \"$bwlimit\" \"\$remote\" \"\$dst\"" >/dev/null 2>&1 ||
                { echo "bench: the run held to $bwlimit failed" >&2; exit 1; }
            end=$(now)
            verify "$tree" "$dst"
            took=$(echo "$end - $start" | bc -l)
            bytes=$(du -sb --apparent-size "$tree" | cut -f1)
            limit_bytes=$(numfmt --from=iec "$(echo "$bwlimit" | tr 'kmg' 'KMG' | sed 's|/s$||; s/iB$//; s/[bB]$//')")
            kept=$(echo "$bytes / $took" | bc -l)
            printf '\ninitial sync held to --bwlimit %s (%s bytes/s): %.2fs for %s bytes, %.0f bytes/s = %.3f x the limit: %s\n' \
                "$bwlimit" "$limit_bytes" "$took" "$bytes" "$kept" "$(echo "$kept / $limit_bytes" | bc -l)" \
                "within 10 %: $(verdict "$kept >= 0.9 * $limit_bytes && $kept <= 1.1 * $limit_bytes")"
            rm -rf "$dst"
        fi
    done
    exit 0
fi

# The window draws on an Xvfb display of the benchmark's own (Qt's offscreen platform without Xvfb).
window_display=""
if [ -n "$window_program" ] && command -v Xvfb >/dev/null; then
    for n in $(seq 90 99); do [ -e "/tmp/.X11-unix/X$n" ] || { window_display=":$n"; break; }; done
    Xvfb "$window_display" -screen 0 1024x768x24 >/dev/null 2>&1 &
    xvfb_pid=$!
    trap 'kill "$xvfb_pid" 2>/dev/null' EXIT
    sleep 1
    window_env="DISPLAY=$window_display"
else
    window_env="QT_QPA_PLATFORM=offscreen"
fi

src=$work/src big=$work/big dst=$work/dst
mkdir -p "$work"
if [ ! -f "$work/.made-$files-$dirs" ]; then
    rm -rf "$src" "$big"
    "$make_tree" "$src" --files "$files" --dirs "$dirs"
    "$make_tree" "$big" --files 0 --dirs 0 --big 4 --big-size $((256 << 20))
    touch "$work/.made-$files-$dirs"
fi
cat_tree "$src"
cat_tree "$big"

# The live status line on a pseudo-terminal, as a user at a terminal sees it.
ours_live="script -qfec \"'$sync_program' '\$remote' '\$dst'\" /dev/null"
# The Qt window, from its start to the end text of the run.
ours_window="env $window_env \"$window_program\" \"\$remote\" \"\$dst\""
equal='[ -d "$dst" ] || cp -r "$remote" "$dst"'

echo "benchmark: $files files in $dirs directories ($(du -sh "$src" | cut -f1)), 4 x 256 MiB; $runs runs each, median"
remote=$src
t_init_ours=$(time_runs "initial, brenvale-sync" "$fresh" "$ours" "$src")
[ -z "$ours_one" ] || t_init_one=$(time_runs "initial, brenvale-sync --transfers 1" "$fresh" "$ours_one" "$src")
t_init_rsync=$(time_runs "initial, rsync" "$fresh_empty" "$theirs" "$src")
[ -z "$rclone_sync" ] || t_init_rclone=$(time_runs "initial, rclone" "$fresh" "$rclone_sync" "$src")
t_init_cp=$(time_runs "initial, cp" "$fresh" "$copy" "$src")
[ -z "$ours_no_fsync" ] || t_init_no_fsync=$(time_runs "initial, brenvale-sync --no-fsync" "$fresh" "$ours_no_fsync" "$src")
t_disk_ours=$(time_runs "initial to the disk, brenvale-sync" "$fresh" "$(to_disk "$ours")" "$src")
t_disk_rsync=$(time_runs "initial to the disk, rsync" "$fresh_empty" "$(to_disk "$theirs")" "$src")
[ -z "$rclone_sync" ] ||
    t_disk_rclone=$(time_runs "initial to the disk, rclone" "$fresh" "$(to_disk "$rclone_sync")" "$src")
t_disk_cp=$(time_runs "initial to the disk, cp" "$fresh" "$(to_disk "$copy")" "$src")
t_noop_ours=$(time_runs "no-op, brenvale-sync" "$equal" "$ours" "$src")
t_noop_rsync=$(time_runs "no-op, rsync" "$equal" "$theirs" "$src")
[ -z "$rclone_sync" ] || t_noop_rclone=$(time_runs "no-op, rclone" "$equal" "$rclone_sync" "$src")
t_change_ours=$(time_runs "1 % changed, brenvale-sync" "$equal; $mutate" "$ours" "$src")
t_change_rsync=$(time_runs "1 % changed, rsync" "$equal; $mutate" "$theirs" "$src")
[ -z "$rclone_sync" ] || t_change_rclone=$(time_runs "1 % changed, rclone" "$equal; $mutate" "$rclone_sync" "$src")
[ -z "$ours_trash" ] ||
    t_change_trash=$(time_runs "1 % changed, brenvale-sync --trash" "$equal; $mutate; rm -rf \"\$work/trash-data\"" \
        "$ours_trash" "$src")
t_live=$(time_runs "initial, live line" "$fresh" "$ours_live" "$src")
[ -z "$window_program" ] || t_window=$(time_runs "initial, Qt window" "$fresh" "$ours_window" "$src")
remote=$big
t_big_ours=$(time_runs "large files, brenvale-sync" "$fresh" "$ours" "$big")
t_big_cp=$(time_runs "large files, cp" "$fresh" "$copy" "$big")
t_big_disk_ours=$(time_runs "large files to the disk, brenvale-sync" "$fresh" "$(to_disk "$ours")" "$big")
t_big_disk_cp=$(time_runs "large files to the disk, cp" "$fresh" "$(to_disk "$copy")" "$big")
rm -rf "$dst"

# rclone_cols OURS RCLONE: the columns of rclone's seconds and our ratio to them; "-" for a row
# rclone has no counterpart of, "not run" without rclone.
rclone_cols() {
    if [ -z "$rclone_sync" ]; then
        printf '%10s  %s' "not run" "-"
    elif [ -z "$2" ]; then
        printf '%10s  %s' "-" "-"
    else
        printf '%9.2fs  %s' "$2" "$(ratio "$1" "$2") x rclone"
    fi
}
mib=$((4 * 256))
printf '\n%-34s %10s %10s %10s  %-24s %-14s %10s  %s\n' "scenario" "brenvale" "rsync" "cp" "ratio" "target" "rclone" "ratio"
printf '%-34s %9.2fs %9.2fs %9.2fs  %-24s %-14s %s\n' "initial sync into an empty dir" "$t_init_ours" "$t_init_rsync" "$t_init_cp" \
    "$(ratio "$t_init_ours" "$t_init_cp") x cp" "<= 1.0 x cp" "$(rclone_cols "$t_init_ours" "${t_init_rclone:-}")"
[ -z "$ours_one" ] || printf '%-34s %9.2fs %9.2fs %9.2fs  %-24s %-14s %s\n' "initial, one copy at a time" "$t_init_one" \
    "$t_init_rsync" "$t_init_cp" "$(ratio "$t_init_one" "$t_init_cp") x cp" "(no target)" "$(rclone_cols "$t_init_one" "")"
if [ -n "$ours_no_fsync" ]; then
    printf '%-34s %9.2fs %9.2fs %9.2fs  %-24s %-14s %s\n' "initial, --no-fsync" "$t_init_no_fsync" "$t_init_rsync" \
        "$t_init_cp" "$(ratio "$t_init_no_fsync" "$t_init_cp") x cp" "(no target)" "$(rclone_cols "$t_init_no_fsync" "")"
else
    printf '%-34s %10s %10s %10s  %-24s %s\n' "initial, --no-fsync" "-" "-" "-" "not run" "(no --no-fsync)"
fi
printf '%-34s %9.2fs %9.2fs %9.2fs  %-24s %-14s %s\n' "initial sync, counted to the disk" "$t_disk_ours" "$t_disk_rsync" \
    "$t_disk_cp" "$(ratio "$t_disk_ours" "$t_disk_cp") x cp + sync" "(no target)" \
    "$(rclone_cols "$t_disk_ours" "${t_disk_rclone:-}")"
printf '%-34s %9.2fs %9.2fs %10s  %-24s %-14s %s\n' "no-op resync" "$t_noop_ours" "$t_noop_rsync" "-" \
    "$(ratio "$t_noop_ours" "$t_noop_rsync") x rsync" "<= 1.0 x rsync" "$(rclone_cols "$t_noop_ours" "${t_noop_rclone:-}")"
printf '%-34s %9.2fs %9.2fs %10s  %-24s %-14s %s\n' "resync, 1 % changed + 1 % deleted" "$t_change_ours" "$t_change_rsync" "-" \
    "$(ratio "$t_change_ours" "$t_change_rsync") x rsync" "(no target)" \
    "$(rclone_cols "$t_change_ours" "${t_change_rclone:-}")"
[ -z "$ours_trash" ] || printf '%-34s %9.2fs %9.2fs %10s  %-24s %s\n' "resync, 1 % + 1 %, --trash" "$t_change_trash" \
    "$t_change_rsync" "-" "$(ratio "$t_change_trash" "$t_change_ours") x for good" "<= 1.3 x for good"
printf '%-34s %7.0fM/s %10s %7.0fM/s  %-24s %s\n' "large files, throughput" "$(echo "$mib / $t_big_ours" | bc -l)" "-" \
    "$(echo "$mib / $t_big_cp" | bc -l)" "$(ratio "$t_big_cp" "$t_big_ours") x cp" ">= 0.9 x cp"
printf '%-34s %9.2fs %10s %9.2fs  %-24s %s\n' "large files, counted to the disk" "$t_big_disk_ours" "-" "$t_big_disk_cp" \
    "$(ratio "$t_big_disk_ours" "$t_big_disk_cp") x cp + sync" "(no target)"
printf '%-34s %9.2fs %10s %10s  %-24s %s\n' "display cost: live line vs quiet" "$t_live" "-" "-" \
    "$(ratio "$t_live" "$t_init_ours") x quiet" "<= 1.1 x quiet"
if [ -n "$window_program" ]; then
    printf '%-34s %9.2fs %10s %10s  %-24s %s\n' "display cost: Qt window vs quiet" "$t_window" "-" "-" \
        "$(ratio "$t_window" "$t_init_ours") x quiet" "<= 1.1 x quiet"
else
    printf '%-34s %10s %10s %10s  %-24s %s\n' "display cost: Qt window vs quiet" "-" "-" "-" \
        "not run" "(BRENVALE_WINDOW_RUN unset)"
fi
