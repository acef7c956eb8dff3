// The program's own statements, as its screens and drivers send them (parameters written in
// as the SQL literals they become), run against the database as the program's role.
// Each must be accepted: a missing column or a type that does not fit shows up here.

#include "support/test_database.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using kelvora::test::TestDatabase;

namespace {

// Both the fixture rows and the single entries are sent behind these settings. The search_path
// lets the statements name tables and functions such as porudzbina and oem2ansi without a schema.
// The datestyle matters on input: '17.12.2026' in the order line and the goods documents is read
// day first, as 17 December, whereas month first it would be rejected, there being no month 17.
// Dates written year first, such as '2026-12-17' in the daily report record, read the same under
// either order.
const char *const kSession = "set role tovik;\n"
                             "set search_path to public, root, funkcije;\n"
                             "set datestyle to sql, dmy;\n";

// One entry of the tables below: a label and the SQL sent for it as one batch. An entry may hold
// several statements that build on each other, and then their order counts. The floor plan entry
// inserts area 3, changes it, gives it table 1, and removes the table before the area. The goods
// documents entry inserts header 000001 of outlet 001 and kind 100 first, because its item row
// names the key 001100000001 that results from them.
struct Statement
{
    // Appears in the trace and in the failure message, which is how a rejected entry is found
    // among the others, so keep it distinct within its table. In kStatements it tells the screen
    // or task; in kLookups it is the one-letter kind.
    const char *where;
    // The last statement must end with a semicolon, since run() puts rollback right behind the
    // text. The text must not hold a begin, commit or rollback of its own: a commit would leave
    // its rows behind for the entries that follow. A doubled backslash in the C++ literal is a
    // single one in the SQL, so the area picture arrives as the hexadecimal bytea form with the
    // two bytes 42 and 4D. Carriage returns and tabs are part of the text that is sent.
    const char *sql;
};

// A settled receipt 001255000001 (orders 001258000001, 001258000002) and an open order
// 001258000003 on table 2 of area 1, all of waiter 01.
const char *const kFixture =
    "insert into kasa_stav (kid,dokid,magacin,datum,sifra,tarifa,stopa,kol,cena,iznos,stt_rob) values"
    " ('001','001258000001','001',current_date,'000001',1,20,2,150,300,true),"
    " ('001','001258000002','001',current_date,'000014',1,20,1,850,850,true),"
    " ('001','001258000003','001',current_date,'000009',1,20,1,280,280,true);"
    "insert into kasa_dok (kid,objekat,vd,broj,magacin,tip,kasir,reon,sto,iznos,pl_got,pl_cek,pl_kre,pl_ost,stt_fp) values"
    " ('001','001','258','000001','001','S','01',1,2,300,0,0,0,300,false),"
    " ('001','001','258','000002','001','S','01',1,2,850,0,0,0,850,false),"
    " ('001','001','258','000003','001','S','01',1,2,280,0,0,0,280,false);"
    "select porudzbina('001','001',1,2,'01',1150.00,0,0,0,'{\"001258000002\",\"001258000001\"}',true) as dokid;";

// Values within an entry fit together: the order line enters 0.450 at 1400.00 as 630.00, then
// changes to 1.450 and 2030.00. Optional filters are case expressions over a constant in the
// parameter's place. In the receipt review the constant is 1, which keeps rows with stt_fp true; 0
// would keep those with false, and -1 would drop the filter. In the stock book "case when false"
// picks the single day instead of the date range. When a screen's statement changes, its copy here
// has to change with it, as the two are not linked.
const Statement kStatements[] = {
    // Session and settings.
    {"session: year row", "select sifra from godina where sifra='2024';"},
    {"session: year row insert", "insert into godina (sifra) values ('2024') on conflict do nothing;"},
    {"settings: placeholder check", "select true from postavka;"},
    {"settings: read", "select * from postavka;"},
    {"settings: fiscal models", "select naziv, klasa from moduli where tip='FP' order by sifra;"},
    {"settings: ticket printers", "select naziv, klasa from moduli where tip='NF' order by sifra;"},
    {"settings: port kinds", "select naziv, naziv as sifra from comm_type order by sifra;"},
    {"settings: speeds", "select brzina::bpchar, brzina as sifra from comm_speed order by sifra;"},
    {"settings: save",
     "update postavka\r\n"
     "set kli_sifra='001', kli_naziv='Restoran Kelvora                        ', kli_adresa='Kralja Petra 12                         ', kli_mesto='Beograd                                 ', kli_pib='101234567           ', kli_mb='12345678  ', kli_sd='5610      ', kli_obveznik=true, kli_tekuci='160-0000000012345-67',\r\n"
     "obj_sifra='001', obj_naziv='Restoran Kelvora                        ', obj_adresa='Kralja Petra 12                         ', obj_mesto='Beograd                                 ', obj_maska='000000',\r\n"
     "pos_sifra='001', pos_ibfm='TE000001', pos_cp_latin=true,\r\n"
     "pos_driver='FpTest              ', pos_type='COM       ', pos_file='C:\\\\Kasa\\\\Fp', pos_ip='               ', pos_port=1, pos_speed=9600, \r\n"
     "nfp_driver='NFTEST              ', nfp_type='COM       ', nfp_port=1, nfp_speed=9600,\r\n"
     "master_present=false, master_persist=false, master_host='                                        ', master_db='                                        ', master_user='          ', master_pass='          ', master_verzija='0.000     ',\r\n"
     "stamp=now();\r\n"},
    {"settings: synchronisation",
     "update postavka\r\n"
     "set kli_sifra='001', kli_pib=NULL, kli_naziv=NULL, kli_adresa=NULL, kli_mesto=NULL, kli_mb=NULL, kli_sd=NULL, kli_obveznik=false,\r\n"
     "obj_sifra='010', obj_naziv='Restoran Dunav', obj_adresa='Kej 5', obj_mesto='Novi Sad', obj_maska='00110X',\r\n"
     "stamp=now();\r\n"},
    {"settings: master 0.000 lookup",
     "select kli_sifra, kli_pib, kli_naziv, kli_adresa, kli_mesto, kli_mb, kli_sd, kli_obveznik,\r\n"
     "obj_sifra, obj_naziv, obj_adresa, obj_mesto, obj_maska\r\nfrom postavka;\r\n"},
    {"settings: pictures", "select true from postavka_img;"
                           "insert into postavka_img (logo,pecat) values (null,null);"
                           "update postavka_img set logo='\\x424d00'::bytea;"
                           "update postavka_img set pecat=null;"},
    {"start-up: lookups of partners",
     "select 'ID:'||sifra as id, pib, naziv, adresa, mesto, mb\r\nfrom partneri\r\n"
     "where 'ID:'||sifra='kafa' or sifra='kafa' or pib='kafa' or to_ascii(naziv) ilike to_ascii('%'||'kafa'||'%')\r\n"
     "order by sifra;\r\n"},
    {"start-up: lookups of articles",
     "select 'ID:'||sifra as id, orgsifra as sifra, naziv, jm, tarifa as t, cena\r\nfrom artikli\r\n"
     "where 'ID:'||sifra='860' or orgsifra='860' or to_ascii(naziv) ilike to_ascii('%'||'860'||'%')"
     " or sifra in (select sifra from artikli_barkod where barkod='860')\r\norder by naziv;\r\n"
     "select 'ID:'||sifra as sifra, orgsifra, naziv, jm, tarifa, cena\r\nfrom artikli\r\nwhere 'ID:'||sifra='ID:000001';\r\n"},
    {"start-up: tax rates", "select sifra||' '||stopa||'% '||naziv as naziv, sifra, stopa\r\nfrom tarife\r\norder by sifra;\r\n"},
    {"reports: definition", "select * from izvestaji\twhere sifra='PAZAR' and tip='1';\r\n"},

    // Waiter station.
    {"log-in", "select sifra, ime, prezime, jmbg, lkbr, encode(foto,'hex') as slika\r\nfrom korisnik\r\n"
               "where uid=1111 and status=true;\r\n"},
    {"panel: areas", "select sifra, naziv, encode(slika,'hex') as slika\r\nfrom reoni\r\norder by sifra;\r\n"},
    {"panel: tables",
     "select reon, sifra, naziv, pozicija[1] as pozx, pozicija[2] as pozy, velicina[1] as velx, velicina[2] as vely, porudzbina, konobar, iznos\r\n"
     "from stolovi\r\nwhere reon=1\r\norder by sifra;\r\n"},
    {"panel: table states", "select sifra, porudzbina, konobar, iznos\r\nfrom stolovi\r\nwhere reon=1\r\norder by sifra;\r\n"},
    {"panel: open orders",
     "select false as sel, dokid, broj, reon, sto, datum::time::char(8) as vreme, iznos\r\nfrom kasa_dok\r\n"
     "where kid='001' and vd='258' and kasir='01    ' and reon=1 and sto=2 and stt=false\r\norder by broj desc;\r\n"},
    {"panel: order items",
     "select s.dokstav as rbroj, a.naziv, s.kol, s.cena, s.iznos\r\n"
     "from (select * from kasa_stav where kid='001' and dokid='001258000003') s\r\n"
     "left outer join artikli a on a.sifra=s.sifra\r\norder by dokstav;\r\n"},
    {"move: targets",
     "select reon, sifra, iznos\r\nfrom stolovi\r\n"
     "where (reon<>1 or (reon=1 and sifra<>2)) and (konobar='' or konobar='01')\r\norder by reon, sifra;\r\n"},
    {"move: orders and counters",
     "update kasa_dok set reon=2, sto=1 where kid='001' and dokid in ('001258000003');\r\n"
     "update stolovi set porudzbina=porudzbina-1, iznos=iznos-280.00, konobar=case when (porudzbina-1)=0 then '' else konobar end\r\n"
     "where reon=1 and sifra=2;\r\n"
     "update stolovi set porudzbina=porudzbina+1, iznos=iznos+280.00, konobar=case when konobar='' then '01' else konobar end\r\n"
     "where reon=2 and sifra=1;\r\n"},
    {"settling",
     "select porudzbina('001','001',1,2,'01',280.00,0,0,0,'{\"001258000003\"}',true) as dokid;\r\n"},
    {"on the house",
     "select porudzbina('001','001',1,2,'01',0,0,0,280.00,'{\"001258000003\"}',false) as dokid;\r\n"},
    {"final bill: orders",
     "select broj, datum::time::char(8) as vreme, iznos from kasa_dok where kid='001' and lnk_dokid='001255000001' order by dokid;"},
    {"final bill: items",
     "select s.dokstav as rbr, a.naziv as pnaziv, s.kol, s.cena, s.iznos from (select * from kasa_stav"
     " where kid='001' and dokid='001255000001') s left outer join artikli a on a.sifra=s.sifra order by dokstav;"},
    {"order screen: next key", "select max(broj) from kasa_dok where kid='001' and objekat='001' and vd='258';"},
    {"order screen: items",
     "select s.dokstav as rbr, a.orgsifra as sifra, a.naziv::char(15) as naziv, a.naziv as pnaziv, a.jm, s.kol, s.cena, s.iznos, s.oid\r\n"
     "from (select * from kasa_stav where kid='001' and dokid='001258000004' ) s\r\n"
     "left outer join artikli a on a.sifra=s.sifra\r\norder by dokstav;\r\n"},
    {"order screen: groups", "select sifra, naziv, encode(slika,'hex') as slika\r\nfrom podgrupa\r\norder by sifra;\r\n"},
    {"order screen: speed buttons",
     "select g.sifra, a.orgsifra as id, a.naziv, encode(g.slika,'hex') as slika\r\n"
     "from (select * from subgrupa where podgrupa='P11') g\r\nleft outer join artikli a on a.sifra=g.artikal\r\norder by g.sifra;\r\n"},
    {"order screen: search",
     "select a.orgsifra as sifra, a.naziv, a.jm, a.cena, a.sifra as id, a.tarifa, coalesce(t.stopa,0) as stopa\r\n"
     "from artikli a left outer join tarife t on t.sifra=a.tarifa\r\n"
     "where a.cena>0 and a.status and (a.naziv ilike 'COLA%' or a.orgsifra='000123'"
     " or a.sifra in (select sifra from artikli_barkod where status and (barkod='8600000000005' or barkod='2000021')))\r\n"
     "order by oem2ansi(a.naziv);\r\n"},
    {"order screen: line",
     "insert into kasa_stav (kid,dokid,magacin,datum,sifra,tarifa,stopa,kol,cena,iznos,stt_rob)"
     " values ('001','001258000004','001','17.12.2026','000021',1,20.00,0.450,1400.00,630.00,true) returning oid;\r\n"
     "update kasa_stav set kol=1.450, iznos=2030.00 where oid=(select max(oid) from kasa_stav);\r\n"
     "delete from kasa_stav where oid in ((select max(oid) from kasa_stav));\r\n"},
    {"order screen: close",
     "insert into kasa_dok (kid,objekat,vd,broj,magacin,tip,kasir,reon,sto,iznos,pl_got,pl_cek,pl_kre,pl_ost,stt_fp)\r\n"
     "values ('001','001','258','000004','001','S','01    ',1,3,630.00,0,0,0,630.00,false);\r\n"},
    {"reports: period start", "select max(vreme) as vreme from fp_report where tip='NP' and korisnik='01    ';"
                              "select max(vreme) as vreme from fp_report where tip='FD' and korisnik='000000';"},
    {"reports: articles",
     "select a.orgsifra as sifra, a.naziv, t.fp_tarifa, sum(s.kol) as kol, sum(s.kol*s.cena) as iznos\r\n"
     "from (select kid, dokid\r\nfrom kasa_dok\r\n"
     "where kid='001' and vd='255' and kasir='01    ' and (datum>'01.01.1970 00:00:00' and datum<=now()) ) d\r\n"
     "left outer join kasa_stav s on s.kid=d.kid and s.dokid=d.dokid\r\n"
     "left outer join artikli a on a.sifra=s.sifra\r\n"
     "left outer join tarife  t on t.sifra=s.tarifa\r\n"
     "group by a.orgsifra, a.naziv, t.fp_tarifa\r\norder by a.naziv;\r\n"},
    {"reports: sums",
     "select sum(iznos) as izn, sum(pl_got) as got, sum(pl_cek) as cek, sum(pl_kre) as kre\r\nfrom kasa_dok\r\n"
     "where kid='001' and vd='255' and (datum>'01.01.1970 00:00:00' and datum<=now());\r\n"},
    {"reports: waiters",
     "select k.sifra, k.ime, k.prezime, d.izn, d.got, d.cek, d.kre\r\n"
     "from (select kasir, sum(iznos) as izn, sum(pl_got) as got, sum(pl_cek) as cek, sum(pl_kre) as kre\r\n"
     "from kasa_dok\r\nwhere kid='001' and vd='255' and (datum>'01.01.1970 00:00:00' and datum<=now())\r\n"
     "group by kasir) d\r\nleft outer join korisnik k on k.sifra=d.kasir\r\norder by k.sifra;\r\n"},
    {"reports: interim cut row",
     "insert into fp_report(tip,korisnik,got,cek,kre,iznos,t0,t1,t2,t3,t4,t5,t6,t7,t8,t9)\r\n"
     "values ('NP','01    ',1150.00,0,0,1150.00,0,0,0,1150.00000,0,0,0,0,0,0);\r\n"},
    {"reports: fiscal interim cut row",
     "insert into fp_report(tip,korisnik,got,cek,kre,iznos,t0,t1,t2,t3,t4,t5,t6,t7,t8,t9)\r\n"
     "select 'FP' as tip, '000000' as korisnik, sum(pl_got) as got, sum(pl_cek+pl_ost) as cek, sum(pl_kre) as kre, sum(iznos) as iznos, 0 as t0,0 as t1, 0 as t2, 1150.00 as t3, 0 as t4, 0 as t5, 0 as t6, 0 as t7, 0 as t8, 0 as t9\r\n"
     "from kasa_dok\r\nwhere kid='001' and vd='255' and (datum>'01.01.1970 00:00:00' and datum<=now()) and stt_fp=true;\r\n"},
    {"reports: device article period",
     "select vreme from fp_report where tip='FD' and korisnik='000000' order by vreme desc offset 1 limit 1;"},

    // Fiscal session.
    {"receipt: new articles",
     "insert into fp_artikli (naziv,sifra,jm,tarifa)\r\nselect a.naziv, a.sifra, a.jm, t.fp_tarifa\r\nfrom (select *\r\nfrom artikli\r\n"
     "where sifra in (select sifra from kasa_stav where kid='001' and dokid='001255000001')\r\n"
     "and naziv not in (select naziv from fp_artikli) ) a\r\nleft outer join tarife t on t.sifra=a.tarifa;\r\n"},
    {"receipt: numbering",
     "select f.*, s.cena as ncena\r\nfrom (select naziv\r\nfrom artikli\r\n"
     "where sifra in (select distinct sifra from kasa_stav where kid='001' and dokid='001255000001') ) a\r\n"
     "left outer join (select * from fp_artikli) f on f.naziv=a.naziv\r\n"
     "left outer join (select sifra, cena\r\nfrom kasa_stav\r\nwhere kid='001' and dokid='001255000001') s on s.sifra=f.sifra\r\n"
     "where f.plu is null ;\r\n"
     "select max(plu) from fp_artikli where plu is not null;\r\n"},
    {"receipt: sale lines",
     "select f.plu, f.naziv, f.tarifa, f.jm, s.kol, f.cena\r\n"
     "from (select * from kasa_stav where kid='001' and dokid='001255000001') s\r\n"
     "left outer join artikli a    on a.sifra=s.sifra\r\nleft outer join fp_artikli f on f.naziv=a.naziv\r\norder by s.dokstav;\r\n"},
    {"device articles", "delete from fp_artikli\r\nwhere plu=3;\t\r\ndelete from fp_artikli where plu is null;\r\ndelete from fp_artikli;"},
    {"daily report record",
     "insert into kasa_report (kid,dokid,datum,vreme,broj,iznos,gotovina,cek,kartica,t0,t1,t2,t3,t4,t5,t6,t7,t8,t9,stamp)\r\n"
     "values ('001','001250000001','2026-12-17','21:30:00',12,1150.00,1150.00,0,0,0,0,0,1150.00,0,0,0,0,0,0,now());\r\n"
     "insert into kasa_dok (kid,objekat,vd,broj,magacin,tip,kasir,stt_pers)\r\n"
     "values ('001','001','250','000001','001','D',NULL,false);\r\n"},

    // Back office.
    {"admin: log-in", "select *\r\nfrom korisnik\r\nwhere sifra='000000' and uid=9999;\r\n"},
    {"admin: code change", "update korisnik set uid=9998\r\nwhere sifra='000000' and uid=9999\r\nreturning sifra;\r\n"},
    {"users: list",
     "select sifra::char(2) as id, ime, prezime, username, password, uid, jmbg, lkbr, status, oid\r\n"
     "from korisnik\r\nwhere sifra<>'000000' \r\norder by sifra;\r\n"},
    {"users: new",
     "select max(sifra) as sifra from korisnik;"
     "select username from korisnik where username='PERA      ';"
     "insert into korisnik (sifra,username,password,uid,ime,prezime,jmbg,lkbr,potpis,foto,status)\r\n"
     "values ('04','PERA      ','TAJNA     ',4444,'Pera           ','Peric          ','               ','          ',NULL,'\\x'::bytea,true);\r\n"
     "select encode(foto,'hex') as slika from korisnik where sifra='04';"
     "update korisnik\r\nset username='PERA      ', password='TAJNA     ', uid=NULL, ime='Pera           ', prezime='Peric          ', jmbg='               ', lkbr='          ', potpis=NULL, foto=NULL, status=false\r\n"
     "where sifra='04';\r\n"},
    {"articles: catalogue",
     "select sifra, tip, naziv, jm, tarifa as t, cena, status, encode(convert_to(oem2ansi(naziv),'UTF8'),'hex') as utf_naziv, oid\r\n"
     "from artikli\r\n"
     "where (case when '000001'<>'' then sifra='000001' else true end or case when '%kafa%'<>'' then naziv ilike '%kafa%' else true end) \r\n"
     "order by naziv;\r\n"
     "select max(sifra) from artikli;"
     "insert into artikli (sifra,orgsifra,naziv,jm,tarifa,cena,tip,status)"
     " values ('000022','000022','Kafa bez kofeina      ','KOM',1,190.00,'P',true) returning oid;"},
    {"articles: barcodes",
     "select barkod, status, oid\r\nfrom artikli_barkod\r\nwhere sifra='000001' \r\norder by barkod;\r\n"
     "insert into artikli_barkod (barkod,sifra,status) values ('12345678     ','000001',true) returning oid;"},
    {"partners",
     "select sifra, pib, naziv, vlasnik, adresa, mesto, mb, tel, oid\r\nfrom partneri\r\n"
     "where (case when '00001'<>'' then sifra='00001' or pib='00001' else true end or case when '%ab%'<>'' then naziv ilike '%ab%' else true end) \r\n"
     "order by naziv;\r\n"
     "insert into partneri (sifra,pib,naziv,vlasnik,adresa,mesto,mb,tel) values ('00001','100200300','Dobavljac','Vlasnik','Adresa','Mesto','20300400','011123456') returning oid;"},
    {"floor plan",
     "select max(sifra) as sifra from reoni;"
     "insert into reoni (sifra,naziv)\r\nvalues (3,'Terasa');\r\n"
     "update reoni set naziv='Terasa 2'\r\nwhere sifra=3;\r\n"
     "update reoni set slika='\\x424d'\r\nwhere sifra=3;\r\n"
     "select max(sifra) as sifra from stolovi where reon=3;"
     "insert into stolovi (reon,sifra,naziv,pozicija,velicina)\r\nvalues(3,1,'1',ARRAY[4,4],ARRAY[80,24]);\r\n"
     "update stolovi set pozicija=ARRAY[100,120], velicina=ARRAY[90,40]\r\nwhere reon=3 and sifra=1;\r\n"
     "delete from stolovi\r\nwhere reon=3 and sifra=1;\r\n"
     "delete from reoni\r\nwhere sifra=3;\r\n"},
    {"quick panels",
     "select true from podgrupa where sifra='P51';"
     "insert into podgrupa (sifra,naziv,slika)\r\nvalues ('P51','Kokteli            ',NULL);\r\n"
     "update podgrupa set naziv='Kokteli             ', slika='\\x'\r\nwhere sifra='P51';\r\n"
     "select orgsifra as sifra, naziv, sifra as id\r\nfrom artikli\r\nwhere sifra not in (select artikal from subgrupa) or sifra='*'\r\norder by naziv;\r\n"
     "insert into subgrupa (podgrupa,sifra,artikal,slika) values ('P51','S11','000011',NULL);"
     "delete from subgrupa\r\nwhere podgrupa='P51' and sifra='S11';\r\n"
     "delete from podgrupa\r\nwhere sifra='P51';\r\n"},
    {"receipt review",
     "select '** Svi Kasiri' as naziv, '**'::char(2) as sifra\r\nunion\r\n"
     "select trim(sifra)||' '||trim(ime)||' '||trim(prezime) as naziv, sifra::char(2) as sifra\r\n"
     "from korisnik\r\nwhere sifra<>'000000'\r\norder by sifra;\r\n"
     "select sifra||' '||naziv as naziv, sifra from tipovi order by sifra;"
     "select false as stt, d.stt_fp as fp, d.dokid, d.broj, k.username as kasir, d.datum, (d.tip||' '||t.naziv)::char(22) as tip, p.sifra as psifra, p.naziv as partner, d.iznos, d.pl_got as got, d.pl_cek as cek, d.pl_kre as kre, d.pl_ost as ost\r\n"
     "from (select *\r\nfrom kasa_dok\r\nwhere kid='001'\r\nand objekat='001'\r\nand vd='255'\r\nand tip='S'\r\n"
     "and case when '01'<>'**' then kasir='01' else true end\r\n"
     "and (datum>='2000-01-01 00:00:00'::timestamp and datum<='2099-12-31 23:59:59'::timestamp)\r\n"
     "and case 1 when -1 then true when 0 then stt_fp=false when 1 then stt_fp=true end ) d\r\n"
     "left outer join partneri p on p.sifra=d.partner\r\nleft outer join korisnik k on k.sifra=d.kasir\r\n"
     "left outer join tipovi   t on t.sifra=d.tip\r\norder by d.dokid desc;\r\n"
     "select s.dokstav as rbroj, a.sifra as id, a.orgsifra as sifra, a.naziv, a.jm, s.tarifa, s.stopa, s.kol, s.cena, s.iznos\r\n"
     "from (select * from kasa_stav where kid='001' and dokid='001255000001') s\r\n"
     "left outer join artikli a on a.sifra=s.sifra\r\norder by dokstav;\r\n"},
    {"issued receipts tree",
     "select datum::date as datum, sum(iznos) as iznos\r\nfrom kasa_dok\r\n"
     "where vd='255' and tip='S' and (datum>='2000-01-01 00:00:00'::timestamp and datum<='2099-12-31 23:59:59'::timestamp)\r\n"
     "group by datum::date\r\nhaving sum(iznos)>0\r\norder by datum::date;\r\n"
     "select d.kasir, k.username, k.ime, k.prezime, d.iznos\r\nfrom (select kasir, sum(iznos) as iznos\r\nfrom kasa_dok\r\n"
     "where vd='255' and tip='S' and (datum>='2000-01-01 00:00:00'::timestamp and datum<='2099-12-31 23:59:59'::timestamp) and datum::date=current_date\r\n"
     "group by kasir) d\r\nleft outer join korisnik k on k.sifra=d.kasir\r\norder by d.kasir;\r\n"
     "select dokid, broj, datum::time as vreme, iznos\r\nfrom kasa_dok\r\n"
     "where vd='258' and tip='S' and lnk_dokid='001255000001'\r\norder by broj;\r\n"
     "select r.dokstav as rbr, a.orgsifra as sifra, a.naziv::char(20) as naziv, r.kol, r.cena, r.iznos\r\n"
     "from (select * from kasa_stav where kid='001' and dokid='001255000001') r\r\n"
     "left outer join artikli a on a.sifra=r.sifra\r\norder by r.dokstav;\r\n"},
    {"goods documents",
     "select max(broj) as broj\r\nfrom dokument\r\nwhere kid='001' and objekat='001' and vd='100';\r\n"
     "insert into dokument (kid,objekat,vd,broj,datum,tip,partner,rac_broj,rac_datum,rac_valuta,napomena,owner_id,stt)"
     " values ('001','001','100','000001','17.12.2026','U','00001','R-1            ','17.12.2026','27.12.2026',"
     "'                                                            ','000000',true) returning dokid, oid;"
     "select d.kid, d.dokid, d.broj, d.vd, d.tip, d.datum, p.sifra as sifra, p.naziv::char(40) as partner, d.rac_broj, d.rac_datum, d.rac_valuta, (k.ime||' '||k.prezime)::char(30) as operater, d.owner_stamp as vreme, d.napomena::char(60) as napomena, d.stt, d.oid\r\n"
     "from (select *\r\nfrom dokument\r\nwhere kid='001'\r\nand objekat='001'\r\nand vd='100'\r\n"
     "and case when true then broj>='000001' and broj<='000009' else true end\r\n"
     "and case when false then datum>='01.12.2026' and datum<='31.12.2026' else true end\r\n"
     "and case when false then partner='00001' else true end\r\n"
     "and case -1 when 0 then stt=false when 1 then stt=true else true end\r\n ) d\r\n"
     "left outer join partneri p on p.sifra=d.partner\r\nleft outer join korisnik k on k.sifra=d.owner_id\r\norder by broj;\r\n"
     "select max(dokstav) as rbroj\r\nfrom rpromet\r\nwhere kid='001' and dokid='001100000001';\r\n"
     "insert into rpromet (kid,dokid,vd,tip,datum,sifra,ulaz,tarifa,stopa,ncena,ruc,osnovica,pdv,pcena,owner_id,fp)"
     " values ('001','001100000001','100','U','17.12.2026','000005',24.000,1,20.00,100.00,83.3333,183.3333,36.6667,220.00,'000000',true);"
     "select r.dokstav as rbroj, a.sifra as id, a.orgsifra as sifra, a.naziv, a.jm, r.tarifa as t, r.stopa, r.ulaz as kol, r.ncena, r.ulaz*r.ncena as nvred, r.ulaz*r.ruc as ruc, r.ulaz*r.pdv as pdv, r.ulaz*r.pcena as pvred, r.pcena, r.oid\r\n"
     "from (select * from rpromet where kid='001' and dokid='001100000001' ) r\r\n"
     "left outer join artikli a on a.sifra=r.sifra\r\norder by r.dokstav;\r\n"
     "update rpromet set fp=false\r\nwhere kid='001' and dokid='001100000001';\r\n"
     "select naziv, sifra from partneri\torder by naziv;"},
    {"stock book",
     "select a.sifra as id, a.orgsifra as sifra, a.naziv, a.jm, a.tarifa as t, t.stopa, coalesce(p.preneta,0) as preneta, coalesce(n.nabavka,0) as nabavka, coalesce(p.preneta,0)+coalesce(n.nabavka,0) as ukupno, coalesce(p.preneta,0)+coalesce(n.nabavka,0)-coalesce(i.prodaja,0) as zaliha, coalesce(i.prodaja,0) as prodaja, a.cena, case when a.tip='P' then coalesce(i.prodaja,0)*a.cena else 0 end as pice, case when a.tip='H' then coalesce(i.prodaja,0)*a.cena else 0 end as hrana, coalesce(n.nabavka,0)*a.cena as vrednost\r\n"
     "from (select * from artikli where tip in ('H','P') )a\r\n"
     "left outer join tarife t on t.sifra=a.tarifa\r\n"
     "left outer join (select sifra, sum(ulaz-izlaz) as preneta\r\nfrom rpromet\r\n"
     "where kid='001' and case when false then datum<'17.12.2026' else datum<'17.12.2026' end and case 1 when 0 then fp=false when 1 then fp=true else true end\r\n"
     "group by sifra) p on p.sifra=a.sifra\r\n"
     "left outer join (select sifra, sum(ulaz) as nabavka\r\nfrom rpromet\r\n"
     "where kid='001' and tip='U' and case when false then datum>='17.12.2026' and datum<='17.12.2026' else datum='17.12.2026' end and case 1 when 0 then fp=false when 1 then fp=true else true end\r\n"
     "group by sifra) n on n.sifra=a.sifra\r\n"
     "left outer join (select sifra, sum(izlaz) as prodaja\r\nfrom rpromet\r\n"
     "where kid='001' and tip='I' and case when false then datum>='17.12.2026' and datum<='17.12.2026' else datum='17.12.2026' end and case 1 when 0 then fp=false when 1 then fp=true else true end\r\n"
     "group by sifra) i on i.sifra=a.sifra\r\n"
     "where p.preneta is not null or n.nabavka is not null or i.prodaja is not null\r\n"
     "order by a.orgsifra;\r\n"},
};

// The lookups of the entity editor, one search and one return per kind.
const Statement kLookups[] = {
    {"N", "select 'Bez analitike'::char(20) as naziv, ''::bpchar as id;"
          "select ''::bpchar as sifra, 'Bez analitike'::char(20) as naziv;"},
    {"B", "select sifra, naziv, adresa, mesto, 'ID:'||sifra as id\r\nfrom banke\r\n"
          "where 'ID:'||sifra='x' or sifra='x' or to_ascii(naziv) ilike to_ascii('%'||'x'||'%')\r\norder by sifra;\r\n"
          "select 'ID:'||sifra as sifra, naziv, adresa, mesto\r\nfrom banke\r\nwhere 'ID:'||sifra='ID:160';\r\n"},
    {"M", "select sifra, naziv, adresa, mesto, 'ID:'||sifra as id\r\nfrom magacini\r\n"
          "where klijent='001' and ('ID:'||sifra='x' or sifra='x' or to_ascii(naziv) ilike to_ascii('%'||'x'||'%'))\r\norder by sifra;\r\n"
          "select 'ID:'||sifra as sifra, naziv, adresa, mesto\r\nfrom magacini\r\nwhere klijent='001' and 'ID:'||sifra='ID:001';\r\n"},
    {"F", "select sifra::bpchar as sifra, naziv, stopa, 'ID:'||sifra::bpchar as id\r\nfrom tarife\r\n"
          "where 'ID:'||sifra::bpchar='x' or sifra::bpchar='x' or to_ascii(naziv) ilike to_ascii('%'||'x'||'%')\r\norder by sifra;\r\n"
          "select 'ID:'||sifra::bpchar as sifra, naziv\r\nfrom tarife\r\nwhere 'ID:'||sifra::bpchar='ID:1';\r\n"},
    {"P", "select naziv, sifra, pib, adresa, mesto, 'ID:'||sifra as id\r\nfrom partneri\r\n"
          "where 'ID:'||sifra='x' or sifra='x' or pib='x' or mb='x' or to_ascii(naziv) ilike to_ascii('%'||'x'||'%')\r\n"
          "order by oem2ansi(naziv);\r\n"
          "select 'ID:'||sifra as sifra, pib, naziv, adresa, mesto, rb, mb, sd, pdv_zona, pdv_obv, tip\r\nfrom partneri\r\n"
          "where 'ID:'||sifra='ID:00017';\r\n"},
    {"K", "select (k.naziv||' ('||m.naziv||')')::char(50) as naziv, k.sifra, k.pib, k.objekat, k.tip, ('ID:'||k.sifra)::char(15) as id\r\n"
          "from (select *\r\nfrom komitenti\r\n"
          "where klijent='001' and ('ID:'||sifra='x' or sifra='x' or pib='x' or to_ascii(naziv) ilike to_ascii('%'||'x'||'%')) ) k\r\n"
          "left outer join adr_mesta m on m.drzava=k.drzava and m.sifra=k.mesto\r\norder by oem2ansi(k.naziv);\r\n"
          "select 'ID:'||sifra as sifra, pib, naziv\r\nfrom komitenti\r\nwhere klijent='001' and 'ID:'||sifra='ID:1';\r\n"},
    {"R", "select (ime||' '||prezime)::char(40) as naziv, sifra, jmbg, pol, 'ID:'||sifra as id\r\nfrom radnici\r\n"
          "where klijent='001' and ('ID:'||sifra='x' or sifra='x' or jmbg='x' or to_ascii(ime||' '||prezime) ilike to_ascii('%'||'x'||'%'))\r\n"
          "order by oem2ansi(ime||' '||prezime);\r\n"
          "select 'ID:'||sifra as sifra, (ime||' '||prezime)::char(40) as naziv, jmbg, pol\r\nfrom radnici\r\n"
          "where klijent='001' and 'ID:'||sifra='ID:1';\r\n"},
    {"E", "select naziv, sifra, 'ID:'||sifra as id\r\nfrom mp\r\n"
          "where klijent='001' and ('ID:'||sifra='x' or sifra='x' or to_ascii(naziv) ilike to_ascii('%'||'x'||'%'))\r\norder by sifra;\r\n"
          "select 'ID:'||sifra as sifra, naziv\r\nfrom mp\r\nwhere klijent='001' and 'ID:'||sifra='ID:1';\r\n"},
    {"T", "select (rn_banka||'-'||rn_racun||'-'||rn_kb)::char(20) as naziv, sifra, banka, csd, konto, 'ID:'||sifra as id\r\nfrom tekuci\r\n"
          "where entitet='I' and id='001' and tip='0' and ('ID:'||sifra='x' or sifra='x' or (rn_banka||'-'||rn_racun||'-'||rn_kb) ilike '%'||'x'||'%')\r\n"
          "order by rn_banka, rn_racun, rn_kb;\r\n"
          "select 'ID:'||sifra as sifra, (rn_banka||'-'||rn_racun||'-'||rn_kb)::char(20) as naziv, banka, csd, konto\r\nfrom tekuci\r\n"
          "where entitet='I' and id='001' and tip='0' and 'ID:'||sifra='ID:1';\r\n"},
    {"L", "select naziv, sifra, banka, csd, konto, 'ID:'||sifra as id\r\nfrom tekuci\r\n"
          "where entitet='I' and id='001' and tip='1' and ('ID:'||sifra='x' or sifra='x' or naziv ilike '%'||'x'||'%')\r\norder by sifra;\r\n"
          "select 'ID:'||sifra as sifra, naziv::char(20) as naziv, banka, csd, konto\r\nfrom tekuci\r\n"
          "where entitet='I' and id='001' and tip='1' and 'ID:'||sifra='ID:1';\r\n"},
    {"S", "select naziv, sifra, invbroj, 'ID:'||sifra as id\r\nfrom sredstva\r\n"
          "where klijent='001' and ('ID:'||sifra='x' or sifra='x' or invbroj='x' or to_ascii(naziv) ilike to_ascii('%'||'x'||'%'))\r\n"
          "order by oem2ansi(naziv);\r\n"
          "select 'ID:'||s.sifra as sifra, s.naziv, s.invbroj, s.tarifa, s.stopa as amrtprc, g.kto as konto, g.kto_amrt as ktoamrt, g.kto_ispr as ktoispr, t.stopa as porprc\r\n"
          "from (select * from sredstva where klijent='001' and 'ID:'||sifra='ID:1') s\r\n"
          "left outer join sredstva_grupa g on g.sifra=s.grupa\r\nleft outer join sredstva_stope t on t.sifra=s.portar;\r\n"},
    {"V", "select naziv, (grupa||sifra) as sifra, ('ID:'||grupa||sifra) as id\r\nfrom jprihod\r\n"
          "where ('ID:'||grupa||sifra)='x'\r\nor (grupa||sifra)='x'\r\n"
          "or to_ascii(naziv) ilike to_ascii('%'||'x'||'%')\r\n"
          "or (grupa||sifra) in (select id from tekuci where entitet='V' and tip='0' and (rn_banka||'-'||rn_racun||'-'||rn_kb) like '%'||'x'||'%')\r\n"
          "order by oem2ansi(naziv);\r\n"
          "select ('ID:'||grupa||sifra) as sifra, naziv\r\nfrom jprihod\r\nwhere ('ID:'||grupa||sifra)='ID:840711';\r\n"},
};

// GoogleTest builds a new object of this class for each TEST_F, so the two tests have a database
// each, while the entries of one table share theirs. The entries are kept apart by the rollback in
// run(). For example, "settling" and "on the house" both hand order 001258000003 to porudzbina,
// one as paid with 280.00 in the first amount and one with 280.00 in the last; each of them starts
// from the order as the fixture left it, still open.
class Statements : public ::testing::Test
{
protected:
    // Runs before each test body. The ASSERT macros return from this function at the first
    // failure, and GoogleTest does not run the body after a fatal failure in SetUp. That is why
    // run() can use m_db without testing it for null, and why a new preparation step belongs here
    // as an ASSERT: with an EXPECT the body would go on over incomplete data, and nearly the whole
    // table could fail for one cause.
    void SetUp() override
    {
        KELVORA_REQUIRE_DB();
        // Comes after the macro above, so that no database is created before that check has let
        // the test go on.
        m_db = std::make_unique<TestDatabase>();
        // Has to precede the first exec, since the rows below need a database that exists.
        ASSERT_TRUE(m_db->created());
        // Sent without begin and rollback, so these rows stay for all entries of the test. The
        // sums fit: items of 2 x 150 = 300 and 1 x 850 = 850 equal the amounts of orders
        // 001258000001 and 001258000002, and together they make the 1150.00 handed to porudzbina,
        // which settles both as one receipt. Order 001258000003 over 280 is left out of that call
        // and stays open for the moving and settling entries. The entries write these keys and
        // amounts out, so a change in the fixture has to be carried into them.
        ASSERT_TRUE(m_db->exec(std::string(kSession) + kFixture));
    }

    // Each statement on its own and undone afterwards, so that none depends on another.
    void run(const Statement &s) const
    {
        // The trace lasts until this call returns, so a failure carries the label of its own entry
        // and not that of an earlier one.
        SCOPED_TRACE(s.where);
        // The settings are repeated inside the transaction because a SET is undone by the rollback
        // too; each entry therefore starts with the same role, search_path and datestyle. Success
        // of the batch is the whole check: no rows are compared, so a select that finds nothing
        // passes. As there is no commit, a constraint deferred to commit time would not be tested
        // here; those checked with the statement are. EXPECT lets the loop go on after a rejected
        // entry, so one run lists all of them.
        EXPECT_TRUE(m_db->exec(std::string("begin;\n") + kSession + s.sql + "\nrollback;\n")) << s.where;
    }

    // Null until SetUp creates the database, then owned by the fixture object and destroyed with
    // it after the test body. Being a pointer, it lets the construction wait for the check at the
    // top of SetUp, which a plain member would run ahead of. The const of run() covers the pointer
    // and not the database behind it, so exec can still be called there.
    std::unique_ptr<TestDatabase> m_db;
};

// Acceptance also covers NULLs and rules inside the statements. "settings: synchronisation" writes
// NULL to the firm's name, address and numbers, which is what a master lookup yields for an outlet
// without its firm, so these columns must allow it. "move: orders and counters" takes one order
// and 280.00 from table 2 of area 1 and adds them to table 1 of area 2. It tests (porudzbina-1)=0
// and not porudzbina=0, because an UPDATE reads the old values of the row: the waiter is cleared
// when the last order leaves.
TEST_F(Statements, OfTheProgramAreAccepted)
{
    // The order of the table has no effect on the outcome, and an entry cannot prepare data for
    // the next one. "receipt: numbering" does not see what "receipt: new articles" put into
    // fp_artikli, and "order screen: items" asks for order 001258000004, which the fixture does
    // not have. A step that needs earlier rows must bring them in its own text. The goods
    // documents entry does so: its item of 24 pieces is inserted first, and the select after it
    // works out 24 x 100.00 = 2400 as nvred and 24 x 220.00 = 5280 as pvred.
    for (const Statement &s : kStatements)
        run(s);
}

// In an entry such as B, the first statement searches by the typed text, here x: it is compared
// with 'ID:' plus the code, with the bare code, and with any part of the name. Each hit carries an
// id of that 'ID:' form, and the second statement fetches one row by such an id, so both must
// build it alike. Kind V builds it from grupa and sifra together, as in ID:840711. Kinds T and L
// read the same table tekuci and differ by tip, 0 or 1. Kind N reads no table and answers with
// constants.
TEST_F(Statements, OfTheEntityLookupAreAccepted)
{
    // The entries lean on the database's types and encoding. Kind F casts sifra to bpchar before
    // comparing it, so that typed text like x need not be a number. The searches by name put both
    // sides through to_ascii, which PostgreSQL supports for WIN1250 but not for UTF8, so a
    // database in another encoding could reject these entries although tables and columns are
    // right. Both statements of a kind go in one batch, so a failure names the kind, not which of
    // the two was rejected.
    for (const Statement &s : kLookups)
        run(s);
}

} // namespace
