-- An existing database made before each station had a till of its own: its settings row
-- becomes the row of its till, and the mirror of the fiscal device's articles, filled by
-- that till alone, becomes that till's. Run by db/upgrade.sh; a second run changes nothing.
begin;

drop index if exists postavka_one_row;
create unique index if not exists postavka_kasa on postavka (pos_sifra);

create or replace function funkcije.fp_kasa() returns char(3)
language sql stable
as $$
    select coalesce(nullif(current_setting('kelvora.kasa', true), ''),
                    (select min(pos_sifra) from public.postavka having count(*) = 1))::char(3)
$$;

-- The rows there are belong to the one till (the default, read now).
alter table fp_artikli add column if not exists kasa char(3);
update fp_artikli set kasa = funkcije.fp_kasa() where kasa is null;
alter table fp_artikli alter column kasa set default funkcije.fp_kasa();
alter table fp_artikli alter column kasa set not null;
drop index if exists fp_artikli_naziv;
drop index if exists fp_artikli_plu;
create index fp_artikli_naziv on fp_artikli (kasa, naziv);
create index fp_artikli_plu on fp_artikli (kasa, plu);
alter table fp_artikli enable row level security;
alter table fp_artikli force row level security;
drop policy if exists fp_artikli_kasa on fp_artikli;
create policy fp_artikli_kasa on fp_artikli
    using (kasa = (select funkcije.fp_kasa()))
    with check (kasa = (select funkcije.fp_kasa()));

commit;
