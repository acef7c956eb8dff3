#!/bin/bash
# create.sh <database> [demo | bare]
# Creates a Kelvora database from nothing with the connection in the PG* variables:
# the program's role tovik, the database (WIN1250, C locale), db/schema/*.sql in name
# order, then the installation's own rows, db/install/*.sql, and with "demo"
# db/demo/*.sql as well. "bare" stops after the schema (for tests that fill the tables
# themselves). Run as a PostgreSQL superuser: that role owns the database and everything
# in it; tovik gets only the rights the program uses (db/schema/90_grants.sql).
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
create database "$DB" encoding 'WIN1250' lc_collate 'C' lc_ctype 'C' template template0;
SQL

source "$HERE/sql_files.sh"
run_sql_dir "$DB" "$HERE/schema"
if [ "$KIND" != bare ]; then
    run_sql_dir "$DB" "$HERE/install"
fi
if [ "$KIND" = demo ]; then
    run_sql_dir "$DB" "$HERE/demo"
fi
