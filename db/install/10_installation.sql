-- What a new installation needs before its first start: the administrator, whose first
-- code 9999 is changed in the back office ("Administrator", "Izmena lozinke"), and the tax rates of the
-- fiscal device's groups. The settings row is made at the first start, by the settings editor.

-- The administrator's row is not active, so its code never logs in at the waiter station.
insert into korisnik (sifra, username, password, uid, ime, prezime, jmbg, lkbr, status) values
    ('000000', 'ADMIN', '', 9999, 'Administrator', '', '', '', false);

insert into tarife (sifra, naziv, stopa, fp_tarifa) values
    (1, 'Opšta stopa PDV', 20.00, 3),
    (2, 'Posebna stopa PDV', 10.00, 4),
    (3, 'Oslobođeno PDV-a', 0.00, 0),
    (4, 'Van sistema PDV-a', 0.00, 0);

