#pragma once

#include "dravlink/host.h"
#include "dravlink/tresult.h"
#include "dravlink/value.h"

#include <string>

namespace dravlink {

// Every function takes the connection first; nullptr means the program-wide connection
// (host::oPg), looked up when the function runs. A statement is a text, sent as it is, or
// an object whose member "Result" holds the text (a TQuery).
// Without any connection the functions give their failure result.

// The text of a statement argument.
std::string statementText(const Value &statement);

// Runs the statement and hands its result set to the caller, who releases it with
// PGCLOSE. A failed statement gives a result set without rows; nullptr only when the
// client library returned nothing. Failures have already been shown by the connection.
TResultPtr PGUSE(const TDravlinkPtr &db, const Value &statement);
TResultPtr PGUSE(const Value &statement);
// Releases the result set (nullptr is accepted).
void PGCLOSE(const TResultPtr &result);
// Runs the statement for its success alone; its result set is released.
bool PGEXEC(const TDravlinkPtr &db, const Value &statement);
bool PGEXEC(const Value &statement);
// The first column of a query: the value of its one row, an array of the values of
// several rows, or without rows the empty value of the column's type group (0, the empty
// date, false, "", Nil for none). A failed statement gives Nil.
Value PGGET(const TDravlinkPtr &db, const Value &statement);
Value PGGET(const Value &statement);
// Loads the server's type table into the connection's Types.
// Shows "Ucitavanje tipova nije uspelo !" and returns false when no type came back.
bool PGTYPES(const TDravlinkPtr &db = nullptr);
// Creates the schema `name` (Nil counts as "") when it does not exist; true when it exists after.
bool PGSCHEMA(const TDravlinkPtr &db, const Value &name);
// Lists the tables of `schema` in the connection's Tables; false when it has none.
bool PGSCHEMAADD(const TDravlinkPtr &db, const std::string &schema);
// Removes the Tables entries whose schema begins with `schema` ("" removes all). Always true.
bool PGSCHEMAREMOVE(const TDravlinkPtr &db, const std::string &schema);

} // namespace dravlink
