#pragma once

// Moving a waiter's open orders to another table, and putting orders on the house.

#include "waiter/settle.h"

#include "dravlink/decimal.h"

#include <string>
#include <vector>

namespace kelvora {

// A table that may receive moved orders, as the move menu offers it.
struct MoveTarget
{
    TableRef table;
    dravlink::Decimal iznos; // the table's open amount
    // "Reon 1 Sto 4 Iznos 1250.50"
    std::string caption() const;
};

// The tables of all areas, except `from`, that are free or held by this waiter
// (the first two characters of `konobar` count), by area and then by table.
std::vector<MoveTarget> moveTargets(const TableRef &from, const std::string &konobar);

// What a move did.
struct MoveResult
{
    bool ok = false;         // the request was carried out (a refusal has been shown)
    int count = 0;           // orders actually moved
    dravlink::Decimal amount; // their total
};

// Moves the orders to `to`, in one transaction: of the given keys only the open orders
// of this client (SysPos:Kli_Sifra) that still stand on `from` are moved, and both
// tables' counters change by those orders, relative to their stored values. The target
// passes to the waiter (first two characters of `konobar`) when it was free; the source
// is freed when no order is left on it. A target without a row in stolovi receives
// nothing. `from` equal to `to` moves nothing.
MoveResult moveOrders(const TableRef &from, const TableRef &to, const std::vector<std::string> &keys,
                      const std::string &konobar);

// Puts the orders on the house: porudzbina with cash, cheque and card 0, their total
// left open and no fiscal receipt; client, till and waiter from SysPos and SysUsr.
// Gives the receipt key, or "" when no receipt was made.
std::string putOnHouse(const TableRef &table, const OrderPick &orders);

} // namespace kelvora
