#pragma once

// The restaurant tables as the waiter panel shows them: the state letter of a
// table, its colours and the caption of its button, the table record each
// table button keeps, and the marking of the waiter's open orders.
//
// States:
//   "S" a free table (stolovi.konobar empty)
//   "A" the logged-in waiter's table (the first two characters of konobar are
//       those of the waiter's code)
//   "Z" another waiter's table
//   "N" a button without a row in stolovi; every button starts in it
// Only "A" and "S" tables can be chosen.

#include "dravlink/dataset.h"
#include "dravlink/decimal.h"
#include "dravlink/value.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kelvora {

namespace tablestate {
inline constexpr std::string_view Missing = "N";
inline constexpr std::string_view Free = "S";
inline constexpr std::string_view Own = "A";
inline constexpr std::string_view Other = "Z";
} // namespace tablestate

// Palette colour numbers of a state: the button's face and its caption.
struct TableColors
{
    int fill = 0;
    int caption = 0;
    friend bool operator==(const TableColors &, const TableColors &) = default;
};

class TableStates
{
public:
    // The state of a table read from stolovi, for the waiter of code `waiter`
    // (SysUsr:Sifra): "S", "A" or "Z".
    static std::string stateOf(std::string_view konobar, std::string_view waiter);

    // "A" blue on neutral, "S" blue on cyan, "Z" background colour on pink, any
    // other letter background colour on blue.
    static TableColors colorsOf(std::string_view state);

    // True for the states a waiter may choose: "A" and "S".
    static bool selectable(std::string_view state);

    // "Sto:5 Por:2" CR LF "1,250.50": the table code, the number of open orders
    // and the open amount (picture "999,999.99", blanks removed).
    static std::string caption(int64_t sifra, int64_t porudzbina, const dravlink::Decimal &iznos);

    // "Sto:5": the caption of a button whose table is gone from stolovi.
    static std::string missingCaption(int64_t sifra);
};

// The table record of a table button: the array {area code, table code, number
// of open orders, open amount, state letter}. The record is shared, not
// copied: the panel's chosen table is the very array of its button, so a change
// through one shows through the other.
class TableRecord
{
public:
    // The record held in `cargo`. Anything but an array of five elements (no
    // value, an empty array) reads as a new record {0, 0, 0, 0, "N"}.
    explicit TableRecord(const dravlink::Value &cargo);

    // A new record.
    static TableRecord make(int64_t reon, int64_t sifra, int64_t porudzbina, const dravlink::Decimal &iznos,
                            std::string_view state);

    // True when `cargo` holds no table record (no table is chosen).
    static bool isEmpty(const dravlink::Value &cargo);

    // The shared array.
    const dravlink::Value &value() const { return m_value; }

    int64_t reon() const;
    int64_t sifra() const;
    int64_t porudzbina() const;
    dravlink::Decimal iznos() const;
    std::string state() const;

    // Writes the number of open orders, the open amount and the state in place.
    void setCounts(int64_t porudzbina, const dravlink::Decimal &iznos, std::string_view state);

private:
    dravlink::Value m_value;
};

// Marks the open orders by key, in memory only (column "sel" of the list):
// Space turns the current order's mark over, Ctrl+A marks every order, Ctrl+D
// unmarks every order, Tab turns every mark over. The current row stays where
// it was. False, changing nothing, for any other key and for an empty list.
bool markOrders(dravlink::DataSet &orders, int key);

} // namespace kelvora
