-- Goods documents as the stock book relies on them: an item always has its header, and
-- the items take their header's date.

-- An item (any row but a sale row, tip 'I') under a key that no header of its client
-- has is refused: nobody could see or remove it, and the stock book would count it.
create function funkcije.rpromet_needs_header() returns trigger
language plpgsql
set search_path = public, pg_temp
as $$
begin
    if new.tip is distinct from 'I'
       and not exists (select 1 from dokument d where d.kid = new.kid and d.dokid = new.dokid) then
        raise exception 'Stavka bez zaglavlja dokumenta (klijent %, dokument "%")', new.kid, new.dokid;
    end if;
    return new;
end $$;

create trigger rpromet_needs_header before insert or update of kid, dokid, tip on rpromet
    for each row execute function funkcije.rpromet_needs_header();

-- A header's new date goes to its items in the same statement.
create function funkcije.dokument_date_to_items() returns trigger
language plpgsql
set search_path = public, pg_temp
as $$
begin
    update rpromet
       set datum = new.datum
     where kid = new.kid and dokid = new.dokid and tip = 'U';
    return null;
end $$;

create trigger dokument_date_to_items after update of datum on dokument
    for each row when (new.datum is distinct from old.datum)
    execute function funkcije.dokument_date_to_items();
