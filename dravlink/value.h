#pragma once

#include "dravlink/date.h"
#include "dravlink/decimal.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace dravlink {

class Object;
class Value;

using Array = std::vector<Value>;
using ArrayPtr = std::shared_ptr<Array>;
using Block = std::function<Value(const std::vector<Value> &)>;
using ObjectPtr = std::shared_ptr<Object>;
// Name/value pairs, as a record's or a result row's GetData gives them.
using NamedValues = std::vector<std::pair<std::string, Value>>;

// ASCII case-insensitive comparison of member and column names.
bool sameName(std::string_view a, std::string_view b);
// ASCII lower and upper case; bytes above 127 (CP852 letters) stay as they are.
std::string toLower(std::string_view s);
std::string toUpper(std::string_view s);

// A value of the program: no value (Nil), logical, exact number, text (CP852 bytes),
// date, array (shared: copies of a Value refer to the same array), code block or object.
class Value
{
public:
    enum class Type { Nil, Logical, Number, Text, Date, Array, Block, Object };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool v) : m_data(v) {}
    // A character would silently become its code number; write a text instead.
    Value(char) = delete;
    Value(int v) : m_data(Decimal(v)) {}
    Value(long v) : m_data(Decimal(v)) {}
    Value(long long v) : m_data(Decimal(v)) {}
    Value(unsigned v) : m_data(Decimal(v)) {}
    Value(unsigned long v) : m_data(Decimal(v)) {}
    Value(unsigned long long v) : m_data(Decimal(v)) {}
    Value(const Decimal &v) : m_data(v) {}
    Value(const char *v) : m_data(std::string(v ? v : "")) {}
    Value(char *v) : m_data(std::string(v ? v : "")) {}
    // Other pointers would silently become logicals.
    template<class T>
    Value(T *) = delete;
    Value(std::string v) : m_data(std::move(v)) {}
    Value(std::string_view v) : m_data(std::string(v)) {}
    Value(const Date &v) : m_data(v) {}
    Value(ArrayPtr v) : m_data(std::move(v)) {}
    Value(Block v) : m_data(std::make_shared<const Block>(std::move(v))) {}
    template<class T, std::enable_if_t<std::is_base_of_v<Object, T>, int> = 0>
    Value(std::shared_ptr<T> v) : m_data(ObjectPtr(std::move(v)))
    {
    }

    // A new array holding `elements`.
    static Value array(Array elements = {});
    // A number from its text (Decimal::parse).
    static Value number(std::string_view text) { return Value(Decimal::parse(text)); }

    Type type() const { return static_cast<Type>(m_data.index()); }
    // "U", "L", "N", "C", "D", "A", "B" or "O".
    char typeLetter() const;

    bool isNil() const { return type() == Type::Nil; }
    bool isLogical() const { return type() == Type::Logical; }
    bool isNumber() const { return type() == Type::Number; }
    bool isText() const { return type() == Type::Text; }
    bool isDate() const { return type() == Type::Date; }
    bool isArray() const { return type() == Type::Array; }
    bool isBlock() const { return type() == Type::Block; }
    bool isObject() const { return type() == Type::Object; }

    // The value as the type asks, or the type's empty value when it holds another type:
    // false, 0, "", the empty date, no array, no block, no object.
    bool toBool() const;
    Decimal toNumber() const;
    int64_t toInt() const { return toNumber().toInt64(); }
    const std::string &toText() const;
    Date toDate() const;
    const ArrayPtr &toArray() const;
    const Block &toBlock() const;
    const ObjectPtr &toObject() const;

    // Number of elements of an array, 0 for anything else.
    size_t size() const;
    // Element i (0-based) of an array; Nil when out of range or not an array.
    Value at(size_t i) const;

    // Calls a block with `args`; Nil when the value is not a block.
    Value eval(const std::vector<Value> &args = {}) const;

    // Member access of an object (Nil/false for anything else).
    Value get(std::string_view name) const;
    bool set(std::string_view name, const Value &v) const;

    // Exact equality: same type and same value; numbers across scales (1.50 == 1.5);
    // texts byte for byte and length for length; arrays, blocks and objects by identity
    // (copies of one Value are the same array, block or object).
    friend bool operator==(const Value &a, const Value &b);

    // Order of two values of the same type (logical false < true, numbers, texts by bytes,
    // dates); values of different types order by their type. Returns -1, 0 or 1.
    static int compare(const Value &a, const Value &b);

    // A readable text of the value for messages: numbers with their own scale,
    // dates "dd.mm.yyyy", logicals ".T."/".F.", Nil "NIL".
    std::string toDisplay() const;

private:
    // A block is held through a pointer: it is never changed, and copies stay cheap.
    std::variant<std::monostate, bool, Decimal, std::string, Date, ArrayPtr,
                 std::shared_ptr<const Block>, ObjectPtr> m_data;
};

// An object that answers members by name (oRec:Naziv). Names are compared without regard
// to ASCII case. Records, queries, result sets and data sets implement it.
class Object : public std::enable_shared_from_this<Object>
{
public:
    virtual ~Object();

    virtual std::string className() const = 0;
    // A member's value; Nil for a name the object does not know.
    virtual Value get(std::string_view name);
    // Assigns a member; false when the object does not accept the name.
    virtual bool set(std::string_view name, const Value &v);
    // Sends a method by name with its arguments; Nil when the object has no such method.
    virtual Value call(std::string_view method, const std::vector<Value> &args);
};

} // namespace dravlink
