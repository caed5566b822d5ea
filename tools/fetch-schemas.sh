#!/usr/bin/env bash
# Puts the XML schemas that the GIS output tests validate against into DIR:
#   DIR/gpx/gpx11.xsd                    GPX 1.1 (from Debian's zoph package)
#   DIR/kml/ogckml22.xsd                 OGC KML 2.2, with the atom and xAL schemas it imports
#                                        (from Debian's python3-mapproxy package, its test data)
# The packages are fetched with `apt-get download` and unpacked with `dpkg -x` in a temporary
# folder; nothing is installed. Does nothing when DIR holds the schemas already.
#
#   bash tools/fetch-schemas.sh DIR
set -euo pipefail
dir=${1:?usage: fetch-schemas.sh DIR}
gpx=$dir/gpx/gpx11.xsd
kml=$dir/kml/ogckml22.xsd
if [ -s "$gpx" ] && [ -s "$kml" ] && [ -s "$dir/kml/atom-author-link.xsd" ] && [ -s "$dir/kml/xAL.xsd" ]; then
    exit 0
fi

fail() {
    echo "fetch-schemas: $*" >&2
    echo "fetch-schemas: the GPX 1.1 and KML 2.2 schemas come from the Debian packages zoph and" \
         "python3-mapproxy (apt-get download, no installation); without them the GPX and KMZ outputs" \
         "cannot be validated." >&2
    exit 1
}

command -v apt-get >/dev/null || fail "apt-get is not available"
command -v dpkg >/dev/null || fail "dpkg is not available"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# apt's download user may not write into a folder of root's: the warning about it is harmless.
download() { (cd "$work" && apt-get download -qq python3-mapproxy zoph) >"$work/apt.log" 2>&1; }
if ! download; then
    # A machine whose package lists were never fetched knows neither package yet.
    if [ "$(id -u)" = 0 ]; then
        apt-get update -qq >/dev/null 2>&1 || true
    fi
    download || fail "apt-get download python3-mapproxy zoph failed: $(grep -v '^W:' "$work/apt.log" | tail -n 3)"
fi
for deb in "$work"/*.deb; do
    dpkg -x "$deb" "$work/root" || fail "cannot unpack $deb"
done

src_gpx=$work/root/usr/share/zoph/www/php/xml/gpx11.xsd
src_kml=$work/root/usr/share/python3-mapproxy/test/schemas/kml/2.2.0
for f in "$src_gpx" "$src_kml/ogckml22.xsd" "$src_kml/atom-author-link.xsd" "$src_kml/xAL.xsd"; do
    [ -s "$f" ] || fail "the downloaded packages hold no ${f#"$work/root"}"
done
mkdir -p "$dir/gpx" "$dir/kml"
cp "$src_gpx" "$gpx"
cp "$src_kml/ogckml22.xsd" "$src_kml/atom-author-link.xsd" "$src_kml/xAL.xsd" "$dir/kml/"
echo "fetch-schemas: GPX 1.1 and KML 2.2 schemas in $dir"
