-- What the database does on its own when till and goods documents are written:
-- document keys and numbers, item numbers, the open-order counters of stolovi,
-- and zero sums in fp_report.
--
-- A document key is the till (or outlet) code, the document kind and the six-digit number,
-- twelve characters. A number is the highest of its client, till and kind plus one. A key
-- that cannot be formed fails the insert; the unique keys make sure that a number is never
-- used twice.

-- Next free number of a kind, as six digits. The advisory lock makes concurrent inserts of
-- the same client, till and kind take their numbers one after the other.
create function funkcije.next_document_number(p_table regclass, p_kid text, p_objekat text, p_vd text)
returns char(6)
language plpgsql
set search_path = public, pg_temp
as $$
declare
    highest text;
    next_number int8;
begin
    perform pg_advisory_xact_lock(hashtext(p_table::text),
                                  hashtext(coalesce(p_kid, '') || '|' || coalesce(p_objekat, '')
                                           || '|' || coalesce(p_vd, '')));
    execute format('select max(broj) from %s where kid = $1::bpchar and objekat = $2::bpchar and vd = $3::bpchar', p_table)
        into highest using p_kid, p_objekat, p_vd;
    next_number := coalesce(highest::int8, 0) + 1;
    if next_number > 999999 then
        raise exception 'Brojevi dokumenata su potroseni (klijent %, objekat %, vrsta %)',
            p_kid, p_objekat, p_vd;
    end if;
    return lpad(next_number::text, 6, '0');
end $$;

-- Checks the parts of a key and returns the key: code (3), kind (3, digits), number (6 digits).
create function funkcije.document_key(p_objekat text, p_vd text, p_broj text)
returns char(12)
language plpgsql immutable
as $$
begin
    if p_objekat is null or char_length(p_objekat) > 3 then
        raise exception 'Neispravna sifra objekta dokumenta: "%"', p_objekat;
    end if;
    if p_vd is null or p_vd !~ '^[0-9]{3}$' then
        raise exception 'Neispravna vrsta dokumenta: "%"', p_vd;
    end if;
    if p_broj is null or p_broj !~ '^[0-9]{6}$' then
        raise exception 'Neispravan broj dokumenta: "%"', p_broj;
    end if;
    -- A blank till code keeps its three places, like the key the program forms from it.
    return rpad(p_objekat, 3) || p_vd || p_broj;
end $$;

-- kasa_dok: broj (when not given), dokid, datum and stt of every inserted row.
create function funkcije.kasa_dok_form_key() returns trigger
language plpgsql
set search_path = public, pg_temp
as $$
begin
    if new.broj is null then
        new.broj := funkcije.next_document_number('public.kasa_dok', new.kid, new.objekat, new.vd);
    end if;
    new.dokid := funkcije.document_key(new.objekat, new.vd, new.broj);
    new.datum := coalesce(new.datum, date_trunc('second', localtimestamp));
    new.stt := coalesce(new.stt, false);
    return new;
end $$;

create trigger kasa_dok_form_key before insert on kasa_dok
    for each row execute function funkcije.kasa_dok_form_key();

-- An order header counts on its table: one more open order, its amount, and the waiter
-- when the table was free.
create function funkcije.kasa_dok_count_order() returns trigger
language plpgsql
set search_path = public, pg_temp
as $$
begin
    if new.vd = '258' and not new.stt then
        update stolovi
           set porudzbina = porudzbina + 1,
               iznos = iznos + new.iznos,
               konobar = case when konobar = '' then coalesce(rtrim(new.kasir), '') else konobar end
         where reon = new.reon and sifra = new.sto;
    end if;
    return null;
end $$;

create trigger kasa_dok_count_order after insert on kasa_dok
    for each row execute function funkcije.kasa_dok_count_order();

-- Item numbers from 1 within each document, in the order of insertion.
create function funkcije.number_item() returns trigger
language plpgsql
set search_path = public, pg_temp
as $$
begin
    if new.dokstav is null then
        perform pg_advisory_xact_lock(hashtext(tg_table_name::text),
                                      hashtext(coalesce(new.kid, '') || '|' || coalesce(new.dokid, '')));
        execute format('select coalesce(max(dokstav), 0) + 1 from %I.%I where kid = $1 and dokid = $2',
                       tg_table_schema, tg_table_name)
            into new.dokstav using new.kid, new.dokid;
    end if;
    return new;
end $$;

create trigger kasa_stav_number_item before insert on kasa_stav
    for each row execute function funkcije.number_item();

create trigger rpromet_number_item before insert on rpromet
    for each row execute function funkcije.number_item();

-- dokument: the same key form over the outlet code, numbered per client, outlet and kind.
create function funkcije.dokument_form_key() returns trigger
language plpgsql
set search_path = public, pg_temp
as $$
begin
    if new.broj is null then
        new.broj := funkcije.next_document_number('public.dokument', new.kid, new.objekat, new.vd);
    end if;
    new.dokid := funkcije.document_key(new.objekat, new.vd, new.broj);
    new.owner_stamp := coalesce(new.owner_stamp, localtimestamp);
    return new;
end $$;

create trigger dokument_form_key before insert on dokument
    for each row execute function funkcije.dokument_form_key();

-- A deleted goods document takes its items with it; otherwise they would stay in the stock
-- book with no header through which they could be seen or removed.
create function funkcije.dokument_drop_items() returns trigger
language plpgsql
set search_path = public, pg_temp
as $$
begin
    delete from rpromet where kid = old.kid and dokid = old.dokid and tip = 'U';
    return null;
end $$;

create trigger dokument_drop_items after delete on dokument
    for each row execute function funkcije.dokument_drop_items();

-- The fiscal reports sum their receipts in the insert itself; a period without receipts
-- sums to NULL, which is stored as 0.
create function funkcije.fp_report_zero_sums() returns trigger
language plpgsql
as $$
begin
    new.got := coalesce(new.got, 0);
    new.cek := coalesce(new.cek, 0);
    new.kre := coalesce(new.kre, 0);
    new.iznos := coalesce(new.iznos, 0);
    new.t0 := coalesce(new.t0, 0);
    new.t1 := coalesce(new.t1, 0);
    new.t2 := coalesce(new.t2, 0);
    new.t3 := coalesce(new.t3, 0);
    new.t4 := coalesce(new.t4, 0);
    new.t5 := coalesce(new.t5, 0);
    new.t6 := coalesce(new.t6, 0);
    new.t7 := coalesce(new.t7, 0);
    new.t8 := coalesce(new.t8, 0);
    new.t9 := coalesce(new.t9, 0);
    new.vreme := coalesce(new.vreme, date_trunc('second', localtimestamp));
    return new;
end $$;

create trigger fp_report_zero_sums before insert on fp_report
    for each row execute function funkcije.fp_report_zero_sums();
