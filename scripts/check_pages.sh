#!/usr/bin/env bash
# The pages of the modern layout as a visitor's browser and the Nu HTML
# checker see them: the example's, and those of the BBS's own file bases in
# tests/data/fixtures (the three single areas and the corpus). The checker
# must report no error and no warning; the browser test
# (tests/browser/pages.test.mjs) loads the example's pages in a headless
# Chromium. The npm packages go into the build directory, never the tree.
# Each part is skipped, with a message, where its tools are missing.
#
# usage: scripts/check_pages.sh [BUILD_DIR]   (a Release build; build/check by default)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/check}
work=$build/pages
rm -rf "$work"
mkdir -p "$work"

# Adds the settings for the modern layout to those beside a configuration
# (the example's own publish its newest page, feed and listing).
modern_settings() {
  printf '[pages]\nlayout = modern\n' >> "$1/fbpage.ini"
}

# The example, as `cmake --build --target example` writes it.
"$build"/example/make_example "$work/example" > /dev/null
cp "$build/src/fbpage" "$work/example/"
modern_settings "$work/example"
(cd "$work/example" && ./fbpage > /dev/null)

# The fixture areas under names of their own, in one run; a missing area too.
base=$work/fixtures/filebase
mkdir -p "$base" "$work/fixtures/www"
config="$(pwd)/$base"$'\r\n'"$(pwd)/$work/fixtures/www"$'\r\nindex.htm\r\n'
for area in legacy smb-current smb-v319; do
  for file in tests/data/fixtures/"$area"/testarea.*; do
    case $file in *.txt) ;; *) cp "$file" "$base/$area.${file##*.}" ;; esac
  done
  config+="$area $area.htm /dl/$area/ Fixture $area"$'\r\n'
done
for kind in legacy smb; do
  for dir in tests/data/fixtures/corpus/"$kind"/*/; do
    code=$kind$(basename "$dir")
    for file in "$dir"area.*; do cp "$file" "$base/$code.${file##*.}"; done
    config+="$code $code.htm /dl/$code/ Corpus $code"$'\r\n'
  done
done
config+=$'MISSING missing.htm /dl/missing/ Not set up\r\n'
printf '%s' "$config" > "$work/fixtures/fbpage.cfg"
cp "$build/src/fbpage" "$work/fixtures/"
# Their newest page too, whatever the age of their uploads.
printf '[new]\npage = new.htm\ndays = 0\nmost = 500\n' > "$work/fixtures/fbpage.ini"
modern_settings "$work/fixtures"
(cd "$work/fixtures" && ./fbpage > /dev/null)

pages=("$work"/example/www/*.htm "$work"/fixtures/www/*.htm)

if ! command -v npm > /dev/null || ! command -v node > /dev/null; then
  echo "check: node or npm is not installed (Debian's nodejs, npm); the pages are not validated or loaded in a browser"
  exit 0
fi
npm_dir=$build/npm
mkdir -p "$npm_dir"
cp tests/browser/package.json tests/browser/package-lock.json tests/browser/pages.test.mjs "$npm_dir"/
# No install script runs: the checker's jar and the browser driver come as
# they are in their packages, and the browser is the system's.
(cd "$npm_dir" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error > /dev/null)

if command -v java > /dev/null; then
  echo "check: the Nu HTML checker on ${#pages[@]} modern pages"
  java -jar "$npm_dir/node_modules/vnu-jar/build/dist/vnu.jar" --Werror --also-check-css "${pages[@]}"
else
  echo "check: java is not installed (Debian's default-jre-headless); the modern pages are not validated"
fi

if command -v chromium > /dev/null || command -v chromium-browser > /dev/null || [ -x /usr/bin/chromium ]; then
  echo "check: the example's modern pages in a headless Chromium"
  FBPAGE_PAGES="$(pwd)/$work/example/www" node --test "$npm_dir/pages.test.mjs"
else
  echo "check: chromium is not installed (Debian's chromium); the modern pages are not loaded in a browser"
fi
