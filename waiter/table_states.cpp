/*
 * Decides how a restaurant table is shown and whether it can be chosen, and handles the marking
 * keys of the order list. stateOf derives a state from the table's holder and the logged-in
 * waiter; colours and selectability follow from that state alone. TableRecord keeps a table's
 * numbers and state in one five-element array value.
 */
#include "waiter/table_states.h"

#include "core/number_utils.h"
#include "gui/colors.h"
#include "gui/keys.h"
#include "core/number_picture.h"
#include "core/text_utils.h"

using dravlink::Decimal;
using dravlink::Value;

namespace kelvora {

namespace {

// The elements are, in order, reon, sifra, porudzbina, iznos and state; the getters and setCounts
// rely on these positions.
constexpr size_t RecordSize = 5;

} // namespace

std::string TableStates::stateOf(std::string_view konobar, std::string_view waiter)
{
    // The blank test comes first, so a table without a holder is free for everyone. Holder "07"
    // and waiter "0712" then agree in "07" and give Own.
    if (std::string(trimBlanks(konobar)).empty())
        return std::string(tablestate::Free);
    // Tables are held under the first two characters of a user code.
    if (konobar.substr(0, 2) == waiter.substr(0, 2))
        return std::string(tablestate::Own);
    return std::string(tablestate::Other);
}

TableColors TableStates::colorsOf(std::string_view state)
{
    if (state == tablestate::Own)
        return {gui::color::Neutral, gui::color::Blue};
    if (state == tablestate::Free)
        return {gui::color::Cyan, gui::color::Blue};
    if (state == tablestate::Other)
        return {gui::color::Pink, gui::color::Background};
    // Reached by Missing and by any state not named above.
    return {gui::color::Blue, gui::color::Background};
}

bool TableStates::selectable(std::string_view state)
{
    return state == tablestate::Own || state == tablestate::Free;
}

std::string TableStates::caption(int64_t sifra, int64_t porudzbina, const Decimal &iznos)
{
    return "Sto:" + NTRIM(Decimal(sifra)) + " Por:" + NTRIM(Decimal(porudzbina)) + "\r\n"
           + std::string(trimBlanks(formatNumber(iznos, "999,999.99")));
}

std::string TableStates::missingCaption(int64_t sifra)
{
    return "Sto:" + NTRIM(Decimal(sifra));
}

TableRecord::TableRecord(const Value &cargo)
{
    // Anything but a five-element array is replaced by a zeroed Missing record, so the getters can
    // index 0 to 4 without checking.
    if (cargo.isArray() && cargo.size() == RecordSize)
        m_value = cargo;
    else
        m_value = Value::array({Value(0), Value(0), Value(0), Value(Decimal(0)), Value(tablestate::Missing)});
}

TableRecord TableRecord::make(int64_t reon, int64_t sifra, int64_t porudzbina, const Decimal &iznos,
                              std::string_view state)
{
    return TableRecord(Value::array({Value(reon), Value(sifra), Value(porudzbina), Value(iznos), Value(state)}));
}

// Tests the raw value, because once wrapped in a TableRecord a wrong one looks like a Missing
// table.
bool TableRecord::isEmpty(const Value &cargo)
{
    return !cargo.isArray() || cargo.size() != RecordSize;
}

int64_t TableRecord::reon() const
{
    return m_value.at(0).toInt();
}

int64_t TableRecord::sifra() const
{
    return m_value.at(1).toInt();
}

int64_t TableRecord::porudzbina() const
{
    return m_value.at(2).toInt();
}

Decimal TableRecord::iznos() const
{
    return m_value.at(3).toNumber();
}

std::string TableRecord::state() const
{
    return m_value.at(4).toText();
}

void TableRecord::setCounts(int64_t porudzbina, const Decimal &iznos, std::string_view state)
{
    // The constructor ensures an array here. Elements 0 and 1, which identify the table, stay as
    // they are.
    dravlink::Array &record = *m_value.toArray();
    record[2] = Value(porudzbina);
    record[3] = Value(iznos);
    record[4] = Value(state);
}

bool markOrders(dravlink::DataSet &orders, int key)
{
    if (orders.Empty())
        return false;
    // False tells the caller that the key was not used; an empty list gives the same answer.
    if (key != gui::key::Space && key != gui::key::CtrlA && key != gui::key::CtrlD && key != gui::key::Tab)
        return false;
    if (key == gui::key::Space) {
        orders.SetNoIVar("sel", Value(!orders.Get(Value("sel")).toBool()));
        return true;
    }
    // The loop moves the list's current row, so its number is kept and restored afterwards.
    const int current = orders.RecNo();
    for (orders.GoTop(); !orders.Eof(); orders.Skip()) {
        // Ctrl+A marks every row, Ctrl+D leaves this false and clears every row, and Tab inverts
        // each row by itself.
        bool mark = key == gui::key::CtrlA;
        if (key == gui::key::Tab)
            mark = !orders.Get(Value("sel")).toBool();
        orders.SetNoIVar("sel", Value(mark));
    }
    orders.GoTo(current);
    return true;
}

} // namespace kelvora
