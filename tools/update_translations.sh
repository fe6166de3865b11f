#!/usr/bin/env bash
# Brings the window's catalogues up to date with the code: the English one with every text
# (new ones unfinished until translated), the Russian one with the plural forms only. Run from
# the source tree's root after changing a text; then translate what Qt Linguist shows unfinished.
set -euo pipefail
lupdate=${LUPDATE:-/usr/lib/qt6/bin/lupdate}
cd "$(dirname "$0")/.."
common=(-source-language ru_RU -no-obsolete -locations none -extensions cpp,h,ui src)
"$lupdate" "${common[@]}" -target-language en_GB -ts src/translations/ondulo_en.ts
"$lupdate" "${common[@]}" -target-language ru_RU -pluralonly -ts src/translations/ondulo_ru.ts
