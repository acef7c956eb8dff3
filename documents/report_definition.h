#pragma once

// A report definition as kept in izvestaji.sadrzaj, and the plain steps of a
// report run that need no window: reading a definition, writing the caller's
// values into its queries as typed SQL literals, and filling its page.
//
// The format, line by line (CP852 text; a line beginning with "#" is a remark):
//
//   param NAME TYPE     a parameter the queries or the page use; TYPE is one of
//                       text, number, date, list, schema
//   data NAME           a named data set: the lines up to "end" are one SQL
//   ...                 query, select or with only, one statement; $NAME puts
//   end                 a parameter in, always as a quoted, typed literal
//   page                the page: HTML lines up to "end" with these marks:
//   ...                   {$NAME}       a parameter's value
//   end                   {set.col}     a column of a data set's first row
//                         {col}         a column of the current row inside [rows]
//                         {#}           the current row's number inside [rows], from 1
//                         {+set.col}    a column's total over a data set's rows
//                         {...:N}       a number with N decimals and grouped thousands
//                         [rows set] ... [/rows]   the lines repeated per row
//                         [if X] ... [/if], [ifnot X] ... [/ifnot]
//                                       shown when X (a value as above, without
//                                       braces) is / is not set (not blank, not 0)
//                         [firma]       the firm's header: logo, name, address, PIB
//                         [pecat]       the stamp and a line for the signature
//
// Every value is escaped for HTML; only the definition's own lines are markup.
// A definition is data: it can run nothing but its read-only queries, and no
// value can change what a query does.

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kelvora {

struct ReportParamDecl
{
    std::string name; // upper case
    std::string type;
};

struct ReportDataDecl
{
    std::string name; // lower case
    std::string sql;
};

struct ReportDefinition
{
    std::vector<ReportParamDecl> params;
    std::vector<ReportDataDecl> data;
    std::string page;
};

// One value handed to a report: no value is SQL NULL.
struct ReportValue
{
    std::string name;
    std::optional<std::string> value;
};

// A data set's rows, every value as text (NULL as "").
struct ReportTable
{
    std::vector<std::string> columns; // lower case
    std::vector<std::vector<std::string>> rows;

    // The value of a column in a row; "" when either is missing.
    std::string value(size_t row, const std::string &column) const;
};

// Reads a definition. On a fault gives no value and says why in `error` (Serbian).
std::optional<ReportDefinition> parseReportDefinition(const std::string &text, std::string &error);

// The SQL literal of a value of a parameter type; no value when the value does not
// fit the type (`error` says why). A missing value is a typed NULL.
//   text   'x' with quotes doubled           number  '12.50'::numeric
//   date   '2024-05-17'::date (also from yyyymmdd and dd.mm.yyyy)
//   list   a comma-separated list of quoted texts ('a','b') as '{"a","b"}'::text[]
//   schema a schema name (letters, digits, _) as 'posl2024'
std::optional<std::string> reportLiteral(const std::string &type, const std::optional<std::string> &value,
                                         std::string &error);

// A data set's query with its $NAME marks replaced by the literals of `values`
// (names compared without regard to case; a parameter the caller did not give is
// NULL). No value, with `error`, when the query is not one select (or with), names
// an undeclared parameter, or a value does not fit its type.
std::optional<std::string> bindReportQuery(const ReportDefinition &definition, const std::string &sql,
                                           const std::vector<ReportValue> &values, std::string &error);

// The page filled with the parameters and the data sets, as HTML (UTF-8). The
// firm's logo and stamp are the images "kv:logo" and "kv:pecat" when `hasLogo` /
// `hasPecat`; its other data come from the data set "firma".
std::string renderReportPage(const ReportDefinition &definition, const std::vector<ReportValue> &values,
                             const std::map<std::string, ReportTable> &tables, bool hasLogo, bool hasPecat);

// A number text with `decimals` decimals (rounded half away from zero) and its
// thousands grouped by ","; other text as it stands.
std::string formatReportNumber(const std::string &text, int decimals);

} // namespace kelvora
