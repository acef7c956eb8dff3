-- The program's role owns nothing: a database made when tovik owned it (and so, in
-- PostgreSQL 15, its schema public) and anything tovik created in it pass to the role
-- that runs the upgrade, the installing superuser. Its rights follow from
-- db/schema/90_grants.sql, which db/upgrade.sh runs after the steps.
do $$
declare
    me name := current_user;
    r record;
begin
    if (select datdba from pg_database where datname = current_database()) = 'tovik'::regrole then
        execute format('alter database %I owner to %I', current_database(), me);
    end if;
    -- Schema public stays the database owner's, as in a new database.
    if (select nspowner from pg_namespace where nspname = 'public') = 'tovik'::regrole then
        alter schema public owner to pg_database_owner;
    end if;
    for r in select nspname from pg_namespace where nspowner = 'tovik'::regrole loop
        execute format('alter schema %I owner to %I', r.nspname, me);
    end loop;
    -- Tables, views and sequences; a sequence of a column goes with its table.
    for r in select c.oid::regclass as name, c.relkind from pg_class c
             where c.relowner = 'tovik'::regrole and c.relkind in ('r', 'p', 'v', 'm', 'f', 'S')
               and not exists (select 1 from pg_depend d where d.classid = 'pg_class'::regclass
                               and d.objid = c.oid and d.deptype in ('a', 'i')
                               and d.refclassid = 'pg_class'::regclass) loop
        execute format('alter %s %s owner to %I',
                       case r.relkind when 'S' then 'sequence' when 'v' then 'view'
                                      when 'm' then 'materialized view' when 'f' then 'foreign table'
                                      else 'table' end, r.name, me);
    end loop;
    for r in select p.oid::regprocedure as name, p.prokind from pg_proc p where p.proowner = 'tovik'::regrole loop
        execute format('alter %s %s owner to %I',
                       case r.prokind when 'p' then 'procedure' when 'a' then 'aggregate' else 'function' end,
                       r.name, me);
    end loop;
    for r in select t.oid::regtype as name from pg_type t
             where t.typowner = 'tovik'::regrole and t.typrelid = 0 and t.typelem = 0 loop
        execute format('alter type %s owner to %I', r.name, me);
    end loop;
end $$;
