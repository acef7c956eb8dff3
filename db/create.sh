#!/bin/bash
# create.sh <database> [demo]
# Creates a Kelvora database from nothing with the connection in the PG* variables:
# the role, the database (WIN1250, C locale), db/schema/*.sql in name order, and,
# with "demo", db/demo/*.sql.
set -euo pipefail
DB="$1"
WITH_DEMO="${2:-}"
HERE="$(cd "$(dirname "$0")" && pwd)"

psql -v ON_ERROR_STOP=1 -Atq -d postgres <<SQL
do \$\$ begin
    if not exists (select 1 from pg_roles where rolname = 'tovik') then
        create role tovik login;
    end if;
end \$\$;
create database "$DB" owner tovik encoding 'WIN1250' lc_collate 'C' lc_ctype 'C' template template0;
SQL

# The SQL files are UTF-8; the database holds texts as CP852 bytes, and with the client
# encoding WIN1250 the converted bytes reach it unchanged.
run_dir() {
    local f
    for f in "$1"/*.sql; do
        [ -e "$f" ] || continue
        if ! iconv -f UTF-8 -t CP852 "$f" \
            | PGCLIENTENCODING=WIN1250 psql -X -v ON_ERROR_STOP=1 -Atq -d "$DB" -f - >/dev/null; then
            echo "create.sh: $f failed" >&2
            exit 1
        fi
    done
}
run_dir "$HERE/schema"
if [ "$WITH_DEMO" = demo ]; then
    run_dir "$HERE/demo"
fi
