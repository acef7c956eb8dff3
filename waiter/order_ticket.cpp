/*
 * Turns a finished order into its kasa_dok header and a printed ticket. closeOrder is the way
 * through: it checks the order, executes the insert built by orderHeaderQuery and, once that has
 * succeeded, prints the text from orderTicket. That text is made in two stages, orderTicketLines
 * reading the data set and orderTicketText laying out plain values, so the layout depends on
 * neither database nor session. canCloseOrder and canLeaveOrder decide how the order screen may
 * end.
 */
#include "waiter/order_ticket.h"

#include "dravlink/statements.h"
#include "fiscal/nfprint.h"
#include "core/number_picture.h"
#include "app/appsys.h"
#include "waiter/order_lines.h"
#include "waiter/till_documents.h"
#include "core/text_utils.h"

namespace kelvora {

using dravlink::Decimal;
using dravlink::Value;

namespace {

// The number pictures in orderTicketText are laid out for this width: 3 blanks, 6 for the
// quantity, the "x", 9 for the price, a blank and 10 for the amount make 30. Changing it means
// changing them too.
constexpr int TicketWidth = 30;

// Blanks on both sides to the ticket's width, the odd one on the right.
std::string centred(std::string_view text)
{
    const int width = static_cast<int>(text.size());
    if (width >= TicketWidth)
        return std::string(text);
    // A text of 25 leaves 5 blanks: 2 on the left and 3 on the right. Lengths are counted in
    // bytes, which suits text with one byte per character.
    const int left = (TicketWidth - width) / 2;
    return std::string(left, ' ') + std::string(text) + std::string(TicketWidth - width - left, ' ');
}

std::string dashes()
{
    return std::string(TicketWidth, '-');
}

} // namespace

std::vector<TicketLine> orderTicketLines(const dravlink::DataSet &ds)
{
    // The positions are looked up once, before the loop, and cells are then read by row number,
    // counted from 1. The name comes from pnaziv because the item query cuts naziv to 15
    // characters.
    const int rbr = ds.ColPos("rbr");
    const int naziv = ds.ColPos("pnaziv");
    const int kol = ds.ColPos("kol");
    const int cena = ds.ColPos("cena");
    const int iznos = ds.ColPos("iznos");
    std::vector<TicketLine> lines;
    for (int row = 1; row <= ds.RowCount(); ++row) {
        lines.push_back({ds.cell(row, rbr).toNumber(), ds.cell(row, naziv).toText(), ds.cell(row, kol).toNumber(),
                         ds.cell(row, cena).toNumber(), ds.cell(row, iznos).toNumber()});
    }
    return lines;
}

std::string orderTicketText(std::string_view dokId, const std::vector<TicketLine> &lines, const Decimal &iznos,
                            std::string_view ime, std::string_view prezime, const dravlink::Date &date,
                            std::string_view time)
{
    std::string text;
    const auto line = [&text](const std::string &content) { text += content + text::CrLf; };

    line(centred("Porudzbina " + formatDocumentKey(dokId)));
    line(dashes());
    line(centred(date.toString() + " " + std::string(time)));
    line(dashes());
    for (const TicketLine &l : lines) {
        // The name is not cut here, so a long one makes this line wider than the ticket.
        line(formatNumber(l.rbr, "99") + " " + l.naziv);
        line("   " + formatNumber(l.kol, "99.999") + "x" + formatNumber(l.cena, "99,999.99") + " "
             + formatNumber(l.iznos, "999,999.99"));
    }
    line(dashes());
    line("   SVEGA:           " + formatNumber(iznos, "999,999.99"));
    line("");
    line(centred(std::string(trimBlanks(ime)) + " " + std::string(trimBlanks(prezime))));
    line("");
    line(centred("* dobili ste porudzbinu *"));
    line(centred("* sacekajte fiskalni racun *"));
    return text;
}

std::string orderTicket(OrderLines &lines)
{
    const TTypePtr usr = SysUsr();
    // One reading supplies both date and time, so they belong to the same moment.
    const ComputerTime now = computerTime();
    // The printed total is the order's running total, not a new sum of the printed lines.
    const std::string text = orderTicketText(lines.DokId(), orderTicketLines(*lines.Ds()), lines.GetIznos(),
                                             usr->get("Ime").toText(), usr->get("Prezime").toText(), now.date,
                                             now.time);
    lines.Ds()->GoTop();
    return text;
}

void printOrderTicket(QWidget *parent, const std::string &text)
{
    const TTypePtr pos = SysPos();
    // The settings are read at each print, so a change in SysPos applies from the next ticket.
    NFPRINT(parent, text, pos->get("Nfp_Driver").toText(), pos->get("Nfp_Type").toText(),
            static_cast<int>(pos->get("Nfp_Port").toInt()), static_cast<long>(pos->get("Nfp_Speed").toInt()));
}

TQueryPtr orderHeaderQuery(std::string_view dokId, const Value &reon, const Value &sto, const Decimal &iznos)
{
    const TTypePtr pos = SysPos();
    TQueryPtr query = TQuery::New();
    // Placeholders follow the column list by position; a column added to one must be added at the
    // same place in the other.
    query->Query =
        std::string("insert into kasa_dok (kid,objekat,vd,broj,magacin,tip,kasir,reon,sto,iznos,pl_got,pl_cek,pl_kre,"
                    "pl_ost,stt_fp)")
        + text::CrLf + "values ($KLIJENT,$OBJEKAT,$VD,$BROJ,$MAGACIN,$TIP,$KASIR,$REON,$STO,$IZNOS,$GOT,$CEK,$KRE,$OST,$FP);"
        + text::CrLf;
    query->set("Klijent", pos->get("Kli_Sifra"));
    query->set("Objekat", pos->get("Pos_Sifra"));
    query->set("Vd", std::string(VdPorudzbina));
    // The number is taken from the key, not drawn anew, which ties the header to the lines already
    // stored under that key.
    query->set("Broj", documentNumberOfKey(dokId));
    query->set("Magacin", pos->get("Obj_Sifra"));
    query->set("Tip", "S");
    query->set("Kasir", SysUsr()->get("Sifra"));
    query->set("Reon", reon);
    query->set("Sto", sto);
    query->set("Iznos", iznos);
    // Nothing is paid yet, so the three payments are 0 and pl_ost carries the whole total;
    // together the four equal iznos.
    query->set("Got", Decimal(0));
    query->set("Cek", Decimal(0));
    query->set("Kre", Decimal(0));
    query->set("Ost", iznos);
    query->set("Fp", false);
    return query;
}

bool canCloseOrder(const OrderLines &lines)
{
    // Not the opposite of canLeaveOrder: an order whose one line costs 0.00 can be neither closed
    // nor left until that line is deleted.
    return !lines.Ds()->Empty() && lines.GetIznos() > Decimal(0);
}

bool canLeaveOrder(const OrderLines &lines)
{
    return lines.Ds()->Empty() && lines.GetIznos().isZero();
}

bool closeOrder(QWidget *parent, OrderLines &lines, const Value &reon, const Value &sto)
{
    if (!canCloseOrder(lines))
        return false;
    // The header goes first, so no ticket is printed for an order the database refused. How the
    // printing went has no effect on the result.
    if (!dravlink::PGEXEC(Value(orderHeaderQuery(lines.DokId(), reon, sto, lines.GetIznos()))))
        return false;
    printOrderTicket(parent, orderTicket(lines));
    return true;
}

} // namespace kelvora
