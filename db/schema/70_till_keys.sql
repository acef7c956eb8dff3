-- What the database does on its own when till and goods documents are written:
-- document keys and numbers, item numbers, the open-order counters of stolovi,
-- and zero sums in fp_report.
--
-- A document key is the till (or outlet) code, the document kind and the six-digit number,
-- twelve characters. A number is the highest of its client, till and kind plus one. A key
-- that cannot be formed fails the insert; the unique keys make sure that a number is never
-- used twice.

-- The last number taken of each client, till (or outlet) and kind. A number once taken is
-- never given again, also when its document was never written (a station that stopped in
-- the middle of an order): the row is locked while a number is taken, and the number
-- stays taken once its transaction commits.
create table brojaci (
    tabela text not null,
    kid char(3) not null,
    objekat char(3) not null,
    vd char(3) not null,
    broj int8 not null default 0,
    primary key (tabela, kid, objekat, vd)
);

-- Next free number of a kind, as six digits, NULL when the kind has used up its numbers.
-- Numbers already used by stored documents, or by order lines whose header was never
-- written, are never taken again.
create function funkcije.take_document_number(p_table regclass, p_kid text, p_objekat text, p_vd text)
returns char(6)
language plpgsql
set search_path = public, pg_temp
as $$
declare
    last_taken int8;
    highest text;
    highest_lines text;
    next_number int8;
begin
    insert into brojaci (tabela, kid, objekat, vd)
    values (p_table::text, coalesce(p_kid, ''), coalesce(p_objekat, ''), coalesce(p_vd, ''))
    on conflict do nothing;
    select broj into last_taken
      from brojaci
     where tabela = p_table::text and kid = coalesce(p_kid, '')::bpchar
       and objekat = coalesce(p_objekat, '')::bpchar and vd = coalesce(p_vd, '')::bpchar
       for update;
    execute format('select max(broj) from %s where kid = $1::bpchar and objekat = $2::bpchar and vd = $3::bpchar', p_table)
        into highest using p_kid, p_objekat, p_vd;
    -- Lines written before the counter existed keep their numbers too.
    if last_taken = 0 and p_table = 'public.kasa_dok'::regclass then
        select max(substr(dokid, 7, 6)) into highest_lines
          from kasa_stav
         where kid = p_kid::bpchar and substr(dokid, 1, 6) = rpad(coalesce(p_objekat, ''), 3) || p_vd
           and substr(dokid, 7, 6) ~ '^[0-9]{6}$';
    end if;
    next_number := greatest(last_taken, coalesce(highest::int8, 0), coalesce(highest_lines::int8, 0)) + 1;
    if next_number > 999999 then
        return null;
    end if;
    update brojaci set broj = next_number
     where tabela = p_table::text and kid = coalesce(p_kid, '')::bpchar
       and objekat = coalesce(p_objekat, '')::bpchar and vd = coalesce(p_vd, '')::bpchar;
    return lpad(next_number::text, 6, '0');
end $$;

-- The same, refusing a kind that has used up its numbers.
create function funkcije.next_document_number(p_table regclass, p_kid text, p_objekat text, p_vd text)
returns char(6)
language plpgsql
as $$
declare
    number char(6) := funkcije.take_document_number(p_table, p_kid, p_objekat, p_vd);
begin
    if number is null then
        raise exception 'Brojevi dokumenata su potroseni (klijent %, objekat %, vrsta %)',
            p_kid, p_objekat, p_vd;
    end if;
    return number;
end $$;

-- A new document key of a kind; NULL when the kind has used up its numbers.
create function funkcije.take_document_key(p_table regclass, p_kid text, p_objekat text, p_vd text)
returns char(12)
language plpgsql
as $$
declare
    number char(6) := funkcije.take_document_number(p_table, p_kid, p_objekat, p_vd);
begin
    if number is null then
        return null;
    end if;
    return funkcije.document_key(p_objekat, p_vd, number);
end $$;

-- Orders whose lines are being taken and whose header is not yet written, with their table.
-- A station holds a session lock on the key of the order it has open; an order on the list
-- whose lock is free was interrupted (its station stopped or lost its connection) and is
-- taken up again by the next waiter who opens its table.
create table porudzbine_u_radu (
    kid char(3) not null,
    dokid char(12) not null,
    reon int4 not null,
    sto int4 not null,
    kasir char(2),
    otvorena timestamp not null default date_trunc('second', localtimestamp),
    primary key (kid, dokid)
);

create function funkcije.order_lock_key(p_kid text, p_dokid text)
returns int8
language sql immutable
as $$ select hashtextextended('porudzbina|' || coalesce(p_kid, '') || '|' || coalesce(p_dokid, ''), 0) $$;

-- The key of the order a waiter opens on a table: an interrupted order of the table when
-- there is one, otherwise a new number. The calling session holds the order's lock until
-- it calls funkcije.release_order or ends.
create function funkcije.open_order(p_kid text, p_objekat text, p_reon int4, p_sto int4, p_kasir text)
returns char(12)
language plpgsql
set search_path = public, pg_temp
as $$
declare
    candidate record;
    key char(12);
begin
    for candidate in
        select u.dokid from porudzbine_u_radu u
         where u.kid = p_kid::bpchar and u.reon = p_reon and u.sto = p_sto
           and substr(u.dokid, 1, 3) = rpad(coalesce(p_objekat, ''), 3)
           and not exists (select 1 from kasa_dok d where d.kid = u.kid and d.dokid = u.dokid)
         order by u.dokid
    loop
        -- The lock is re-entrant: an order this session holds itself is not interrupted.
        if not exists (select 1 from pg_locks l
                        where l.locktype = 'advisory' and l.pid = pg_backend_pid() and l.objsubid = 1
                          and ((l.classid::int8 << 32) | l.objid::int8)
                              = funkcije.order_lock_key(p_kid, candidate.dokid))
           and pg_try_advisory_lock(funkcije.order_lock_key(p_kid, candidate.dokid)) then
            -- Written between the list and the lock by the station that held it?
            if exists (select 1 from kasa_dok d where d.kid = p_kid::bpchar and d.dokid = candidate.dokid) then
                perform pg_advisory_unlock(funkcije.order_lock_key(p_kid, candidate.dokid));
            else
                return candidate.dokid;
            end if;
        end if;
    end loop;
    key := funkcije.take_document_key('public.kasa_dok', p_kid, p_objekat, '258');
    if key is null then
        return null;
    end if;
    insert into porudzbine_u_radu (kid, dokid, reon, sto, kasir) values (p_kid, key, p_reon, p_sto, p_kasir);
    perform pg_advisory_lock(funkcije.order_lock_key(p_kid, key));
    return key;
end $$;

-- The station leaves an order: its lock is given up, and an order without lines is
-- forgotten.
create function funkcije.release_order(p_kid text, p_dokid text)
returns void
language plpgsql
set search_path = public, pg_temp
as $$
begin
    delete from porudzbine_u_radu u
     where u.kid = p_kid::bpchar and u.dokid = p_dokid::bpchar
       and not exists (select 1 from kasa_stav s where s.kid = u.kid and s.dokid = u.dokid);
    perform pg_advisory_unlock(funkcije.order_lock_key(p_kid, p_dokid));
end $$;

-- The station holds the order's lock again (after its connection was re-established).
create function funkcije.hold_order(p_kid text, p_dokid text)
returns bool
language sql
as $$ select pg_try_advisory_lock(funkcije.order_lock_key(p_kid, p_dokid)) $$;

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
    if new.vd = '258' then
        delete from porudzbine_u_radu where kid = new.kid and dokid = new.dokid;
    end if;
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
