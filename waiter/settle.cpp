/*
 * Turns a table's open orders into one receipt and follows it to paper. readOrderList copies the
 * list into plain rows, markedOrders or ordersToSettle picks keys from them, and settleTable runs
 * the rest: settleOrders has the database make the receipt, whose key then drives the final bill
 * and the fiscal device. An empty key means there is no receipt and ends the chain. Client, till
 * and waiter are read from SysPos and SysUsr during the call, so both must be filled before a
 * settlement starts. The opener of the receipt review is separate state that takes no part in this
 * path.
 */
#include "waiter/settle.h"

#include "core/codepage.h"
#include "core/tquery.h"
#include "dravlink/statements.h"
#include "fiscal/fp_driver.h"
#include "core/number_picture.h"
#include "fiscal/fp_recovery.h"
#include "fiscal/fp_state.h"
#include "platform/kill_point.h"
#include "gui/prompt.h"
#include "app/appsys.h"
#include "waiter/ticket_text.h"
#include "waiter/till_documents.h"
#include "core/text_utils.h"

#include <string_view>

using dravlink::Decimal;
using dravlink::Value;

namespace kelvora {

namespace {

using text::CrLf;

std::string setting(const char *name)
{
    return SysPos()->get(name).toText();
}

// The list is an array literal: a quote or backslash inside a key would end it early.
std::string arrayElement(std::string_view key)
{
    std::string element = "\"";
    for (const char c : key) {
        // Every element is quoted, so commas, braces and blanks in a key need no escape; only
        // these two characters do. The key a"b becomes "a\"b".
        if (c == '"' || c == '\\')
            element += '\\';
        element += c;
    }
    element += '"';
    return element;
}

} // namespace

std::vector<OpenOrder> readOrderList(dravlink::DataSet &orders)
{
    std::vector<OpenOrder> list;
    // Positions count from 1, and 0 stands for a missing column. Without dokid there is no key to
    // settle by and the result is empty; without iznos the amounts keep their default, and without
    // sel no row counts as marked.
    const int sel = orders.ColPos("sel");
    const int dokid = orders.ColPos("dokid");
    const int iznos = orders.ColPos("iznos");
    if (orders.Empty() || dokid == 0)
        return list;
    // Read through cell(), so the list's current row never moves.
    for (int row = 1; row <= orders.RowCount(); ++row) {
        OpenOrder order;
        order.dokid = orders.cell(row, dokid).toText();
        order.iznos = iznos > 0 ? orders.cell(row, iznos).toNumber() : Decimal();
        order.sel = sel > 0 && orders.cell(row, sel).toBool();
        list.push_back(std::move(order));
    }
    return list;
}

OrderPick markedOrders(const std::vector<OpenOrder> &orders)
{
    OrderPick pick;
    for (const OpenOrder &order : orders) {
        if (!order.sel)
            continue;
        pick.keys.push_back(order.dokid);
        pick.amount += order.iznos;
    }
    return pick;
}

OrderPick ordersToSettle(const std::vector<OpenOrder> &orders)
{
    OrderPick pick = markedOrders(orders);
    // A marked order worth 0 still gives a key, and that key keeps the pick from growing to the
    // whole list. With orders of 100, 250 and 50, marking the second takes 250 alone, while
    // marking none takes all three, 400. An empty list stays an empty pick.
    if (pick.amount.isZero() && pick.keys.empty()) {
        for (const OpenOrder &order : orders) {
            pick.keys.push_back(order.dokid);
            pick.amount += order.iznos;
        }
    }
    return pick;
}

std::string porudzbinaList(const std::vector<std::string> &keys)
{
    std::string list = "{";
    for (size_t i = 0; i < keys.size(); ++i) {
        // Commas go only between elements, so no keys give {} and a single key has no comma.
        if (i > 0)
            list += ',';
        list += arrayElement(keys[i]);
    }
    list += '}';
    return list;
}

std::string callPorudzbina(const PorudzbinaArgs &args)
{
    TQueryPtr query = TQuery::New();
    query->Query = "select porudzbina($KLIJENT,$OBJEKAT,$REON,$STO,$KONOBAR,$GOT,$CEK,$KRE,$OST,$LISTA,$FP) as dokid;\r\n";
    query->SetNoIVar("KLIJENT", args.klijent);
    query->SetNoIVar("OBJEKAT", args.objekat);
    query->SetNoIVar("REON", args.table.reon);
    query->SetNoIVar("STO", args.table.sto);
    query->SetNoIVar("KONOBAR", args.konobar);
    query->SetNoIVar("GOT", args.got);
    query->SetNoIVar("CEK", args.cek);
    query->SetNoIVar("KRE", args.kre);
    query->SetNoIVar("OST", args.ost);
    // All keys travel as one array text, so the call has the same eleven parameters however many
    // orders are taken.
    query->SetNoIVar("LISTA", porudzbinaList(args.keys));
    query->SetNoIVar("FP", args.fp);
    // Trimming turns a blank result into the empty key that callers test for.
    return std::string(trimBlanks(dravlink::PGGET(Value(query)).toText()));
}

// Of the pick only the keys go on. Its amount is not sent: the sums are the payment record's Got,
// Cek and Kre.
PorudzbinaArgs settlementArgs(const TableRef &table, const OrderPick &orders, const TType &placanje,
                              bool fiscal)
{
    PorudzbinaArgs args;
    args.klijent = setting("Kli_Sifra");
    args.objekat = setting("Pos_Sifra");
    args.table = table;
    args.konobar = std::string(trimBlanks(SysUsr()->get("Sifra").toText()));
    args.got = placanje.GetNoIVar("Got").toNumber();
    args.cek = placanje.GetNoIVar("Cek").toNumber();
    args.kre = placanje.GetNoIVar("Kre").toNumber();
    args.ost = 0;
    args.keys = orders.keys;
    args.fp = fiscal;
    return args;
}

std::string settleOrders(const TableRef &table, const OrderPick &orders, const TType &placanje,
                         bool fiscal)
{
    // An empty pick ends here, before the database is called with an empty list.
    if (orders.empty())
        return {};
    return callPorudzbina(settlementArgs(table, orders, placanje, fiscal));
}

// Makes two passes over the receipt key: first the orders linked to it through lnk_dokid, then the
// receipt's own items. A query that gives no result leaves its section empty, while the headings,
// rules and closing lines are still written.
std::string finalBillText(const std::string &receiptKey)
{
    const Value klijent = SysPos()->get("Kli_Sifra");
    std::string text = ticket::centred("KONACNI OBRACUN " + formatDocumentKey(receiptKey)) + text::CrLf;
    text += ticket::rule('-') + text::CrLf;

    TQueryPtr orders = TQuery::New();
    // The cast to char(8) keeps hh:mm:ss and cuts off fractions of a second.
    orders->Query = "select broj, datum::time::char(8) as vreme, iznos\r\n"
                    "from kasa_dok\r\n"
                    "where kid=$KLIJENT and lnk_dokid=$DOKID\r\n"
                    "order by dokid;\r\n";
    orders->SetNoIVar("KLIJENT", klijent);
    orders->SetNoIVar("DOKID", receiptKey);
    if (dravlink::TResultPtr res = dravlink::PGUSE(Value(orders))) {
        for (res->GoTop(); !res->Eof(); res->Skip()) {
            text += "  " + res->Get(Value("broj")).toText() + " " + res->Get(Value("vreme")).toText() + " "
                    + formatNumber(res->Get(Value("iznos")).toNumber(), "999,999.99") + text::CrLf;
        }
        dravlink::PGCLOSE(res);
    }
    text += ticket::rule('-') + text::CrLf;
    text += ticket::nowLine();
    text += ticket::rule('-') + text::CrLf;

    TQueryPtr items = TQuery::New();
    // The left join keeps an item whose code has no row in artikli, so the printed lines still add
    // up to the total.
    items->Query = "select s.dokstav as rbr, a.naziv as pnaziv, s.kol, s.cena, s.iznos\r\n"
                   "from (select * from kasa_stav where kid=$KLIJENT and dokid=$DOKID) s\r\n"
                   "left outer join artikli a on a.sifra=s.sifra\r\n"
                   "order by s.dokstav;\r\n";
    items->SetNoIVar("KLIJENT", klijent);
    items->SetNoIVar("DOKID", receiptKey);
    // Sums the stored iznos of each item, not kol times cena, so the total agrees with the amounts
    // printed above it.
    Decimal total = Decimal::fromMantissa(0, 2);
    if (dravlink::TResultPtr res = dravlink::PGUSE(Value(items))) {
        for (res->GoTop(); !res->Eof(); res->Skip()) {
            const Decimal iznos = res->Get(Value("iznos")).toNumber();
            // Two digits, a blank and at most 27 characters of name fill the thirty-character line
            // exactly.
            text += formatNumber(res->Get(Value("rbr")).toNumber(), "99") + " "
                    + ticket::rtrimmed(res->Get(Value("pnaziv")).toText()).substr(0, 27) + text::CrLf;
            // The widths are 3 + 6 + 1 + 9 + 1 + 10 = 30, so widening a picture here would overrun
            // the line.
            text += "   " + formatNumber(res->Get(Value("kol")).toNumber(), "99.999") + "x"
                    + formatNumber(res->Get(Value("cena")).toNumber(), "99,999.99") + "="
                    + formatNumber(iznos, "999,999.99") + text::CrLf;
            total += iznos;
        }
        dravlink::PGCLOSE(res);
    }
    text += ticket::rule('-') + text::CrLf;
    // The label is 20 characters wide, which puts the total under the item amounts.
    text += "   SVEGA:           " + formatNumber(total, "999,999.99") + text::CrLf;
    text += text::CrLf;
    text += ticket::centred(ticket::waiterName()) + text::CrLf;
    text += text::CrLf;
    text += ticket::centred("* dobili ste porudzbinu *") + text::CrLf;
    text += ticket::centred("* sacekajte fiskalni racun *") + text::CrLf;
    return text;
}

void printFinalBill(QWidget *parent, const std::string &receiptKey)
{
    ticket::print(parent, finalBillText(receiptKey));
}

bool issueFiscalReceipt(fiscal::TFpDriver &fp, QWidget *owner, const std::string &receiptKey,
                        const dravlink::NamedValues &payment)
{
    TTypePtr record = TType::New();
    record->SetData(payment);
    fp.Racun(owner, receiptKey, record);
    // The outcome is judged by the receipt's state, not by the call to Racun.
    if (fiscal::fpStanje(receiptKey) == fiscal::FpStanje::Printed)
        return true;
    // A device that did not answer is not asked again now: its communication
    // message has been shown, and the receipt waits for the panel's button or
    // the next session.
    if (fp.NoAnswer())
        return false;
    // What the device holds of it is settled now; it and any other waiting receipt
    // are offered again.
    fiscal::fpRecover(owner, fp);
    // The recovery also deals with other waiting receipts, so the state of this one is asked for
    // again.
    return fiscal::fpStanje(receiptKey) == fiscal::FpStanje::Printed;
}

std::string settleTable(fiscal::TFpDriver *fp, QWidget *owner, const TableRef &table,
                        const OrderPick &orders, const TTypePtr &placanje, bool fiscal,
                        const std::function<void(const std::string &receiptKey)> &afterReceipt)
{
    if (!placanje)
        return {};
    platform::killPoint("porudzbina");
    const std::string key = settleOrders(table, orders, *placanje, fiscal);
    if (key.empty())
        return {};
    platform::killPoint("receipt");
    // The callback runs before any printing starts, and only once the receipt exists.
    if (afterReceipt)
        afterReceipt(key);
    printFinalBill(owner, key);
    // The result is not passed on: the receipt has been made by now, so its key is returned even
    // when the device did not confirm it.
    if (fiscal && fp)
        issueFiscalReceipt(*fp, owner, key, placanje->GetData());
    return key;
}

namespace {

// The local static is created on first use, so the opener can be set at any point of the program's
// start.
std::function<void(QWidget *)> &receiptReviewOpener()
{
    static std::function<void(QWidget *)> opener;
    return opener;
}

} // namespace

void setReceiptReviewOpener(std::function<void(QWidget *)> opener)
{
    // A later call replaces the earlier opener, and an empty function brings back the message in
    // openReceiptReview.
    receiptReviewOpener() = std::move(opener);
}

void openReceiptReview(QWidget *owner)
{
    if (receiptReviewOpener())
        receiptReviewOpener()(owner);
    else
        gui::prompt().message(owner, "Obavestenje", cp852("Pregled izdatih računa još nije dostupan."));
}

} // namespace kelvora
