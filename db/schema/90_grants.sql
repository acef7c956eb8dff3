-- The program's role owns nothing: the database, its schemas and every object in them
-- belong to the role that installs them (db/create.sh, db/upgrade.sh). It reads and writes
-- every table, numbers rows through the identity sequences and calls the server functions
-- (dblink's too, granted to everyone by the extension). It creates nothing: no table, no
-- object in public (first in its search path), no temporary table. Run again by every
-- upgrade, after its steps.
do $$
declare
    s name;
begin
    execute format('revoke temporary on database %I from public', current_database());
    for s in select nspname from pg_namespace where nspname ~ '^posl[0-9]{4}$' loop
        execute format('grant usage on schema %I to tovik', s);
    end loop;
end $$;
revoke create on schema public from public;
revoke create on schema public, root, funkcije from tovik;
grant usage on schema public, root, funkcije to tovik;
grant select, insert, update, delete on all tables in schema public, root to tovik;
grant usage, select on all sequences in schema public, root to tovik;
grant execute on all functions in schema funkcije to tovik;
