# Shared by the tests of the installed program and of the documentation's
# campaign recipes: failing with a reason, the packages they need, the
# recipe's text as the documentation gives it, a campaign of eight logs, the
# check that the merged summary is what one batch on this machine writes, and
# the icons a KML document points at.

fail()
{
    echo "FAILED: $*" >&2
    exit 1
}

# require PACKAGE COMMAND...: every command, else the test fails naming the package.
require()
{
    local package=$1 command
    shift
    for command in "$@"; do
        command -v "$command" >/dev/null ||
            fail "$command is missing: Debian's $package is not installed (bash tools/install-deps.sh --tests installs it)"
    done
}

require_root()
{
    [ "$(id -u)" = 0 ] || fail "this test starts system daemons (the package install-deps.sh installs and runs them as root): run it as root"
}

# recipe NAME SOURCE_DIR: prints the fenced code block that follows the line
# "<!-- recipe: NAME -->" in README.md or in docs/*.md; exactly one must be there.
recipe()
{
    local name=$1 source_dir=$2 mark="<!-- recipe: $1 -->" files
    files=$(cd "$source_dir" && grep -lxF -- "$mark" README.md docs/*.md 2>/dev/null || true)
    [ -n "$files" ] || fail "no recipe marked '$mark' in README.md or docs/*.md"
    [ "$(cd "$source_dir" && cat $files | grep -cxF -- "$mark")" = 1 ] || fail "more than one recipe marked '$mark': $files"
    awk -v mark="$mark" '
        state == 0 && $0 == mark { state = 1; next }
        state == 1 { if ($0 ~ /^```/) { state = 2; next } exit 1 }
        state == 2 { if ($0 ~ /^```/) { state = 3; exit } print }
        END { if (state != 3) exit 1 }
    ' "$source_dir/$files" || fail "the line after '$mark' in $files does not open a fenced code block that ends"
}

# make_logs DIR QBPSYNTH SOURCE_DIR: eight logs in DIR/logs, binary and JSON,
# some with faults; their names sort the same whatever the recipe names their
# output directories after (a, b, ... h).
make_logs()
{
    local dir=$1 synth=$2 source_dir=$3
    mkdir -p "$dir/logs"
    cp "$source_dir/examples/drive.qbp" "$dir/logs/a.qbp"
    "$synth" --json --seed 2 --seconds 30 -o "$dir/logs/b.qbp.json"
    "$synth" --seed 3 --seconds 30 --faults junk,crc -o "$dir/logs/c.qbp"
    "$synth" --json --seed 4 --seconds 20 --rate 5 -o "$dir/logs/d.qbp.json"
    "$synth" --seed 5 --seconds 40 --faults gap -o "$dir/logs/e.qbp"
    "$synth" --seed 6 --seconds 20 --faults rollover -o "$dir/logs/f.qbp"
    cp "$source_dir/examples/drive.qbp.json" "$dir/logs/g.qbp.json"
    "$synth" --seed 8 --seconds 10 --faults truncate,unknown -o "$dir/logs/h.qbp"
}

# same_as_one_batch DIR NAVDIGEST: DIR/campaign.csv, which the recipe merged,
# equals the summary of one batch of the same logs on two threads, named in
# the order the merge found them.
same_as_one_batch()
{
    local dir=$1 navdigest=$2 logs
    [ -f "$dir/campaign.csv" ] || fail "the recipe wrote no campaign.csv"
    logs=$(cd "$dir" && LC_ALL=C ls logs/*)
    (cd "$dir" && "$navdigest" -j 2 -o batch --summary batch.csv $logs >batch.out 2>&1) ||
        fail "navdigest -j 2 --summary failed: $(cat "$dir/batch.out")"
    [ "$(wc -l <"$dir/campaign.csv")" = 9 ] || fail "campaign.csv does not have a header and eight lines: $(cat "$dir/campaign.csv")"
    cmp "$dir/campaign.csv" "$dir/batch.csv" ||
        fail "campaign.csv differs from the summary of one batch:$(diff "$dir/campaign.csv" "$dir/batch.csv")"
    echo "campaign.csv of $(($(wc -l <"$dir/campaign.csv") - 1)) logs equals the summary of navdigest -j 2 --summary"
}

free_port()
{
    /usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# kml_icons_on_disk KML: every file:// URL of the document's hrefs names a file
# that exists; prints the directory they are in.
kml_icons_on_disk()
{
    local kml=$1 href path count=0
    for href in $(grep -o '<href>[^<]*</href>' "$kml" | sed -e 's|<href>||' -e 's|</href>||' | sort -u); do
        case $href in
        file://*) path=${href#file://} ;;
        *) fail "$kml points at $href, which is no file:// URL" ;;
        esac
        [ -f "$path" ] || fail "$kml points at $href, which does not exist"
        count=$((count + 1))
    done
    [ "$count" -ge 2 ] || fail "$kml names $count icons"
    dirname "$path"
}
