#!/usr/bin/env bash
# Checks that every C++ file changed since the base commit is formatted with the repository's
# .clang-format, without changing anything. The base is the commit in .ci/format-base (code older
# than it predates the check), or the first argument. Changed means committed since the base, edited
# in the work tree, or new and not ignored. Exits 1 naming the files that need clang-format -i.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$here"

base=${1:-$(tr -d '[:space:]' < .ci/format-base)}
fmt=$(command -v clang-format-14 || command -v clang-format || true)
if [[ -z "$fmt" ]]; then
  echo "format-check: clang-format is not installed (deps/debian.txt lists it)" >&2
  exit 2
fi
if ! git rev-parse --verify --quiet "$base^{commit}" >/dev/null; then
  echo "format-check: the base commit $base is not in this clone; fetch the history it needs" \
       "(git fetch --unshallow)" >&2
  exit 2
fi

patterns=('*.cpp' '*.h' '*.hpp' '*.cc')
mapfile -t files < <(
  { git diff --name-only --diff-filter=ACMR "$base" -- "${patterns[@]}"
    git ls-files --others --exclude-standard -- "${patterns[@]}"; } | sort -u)
if [[ ${#files[@]} -eq 0 ]]; then
  echo "format-check: no C++ file changed since ${base:0:12}"
  exit 0
fi

unformatted=()
for f in "${files[@]}"; do
  "$fmt" --dry-run --Werror "$f" >/dev/null 2>&1 || unformatted+=("$f")
done
if [[ ${#unformatted[@]} -gt 0 ]]; then
  echo "format-check: ${#unformatted[@]} of ${#files[@]} changed C++ file(s) are not formatted" \
       "($("$fmt" --version | head -n1)):" >&2
  printf '  %s\n' "${unformatted[@]}" >&2
  echo "format-check: run clang-format -i on them" >&2
  exit 1
fi
echo "format-check: ${#files[@]} changed C++ file(s) formatted"
