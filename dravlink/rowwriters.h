#pragma once

#include "dravlink/host.h"
#include "dravlink/value.h"

#include <cstdint>
#include <string>
#include <vector>

namespace dravlink {

// Single-row writers for the editable data set. Rows are identified by their "oid" column
// (bigint identity). A table may be written when the connection's Tables lists it by
// name (case included) or when its name holds a "." (qualified with its schema); any other
// is refused with the box "Operacija.<op>" / "Tabela '<table>' nepostoji." titled "Greska".
// Values become literals by SqlLiteral; a value missing for a column is written as NULL.
// nullptr as the connection means the program-wide one.

// True when `table` may be written on `db`.
bool PGTABLEALLOWED(const TDravlinkPtr &db, const std::string &table);

// insert into <table> (<columns>) CRLF values (<literals>) returning oid;
// Returns the new row's oid; 0 when refused or failed.
int64_t PGAPPEND(const TDravlinkPtr &db, const std::string &table,
                 const std::vector<std::string> &columns, const std::vector<Value> &values);
// update <table> set <c> = <v>,... CRLF where oid=<oid>;  true when it ran without error.
bool PGUPDATE(const TDravlinkPtr &db, const std::string &table, int64_t oid,
              const std::vector<std::string> &columns, const std::vector<Value> &values);
// delete from <table> where oid=<oid>;  true when it ran without error.
bool PGDELETE(const TDravlinkPtr &db, const std::string &table, int64_t oid);

} // namespace dravlink
