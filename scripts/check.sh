#!/usr/bin/env bash
# Builds fbpage from scratch with warnings as errors and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}  # JOBS=4 on a shared machine

cmake -S . -B build/check -DCMAKE_BUILD_TYPE=Release -DFBPAGE_WERROR=ON -DBUILD_TESTING=ON
cmake --build build/check -j"$jobs"
ctest --test-dir build/check --output-on-failure -j"$jobs"

# The whole suite a second time under AddressSanitizer and
# UndefinedBehaviorSanitizer; the first error stops the test that hit it.
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
cmake -S . -B build/check-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFBPAGE_WERROR=ON -DFBPAGE_SANITIZE=ON -DBUILD_TESTING=ON
cmake --build build/check-sanitize -j"$jobs"
ctest --test-dir build/check-sanitize --output-on-failure -j"$jobs"

# Each fuzz target for a short while from its seed corpus (copied, so the
# checked-in seeds stay as they are). A finding stops the check; the input
# that caused it is kept in build/check-fuzz/findings.
fuzz_seconds=${FUZZ_SECONDS:-20}
cmake -S . -B build/check-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DFBPAGE_WERROR=ON -DFBPAGE_FUZZ=ON -DBUILD_TESTING=OFF
cmake --build build/check-fuzz -j"$jobs" --target config_fuzz text_reader_fuzz file_entry_fuzz extended_fuzz run_fuzz smb_fuzz
mkdir -p build/check-fuzz/findings
for target in config text_reader file_entry extended run smb; do
  corpus=$(mktemp -d)
  cp fuzz/corpus/"$target"/* "$corpus"/
  echo "check: fuzzing $target for ${fuzz_seconds}s"
  if ! build/check-fuzz/fuzz/"$target"_fuzz -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix=build/check-fuzz/findings/"$target"- "$corpus" > build/check-fuzz/"$target".log 2>&1; then
    tail -n 40 build/check-fuzz/"$target".log >&2
    echo "check: fuzz target $target found a fault; see build/check-fuzz/findings" >&2
    exit 1
  fi
  rm -rf "$corpus"
done

# The modern layout's pages: the Nu HTML checker and a headless Chromium.
bash scripts/check_pages.sh build/check

# The manual page, configured with the version of project(), renders without
# a single warning (a test checks that it explains every location pair); the
# README shows the same version; an install puts the program, its example
# configuration, the manual page and the systemd examples in their places.
man_page=build/check/man/fbpage.1
if ! man_warnings=$(groff -man -ww -z "$man_page" 2>&1) || [ -n "$man_warnings" ]; then
  printf '%s\n' "$man_warnings" >&2
  echo "check: $man_page does not render cleanly" >&2
  exit 1
fi
version=$(sed -n 's/^\.TH [^"]* "[^"]*" "fbpage \([^"]*\)".*/\1/p' "$man_page")
if [ -z "$version" ] || ! grep -q "^Version $version\.\$" README.md; then
  echo "check: README.md does not show the version of $man_page (${version:-none})" >&2
  exit 1
fi
install_dir=$(mktemp -d)
cmake --install build/check --prefix "$install_dir" >/dev/null
for installed in bin/fbpage bin/fbpage.cfg.example bin/fbpage.ini.example share/man/man1/fbpage.1 \
  share/doc/fbpage/fbpage.service share/doc/fbpage/fbpage.timer; do
  if [ ! -f "$install_dir/$installed" ]; then
    echo "check: the install lacks $installed" >&2
    exit 1
  fi
done
# The systemd examples of that install start the program where it put it,
# so systemd-analyze can check them whole, the manual page they name too.
if command -v systemd-analyze >/dev/null; then
  man_check=--man=yes
  command -v man >/dev/null || man_check=--man=no
  if ! unit_warnings=$(MANPATH="$install_dir/share/man" systemd-analyze verify "$man_check" \
    "$install_dir"/share/doc/fbpage/fbpage.service "$install_dir"/share/doc/fbpage/fbpage.timer 2>&1) ||
    [ -n "$unit_warnings" ]; then
    printf '%s\n' "$unit_warnings" >&2
    echo "check: systemd-analyze verify finds fault with the systemd examples" >&2
    exit 1
  fi
else
  echo "check: systemd-analyze is not installed (Debian's systemd); the systemd examples are not verified"
fi
rm -rf "$install_dir"

# The Debian package holds exactly these files (tests/package installs it),
# and lintian finds neither an error nor a warning in it.
rm -f build/check/fbpage_*.deb
if ! cpack_output=$(cd build/check && cpack -G DEB 2>&1); then
  printf '%s\n' "$cpack_output" >&2
  echo "check: cpack -G DEB fails" >&2
  exit 1
fi
deb=build/check/fbpage_${version}_$(dpkg --print-architecture).deb
package_files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { $3 = $4 = $5 = ""; print }' | tr -s ' ' | sort)
expected_files=$(sort <<'EOF'
-rw-r--r-- root/root ./etc/fbpage/fbpage.cfg
-rw-r--r-- root/root ./lib/systemd/system/fbpage.service
-rw-r--r-- root/root ./lib/systemd/system/fbpage.timer
-rwxr-xr-x root/root ./usr/bin/fbpage
-rw-r--r-- root/root ./usr/share/doc/fbpage/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/fbpage/copyright
-rw-r--r-- root/root ./usr/share/doc/fbpage/examples/fbpage.ini
-rw-r--r-- root/root ./usr/share/man/man1/fbpage.1.gz
EOF
)
if [ "$package_files" != "$expected_files" ]; then
  diff <(printf '%s\n' "$expected_files") <(printf '%s\n' "$package_files") >&2 || true
  echo "check: $deb does not hold the expected files" >&2
  exit 1
fi
if command -v lintian >/dev/null; then
  if ! lintian_output=$(lintian --fail-on error,warning "$deb" 2>&1); then
    printf '%s\n' "$lintian_output" >&2
    echo "check: lintian finds fault with $deb" >&2
    exit 1
  fi
else
  echo "check: lintian is not installed (Debian's lintian); $deb is not checked by it"
fi
