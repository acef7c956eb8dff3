#pragma once

// Till documents: their kinds, their twelve-character keys (till code, kind,
// six-digit number) and the next number of a kind.

#include "dravlink/value.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kelvora {

// Document kinds (kasa_dok.vd).
inline constexpr std::string_view VdPorudzbina = "258"; // order
inline constexpr std::string_view VdRacun = "255";      // receipt
inline constexpr std::string_view VdIzvestaj = "250";   // record of a fiscal daily report

// Numbers have six digits.
inline constexpr int64_t MaxDocumentNumber = 999999;

// The number as six digits, left-padded with "0": 42 gives "000042".
std::string documentNumberText(int64_t number);

// Till code, kind and six-digit number. A till code shorter than three
// characters keeps its three places with blanks, as the database forms the key.
std::string documentKey(std::string_view objekat, std::string_view vd, int64_t number);

// The number part of a key: its last six characters.
std::string documentNumberOfKey(std::string_view key);

// A key as the waiter station shows it, through "@R XXX-XXX-XXXXXX":
// "001258000123" gives "001-258-000123".
std::string formatDocumentKey(std::string_view key);

// Why a new key could not be taken.
enum class DocumentKeyFailure {
    None,
    NotRead,   // the highest stored number could not be read (the library has shown why)
    Exhausted, // the kind has used up its six digits
};

struct NewDocumentKey
{
    std::string key; // twelve characters; empty on failure
    DocumentKeyFailure failure = DocumentKeyFailure::None;

    bool ok() const { return failure == DocumentKeyFailure::None; }
};

// The key of a new document of kind vd, taken by the database: never a number
// taken before, by any station, also when its document was never written.
NewDocumentKey nextDocumentKey(const dravlink::Value &klijent, const dravlink::Value &objekat,
                               std::string_view vd);

// The key of the order a waiter opens on a table (SysPos:Kli_Sifra, Pos_Sifra): an
// interrupted order of that table (its lines were written but its station stopped
// before the header), else a new number. The connection holds the order until
// releaseOrder. On failure `message` says why, for a box titled OrderKeyErrorTitle;
// the order screen then does not open.
struct NewOrderKey
{
    std::string key;
    std::string message; // CP852, lines separated by CR LF; empty when the key was taken

    bool ok() const { return message.empty(); }
};
inline constexpr const char *OrderKeyErrorTitle = "Greska";
NewOrderKey openOrderKey(const dravlink::Value &reon, const dravlink::Value &sto);
// Holds the order again on a new connection; false when another station holds it.
bool holdOrder(std::string_view dokId);
// Gives up the order: another station may take it up; an order without lines is forgotten.
void releaseOrder(std::string_view dokId);

} // namespace kelvora
