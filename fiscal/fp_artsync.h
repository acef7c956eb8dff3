#pragma once

// The article side of every driver's receipt: the mirror fp_artikli (this till's
// rows: each till's device has a memory of its own) and the device's article
// memory brought in step with the receipt's articles
// (FpArtSync), and the receipt's sale lines read once and checked before
// anything of the receipt goes to the device.
//
// Each statement runs once per receipt and each row is written back by its oid,
// so a receipt's work grows with its lines, not with their square.

#include "core/tquery.h"
#include "dravlink/decimal.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kelvora::fiscal {

class SaleProgress;

// The statements. KLIJENT (SysPos:Kli_Sifra) and DOKID are set.
enum class FpArtSyncStatement {
    NewArticles,  // insert the receipt's article names the mirror lacks
    WithoutPlu,   // mirror rows of the receipt's names without a PLU, ncena the receipt's price
    PriceChanged, // mirror rows with a PLU whose price differs from the receipt's (ncena)
    SaleLines,    // plu, naziv, tarifa, jm, kol, cena, sifra, scena (the line's price), orgsifra of each
                  // sale line, in the receipt's order
};
TQueryPtr fpArtSyncQuery(FpArtSyncStatement statement, const std::string &dokId);

// The highest PLU number in use on this till's device (0 when none).
extern const char *const FpArtSyncNextPlu;

// The device's article commands: each answers true when the device took it.
struct FpArticleCommands
{
    // A new article: PLU, name (852), unit, tax group, price.
    std::function<bool(int64_t, const std::string &, const std::string &, int64_t, const dravlink::Decimal &)> add;
    // A new price of an article the device holds: PLU, price.
    std::function<bool(int64_t, const dravlink::Decimal &)> price;
    // Whether a numbered row is marked as programmed (stt): a device was written.
    bool marksProgrammed = true;
};

// New names into the mirror; each mirror row of the receipt's names without a
// PLU gets the next free number and is programmed once (plu, cena and stt
// written only when the device took it); each changed price is programmed once
// (cena written only when the device took it). Moves the progress's Articles and
// Prices bars row by row. Stops at the first article the device refuses (or whose
// number the mirror could not keep) and gives the message naming it; empty when
// every row was taken.
// beforeProgramming, when given, runs once the mirror holds every name and before
// anything goes to the device; a message from it stops the synchronisation.
std::string FpArtSync(SaleProgress &window, const std::string &dokId, const FpArticleCommands &device,
                      const std::function<std::string()> &beforeProgramming = {});

// One sale line as the device gets it.
struct FpSaleLine
{
    int64_t plu = 0;      // 0: no mirror row with a number
    int tarifa = -1;      // device tax group; -1: none
    dravlink::Decimal kol;
    dravlink::Decimal cena; // the line's own price on the receipt
    std::string jm;         // the mirror row's unit
    std::string naziv;    // the article's name, or its code when it has none
    std::string orgsifra; // the article's till code, as stored
    bool known = false;   // the code is in the catalogue
};

// The receipt's sale lines in its order; false when they could not be read.
bool fpSaleLines(const std::string &dokId, std::vector<FpSaleLine> &lines);

// Why the receipt cannot go to a device with taxGroups tax groups (0 ..
// taxGroups - 1), naming the first line's article that has no device tax group
// or, when needPlu, no PLU; empty when every line can be sent.
std::string fpSaleLineProblem(const std::vector<FpSaleLine> &lines, int taxGroups, bool needPlu);

} // namespace kelvora::fiscal
