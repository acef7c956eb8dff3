#pragma once

// Settling a table: the open orders a settlement takes, the database function
// porudzbina that turns them into one receipt, the final bill on the ticket
// printer and the hand-over of the receipt to the fiscal driver.
//
// The waiter panel takes the payment in its payment dialog first and then calls
// settleTable with the filled payment record: the one sequence of a settlement.

#include "core/ttype.h"
#include "dravlink/dataset.h"
#include "dravlink/decimal.h"
#include "dravlink/value.h"

#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace kelvora::fiscal {
class TFpDriver;
}

namespace kelvora {

// A restaurant table: its area code (stolovi.reon) and table code (stolovi.sifra).
struct TableRef
{
    int reon = 0;
    int sto = 0;

    friend bool operator==(const TableRef &, const TableRef &) = default;
};

// One row of the panel's open-order list.
struct OpenOrder
{
    std::string dokid;
    dravlink::Decimal iznos;
    bool sel = false; // marked by the waiter
};

// The orders an action takes, in the list's order, and their total.
struct OrderPick
{
    std::vector<std::string> keys;
    dravlink::Decimal amount;

    int count() const { return static_cast<int>(keys.size()); }
    bool empty() const { return keys.empty(); }
};

// The rows of an open-order list with the columns sel, dokid and iznos, read from
// its first row to its last; the list's current row is put back afterwards.
std::vector<OpenOrder> readOrderList(dravlink::DataSet &orders);

// The marked orders (a move takes these only).
OrderPick markedOrders(const std::vector<OpenOrder> &orders);

// The orders a settlement or "on the house" takes: the marked ones; when the marked
// ones give no key (and so a total of 0), every order of the list.
OrderPick ordersToSettle(const std::vector<OpenOrder> &orders);

// The order keys as porudzbina takes them: {"001258000002","001258000001"}.
std::string porudzbinaList(const std::vector<std::string> &keys);

// The eleven arguments of porudzbina.
struct PorudzbinaArgs
{
    std::string klijent; // SysPos:Kli_Sifra
    std::string objekat; // SysPos:Pos_Sifra
    TableRef table;
    std::string konobar; // SysUsr:Sifra without surrounding blanks
    dravlink::Decimal got;
    dravlink::Decimal cek;
    dravlink::Decimal kre;
    dravlink::Decimal ost;
    std::vector<std::string> keys;
    bool fp = false;
};

// Calls porudzbina with "select porudzbina(...) as dokid;". Gives the new receipt's
// key, or "" when no receipt was made (a refused call has been shown by the
// database library; the orders then stay open).
std::string callPorudzbina(const PorudzbinaArgs &args);

// The arguments of a settlement of this table: client, till and waiter from SysPos
// and SysUsr, cash, cheque and card from the payment record (Got, Cek, Kre), nothing
// left open, and the payment dialog's choice of a fiscal receipt.
PorudzbinaArgs settlementArgs(const TableRef &table, const OrderPick &orders, const TType &placanje,
                              bool fiscal);

// Turns the orders into a receipt paid as the payment record says. The receipt key,
// or "" when none was made.
std::string settleOrders(const TableRef &table, const OrderPick &orders, const TType &placanje,
                         bool fiscal);

// The final bill of a receipt (CP852, thirty-character lines ended by CR LF): its
// orders, its items and their total, dated with the computer's clock and signed with
// the logged-in waiter's name (SysUsr).
std::string finalBillText(const std::string &receiptKey);

// Prints the final bill on the ticket printer of the settings (SysPos:Nfp_*).
void printFinalBill(QWidget *parent, const std::string &receiptKey);

// Hands the receipt to the fiscal driver's Racun with a record of its own made from
// the payment's pairs; the caller's record is never changed by the driver. When the
// device did not confirm it, fpRecover settles what the device holds and offers the
// unconfirmed receipts again, unless the device gave no answer at all (then only
// the driver's communication message is shown). True when the receipt is printed
// in the end.
bool issueFiscalReceipt(fiscal::TFpDriver &fp, QWidget *owner, const std::string &receiptKey,
                        const dravlink::NamedValues &payment);

// A whole settlement after the payment dialog was accepted, in this order: the
// receipt (porudzbina), then afterReceipt with its key (the panel re-reads its order
// list and table), the final bill, and for a fiscal receipt the driver's Racun with
// a copy of the payment record. Without a receipt nothing after the first step runs.
// Gives the receipt key or "".
std::string settleTable(fiscal::TFpDriver *fp, QWidget *owner, const TableRef &table,
                        const OrderPick &orders, const TTypePtr &placanje, bool fiscal,
                        const std::function<void(const std::string &receiptKey)> &afterReceipt = {});

// The review of issued receipts; without an opener the waiter is told it is not there.
void openReceiptReview(QWidget *owner);
// The receipt review is a module built on top of the waiter station; the program
// hands its opener over at start.
void setReceiptReviewOpener(std::function<void(QWidget *)> opener);

} // namespace kelvora
