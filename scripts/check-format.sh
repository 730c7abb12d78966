#!/usr/bin/env bash
# Checks that the C++ files a change touches are formatted as .clang-format
# says (clang-format --dry-run --Werror): the files changed since the base
# of the change, which is, in this order,
#   - KV_FORMAT_BASE when set (a commit or ref);
#   - on a branch of its own (HEAD is not part of main or origin/main): the
#     fork point from main, so the branch's own files are checked, also
#     after it merged main in;
#   - on main: the first parent of HEAD, which for a landing's merge commit
#     is main before the landing (every file the landed branch changed), and
#     otherwise the commit before the last one.
# A clone too shallow to hold that base is deepened once; when the base
# still cannot be found, the check says so and passes.
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v clang-format >/dev/null; then
    echo "check-format: clang-format is missing (scripts/install-deps.sh installs it)" >&2
    exit 1
fi

has() { git rev-parse -q --verify "$1^{commit}" >/dev/null 2>&1; }

main_ref() {
    local r
    for r in origin/main main; do
        has "$r" && { echo "$r"; return; }
    done
}

find_base() {
    if [ -n "${KV_FORMAT_BASE:-}" ]; then
        has "$KV_FORMAT_BASE" && git rev-parse "$KV_FORMAT_BASE^{commit}"
        return
    fi
    local main
    main=$(main_ref)
    if [ -n "$main" ] && ! git merge-base --is-ancestor HEAD "$main" 2>/dev/null; then
        git merge-base HEAD "$main" 2>/dev/null && return
    fi
    has HEAD^1 && git rev-parse HEAD^1
}

base=$(find_base || true)
if [ -z "$base" ] && [ "$(git rev-parse --is-shallow-repository)" = true ]; then
    git fetch -q --deepen=1 2>/dev/null || true
    base=$(find_base || true)
fi
if [ -z "$base" ]; then
    echo "check-format: no base commit to compare with (history too shallow); format not checked"
    exit 0
fi

mapfile -t files < <(git diff --name-only --diff-filter=ACMR "$base" HEAD -- '*.cpp' '*.cc' '*.h' '*.hpp')
if [ ${#files[@]} -eq 0 ]; then
    echo "check-format: no C++ file changed since $(git rev-parse --short "$base")"
    exit 0
fi
echo "check-format: ${#files[@]} C++ files changed since $(git rev-parse --short "$base")"
clang-format --dry-run --Werror "${files[@]}"
