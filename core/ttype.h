#pragma once

#include "dravlink/value.h"

#include <memory>
#include <string>
#include <string_view>

namespace kelvora {

// A record whose members are named at run time: assigning a member creates it,
// reading a member that was never assigned gives no value. Names are kept in upper
// case and compared exactly after upper-casing, so Naziv, NAZIV and naziv are one
// member, while "naziv " (with a blank) is another. Members keep the order in which
// they were first assigned.
//
// Member syntax (get/set of dravlink::Object) reaches every name except those of the
// class's own member and methods (Data, Init, SetData, GetData, GetNoIVar, SetNoIVar);
// GetNoIVar and SetNoIVar reach every name.
class TType : public dravlink::Object
{
public:
    TType();
    static std::shared_ptr<TType> New();

    // "TType": the data access library recognises a record by this name.
    std::string className() const override;

    // Empties the record.
    void Init();

    // Replaces all members by the pairs, in their order, names upper-cased. Values are
    // taken as they are (an array stays the same array). Pairs with the same name are
    // kept; lookups then find the first.
    void SetData();
    void SetData(const dravlink::NamedValues &pairs);
    // The pairs as an array of {name, value} arrays; Nil empties the record.
    // Elements that are not arrays with a text name are skipped.
    void SetData(const dravlink::Value &pairs);

    // New pairs {prefix + NAME, value}, one per member, in member order.
    dravlink::NamedValues GetData(std::string_view prefix = {}) const;

    // The value of the first member named UPPER(name); Nil when there is none.
    dravlink::Value GetNoIVar(std::string_view name) const;
    // Replaces the value of the first member named UPPER(name), or appends the member.
    void SetNoIVar(std::string_view name, const dravlink::Value &value);

    dravlink::Value get(std::string_view name) override;
    bool set(std::string_view name, const dravlink::Value &value) override;
    // "Init", "SetData" (array of pairs or Nil), "GetData" (optional prefix; gives an
    // array of {name, value} arrays), "GetNoIVar" (name), "SetNoIVar" (name, value),
    // "ClassName".
    dravlink::Value call(std::string_view method, const std::vector<dravlink::Value> &args) override;

private:
    dravlink::NamedValues m_data;
};

using TTypePtr = std::shared_ptr<TType>;

// Pairs as the program's arrays: an array of two-element arrays {name, value}.
dravlink::Value pairsToArray(const dravlink::NamedValues &pairs);
// The reverse: every element that is an array whose first element is a text gives
// one pair {text, second element}; other elements are skipped.
dravlink::NamedValues pairsFromArray(const dravlink::Value &array);

} // namespace kelvora
