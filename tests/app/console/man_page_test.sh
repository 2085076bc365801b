#!/bin/sh
# brenvale-sync's manual page as `man` shows it from the build tree (MANPATH=<build>/man): made
# from the program's own help, so it names every option the help names (--quiet and --version
# among them), has an exit status section of its own listing every status the help lists, and
# carries the version the program gives; the Chinese page likewise, in the Chinese locale.
# usage: man_page_test.sh PROGRAM MAN_DIR
set -eu
program=$1
man_dir=$2

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# check LOCALE PAGE_FILE HEADING: the page man shows in that locale holds what the program says
# there, its exit statuses under the section HEADING.
check() {
    locale=$1
    file=$2
    heading=$3
    if [ ! -s "$file" ]; then
        fail "$locale: no page at $file"
        return
    fi
    page=$(MANPATH="$man_dir" LC_ALL="$locale" LANG="$locale" LANGUAGE= MANWIDTH=200 MAN_KEEP_FORMATTING= \
        man -P cat brenvale-sync 2>/dev/null) || {
        fail "$locale: man cannot show brenvale-sync from $man_dir"
        return
    }
    options=$(LC_ALL="$locale" LANG="$locale" "$program" --help | grep -o -- '--[a-z][a-z-]*' | sort -u)
    for option in $(printf '%s\n' --quiet --version $options | sort -u); do
        printf '%s\n' "$page" | grep -q -e "$option\\b" || fail "$locale: the page does not name $option"
    done
    # The statuses: the lines "  N    meaning" under the help's heading of them.
    statuses=$(LC_ALL="$locale" LANG="$locale" "$program" --help |
        awk '/^[^ ].*:$/ { listing = $0 == "Exit status:" || $0 == "退出状态:" } listing && /^  [0-9]+ / { print $1 }')
    [ "$(echo $statuses)" = "0 1 2 3 4 5 130" ] || fail "$locale: the help lists the statuses '$(echo $statuses)'"
    section=$(printf '%s\n' "$page" | sed -n "/^$heading\$/,/^[^ ]/p" | sed '1d;$d')
    [ -n "$section" ] || fail "$locale: the page has no section $heading"
    for status in $statuses; do
        printf '%s\n' "$section" | grep -q -E "^ +$status +[^ ]" || fail "$locale: $heading does not list $status"
    done
    version=$("$program" --version)
    printf '%s\n' "$page" | grep -qF -e "$version" || fail "$locale: the page is not of $version"
    echo "$locale: $(printf '%s\n' "$page" | grep -c .) lines, options:" $options "; statuses:" $statuses
}

check C.UTF-8 "$man_dir/man1/brenvale-sync.1" "EXIT STATUS"
if locale -a 2>/dev/null | grep -qx 'zh_CN.utf8'; then
    check zh_CN.UTF-8 "$man_dir/zh_CN/man1/brenvale-sync.1" 退出状态
    printf '%s\n' "$page" | grep -q '名称' || fail "zh_CN.UTF-8: the page's sections are not in Chinese"
fi
[ "$failures" -eq 0 ] || exit 1
echo "PASS"
