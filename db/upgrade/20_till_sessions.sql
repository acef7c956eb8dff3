-- One live session per till, and the exchange folder each till took. Run as a PostgreSQL
-- superuser after 10_own_till_per_station.sql; a second run changes nothing.
begin;

create or replace function funkcije.kasa_kljuc(kasa text) returns int4
language sql immutable
as $$
    select case when btrim(kasa) ~ '^[0-9]{1,3}$' then btrim(kasa)::int4 else 1000 end
$$;

create or replace function funkcije.kasa_zauzmi(kasa text) returns bool
language sql volatile
as $$
    select pg_try_advisory_lock(1263421761, funkcije.kasa_kljuc(kasa))
$$;

create or replace function funkcije.kasa_pusti(kasa text) returns bool
language sql volatile
as $$
    select pg_advisory_unlock(1263421761, funkcije.kasa_kljuc(kasa))
$$;

create or replace function funkcije.kasa_sesija(kasa text) returns int4
language sql stable
as $$
    select min(l.pid) from pg_locks l
    where l.locktype = 'advisory' and l.granted and l.objsubid = 2
      and l.database = (select oid from pg_database where datname = current_database())
      and l.classid = 1263421761 and l.objid = funkcije.kasa_kljuc(kasa)::oid
$$;
grant execute on function funkcije.kasa_kljuc(text), funkcije.kasa_zauzmi(text), funkcije.kasa_pusti(text),
    funkcije.kasa_sesija(text) to tovik;

create table if not exists kasa_razmena (
    kasa char(3) not null primary key,
    folder text not null,
    od timestamp not null default clock_timestamp()
);
grant select, insert, update, delete on kasa_razmena to tovik;

alter table kasa_dok add column if not exists fp_sesija int4;

commit;
