#pragma once

// The lines of the order being taken. Every line lives in kasa_stav from the
// moment it is taken: appended, changed and deleted there at once through the
// data set, under the order key. The running total follows every write.

#include "core/tquery.h"
#include "dravlink/decimal.h"
#include "dravlink/tpgtable.h"
#include "dravlink/value.h"
#include "waiter/article_search.h"

#include <functional>
#include <string>
#include <string_view>

namespace kelvora {

// The amount of a line: the quantity as stored (three decimals) times the price
// as stored (two decimals), rounded to two decimals, so that kol x cena = iznos
// holds for the stored row.
dravlink::Decimal lineAmount(const dravlink::Decimal &quantity, const dravlink::Decimal &price);

// What a search line did to the order.
enum class SearchLineResult {
    NoSearch,  // nothing to look for after the quantity: no line
    NotFound,  // no such article: the screen raises the invalid-article alarm
    Failed,    // the lookup failed and has been shown (a lost connection): no line, no alarm
    Cancelled, // the pick list was cancelled: no line
    Refused,   // the database refused the line: the order is unchanged
    Appended,  // the line is the last, current row
};

class OrderLines
{
public:
    // The lines stored under the order key `dokId` for SysPos:Kli_Sifra. Nothing
    // is read before Create.
    explicit OrderLines(std::string dokId);
    ~OrderLines();
    OrderLines(const OrderLines &) = delete;
    OrderLines &operator=(const OrderLines &) = delete;

    // The item query: rbr (dokstav), sifra (the article's till code), naziv (cut
    // to 15), pnaziv, jm, kol, cena, iznos and oid, in line order; "#OID" lets
    // the data set re-read one row.
    static TQueryPtr itemQuery(const dravlink::Value &klijent, const std::string &dokId);

    // Reads the lines already stored under the key (an order whose header was
    // never written leaves some) and makes their sum the total.
    void Create();
    // Releases the rows; the lines stay in the database.
    void Destroy();

    const std::string &DokId() const { return m_dokId; }
    const TQueryPtr &Qry() const { return m_qry; }
    // The data set a grid shows; it does not tell the grid of changes, so the
    // caller redraws after each change below.
    const dravlink::TPgTablePtr &Ds() const { return m_ds; }

    // The running total, rounded to two decimals at every assignment.
    const dravlink::Decimal &GetIznos() const { return m_iznos; }
    dravlink::Decimal SetIznos(const dravlink::Decimal &iznos);
    // Called with the new total at every assignment (the total label).
    std::function<void(const dravlink::Decimal &)> IznosChanged;

    // Writes a line of `quantity` of the article (kid, dokid, magacin, today's
    // date, the article's key, tax rate and price, kol, iznos, stt_rob) and makes
    // it the last, current row; the total grows by its amount. False when the
    // database refused it or the quantity is no line quantity: nothing changed.
    bool Append(const Article &article, const dravlink::Decimal &quantity);
    // The search field's Enter: reads the line, looks the article up (several go
    // to `choose`) and appends it with the line's quantity.
    SearchLineResult TakeSearchLine(std::string_view line, const ArticleChooser &choose);
    // One more of the current line. False on an order without lines, when the
    // quantity would pass maxLineQuantity() or when the write was refused.
    bool IncrPlus();
    // One fewer of the current line, only while its quantity is above 1.
    bool IncrMinus();
    // Deletes the current line without asking; the next line becomes current.
    bool Storno();
    // Deletes every line of the order when `confirm` agrees; it is asked only
    // when there are lines. The total becomes 0.
    bool StornoSve(const std::function<bool()> &confirm);

private:
    bool changeQuantity(const dravlink::Decimal &delta);
    dravlink::Decimal currentAmount() const;

    std::string m_dokId;
    TQueryPtr m_qry;
    dravlink::TPgTablePtr m_ds;
    dravlink::Decimal m_iznos;
};

// The question StornoSve's caller asks: ALERTBOX with the order screen as owner.
inline constexpr const char *StornoSveTitle = "Paznja";
inline constexpr const char *StornoSveText = "Ponistiti racun ?";
// Buttons "Ne" and "Da"; only "Da" (button 2) cancels the order.

} // namespace kelvora
