-- funkcije.oem2ansi(text): texts are stored as CP852 bytes in a WIN1250 database; this turns
-- them into real Windows-1250 text, for sorting by name and for convert_to(..., 'UTF8').
--
-- The table gives, for each CP852 byte 128..255 in order, the Windows-1250 byte of the same
-- character (from the public definitions of both code pages). The box-drawing and block
-- characters of CP852 have no Windows-1250 form and become "?" (63). Bytes below 128 are the
-- same in both pages.
do $$
declare
    ansi int4[] := array[
        199, 252, 233, 226, 228, 249, 230, 231, 179, 235, 213, 245, 238, 143, 196, 198,
        201, 197, 229, 244, 246, 188, 190, 140, 156, 214, 220, 141, 157, 163, 215, 232,
        225, 237, 243, 250, 165, 185, 142, 158, 202, 234, 172, 159, 200, 186, 171, 187,
         63,  63,  63,  63,  63, 193, 194, 204, 170,  63,  63,  63,  63, 175, 191,  63,
         63,  63,  63,  63,  63,  63, 195, 227,  63,  63,  63,  63,  63,  63,  63, 164,
        240, 208, 207, 203, 239, 210, 205, 206, 236,  63,  63,  63,  63, 222, 217,  63,
        211, 223, 212, 209, 241, 242, 138, 154, 192, 218, 224, 219, 253, 221, 254, 180,
        173, 189, 178, 161, 162, 167, 247, 184, 176, 168, 255, 251, 216, 248,  63, 160];
    oem_chars text := '';
    ansi_chars text := '';
    i int4;
begin
    if pg_encoding_max_length(pg_char_to_encoding(current_setting('server_encoding'))) <> 1 then
        raise exception 'oem2ansi needs a single-byte database encoding (WIN1250)';
    end if;
    for i in 1..128 loop
        oem_chars := oem_chars || chr(127 + i);
        ansi_chars := ansi_chars || chr(ansi[i]);
    end loop;
    execute format('create or replace function funkcije.oem2ansi(text) returns text '
                   'language sql immutable strict parallel safe as %L',
                   format('select pg_catalog.translate($1, %L, %L)', oem_chars, ansi_chars));
end $$;

-- Names are searched and sorted by the Serbian alphabet on their real letters: a collation
-- on the stored CP852 bytes would read them as Windows-1250 letters. ICU folds the case
-- of č ć đ š ž, which the database's C ctype does not.
create collation funkcije.srpski (provider = icu, locale = 'sr-Latn');

-- A CP852 text in lower case by the Serbian alphabet, as Windows-1250 text: both sides of
-- a case-insensitive search go through it ("domaća" finds "DOMAĆA").
create function funkcije.sr_mala(text) returns text
language sql immutable strict parallel safe
as $$ select pg_catalog.lower(funkcije.oem2ansi($1) collate funkcije.srpski) $$;
