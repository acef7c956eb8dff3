#pragma once

// The record of a fiscal daily report: the drivers whose devices close their day
// with totals hand them to DBIZVESTAJ, which keeps one kasa_report row with the
// totals and one till document of kind "250" that gives the record its key.

#include "core/ttype.h"
#include "dravlink/value.h"

namespace kelvora::fiscal {

// A report record with the seventeen names at the values a driver starts from,
// in this order: Datum (the empty date), Vreme ("00:00:00"), Broj (the device's
// number of the report), Iznos, Gotovina, Cek, Kartica and T0 .. T9 (turnover by
// the device's tax group), all 0. The driver then overwrites what its device
// returns, amounts with 2 decimals.
TTypePtr newIzvestajRecord();

// Stores one daily report, given as the record's GetData pairs (names compared
// without regard to case). The key is the till code, "250" and the highest
// number of this client's and till's daily reports plus one, six digits. The
// kasa_dok header and the kasa_report row are written together or not at all;
// the database library shows a refused statement. When the highest number
// cannot be read nothing is written and the user is told.
// Reads SysPos:Kli_Sifra, Pos_Sifra, Obj_Sifra, Master_Persist and SysUsr:Sifra.
void DBIZVESTAJ(const dravlink::NamedValues &aPairs);

} // namespace kelvora::fiscal
