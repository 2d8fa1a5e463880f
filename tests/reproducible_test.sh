#!/usr/bin/env bash
# Two builds of the last commit, from clean clones in different folders, at different times,
# with a different umask, time zone and locale, one with SOURCE_DATE_EPOCH and one without,
# must give the same Debian packages (built by dpkg-buildpackage -us -uc -b), and the same
# Windows zip and programs, byte for byte.
#
# bash tests/reproducible_test.sh [WORK_DIR]     (WORK_DIR by default build/reproducible)
#
# dpkg-buildpackage takes SOURCE_DATE_EPOCH from debian/changelog. The zip's first build has
# it set to the last commit's time; the second goes without it, as doc/windows.md builds the
# zip, whose files then take the last commit's time. Needs what debian/control names, the
# mingw-w64 cross compiler and zip; .ci/run installs them.
set -euo pipefail
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
work="${1:-$source_dir/build/reproducible}"
rm -rf "$work"
mkdir -p "$work"
work="$(cd "$work" && pwd)"
unset SOURCE_DATE_EPOCH
commit_time="$(git -C "$source_dir" log -1 --format=%ct)"

# build NAME CLONE_DIR UMASK TZ LANG [SOURCE_DATE_EPOCH]: a clean clone of the commit at
# CLONE_DIR, its Debian packages and its Windows zip (with SOURCE_DATE_EPOCH, when given),
# what they make copied to $work/made-NAME.
build() {
  local name="$1" clone="$2"
  git clone -q --no-hardlinks "$source_dir" "$clone"
  git -C "$clone" checkout -q "$(git -C "$source_dir" rev-parse HEAD)"
  (
    umask "$3"
    export TZ="$4" LANG="$5" LC_ALL="$5"
    cd "$clone"
    DEB_BUILD_OPTIONS="nocheck parallel=8" DEB_BUILD_PROFILES=nocheck \
      dpkg-buildpackage -us -uc -b >"$work/$name-deb.log" 2>&1 ||
      { tail -40 "$work/$name-deb.log"; exit 1; }
    if [ -n "${6:-}" ]; then
      export SOURCE_DATE_EPOCH="$6"
    fi
    cmake -S . -B build/windows-release -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$clone/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release \
      -DVARNOP_BUILD_TESTS=OFF -DVARNOP_PAGE_REQUIRED=ON >"$work/$name-zip.log" 2>&1 &&
      cmake --build build/windows-release --parallel 8 --target zip >>"$work/$name-zip.log" 2>&1 ||
      { tail -40 "$work/$name-zip.log"; exit 1; }
  )
  mkdir -p "$work/made-$name"
  cp "$(dirname "$clone")"/*.deb "$clone"/build/windows-release/*.zip "$work/made-$name/"
  cp "$clone"/build/windows-release/driver/varnop.exe \
     "$clone"/build/windows-release/inspect/d88info.exe "$work/made-$name/"
}

build one "$work/one/varnop" 0022 UTC C.UTF-8 "$commit_time"
sleep 2
build two "$work/two/a/longer/path/varnop" 0002 Asia/Tokyo C

status=0
count=0
for made in "$work"/made-one/*; do
  file="$(basename "$made")"
  count=$((count + 1))
  if cmp -s "$made" "$work/made-two/$file"; then
    echo "same: $file"
  else
    echo "DIFFERENT: $file"
    status=1
    if command -v diffoscope >/dev/null; then
      diffoscope "$made" "$work/made-two/$file" | head -60 || true
    fi
  fi
done
# Every file of a kind each time: the two packages, the symbols, the zip and two programs.
if [ "$count" -lt 6 ] || [ "$(ls "$work/made-two" | wc -l)" -ne "$count" ]; then
  echo "the builds made $count and $(ls "$work/made-two" | wc -l) files"
  ls -l "$work"/made-one "$work"/made-two
  status=1
fi
exit $status
