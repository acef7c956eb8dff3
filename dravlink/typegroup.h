#pragma once

#include "dravlink/value.h"

#include <string>
#include <string_view>
#include <vector>

namespace dravlink {

// One row of a connection's type table: a base type's OID and the name of its array type
// ("_int4" for int4), as PGTYPES loads them from pg_type.
struct TypeEntry
{
    unsigned int oid = 0;
    std::string name;
};
using TypeTable = std::vector<TypeEntry>;

// The grouping of column types by their array type name. A name belongs to a group when
// it occurs within the group's list:
//   Numeric "_numeric _int2 _int4 _int8 _float4 _float8 _oid", Date "_date", Logical "_bool",
//   Text "_bpchar _char _name _text _time".
// "" (a type missing from the table) and "_timestamp" belong to none.
enum class TypeGroup { None, Numeric, Date, Logical, Text };

TypeGroup typeGroup(std::string_view typeName);

// The array type name of `oid` in `types`; "" when the table does not hold it.
std::string typeNameOf(const TypeTable &types, unsigned int oid);

// How the cells of one column are converted: its type group, or a timestamp. Decided
// once per column, so that reading a cell never looks at the type name again.
enum class CellConversion { None, Numeric, Date, Logical, Text, Timestamp };

CellConversion cellConversion(std::string_view typeName);

// A cell's text as the value of its column type: a number for the numeric group ("" is 0),
// a date for the date group (day, month and year in the session's date order; "" is the
// empty date), true/false for "t"/"f" and Nil otherwise in the logical group, the text itself
// in the text group, "dd.mm.yyyy hh:mm:ss" for "_timestamp", Nil for any other name.
Value typedValue(std::string_view typeName, std::string_view text);
Value typedValue(CellConversion conversion, std::string_view text);

// The value a column of `typeName` gives in a result without rows: 0, the empty date,
// false or "" by group, "" for "_timestamp", Nil for any other name.
Value emptyValueOfType(std::string_view typeName);

} // namespace dravlink
