#!/usr/bin/env bash
# Fails when the template is not what the sources make today (run the build's quorvel_pot target), or
# when a catalog in LINGUAS lacks a translation of any text of the template or holds a fuzzy one.
# Usage: check_catalogs.sh SOURCE_DIR VERSION
set -euo pipefail
top=$1 version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

cp "$top/po/quorvel-search.pot" "$work/kept.pot"
"$top/po/make_template.sh" "$top" "$work/kept.pot" "$version"
if ! cmp -s "$top/po/quorvel-search.pot" "$work/kept.pot"; then
  echo "po/quorvel-search.pot is out of date with the sources (build the target quorvel_pot):"
  diff -u "$top/po/quorvel-search.pot" "$work/kept.pot" || true
  status=1
fi

while read -r language; do
  [[ -z "$language" || "$language" == \#* ]] && continue
  # Merged with the template, so a text the catalog lacks counts as untranslated.
  msgmerge --quiet --no-fuzzy-matching "$top/po/$language.po" "$work/kept.pot" -o "$work/$language.po"
  statistics=$(msgfmt --check --statistics -o /dev/null "$work/$language.po" 2>&1) || {
    echo "$language.po: $statistics"
    status=1
    continue
  }
  echo "$language.po: $statistics"
  if [[ "$statistics" == *untranslated* || "$statistics" == *fuzzy* ]]; then
    echo "$language.po is not complete"
    status=1
  fi
done <"$top/po/LINGUAS"
exit $status
