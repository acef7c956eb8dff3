#pragma once

// The SQL template: statement text with named markers in Query, parameters set as
// members, the finished statement read from the member Result.

#include "dravlink/value.h"

#include <memory>
#include <string>
#include <string_view>

namespace kelvora {

// Builds a statement from a template and its parameters, in this order:
//  1. "#OID" becomes "and oid=N" when the first parameter named OID is a number above 0,
//     and disappears otherwise.
//  2. For each parameter in order, "@NAME@" and then "@NAME" become its raw text (a text
//     as it is, a number's digits; a logical true/false, a date yyyy-mm-dd, anything else
//     nothing). Raw text is SQL the program composed: later markers in it are filled too.
//  3. For each parameter in order, "$NAME$" and then "$NAME" become its SQL literal
//     (ConvertData). A literal once put in is never searched for markers again.
// Markers match case-sensitively, so they are written in upper case like the stored
// names. When one name begins another (DATUM, DATUMOD), set the longer one first or use
// the closed form "$DATUM$". A marker whose parameter was never set stays as it is.
std::string QueryTemplate(std::string_view query, const dravlink::NamedValues &parameters);

// A statement template. Parameters are kept with upper-case names in the order they were
// first set; the first is always {"OID", 0}, the row filter a data set sets to re-read one
// row. Member syntax: "Query" is the template text; any name beginning with "RESULT"
// (any case) reads the built statement; every other name, except the class's own
// (Data, Init, SetData, GetData, ConvertData, GetNoIVar, SetNoIVar), is a parameter.
class TQuery : public dravlink::Object
{
public:
    TQuery();
    static std::shared_ptr<TQuery> New();

    std::string className() const override;

    // The template text; "" after Init.
    std::string Query;

    // Query "" and only the parameter {"OID", 0}.
    void Init();

    // Replaces all parameters: {"OID", 0} first, then the pairs with upper-cased names.
    void SetData();
    void SetData(const dravlink::NamedValues &pairs);
    // The pairs as an array of {name, value} arrays, or Nil for none.
    void SetData(const dravlink::Value &pairs);
    const dravlink::NamedValues &GetData() const;

    // The value's SQL literal, with no value and the empty date written "null".
    static std::string ConvertData(const dravlink::Value &value);

    // The built statement for names beginning with RESULT (any case), otherwise the
    // value of the first parameter of that name, or Nil.
    dravlink::Value GetNoIVar(std::string_view name) const;
    // Replaces the first parameter of that name, or appends it.
    void SetNoIVar(std::string_view name, const dravlink::Value &value);

    // The statement as QueryTemplate builds it from Query and the parameters.
    std::string Result() const;

    dravlink::Value get(std::string_view name) override;
    bool set(std::string_view name, const dravlink::Value &value) override;
    // "Init", "SetData", "GetData" (an array of {name, value} arrays), "ConvertData",
    // "GetNoIVar", "SetNoIVar", "ClassName".
    dravlink::Value call(std::string_view method, const std::vector<dravlink::Value> &args) override;

private:
    dravlink::NamedValues m_data;
};

using TQueryPtr = std::shared_ptr<TQuery>;

} // namespace kelvora
