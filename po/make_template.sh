#!/usr/bin/env bash
# Writes the catalogs' template from the sources: the program's own texts (the C++ sources of app/ and
# browser/), the menu entry's and the AppStream file's English texts. Locations name the file only, so
# the template changes when a text does, not when a line moves; an unchanged template keeps its file
# (and its date).
# Usage: make_template.sh SOURCE_DIR OUTPUT VERSION
set -euo pipefail
top=$1 output=$2 version=$3
cd "$top"
made=$(mktemp)
trap 'rm -f "$made"' EXIT

mapfile -t sources < <(find app browser -name '*.cpp' -o -name '*.h' | LC_ALL=C sort)
common=(--from-code=UTF-8 --add-location=file --add-comments=TRANSLATORS: --package-name=quorvel-search
        --package-version="$version" --msgid-bugs-address=maintainers@quorvel.example --output="$made")
xgettext "${common[@]}" --language=C++ --keyword=_ --keyword=wxPLURAL:1,2 --keyword=wxTRANSLATE \
  --keyword=Translate --keyword=TranslatePlural:1,2 "${sources[@]}"
# The sources are UTF-8; so is the template, which the later parts join.
sed -i 's/charset=CHARSET/charset=UTF-8/' "$made"
# The menu entry's name is the window's caption, which stays as it is; its description is translated.
xgettext "${common[@]}" --join-existing --language=Desktop --keyword= --keyword=GenericName \
  --keyword=Comment packaging/quorvel-search.desktop
xgettext "${common[@]}" --join-existing --its=/usr/share/gettext/its/metainfo.its \
  packaging/quorvel-search.metainfo.xml.in

same_but_date() {
  [[ -f "$1" ]] && cmp -s <(grep -v '^"POT-Creation-Date:' "$1") <(grep -v '^"POT-Creation-Date:' "$2")
}
if ! same_but_date "$output" "$made"; then
  cp "$made" "$output"
fi
