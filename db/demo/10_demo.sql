-- Demo restaurant: one till on the simulated fiscal device with the on-screen ticket printer,
-- two areas with tables, drinks and food with barcodes and quick panels, three waiters.
-- Waiters log in with 1111, 2222 and 3333; the administrator's row and the tax rates are the
-- installation's (db/install).

insert into postavka (kli_sifra, kli_pib, kli_naziv, kli_adresa, kli_mesto, kli_mb, kli_sd,
                      kli_obveznik, kli_tekuci,
                      obj_sifra, obj_naziv, obj_adresa, obj_mesto, obj_maska,
                      pos_sifra, pos_ibfm, pos_cp_latin,
                      pos_driver, pos_type, pos_file, pos_ip, pos_port, pos_speed,
                      nfp_driver, nfp_type, nfp_port, nfp_speed,
                      master_present, master_persist, master_host, master_db, master_user,
                      master_pass, master_verzija)
values ('001', '101234567', 'Restoran Kelvora', 'Kralja Petra 12', 'Beograd', '12345678', '5610',
        true, '160-0000000012345-67',
        '001', 'Restoran Kelvora', 'Kralja Petra 12', 'Beograd', '000000',
        '001', 'TE000001', true,
        'FpTest', 'COM', '', '', 1, 9600,
        'NFTEST', 'COM', 1, 9600,
        false, false, '', '', '',
        '', '0.000');

insert into korisnik (sifra, username, password, uid, ime, prezime, jmbg, lkbr, status) values
    ('01', 'MARKO', '', 1111, 'Marko', 'Petrović', '', '', true),
    ('02', 'JELENA', '', 2222, 'Jelena', 'Đorđević', '', '', true),
    ('03', 'NIKOLA', '', 3333, 'Nikola', 'Šćepanović', '', '', true);

insert into artikli (sifra, orgsifra, tip, naziv, jm, tarifa, cena, status) values
    ('000001', '000001', 'P', 'Espresso', 'KOM', 1, 150.00, true),
    ('000002', '000002', 'P', 'Kafa sa mlekom', 'KOM', 1, 180.00, true),
    ('000003', '000003', 'P', 'Domaća kafa', 'KOM', 1, 120.00, true),
    ('000004', '000004', 'P', 'Čaj', 'KOM', 1, 150.00, true),
    ('000005', '000005', 'P', 'Coca-Cola 0,25', 'KOM', 1, 220.00, true),
    ('000006', '000006', 'P', 'Kisela voda 0,25', 'KOM', 1, 150.00, true),
    ('000007', '000007', 'P', 'Sok od pomorandže', 'KOM', 1, 250.00, true),
    ('000008', '000008', 'P', 'Limunada', 'KOM', 1, 220.00, true),
    ('000009', '000009', 'P', 'Pivo točeno 0,5', 'KOM', 1, 280.00, true),
    ('000010', '000010', 'P', 'Pivo flaša 0,33', 'KOM', 1, 250.00, true),
    ('000011', '000011', 'P', 'Vino belo 0,1', 'KOM', 1, 200.00, true),
    ('000012', '000012', 'P', 'Šljivovica 0,03', 'KOM', 1, 200.00, true),
    ('000013', '000013', 'P', 'Viljamovka 0,03', 'KOM', 1, 250.00, true),
    ('000014', '000014', 'H', 'Ćevapčići 10 kom', 'POR', 1, 850.00, true),
    ('000015', '000015', 'H', 'Pljeskavica', 'POR', 1, 750.00, true),
    ('000016', '000016', 'H', 'Karađorđeva šnicla', 'POR', 1, 1100.00, true),
    ('000017', '000017', 'H', 'Šopska salata', 'POR', 1, 450.00, true),
    ('000018', '000018', 'H', 'Pomfrit', 'POR', 1, 300.00, true),
    ('000019', '000019', 'H', 'Palačinke sa džemom', 'KOM', 1, 350.00, true),
    ('000020', '000020', 'H', 'Hleb', 'KOM', 1, 60.00, true),
    ('000021', '000021', 'H', 'Sir kravlji', 'KG', 1, 1400.00, true);

-- One EAN-13 per article; the cheese is sold by weight: a scale label is "2000021", five
-- digits of grams and a check digit, and only its first seven characters are looked up.
insert into artikli_barkod (sifra, barkod, status)
select sifra, '8600000' || sifra, true
  from artikli
 where sifra <> '000021';
insert into artikli_barkod (sifra, barkod, status) values ('000021', '2000021', true);

insert into reoni (sifra, naziv) values
    (1, 'Sala'),
    (2, 'Bašta');

-- Buttons of 80 x 48 on the 512 x 384 area picture, lower-left corners.
insert into stolovi (reon, sifra, naziv, pozicija, velicina) values
    (1, 1, '1', array[40, 280], array[80, 48]),
    (1, 2, '2', array[216, 280], array[80, 48]),
    (1, 3, '3', array[392, 280], array[80, 48]),
    (1, 4, '4', array[40, 60], array[80, 48]),
    (1, 5, '5', array[216, 60], array[80, 48]),
    (1, 6, '6', array[392, 60], array[80, 48]),
    (2, 1, '1', array[80, 260], array[80, 48]),
    (2, 2, '2', array[352, 260], array[80, 48]),
    (2, 3, '3', array[80, 80], array[80, 48]),
    (2, 4, '4', array[352, 80], array[80, 48]);

insert into podgrupa (sifra, naziv) values
    ('P11', 'Topli napici'),
    ('P21', 'Sokovi'),
    ('P31', 'Pivo i vino'),
    ('P41', 'Žestoka pića'),
    ('H11', 'Roštilj'),
    ('H21', 'Salate'),
    ('H31', 'Prilozi'),
    ('H41', 'Deserti');

insert into subgrupa (podgrupa, sifra, artikal) values
    ('P11', 'S11', '000001'),
    ('P11', 'S21', '000002'),
    ('P11', 'S31', '000003'),
    ('P11', 'S41', '000004'),
    ('P21', 'S11', '000005'),
    ('P21', 'S21', '000006'),
    ('P21', 'S31', '000007'),
    ('P21', 'S41', '000008'),
    ('P31', 'S11', '000009'),
    ('P31', 'S21', '000010'),
    ('P31', 'S31', '000011'),
    ('P41', 'S11', '000012'),
    ('P41', 'S21', '000013'),
    ('H11', 'S11', '000014'),
    ('H11', 'S21', '000015'),
    ('H11', 'S31', '000016'),
    ('H21', 'S11', '000017'),
    ('H31', 'S11', '000018'),
    ('H31', 'S21', '000020'),
    ('H31', 'S31', '000021'),
    ('H41', 'S11', '000019');
