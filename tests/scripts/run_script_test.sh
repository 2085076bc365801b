#!/bin/sh
# scripts/run.sh started from another folder: the build runs in the repository, brenvale-sync in
# the caller's folder, so relative paths (spaces and all) are the caller's. The script runs as it
# is, from a copy of the repository's layout in which the dependency installer and cmake are stubs
# that log where they ran, and the built program is the real brenvale-sync.
# usage: run_script_test.sh RUN_SH PROGRAM
set -u
run_sh=$1
program=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
pass() { echo "ok   $1"; }
fail() {
    echo "FAIL $1"
    failures=$((failures + 1))
}

repo="$work/the repo" # a space in the repository's path too
mkdir -p "$repo/scripts" "$repo/build/linux/app" "$work/bin" "$work/caller/sub dir"
cp "$run_sh" "$repo/scripts/run.sh"
ln -s "$program" "$repo/build/linux/app/brenvale-sync"
log="$work/log"
cat >"$repo/scripts/install-deps.sh" <<'STUB'
#!/bin/sh
echo "install-deps $* in $(pwd)" >>"$STUB_LOG"
STUB
cat >"$work/bin/cmake" <<'STUB'
#!/bin/sh
echo "cmake $* in $(pwd)" >>"$STUB_LOG"
exit "${STUB_CMAKE_STATUS:-0}"
STUB
chmod +x "$repo/scripts/install-deps.sh" "$work/bin/cmake"

find "$repo" | sort >"$work/repo before"

mkdir -p "$work/caller/my src/inner"
printf 'alpha' >"$work/caller/my src/a.txt"
printf 'beta' >"$work/caller/my src/inner/b.txt"

# Runs run.sh from the caller's folder with the stubs; $log holds where the stubs ran.
run() { # SCRIPT ARGS...
    : >"$log"
    (cd "$work/caller" && PATH="$work/bin:$PATH" STUB_LOG="$log" LC_ALL=C.UTF-8 "$@") >"$work/out" 2>"$work/err"
}
built_in_repo() { # name target: the stubs ran in the repository, building that target
    expected="install-deps build in $repo
cmake --preset linux in $repo
cmake --build --preset linux --target $2 in $repo"
    if [ "$(cat "$log")" = "$expected" ]; then pass "$1: built in the repository"; else fail "$1: stubs ran as: $(cat "$log")"; fi
}
same_tree() { # name copy
    if diff -r "$work/caller/my src" "$2" >/dev/null 2>&1; then pass "$1: copied"; else fail "$1: '$2' is not a copy"; fi
}

# Relative paths with spaces, the script named by an absolute path and by a relative one.
for script in "$repo/scripts/run.sh" "../the repo/scripts/run.sh"; do
    for local in "out" "sub dir/out 2" "$work/caller/abs out"; do
        name="run.sh as '${script#"$work/"}', to '${local#"$work/"}'"
        run "$script" "my src" "$local"
        status=$?
        if [ $status -eq 0 ]; then pass "$name: exit 0"; else fail "$name: exit $status: $(cat "$work/err")"; fi
        case $local in
        /*) same_tree "$name" "$local" ;;
        *) same_tree "$name" "$work/caller/$local" ;;
        esac
        built_in_repo "$name" brenvale-sync
        rm -rf "$work/caller/out" "$work/caller/sub dir/out 2" "$work/caller/abs out"
    done
done
# The program's own options pass through untouched.
run "$repo/scripts/run.sh" -n "my src" out
status=$?
if [ $status -eq 0 ] && [ ! -e "$work/caller/out" ]; then pass "dry run: exit 0, nothing made"; else fail "dry run: exit $status"; fi
# Nothing was made in the repository.
if find "$repo" | sort | cmp -s - "$work/repo before"; then pass "nothing made in the repository"; else fail "made in the repository: $(find "$repo" | sort | comm -13 "$work/repo before" -)"; fi

# A failed build runs nothing.
: >"$log"
(cd "$work/caller" && PATH="$work/bin:$PATH" STUB_LOG="$log" STUB_CMAKE_STATUS=1 "$repo/scripts/run.sh" "my src" out) \
    >/dev/null 2>&1
status=$?
if [ $status -ne 0 ] && [ ! -e "$work/caller/out" ]; then pass "failed build: exit $status, nothing run"; else fail "failed build: exit $status"; fi

# No arguments and no display: the window cannot show, and nothing is built.
: >"$log"
(cd "$work/caller" && PATH="$work/bin:$PATH" STUB_LOG="$log" DISPLAY='' WAYLAND_DISPLAY='' "$repo/scripts/run.sh") \
    >/dev/null 2>"$work/err"
status=$?
if [ $status -eq 1 ] && grep -q 'no display' "$work/err" && [ ! -s "$log" ]; then
    pass "no display: exit 1, nothing built"
else
    fail "no display: exit $status, stubs: $(cat "$log")"
fi

[ $failures -eq 0 ] && echo "all passed" || echo "$failures failed"
[ $failures -eq 0 ]
