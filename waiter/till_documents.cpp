/*
 * Takes order and document keys from database functions, holds and releases orders there, and
 * converts keys to and from their parts. Both ways of taking a key run through takenKey and
 * documentKeyOf, which sort the answer into a key or a failure; for orders, orderKeyResult then
 * turns a failure into the message shown to the waiter. No key is counted up here: the numbering
 * stays with the database.
 */
#include "waiter/till_documents.h"

#include "core/codepage.h"
#include "core/number_utils.h"
#include "core/tquery.h"
#include "dravlink/statements.h"
#include "app/appsys.h"
#include "core/text_utils.h"

namespace kelvora {

using dravlink::Decimal;
using dravlink::Value;

namespace {

// A key the database gives, as text; Nil when the statement failed, "" when the
// kind has used up its numbers.
Value takenKey(const TQueryPtr &query)
{
    const Value key = dravlink::PGGET(Value(query));
    // An array is no key; as Nil it becomes NotRead in documentKeyOf.
    return key.isArray() ? Value() : key;
}

NewDocumentKey documentKeyOf(const Value &taken)
{
    NewDocumentKey result;
    // The type is tested before the content, so a failed read is not reported as used-up numbers.
    if (!taken.isText())
        result.failure = DocumentKeyFailure::NotRead;
    else if (taken.toText().empty())
        result.failure = DocumentKeyFailure::Exhausted;
    else
        result.key = taken.toText();
    return result;
}

} // namespace

std::string documentNumberText(int64_t number)
{
    std::string digits = std::to_string(number);
    // Guards the unsigned subtraction; a number of six or more digits stays whole.
    if (digits.size() < 6)
        digits.insert(0, 6 - digits.size(), '0');
    return digits;
}

std::string documentKey(std::string_view objekat, std::string_view vd, int64_t number)
{
    std::string key(objekat);
    // Till code "1" with kind "258" and number 42 gives "1  258000042", so the kind still starts
    // at the fourth character.
    if (key.size() < 3)
        key.append(3 - key.size(), ' ');
    return key + std::string(vd) + documentNumberText(number);
}

std::string documentNumberOfKey(std::string_view key)
{
    // A key of six characters or fewer is returned whole, since size() - 6 would wrap.
    return std::string(key.size() > 6 ? key.substr(key.size() - 6) : key);
}

std::string formatDocumentKey(std::string_view key)
{
    std::string padded(key.substr(0, 12));
    // The padding lets a short key pass the substr calls below, which throw when they start beyond
    // the end.
    padded.append(12 - padded.size(), ' ');
    return padded.substr(0, 3) + "-" + padded.substr(3, 3) + "-" + padded.substr(6, 6);
}

NewDocumentKey nextDocumentKey(const Value &klijent, const Value &objekat, std::string_view vd)
{
    TQueryPtr query = TQuery::New();
    query->Query = std::string("select coalesce(funkcije.take_document_key('kasa_dok',$KLIJENT,$OBJEKAT,$VD),'');")
                   + text::CrLf;
    query->set("KLIJENT", klijent);
    query->set("OBJEKAT", objekat);
    query->set("VD", std::string(vd));
    return documentKeyOf(takenKey(query));
}

// NewOrderKey::ok() looks only at the message, so every failure needs a case that sets one;
// otherwise it would pass as success with an empty key.
NewOrderKey orderKeyResult(const NewDocumentKey &taken)
{
    NewOrderKey result;
    switch (taken.failure) {
    case DocumentKeyFailure::None:
        result.key = taken.key;
        break;
    case DocumentKeyFailure::NotRead:
        result.message = cp852("Broj porudžbine nije pročitan !") + text::CrLf + cp852("Porudžbina nije otvorena.");
        break;
    case DocumentKeyFailure::Exhausted:
        result.message = cp852("Brojevi porudžbina su potrošeni !") + text::CrLf + cp852("Porudžbina nije otvorena.");
        break;
    }
    return result;
}

NewOrderKey openOrderKey(const Value &reon, const Value &sto)
{
    const TTypePtr pos = SysPos();
    TQueryPtr query = TQuery::New();
    // The table and the waiter go along with the till, as the database function picks the order
    // itself.
    query->Query = std::string("select coalesce(funkcije.open_order($KLIJENT,$OBJEKAT,$REON,$STO,$KASIR),'');") + text::CrLf;
    query->set("KLIJENT", pos->get("Kli_Sifra"));
    query->set("OBJEKAT", pos->get("Pos_Sifra"));
    query->set("REON", reon);
    query->set("STO", sto);
    query->set("KASIR", SysUsr()->get("Sifra"));
    return orderKeyResult(documentKeyOf(takenKey(query)));
}

bool holdOrder(std::string_view dokId)
{
    TQueryPtr query = TQuery::New();
    query->Query = std::string("select funkcije.hold_order($KLIJENT,$DOKID);") + text::CrLf;
    query->set("KLIJENT", SysPos()->get("Kli_Sifra"));
    query->set("DOKID", std::string(dokId));
    return dravlink::PGGET(Value(query)).toBool();
}

void releaseOrder(std::string_view dokId)
{
    TQueryPtr query = TQuery::New();
    query->Query = std::string("select funkcije.release_order($KLIJENT,$DOKID);") + text::CrLf;
    query->set("KLIJENT", SysPos()->get("Kli_Sifra"));
    query->set("DOKID", std::string(dokId));
    dravlink::PGEXEC(Value(query));
}

} // namespace kelvora
