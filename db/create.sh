#!/bin/bash
# create.sh <database> [demo | bare]
# Creates a Kelvora database from nothing with the connection in the PG* variables:
# the role, the database (WIN1250, C locale), db/schema/*.sql in name order, then the
# installation's own rows, db/install/*.sql, and with "demo" db/demo/*.sql as well.
# "bare" stops after the schema (for tests that fill the tables themselves).
set -euo pipefail
DB="$1"
KIND="${2:-}"
case "$KIND" in
    ""|demo|bare) ;;
    *) echo "create.sh: unknown kind \"$KIND\" (demo or bare)" >&2; exit 2 ;;
esac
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
if [ "$KIND" != bare ]; then
    run_dir "$HERE/install"
fi
if [ "$KIND" = demo ]; then
    run_dir "$HERE/demo"
fi
