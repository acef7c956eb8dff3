#include "waiter/till_documents.h"

#include "core/number_utils.h"
#include "core/tquery.h"
#include "dravlink/statements.h"
#include "app/appsys.h"

namespace kelvora {

using dravlink::Decimal;
using dravlink::Value;

namespace {

const char *const CrLf = "\r\n";

// The highest broj of the kind, Nil when it could not be read.
Value highestNumber(const Value &klijent, const Value &objekat, std::string_view vd)
{
    TQueryPtr query = TQuery::New();
    query->Query = std::string("select max(broj) from kasa_dok") + CrLf
                   + "where kid=$KLIJENT and objekat=$OBJEKAT and vd=$VD;" + CrLf;
    query->set("KLIJENT", klijent);
    query->set("OBJEKAT", objekat);
    query->set("VD", std::string(vd));
    return dravlink::PGGET(Value(query));
}

} // namespace

std::string documentNumberText(int64_t number)
{
    std::string digits = std::to_string(number);
    if (digits.size() < 6)
        digits.insert(0, 6 - digits.size(), '0');
    return digits;
}

std::string documentKey(std::string_view objekat, std::string_view vd, int64_t number)
{
    std::string key(objekat);
    if (key.size() < 3)
        key.append(3 - key.size(), ' ');
    return key + std::string(vd) + documentNumberText(number);
}

std::string documentNumberOfKey(std::string_view key)
{
    return std::string(key.size() > 6 ? key.substr(key.size() - 6) : key);
}

std::string formatDocumentKey(std::string_view key)
{
    std::string padded(key.substr(0, 12));
    padded.append(12 - padded.size(), ' ');
    return padded.substr(0, 3) + "-" + padded.substr(3, 3) + "-" + padded.substr(6, 6);
}

NewDocumentKey nextDocumentKey(const Value &klijent, const Value &objekat, std::string_view vd)
{
    NewDocumentKey result;
    const Value highest = highestNumber(klijent, objekat, vd);
    if (highest.isNil() || highest.isArray()) {
        result.failure = DocumentKeyFailure::NotRead;
        return result;
    }
    const Decimal stored = highest.isText() ? STRTONUM(highest.toText()) : highest.toNumber();
    const int64_t next = stored.toInt64() + 1;
    if (next > MaxDocumentNumber) {
        result.failure = DocumentKeyFailure::Exhausted;
        return result;
    }
    result.key = documentKey(objekat.toText(), vd, next);
    return result;
}

NewOrderKey nextOrderKey()
{
    const TTypePtr pos = SysPos();
    const NewDocumentKey taken = nextDocumentKey(pos->get("Kli_Sifra"), pos->get("Pos_Sifra"), VdPorudzbina);
    NewOrderKey result;
    switch (taken.failure) {
    case DocumentKeyFailure::None:
        result.key = taken.key;
        break;
    case DocumentKeyFailure::NotRead:
        result.message = std::string("Broj porudzbine nije procitan !") + CrLf + "Porudzbina nije otvorena.";
        break;
    case DocumentKeyFailure::Exhausted:
        result.message = std::string("Brojevi porudzbina su potroseni !") + CrLf + "Porudzbina nije otvorena.";
        break;
    }
    return result;
}

} // namespace kelvora
