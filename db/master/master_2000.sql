-- A master (head-office) database of schema version 2.000, as the settings editor's
-- synchronisation reads it: tills and outlets in magacini (a till names its outlet in
-- pripada), firms in klijenti. Load into an empty database; a fixture for tests and demos.
--   client 001: till 001 (active) of outlet 010, till 002 (not active) of outlet 010
--   client 003: till 001 (active) whose firm row is missing

create table klijenti (
    sifra char(3) not null primary key,
    pib char(13),
    naziv char(40),
    adresa char(40),
    mesto char(40),
    mb char(10),
    sd char(10),
    pdv_obv char(1)
);

create table magacini (
    klijent char(3) not null,
    sifra char(3) not null,
    naziv char(40),
    adresa char(40),
    mesto char(40),
    maska char(6),
    status bool not null default true,
    pripada char(3),
    primary key (klijent, sifra)
);

insert into klijenti (sifra, pib, naziv, adresa, mesto, mb, sd, pdv_obv) values
    ('001', '100200300', 'Ugostiteljstvo Sever', 'Glavna 1', 'Novi Sad', '20300400', '5610', 'D');

insert into magacini (klijent, sifra, naziv, adresa, mesto, maska, status, pripada) values
    ('001', '010', 'Restoran Dunav', 'Kej 5', 'Novi Sad', '00110X', true, null),
    ('001', '001', 'Kasa 1', 'Kej 5', 'Novi Sad', null, true, '010'),
    ('001', '002', 'Kasa 2', 'Kej 5', 'Novi Sad', null, false, '010'),
    ('003', '030', 'Kiosk Park', 'Park 1', 'Subotica', '00330X', true, null),
    ('003', '001', 'Kasa 1', 'Park 1', 'Subotica', null, true, '030');
