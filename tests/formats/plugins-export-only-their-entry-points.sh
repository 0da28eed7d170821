#!/usr/bin/env bash
# A plug-in is loaded into a host next to other plug-ins and to the host's
# own libraries (lilv, serd, sord, other JUCE builds): a function it exports
# by mistake could stand in for the host's. Only the format's entry points
# (and the C++ library's shared template code) may be visible.
#   plugins-export-only-their-entry-points.sh LIBRARY:ENTRY[,ENTRY...] ...
set -euo pipefail

status=0
for argument in "$@"; do
    library=${argument%%:*}
    allowed=${argument#*:}
    exported=$(nm -D --defined-only "$library" | awk '$2 ~ /^[TDBVWiu]$/ { print $3 }')

    unexpected=$(grep -vxF -f <(tr ',' '\n' <<<"$allowed") <<<"$exported" | grep -v '^_ZNSt\|^_ZSt' || true)
    if [ -n "$unexpected" ]; then
        echo "$library exports more than its entry points:" >&2
        head -20 <<<"$unexpected" >&2
        status=1
    fi

    for entry in ${allowed//,/ }; do
        grep -qx "$entry" <<<"$exported" || { echo "$library does not export $entry" >&2; status=1; }
    done
done

[ $status -eq 0 ] && echo "each plug-in exports its entry points and nothing else"
exit $status
