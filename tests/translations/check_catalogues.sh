#!/usr/bin/env bash
# The catalogues hold every text of the code and nothing more: lupdate, run over the sources as
# tools/update_translations.sh runs it, changes nothing in the committed .ts files, and the
# English catalogue has no unfinished entry. A text added without its translation, or one
# left behind by a text removed, fails here.
# Usage: check_catalogues.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
lupdate=${LUPDATE:-/usr/lib/qt6/bin/lupdate}
[[ -x "$lupdate" ]] || { echo "lupdate is missing: the set-up script installs qt6-l10n-tools"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tools" "$work/src/translations"
cp "$source_dir/tools/update_translations.sh" "$work/tools/"
cp -r "$source_dir/src/." "$work/src/"
LUPDATE=$lupdate bash "$work/tools/update_translations.sh" >"$work/lupdate.log" 2>&1
status=0
for ts in ondulo_en.ts ondulo_ru.ts; do
    if ! diff -u "$source_dir/src/translations/$ts" "$work/src/translations/$ts"; then
        echo "$ts is not up to date with the code: run tools/update_translations.sh and translate"
        status=1
    fi
done
if grep -n 'type="unfinished"\|type="vanished"\|type="obsolete"' "$work/src/translations/ondulo_en.ts"; then
    echo "ondulo_en.ts has entries without a translation"
    status=1
fi
grep -h "Found" "$work/lupdate.log"
exit $status
