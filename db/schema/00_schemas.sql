-- Schemas of a Kelvora database and the extensions it uses.
create schema if not exists root;
create schema if not exists funkcije;
do $$ begin
    execute format('create schema if not exists posl%s', to_char(current_date, 'YYYY'));
end $$;
create extension if not exists dblink;
grant usage on schema public, root, funkcije to tovik;
