#!/bin/sh
# Builds Brenvale for this Linux machine and starts it, installing what the build needs first.
#   run.sh               brenvale, the window program (needs a display)
#   run.sh REMOTE LOCAL  brenvale-sync, the terminal program, with these arguments (see --help);
#                        relative paths are taken from the folder run.sh is started in
set -eu
repo=$(CDPATH='' cd -- "$(dirname -- "$0")/.." && pwd)
if [ $# -eq 0 ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "run: no display to show the window on; ./scripts/run.sh REMOTE LOCAL runs brenvale-sync, the terminal program, instead" >&2
    exit 1
fi
# The build runs in the repository; the program runs in the caller's folder, where its paths are.
build() {
    (
        cd "$repo"
        ./scripts/install-deps.sh build >&2
        cmake --preset linux >/dev/null
        cmake --build --preset linux --target "$1" >/dev/null
    )
}
if [ $# -eq 0 ]; then
    build brenvale
    exec "$repo/build/linux/ui/qt/brenvale"
fi
build brenvale-sync
exec "$repo/build/linux/app/brenvale-sync" "$@"
