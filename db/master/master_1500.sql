-- A master (head-office) database of schema version 1.500, as the settings editor's
-- synchronisation reads it: outlets in magacini under the partner "00" + client code, the
-- firm in partneri. Load into an empty database; a fixture for tests and demos.
--   client 001: outlet 12 of kind G, 13 of kind F, 14 of kind L
--   client 002: outlet 21 whose firm row is missing

create table partneri (
    sifra char(5) not null primary key,
    pib char(13),
    naziv char(40),
    adresa char(40),
    mesto char(40),
    mb char(10),
    sd char(10),
    pdv_obv char(1)
);

create table magacini (
    partner char(5) not null,
    sifra char(2) not null,
    naziv char(40),
    adresa char(40),
    mesto char(40),
    tip_a char(1),
    primary key (partner, sifra)
);

insert into partneri (sifra, pib, naziv, adresa, mesto, mb, sd, pdv_obv) values
    ('00001', '100200300', 'Ugostiteljstvo Sever', 'Glavna 1', 'Novi Sad', '20300400', '5610', 'D');

insert into magacini (partner, sifra, naziv, adresa, mesto, tip_a) values
    ('00001', '12', 'Kafe Centar', 'Trg 2', 'Novi Sad', 'G'),
    ('00001', '13', 'Restoran Dunav', 'Kej 5', 'Novi Sad', 'F'),
    ('00001', '14', 'Bife Stanica', 'Bulevar 9', 'Novi Sad', 'L'),
    ('00002', '21', 'Kiosk Park', 'Park 1', 'Subotica', 'G');
