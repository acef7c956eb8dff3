# Sourced by create.sh and upgrade.sh: runs SQL files on a Kelvora database with the
# connection in the PG* variables.

# run_sql_file <database> <file>: the file is UTF-8; the database holds texts as CP852
# bytes, and with the client encoding WIN1250 the converted bytes reach it unchanged.
run_sql_file() {
    if ! iconv -f UTF-8 -t CP852 "$2" \
        | PGCLIENTENCODING=WIN1250 PGOPTIONS="${PGOPTIONS:-} -c client_min_messages=warning" psql -X -v ON_ERROR_STOP=1 -Atq -d "$1" -f - >/dev/null; then
        echo "$(basename "$0"): $2 failed" >&2
        exit 1
    fi
}

# run_sql_dir <database> <folder>: its *.sql files in name order.
run_sql_dir() {
    local f
    for f in "$2"/*.sql; do
        [ -e "$f" ] || continue
        run_sql_file "$1" "$f"
    done
}
