-- When a message that can close a receipt first went to the device (kasa_dok.fp_placanje).
-- A database without it could not record that: a receipt it left being issued ('U' or
-- 'O') may have been paid on the device, and is taken as such, so that the recovery never
-- offers a receipt that may have printed for printing again.
do $$ begin
    if not exists (select 1 from information_schema.columns
                   where table_schema = 'public' and table_name = 'kasa_dok' and column_name = 'fp_placanje') then
        alter table public.kasa_dok add column fp_placanje timestamp;
        update public.kasa_dok set fp_placanje = coalesce(fp_pocetak, clock_timestamp())
            where fp_stanje in ('U', 'O');
    end if;
end $$;
