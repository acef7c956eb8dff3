#pragma once

// Closing an order: its kasa_dok header (the lines are already in kasa_stav) and
// the order ticket on the ticket printer.

#include "core/tquery.h"
#include "dravlink/dataset.h"
#include "dravlink/date.h"
#include "dravlink/decimal.h"
#include "dravlink/value.h"

#include <string>
#include <string_view>
#include <vector>

class QWidget;

namespace kelvora {

class OrderLines;

// One order line as the ticket prints it.
struct TicketLine
{
    dravlink::Decimal rbr;
    std::string naziv; // the full name (pnaziv)
    dravlink::Decimal kol;
    dravlink::Decimal cena;
    dravlink::Decimal iznos;
};

// The lines of the item data set (rbr, pnaziv, kol, cena, iznos), in its order;
// the current row is not moved.
std::vector<TicketLine> orderTicketLines(const dravlink::DataSet &ds);

// The order ticket, 30 columns, every line ended by CR LF: "Porudzbina " and the
// key as "001-258-000123" centred, dashes, date and time centred, dashes, two
// lines per order line, dashes, "   SVEGA:" and the total, the waiter's name
// centred and the two footers. A text wider than 30 is kept whole.
std::string orderTicketText(std::string_view dokId, const std::vector<TicketLine> &lines,
                            const dravlink::Decimal &iznos, std::string_view ime, std::string_view prezime,
                            const dravlink::Date &date, std::string_view time);

// The ticket of the order as it stands: its lines, its total, SysUsr's name and
// the computer's date and time. The first line becomes current afterwards.
std::string orderTicket(OrderLines &lines);

// Prints a ticket with the ticket printer of the settings (SysPos:Nfp_Driver,
// Nfp_Type, Nfp_Port, Nfp_Speed); the caller is never told how it went.
void printOrderTicket(QWidget *parent, const std::string &text);

// The order header insert: SysPos:Kli_Sifra, Pos_Sifra, "258", the key's number,
// SysPos:Obj_Sifra, "S", SysUsr:Sifra, the table, the total as iznos and pl_ost,
// no payment, not fiscal. The database forms dokid, which equals the key.
TQueryPtr orderHeaderQuery(std::string_view dokId, const dravlink::Value &reon, const dravlink::Value &sto,
                           const dravlink::Decimal &iznos);

// An order can be closed once it has lines and its total is above 0.
bool canCloseOrder(const OrderLines &lines);
// The order screen may be left only while the order has no lines and a total of 0.
bool canLeaveOrder(const OrderLines &lines);

// Closes the order (End, or the close-order icon): writes the header and prints
// the ticket while the screen is still shown. True when the order is closed (the
// screen then ends as accepted); false when it cannot be closed yet or the
// database refused the header (the library has shown why): nothing is printed
// and the order stays open for another try.
bool closeOrder(QWidget *parent, OrderLines &lines, const dravlink::Value &reon, const dravlink::Value &sto);

// What the order screen shows (platform message box) when it is asked to close
// while the order has lines.
inline constexpr const char *KrajTitle = "Paznja";
inline constexpr const char *KrajText = "Zapoceta porudzbina, izlaz iz programa nije moguc !";

} // namespace kelvora
