#!/usr/bin/env bash
# Checks that every tracked C++ file is formatted as .clang-format says, without changing any.
#   scripts/format-check.sh
# Prints the files that would change. Exit status: 0 when every file is formatted, 1 when one
# is not, 2 when the check could not run (no clang-format, an unreadable .clang-format, no git
# or no git repository to list the files).
# To format them: git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format -i
# The style is written for Debian 12's clang-format 14, which scripts/deps.sh test installs; other
# versions break some lines differently.
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v clang-format >/dev/null; then
    echo "format-check: clang-format is missing; scripts/deps.sh test installs it" >&2
    exit 2
fi
# A broken style file fails every file the same way a badly formatted one does: tell them apart.
if ! clang-format --style=file --dump-config >/dev/null; then
    echo "format-check: clang-format cannot read .clang-format" >&2
    exit 2
fi

# The files come from git: without it, or outside a clone, nothing would be checked and the
# check would pass, so it fails instead.
if ! command -v git >/dev/null; then
    echo "format-check: git is missing, and it lists the files to check; scripts/deps.sh test installs it" >&2
    exit 2
fi
# A copy inside some other clone would list that clone's files, or none of this one.
if ! top=$(git rev-parse --show-toplevel) || [ "$top" != "$(pwd -P)" ]; then
    echo "format-check: $(pwd -P) is not a git clone of its own, and git lists the files to check" >&2
    exit 2
fi
listing=$(mktemp)
trap 'rm -f "$listing"' EXIT
if ! git ls-files -z '*.cpp' '*.h' >"$listing"; then
    echo "format-check: git cannot list the files to check (its message is above)" >&2
    exit 2
fi
files=()
while IFS= read -r -d '' f; do
    # A tracked file deleted in the work tree is not there to check.
    [ -f "$f" ] && files+=("$f")
done <"$listing"
if ((${#files[@]} == 0)); then
    exit 0
fi

# One diagnostic per file is enough to name it; clang-format goes on to the next file.
status=0
report=$(printf '%s\0' "${files[@]}" |
    xargs -0 clang-format --style=file --dry-run --Werror --ferror-limit=1 2>&1) || status=$?
violation=': error: code should be clang-formatted \[-Wclang-format-violations\]$'
mapfile -t offending < <(grep -E "^.+:[0-9]+:[0-9]+$violation" <<<"$report" |
    sed -E "s/:[0-9]+:[0-9]+$violation//" | sort -u)

if ((${#offending[@]} == 0)); then
    if ((status != 0)); then
        echo "$report" >&2
        echo "format-check: clang-format failed" >&2
        exit 2
    fi
    echo "format-check: all ${#files[@]} C++ files are formatted"
    exit 0
fi

echo "format-check: ${#offending[@]} of ${#files[@]} C++ files are not formatted as .clang-format says:"
printf '    %s\n' "${offending[@]}"
echo "format-check: to format them: git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format -i"
exit 1
