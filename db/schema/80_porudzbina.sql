-- funkcije.porudzbina: turns open orders of one table into one receipt and returns its key.
--
--   select porudzbina(klijent, objekat, reon, sto, konobar, got, cek, kre, ost, lista, fp)
--
-- lista is the text form of an array of order keys ('{"001258000002","001258000001"}').
-- Afterwards: a kasa_dok row of kind 255 under the returned key (iznos the orders' total,
-- the payment columns, stt_fp = fp, fp_stanje 'C' (waiting for the device) when fp, tip 'S'); its items copied from the orders; the orders
-- closed (stt true) and linked (lnk_dokid); the table's counters lowered, and the waiter
-- cleared once no order is left; a sale row in rpromet for every item of goods.
--
-- An empty list makes no receipt and returns NULL. A list that names an order which is not
-- an open order of this client and table (already settled, moved, unknown) is refused as a
-- whole: settling only part of what the waiter was paid for would book wrong amounts.
--
-- Change handed back is taken off the payments, cash first, so that the payment columns of
-- a receipt add up to its amount and the reports' cash total is what stays in the drawer.
create function funkcije.porudzbina(p_klijent text, p_objekat text, p_reon int4, p_sto int4,
                                    p_konobar text, p_got numeric, p_cek numeric, p_kre numeric,
                                    p_ost numeric, p_lista text, p_fp bool)
returns text
language plpgsql
set search_path = public, pg_temp
as $$
declare
    order_keys text[];
    wanted int4;
    found int4;
    total numeric(15,2);
    outlet char(3);
    receipt text;
    paid_got numeric(15,2) := coalesce(p_got, 0);
    paid_cek numeric(15,2) := coalesce(p_cek, 0);
    paid_kre numeric(15,2) := coalesce(p_kre, 0);
    paid_ost numeric(15,2) := coalesce(p_ost, 0);
    change numeric(15,2);
    part numeric(15,2);
begin
    if p_lista is null or btrim(p_lista) = '' then
        return null;
    end if;
    if least(paid_got, paid_cek, paid_kre, paid_ost) < 0 then
        raise exception 'Placanje ne moze biti negativan iznos (gotovina %, cek %, kartica %, ostalo %)',
            paid_got, paid_cek, paid_kre, paid_ost;
    end if;
    begin
        order_keys := p_lista::text[];
    exception when others then
        raise exception 'Neispravna lista porudzbina: %', p_lista;
    end;
    select array_agg(distinct btrim(k)) into order_keys
      from unnest(order_keys) k
     where k is not null and btrim(k) <> '';
    if order_keys is null then
        return null;
    end if;
    wanted := cardinality(order_keys);

    -- Two tills must not settle the same order: lock the orders, then look at them again.
    perform 1
       from kasa_dok d
      where d.kid = p_klijent::bpchar and d.dokid = any(order_keys::bpchar[])
        for update;

    select count(*), coalesce(sum(d.iznos), 0), min(d.magacin)
      into found, total, outlet
      from kasa_dok d
     where d.kid = p_klijent::bpchar and d.dokid = any(order_keys::bpchar[])
       and d.vd = '258' and not d.stt and d.reon = p_reon and d.sto = p_sto;
    if found <> wanted then
        raise exception 'Porudzbine nisu otvorene na stolu %/% (otvoreno % od %): %',
            p_reon, p_sto, found, wanted, p_lista;
    end if;

    change := paid_got + paid_cek + paid_kre + paid_ost - total;
    if change > 0 then
        part := least(change, greatest(paid_got, 0));
        paid_got := paid_got - part;
        change := change - part;
        part := least(change, greatest(paid_cek, 0));
        paid_cek := paid_cek - part;
        change := change - part;
        part := least(change, greatest(paid_kre, 0));
        paid_kre := paid_kre - part;
        change := change - part;
        part := least(change, greatest(paid_ost, 0));
        paid_ost := paid_ost - part;
    end if;

    insert into kasa_dok (kid, objekat, vd, magacin, tip, kasir, reon, sto,
                          iznos, pl_got, pl_cek, pl_kre, pl_ost, stt_fp, fp_stanje)
    values (p_klijent, p_objekat, '255', outlet, 'S', p_konobar, p_reon, p_sto,
            total, paid_got, paid_cek, paid_kre, paid_ost, coalesce(p_fp, false),
            case when p_fp then 'C' end)
    returning dokid into receipt;

    insert into kasa_stav (kid, dokid, dokstav, magacin, datum, sifra, tarifa, stopa,
                           kol, cena, iznos, stt_rob)
    select s.kid, receipt, row_number() over (order by s.dokid, s.dokstav), s.magacin,
           current_date, s.sifra, s.tarifa, s.stopa, s.kol, s.cena, s.iznos, s.stt_rob
      from kasa_stav s
     where s.kid = p_klijent::bpchar and s.dokid = any(order_keys::bpchar[]);

    update kasa_dok d
       set stt = true, lnk_dokid = receipt
     where d.kid = p_klijent::bpchar and d.dokid = any(order_keys::bpchar[]);

    update stolovi t
       set porudzbina = t.porudzbina - wanted,
           iznos = t.iznos - total,
           konobar = case when t.porudzbina - wanted <= 0 then '' else t.konobar end
     where t.reon = p_reon and t.sifra = p_sto;

    insert into rpromet (kid, dokid, dokstav, vd, tip, datum, sifra, ulaz, izlaz, tarifa, stopa,
                         osnovica, pdv, pcena, owner_id, fp)
    select s.kid, s.dokid, row_number() over (order by s.dokstav), '255', 'I', s.datum, s.sifra,
           0, s.kol, s.tarifa, s.stopa,
           s.cena - round(s.cena * s.stopa / (100 + s.stopa), 4),
           round(s.cena * s.stopa / (100 + s.stopa), 4),
           s.cena, p_konobar, coalesce(p_fp, false)
      from kasa_stav s
     where s.kid = p_klijent::bpchar and s.dokid = receipt::bpchar and s.stt_rob;

    return receipt;
end $$;
