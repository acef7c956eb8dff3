#!/bin/bash
# upgrade.sh <database>
# Brings a Kelvora database of any earlier layout to today's, with the connection in the
# PG* variables: db/upgrade/*.sql in name order, each of which changes only what is not
# so yet, then the program's rights of today (db/schema/90_grants.sql). Run as a
# PostgreSQL superuser, with the stations stopped: that role then owns the database and
# everything in it. Running it again changes nothing.
set -euo pipefail
DB="$1"
HERE="$(cd "$(dirname "$0")" && pwd)"
source "$HERE/sql_files.sh"
run_sql_dir "$DB" "$HERE/upgrade"
run_sql_file "$DB" "$HERE/schema/90_grants.sql"
