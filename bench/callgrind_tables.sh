# Callgrind profiles as tables, for bench/drawcalls_profile and bench/glow_profile (sourced).

# "count<TAB>function" lines of one profile: inclusive counts with a second argument, else self.
counts() {
  callgrind_annotate ${2:+--inclusive=yes} --threshold=100 "$1" 2>/dev/null | grep -E '\]$' |
    sed 's/ ( *[0-9.]*%)//' | awk '{ gsub(",", "", $1); n = $1; $1 = ""; print n "\t" substr($0, 2) }'
}

# The difference of two such lists (the shorter run's first) divided by $3, the rows of at least $4,
# largest first, each value printed with the printf format $5.
difference() {
  awk -F'\t' -v d="$3" -v min="$4" -v fmt="$5" \
    'NR == FNR { x[$2] = $1; next } { v = ($1 - (($2 in x) ? x[$2] : 0)) / d; if (v >= min) printf fmt "  %s\n", v, $2 }' \
    "$1" "$2" | sort -rn
}
