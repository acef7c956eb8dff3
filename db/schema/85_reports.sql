-- Definitions of the printed reports (izvestaji): receipts and their reprints, the
-- recapitulation of a day's receipts, the goods documents and the stock book.
-- The format is described in documents/report_definition.h. Parts shared by several
-- reports are written once below and joined into each definition.

-- The VAT contained in an amount that includes it, to the para: every printed tax
-- figure is this of a printed amount, and the base is the amount less it, so that
-- base + VAT is the amount on every line and in every sum.
create function funkcije.pdv_u_iznosu(iznos numeric, stopa numeric) returns numeric
language sql immutable
as $$ select round(iznos * stopa / (100 + stopa), 2) $$;

create temporary table report_part (name text primary key, body text not null);

insert into report_part values
('style', $R$
<style>
  h1 { font-size: 15pt; margin-top: 8px; margin-bottom: 2px; }
  h2 { font-size: 11pt; margin-top: 10px; margin-bottom: 4px; }
  th { background-color: #e4e4e4; font-weight: bold; }
</style>
$R$),

-- One receipt: its header, items and tax recapitulation.
('receipt_data', $R$
param KLIJENT text
param DOKID text
data dok
select d.broj, to_char(d.datum, 'DD.MM.YYYY HH24:MI') as datum, d.iznos, d.pl_got, d.pl_cek, d.pl_kre, d.pl_ost,
       d.reon, d.sto, case when d.stt_fp then 'fiskalni' else 'nefiskalni' end as fp, t.naziv as vrsta,
       trim(coalesce(k.ime, '')) || ' ' || trim(coalesce(k.prezime, '')) as konobar,
       p.naziv as p_naziv, p.adresa as p_adresa, p.mesto as p_mesto, p.pib as p_pib
  from kasa_dok d
  left join korisnik k on k.sifra = d.kasir
  left join tipovi t on t.sifra = d.tip
  left join partneri p on p.sifra = d.partner
 where d.kid = $KLIJENT and d.dokid = $DOKID
end
data stavke
select s.dokstav, coalesce(a.orgsifra, s.sifra) as sifra, a.naziv, a.jm, s.kol, s.cena, s.iznos, s.stopa
  from kasa_stav s
  left join artikli a on a.sifra = s.sifra
 where s.kid = $KLIJENT and s.dokid = $DOKID
 order by s.dokstav
end
data porez
select stopa, iznos, pdv, iznos - pdv as osnovica
  from (select s.stopa, sum(s.iznos) as iznos, funkcije.pdv_u_iznosu(sum(s.iznos), s.stopa) as pdv
          from kasa_stav s
         where s.kid = $KLIJENT and s.dokid = $DOKID
         group by s.stopa) r
 order by stopa
end
$R$),

('receipt_items', $R$
<table width="100%" border="1" cellspacing="0" cellpadding="3" style="border-collapse: collapse">
<tr><th>R.br.</th><th>Šifra</th><th>Naziv</th><th>JM</th><th>Količina</th><th>Cena</th><th>PDV %</th><th>Iznos</th></tr>
[rows stavke]<tr><td align="right">{#}</td><td>{sifra}</td><td>{naziv}</td><td>{jm}</td><td align="right">{kol:3}</td><td align="right">{cena:2}</td><td align="right">{stopa:2}</td><td align="right">{iznos:2}</td></tr>
[/rows]<tr style="font-weight: bold"><td colspan="7">UKUPNO ZA NAPLATU</td><td align="right">{dok.iznos:2}</td></tr>
</table>
$R$),

('tax_recap', $R$
<h2>Rekapitulacija poreza</h2>
<table border="1" cellspacing="0" cellpadding="3" style="border-collapse: collapse">
<tr><th>Stopa PDV %</th><th>Osnovica</th><th>Iznos PDV</th><th>Ukupno</th></tr>
[rows porez]<tr><td align="right">{stopa:2}</td><td align="right">{osnovica:2}</td><td align="right">{pdv:2}</td><td align="right">{iznos:2}</td></tr>
[/rows]</table>
$R$),

('receipt_head', $R$
<table width="100%"><tr>
<td>Datum: {dok.datum}<br>Konobar: {dok.konobar}<br>Sto: {dok.reon}/{dok.sto}</td>
<td align="right">Vrsta: {dok.vrsta}<br>Račun: {dok.fp}</td>
</tr></table>
$R$),

('payments', $R$
<h2>Plaćanje</h2>
<table cellspacing="0" cellpadding="2">
[if dok.pl_got]<tr><td>Gotovina:</td><td align="right">{dok.pl_got:2}</td></tr>[/if]
[if dok.pl_cek]<tr><td>Ček:</td><td align="right">{dok.pl_cek:2}</td></tr>[/if]
[if dok.pl_kre]<tr><td>Kartica:</td><td align="right">{dok.pl_kre:2}</td></tr>[/if]
[if dok.pl_ost]<tr><td>Ostalo (virman):</td><td align="right">{dok.pl_ost:2}</td></tr>[/if]
</table>
$R$),

-- Several receipts given as a list of keys.
('list_data', $R$
param KLIJENT text
param DOKLISTA list
data racuni
select d.broj, to_char(d.datum, 'DD.MM.YYYY HH24:MI') as datum, d.tip, d.iznos, d.pl_got, d.pl_cek, d.pl_kre, d.pl_ost,
       trim(coalesce(k.ime, '')) || ' ' || trim(coalesce(k.prezime, '')) as konobar
  from kasa_dok d
  left join korisnik k on k.sifra = d.kasir
 where d.kid = $KLIJENT and d.dokid = any($DOKLISTA::bpchar[])
 order by d.datum, d.broj
end
data ukupno
select count(*) as broj, coalesce(sum(iznos), 0) as iznos, coalesce(sum(pl_got), 0) as pl_got,
       coalesce(sum(pl_cek), 0) as pl_cek, coalesce(sum(pl_kre), 0) as pl_kre, coalesce(sum(pl_ost), 0) as pl_ost
  from kasa_dok
 where kid = $KLIJENT and dokid = any($DOKLISTA::bpchar[])
end
data artikli
select coalesce(a.orgsifra, s.sifra) as sifra, a.naziv, a.jm, s.cena, sum(s.kol) as kol, sum(s.iznos) as iznos
  from kasa_stav s
  left join artikli a on a.sifra = s.sifra
 where s.kid = $KLIJENT and s.dokid = any($DOKLISTA::bpchar[])
 group by 1, 2, 3, 4
 order by 1, 4
end
data porez
select stopa, iznos, pdv, iznos - pdv as osnovica
  from (select s.stopa, sum(s.iznos) as iznos, funkcije.pdv_u_iznosu(sum(s.iznos), s.stopa) as pdv
          from kasa_stav s
         where s.kid = $KLIJENT and s.dokid = any($DOKLISTA::bpchar[])
         group by s.stopa) r
 order by stopa
end
$R$),

('list_articles', $R$
<h2>Artikli</h2>
<table width="100%" border="1" cellspacing="0" cellpadding="3" style="border-collapse: collapse">
<tr><th>Šifra</th><th>Naziv</th><th>JM</th><th>Količina</th><th>Cena</th><th>Iznos</th></tr>
[rows artikli]<tr><td>{sifra}</td><td>{naziv}</td><td>{jm}</td><td align="right">{kol:3}</td><td align="right">{cena:2}</td><td align="right">{iznos:2}</td></tr>
[/rows]<tr style="font-weight: bold"><td colspan="5">UKUPNO</td><td align="right">{ukupno.iznos:2}</td></tr>
</table>
$R$),

-- The items of a goods document with their printed values: each value of quantity
-- times price rounded to the para, the VAT that of the sale value, and the base and
-- the margin what is left, so that purchase + margin + VAT is the sale value.
('goods_items', $R$
select i.dokstav, i.sifra, i.ulaz, i.stopa, i.ncena, i.pcena, i.nvrednost, i.pvrednost, i.pdv,
       i.pvrednost - i.pdv as osnovica, i.pvrednost - i.nvrednost - i.pdv as ruc
  from (select v.*, funkcije.pdv_u_iznosu(v.pvrednost, v.stopa) as pdv
          from (select r.dokstav, r.sifra, r.ulaz, r.stopa, r.ncena, r.pcena,
                       round(r.ulaz * r.ncena, 2) as nvrednost, round(r.ulaz * r.pcena, 2) as pvrednost
                  from rpromet r
                 where r.kid = $KLIJENT and r.dokid = $DOKID) v) i
$R$),

-- A goods document's header.
('goods_head', $R$
param KLIJENT text
param DOKID text
data dok
select d.broj, to_char(d.datum, 'DD.MM.YYYY') as datum, d.rac_broj, to_char(d.rac_datum, 'DD.MM.YYYY') as rac_datum,
       to_char(d.rac_valuta, 'DD.MM.YYYY') as rac_valuta, d.napomena,
       p.naziv as p_naziv, p.adresa as p_adresa, p.mesto as p_mesto, p.pib as p_pib
  from dokument d
  left join partneri p on p.sifra = d.partner
 where d.kid = $KLIJENT and d.dokid = $DOKID
end
$R$);

delete from izvestaji where sifra in ('RACUN', 'PAZAR', '100', '001', 'LDPU');

-- Cash invoice to a named buyer.
insert into izvestaji (sifra, tip, naziv, sadrzaj)
select 'RACUN', 'S', 'Gotovinski račun',
       (select body from report_part where name = 'receipt_data') || $R$
param PIB text
param NAZIV text
param VLASNIK text
param ADRESA text
param MESTO text
param ISECAK text
page
$R$ || (select body from report_part where name = 'style') || $R$
[firma]
<h1 align="center">GOTOVINSKI RAČUN br. {dok.broj}</h1>
$R$ || (select body from report_part where name = 'receipt_head') || $R$
<table width="100%" border="1" cellspacing="0" cellpadding="4" style="border-collapse: collapse"><tr><td>
<b>Kupac:</b> {$NAZIV}<br>
[if $VLASNIK]Vlasnik: {$VLASNIK}<br>[/if]
Adresa: {$ADRESA}, {$MESTO}<br>
PIB kupca: {$PIB}<br>
Fiskalni isečak br.: {$ISECAK}
</td></tr></table>
<br>
$R$ || (select body from report_part where name = 'receipt_items')
    || (select body from report_part where name = 'tax_recap')
    || (select body from report_part where name = 'payments') || $R$
<p>Račun je plaćen u gotovini, što potvrđuje priloženi fiskalni isečak.</p>
[pecat]
end
$R$;

-- Invoice to be paid by transfer (an open amount).
insert into izvestaji (sifra, tip, naziv, sadrzaj)
select 'RACUN', 'V', 'Račun',
       (select body from report_part where name = 'receipt_data') || $R$
page
$R$ || (select body from report_part where name = 'style') || $R$
[firma]
<h1 align="center">RAČUN br. {dok.broj}</h1>
$R$ || (select body from report_part where name = 'receipt_head') || $R$
[if dok.p_naziv]<p><b>Kupac:</b> {dok.p_naziv}, {dok.p_adresa}, {dok.p_mesto}, PIB {dok.p_pib}</p>[/if]
$R$ || (select body from report_part where name = 'receipt_items')
    || (select body from report_part where name = 'tax_recap')
    || (select body from report_part where name = 'payments') || $R$
<p><b>Za uplatu: {dok.pl_ost:2} din.</b>
[if firma.kli_tekuci]na tekući račun {firma.kli_tekuci}[/if], u roku od 8 dana, sa pozivom na broj {dok.broj}.</p>
[pecat]
end
$R$;

-- A non-fiscal receipt (also a refund, with negative amounts).
insert into izvestaji (sifra, tip, naziv, sadrzaj)
select 'RACUN', 'N', 'Nefiskalni račun',
       (select body from report_part where name = 'receipt_data') || $R$
page
$R$ || (select body from report_part where name = 'style') || $R$
[firma]
<h1 align="center">NEFISKALNI RAČUN br. {dok.broj}</h1>
$R$ || (select body from report_part where name = 'receipt_head')
    || (select body from report_part where name = 'receipt_items')
    || (select body from report_part where name = 'tax_recap')
    || (select body from report_part where name = 'payments') || $R$
<p>Ovo nije fiskalni račun.</p>
end
$R$;

-- The record of a fiscal daily report.
insert into izvestaji (sifra, tip, naziv, sadrzaj)
select 'RACUN', 'D', 'Dnevni izveštaj', $R$
param KLIJENT text
param DOKID text
data dok
select d.broj, to_char(d.datum, 'DD.MM.YYYY HH24:MI') as datum, d.iznos,
       trim(coalesce(k.ime, '')) || ' ' || trim(coalesce(k.prezime, '')) as konobar
  from kasa_dok d
  left join korisnik k on k.sifra = d.kasir
 where d.kid = $KLIJENT and d.dokid = $DOKID
end
data izv
select r.broj, to_char(r.datum, 'DD.MM.YYYY') as datum, r.vreme, r.iznos, r.gotovina, r.cek, r.kartica
  from kasa_report r
 where r.kid = $KLIJENT and r.dokid = $DOKID
 order by r.stamp desc
 limit 1
end
data grupe
select g.grupa, g.iznos
  from (select r.stamp, r.t0, r.t1, r.t2, r.t3, r.t4, r.t5, r.t6, r.t7, r.t8, r.t9
          from kasa_report r
         where r.kid = $KLIJENT and r.dokid = $DOKID
         order by r.stamp desc
         limit 1) r,
       lateral (values (0, r.t0), (1, r.t1), (2, r.t2), (3, r.t3), (4, r.t4),
                       (5, r.t5), (6, r.t6), (7, r.t7), (8, r.t8), (9, r.t9)) as g(grupa, iznos)
 where g.iznos <> 0
 order by g.grupa
end
page
$R$ || (select body from report_part where name = 'style') || $R$
[firma]
<h1 align="center">DNEVNI IZVEŠTAJ br. {izv.broj}</h1>
<p>Datum izveštaja: {izv.datum} {izv.vreme}<br>Dokument br. {dok.broj} od {dok.datum}, kasir {dok.konobar}</p>
<table border="1" cellspacing="0" cellpadding="3" style="border-collapse: collapse">
<tr><th>Način plaćanja</th><th>Iznos</th></tr>
<tr><td>Gotovina</td><td align="right">{izv.gotovina:2}</td></tr>
<tr><td>Ček</td><td align="right">{izv.cek:2}</td></tr>
<tr><td>Kartica</td><td align="right">{izv.kartica:2}</td></tr>
<tr style="font-weight: bold"><td>UKUPNO</td><td align="right">{izv.iznos:2}</td></tr>
</table>
<h2>Promet po poreskim grupama</h2>
<table border="1" cellspacing="0" cellpadding="3" style="border-collapse: collapse">
<tr><th>Grupa</th><th>Iznos</th></tr>
[rows grupe]<tr><td>T{grupa}</td><td align="right">{iznos:2}</td></tr>
[/rows]</table>
end
$R$;

-- Several marked receipts on one document.
insert into izvestaji (sifra, tip, naziv, sadrzaj)
select 'RACUN', 'P', 'Zbirni račun',
       (select body from report_part where name = 'list_data') || $R$
page
$R$ || (select body from report_part where name = 'style') || $R$
[firma]
<h1 align="center">ZBIRNI RAČUN</h1>
<table width="100%" border="1" cellspacing="0" cellpadding="3" style="border-collapse: collapse">
<tr><th>Račun br.</th><th>Datum</th><th>Konobar</th><th>Iznos</th></tr>
[rows racuni]<tr><td>{broj}</td><td>{datum}</td><td>{konobar}</td><td align="right">{iznos:2}</td></tr>
[/rows]</table>
$R$ || (select body from report_part where name = 'list_articles')
    || (select body from report_part where name = 'tax_recap') || $R$
<p><b>Ukupno za naplatu: {ukupno.iznos:2} din.</b> ({ukupno.broj} računa)</p>
[pecat]
end
$R$;

-- The recapitulation of the receipts listed in the receipt review.
insert into izvestaji (sifra, tip, naziv, sadrzaj)
select 'PAZAR', '1', 'Rekapitulacija pazara',
       (select body from report_part where name = 'list_data') || $R$
param STAMPOD text
param STAMPDO text
data konobari
select trim(coalesce(k.ime, '')) || ' ' || trim(coalesce(k.prezime, '')) as konobar, count(*) as broj,
       sum(d.pl_got) as pl_got, sum(d.pl_cek) as pl_cek, sum(d.pl_kre) as pl_kre, sum(d.pl_ost) as pl_ost,
       sum(d.iznos) as iznos
  from kasa_dok d
  left join korisnik k on k.sifra = d.kasir
 where d.kid = $KLIJENT and d.dokid = any($DOKLISTA::bpchar[])
 group by d.kasir, 1
 order by d.kasir
end
page
$R$ || (select body from report_part where name = 'style') || $R$
[firma]
<h1 align="center">REKAPITULACIJA PAZARA</h1>
<p align="center">Period: od {$STAMPOD} do {$STAMPDO}</p>
<h2>Po konobarima</h2>
<table width="100%" border="1" cellspacing="0" cellpadding="3" style="border-collapse: collapse">
<tr><th>Konobar</th><th>Računa</th><th>Gotovina</th><th>Ček</th><th>Kartica</th><th>Ostalo</th><th>Ukupno</th></tr>
[rows konobari]<tr><td>{konobar}</td><td align="right">{broj}</td><td align="right">{pl_got:2}</td><td align="right">{pl_cek:2}</td><td align="right">{pl_kre:2}</td><td align="right">{pl_ost:2}</td><td align="right">{iznos:2}</td></tr>
[/rows]<tr style="font-weight: bold"><td>UKUPNO</td><td align="right">{ukupno.broj}</td><td align="right">{ukupno.pl_got:2}</td><td align="right">{ukupno.pl_cek:2}</td><td align="right">{ukupno.pl_kre:2}</td><td align="right">{ukupno.pl_ost:2}</td><td align="right">{ukupno.iznos:2}</td></tr>
</table>
$R$ || (select body from report_part where name = 'list_articles')
    || (select body from report_part where name = 'tax_recap') || $R$
end
$R$;

-- Goods-received calculation.
insert into izvestaji (sifra, tip, naziv, sadrzaj)
select '100', '1', 'Kalkulacija robe',
       (select body from report_part where name = 'goods_head') || $R$
data stavke
select g.dokstav, coalesce(a.orgsifra, g.sifra) as sifra, a.naziv, a.jm, g.ulaz, g.stopa, g.ncena, g.nvrednost,
       g.ruc, g.pdv, g.pcena, g.pvrednost
  from ($R$ || (select body from report_part where name = 'goods_items') || $R$) g
  left join artikli a on a.sifra = g.sifra
 order by g.dokstav
end
data porez
select stopa, sum(osnovica) as osnovica, sum(pdv) as pdv, sum(pvrednost) as iznos
  from ($R$ || (select body from report_part where name = 'goods_items') || $R$) g
 group by stopa
 order by stopa
end
page
$R$ || (select body from report_part where name = 'style') || $R$
[firma]
<h1 align="center">KALKULACIJA ROBE br. {dok.broj}</h1>
<table width="100%"><tr>
<td>Datum: {dok.datum}<br>Dobavljač: {dok.p_naziv}[if dok.p_pib], PIB {dok.p_pib}[/if]<br>{dok.p_adresa} {dok.p_mesto}</td>
<td align="right">Račun dobavljača: {dok.rac_broj}<br>Datum računa: {dok.rac_datum}<br>Valuta: {dok.rac_valuta}</td>
</tr></table>
<table width="100%" border="1" cellspacing="0" cellpadding="2" style="border-collapse: collapse; font-size: 8pt">
<tr><th>R.br.</th><th>Šifra</th><th>Naziv</th><th>JM</th><th>Količina</th><th>Nab. cena</th><th>Nab. vrednost</th><th>RUC</th><th>PDV %</th><th>PDV</th><th>Prod. cena</th><th>Prod. vrednost</th></tr>
[rows stavke]<tr><td align="right">{#}</td><td>{sifra}</td><td>{naziv}</td><td>{jm}</td><td align="right">{ulaz:3}</td><td align="right">{ncena:2}</td><td align="right">{nvrednost:2}</td><td align="right">{ruc:2}</td><td align="right">{stopa:2}</td><td align="right">{pdv:2}</td><td align="right">{pcena:2}</td><td align="right">{pvrednost:2}</td></tr>
[/rows]<tr style="font-weight: bold"><td colspan="6">UKUPNO</td><td align="right">{+stavke.nvrednost:2}</td><td align="right">{+stavke.ruc:2}</td><td></td><td align="right">{+stavke.pdv:2}</td><td></td><td align="right">{+stavke.pvrednost:2}</td></tr>
</table>
$R$ || (select body from report_part where name = 'tax_recap') || $R$
[if dok.napomena]<p>Napomena: {dok.napomena}</p>[/if]
<br><table width="100%"><tr><td align="center">Sastavio<br><br>______________________</td>
<td align="center">Odgovorno lice<br><br>______________________</td></tr></table>
end
$R$;

-- Stock-taking.
insert into izvestaji (sifra, tip, naziv, sadrzaj)
select '001', '1', 'Popis robe',
       (select body from report_part where name = 'goods_head') || $R$
data stavke
select g.dokstav, coalesce(a.orgsifra, g.sifra) as sifra, a.naziv, a.jm, g.ulaz, g.stopa, g.pcena, g.pdv,
       g.pvrednost as vrednost
  from ($R$ || (select body from report_part where name = 'goods_items') || $R$) g
  left join artikli a on a.sifra = g.sifra
 order by g.dokstav
end
page
$R$ || (select body from report_part where name = 'style') || $R$
[firma]
<h1 align="center">POPIS ROBE br. {dok.broj}</h1>
<p>Datum popisa: {dok.datum}<br>Opis: {dok.rac_broj}</p>
<table width="100%" border="1" cellspacing="0" cellpadding="3" style="border-collapse: collapse">
<tr><th>R.br.</th><th>Šifra</th><th>Naziv</th><th>JM</th><th>Količina</th><th>Cena</th><th>PDV %</th><th>PDV</th><th>Vrednost</th></tr>
[rows stavke]<tr><td align="right">{#}</td><td>{sifra}</td><td>{naziv}</td><td>{jm}</td><td align="right">{ulaz:3}</td><td align="right">{pcena:2}</td><td align="right">{stopa:2}</td><td align="right">{pdv:2}</td><td align="right">{vrednost:2}</td></tr>
[/rows]<tr style="font-weight: bold"><td colspan="7">UKUPNO</td><td align="right">{+stavke.pdv:2}</td><td align="right">{+stavke.vrednost:2}</td></tr>
</table>
[if dok.napomena]<p>Napomena: {dok.napomena}</p>[/if]
<br><table width="100%"><tr><td align="center">Popisna komisija<br><br>______________________</td>
<td align="center">Odgovorno lice<br><br>______________________</td></tr></table>
end
$R$;

-- The stock book. Its values are rounded to the para on each row, so that the
-- totals are the sums of the rows printed.
insert into izvestaji (sifra, tip, naziv, sadrzaj)
select 'LDPU', '1', 'LDPU - Knjiga', $R$
param KLIJENT text
param DATUMOD date
param DATUMDO date
param FP number
param PERIOD number
data opis
select case when $PERIOD = 1 then 'od ' || to_char($DATUMOD, 'DD.MM.YYYY') || ' do ' || to_char($DATUMDO, 'DD.MM.YYYY')
            else 'za dan ' || to_char($DATUMDO, 'DD.MM.YYYY') end as period,
       case $FP when 0 then 'nefiskalni promet' when 1 then 'fiskalni promet' else 'sav promet' end as promet
end
data knjiga
select a.orgsifra as sifra, a.naziv, a.jm, t.stopa, coalesce(p.preneta, 0) as preneta, coalesce(n.nabavka, 0) as nabavka,
       coalesce(p.preneta, 0) + coalesce(n.nabavka, 0) as ukupno,
       coalesce(p.preneta, 0) + coalesce(n.nabavka, 0) - coalesce(i.prodaja, 0) as zaliha,
       coalesce(i.prodaja, 0) as prodaja, a.cena,
       case when a.tip = 'P' then round(coalesce(i.prodaja, 0) * a.cena, 2) else 0 end as pice,
       case when a.tip = 'H' then round(coalesce(i.prodaja, 0) * a.cena, 2) else 0 end as hrana,
       round(coalesce(n.nabavka, 0) * a.cena, 2) as vrednost
  from (select * from artikli where tip in ('H', 'P')) a
  left outer join tarife t on t.sifra = a.tarifa
  left outer join (select sifra, sum(ulaz - izlaz) as preneta
                     from rpromet
                    where kid = $KLIJENT
                      and case when $PERIOD = 1 then datum < $DATUMOD else datum < $DATUMDO end
                      and case $FP when 0 then fp = false when 1 then fp = true else true end
                    group by sifra) p on p.sifra = a.sifra
  left outer join (select sifra, sum(ulaz) as nabavka
                     from rpromet
                    where kid = $KLIJENT and tip = 'U'
                      and case when $PERIOD = 1 then datum >= $DATUMOD and datum <= $DATUMDO else datum = $DATUMDO end
                      and case $FP when 0 then fp = false when 1 then fp = true else true end
                    group by sifra) n on n.sifra = a.sifra
  left outer join (select sifra, sum(izlaz) as prodaja
                     from rpromet
                    where kid = $KLIJENT and tip = 'I'
                      and case when $PERIOD = 1 then datum >= $DATUMOD and datum <= $DATUMDO else datum = $DATUMDO end
                      and case $FP when 0 then fp = false when 1 then fp = true else true end
                    group by sifra) i on i.sifra = a.sifra
 where p.preneta is not null or n.nabavka is not null or i.prodaja is not null
 order by a.orgsifra
end
page
$R$ || (select body from report_part where name = 'style') || $R$
[firma]
<h1 align="center">LDPU - KNJIGA</h1>
<p align="center">Period: {opis.period}, {opis.promet}</p>
<table width="100%" border="1" cellspacing="0" cellpadding="2" style="border-collapse: collapse; font-size: 8pt">
<tr><th>Šifra</th><th>Naziv</th><th>PDV %</th><th>JM</th><th>Preneta</th><th>Nabavka</th><th>Ukupno</th><th>Zaliha</th><th>Prodaja</th><th>Cena</th><th>Piće</th><th>Hrana</th><th>Vrednost</th></tr>
[rows knjiga]<tr><td>{sifra}</td><td>{naziv}</td><td align="right">{stopa:0}</td><td>{jm}</td><td align="right">{preneta:3}</td><td align="right">{nabavka:3}</td><td align="right">{ukupno:3}</td><td align="right">{zaliha:3}</td><td align="right">{prodaja:3}</td><td align="right">{cena:2}</td><td align="right">{pice:2}</td><td align="right">{hrana:2}</td><td align="right">{vrednost:2}</td></tr>
[/rows]<tr style="font-weight: bold"><td colspan="10">UKUPNO</td><td align="right">{+knjiga.pice:2}</td><td align="right">{+knjiga.hrana:2}</td><td align="right">{+knjiga.vrednost:2}</td></tr>
</table>
end
$R$;

drop table report_part;
