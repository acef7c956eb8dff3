/*
 * Holds the behaviour behind Value: typed reading, member access, equality, ordering and display
 * text, plus ASCII case helpers for names. The typed readers check which alternative the variant
 * holds and give an empty result on a mismatch instead of throwing. Access to elements, blocks and
 * members goes through toArray(), toBlock() and toObject(), so the handling of a wrong type sits
 * in one place. Object's own methods are the fallback for derived classes that do not override
 * them.
 */
#include "dravlink/value.h"

namespace dravlink {

bool sameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

std::string toLower(std::string_view s)
{
    std::string r(s);
    for (char &c : r)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return r;
}

std::string toUpper(std::string_view s)
{
    std::string r(s);
    for (char &c : r)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return r;
}

Value Value::array(Array elements)
{
    return Value(std::make_shared<Array>(std::move(elements)));
}

char Value::typeLetter() const
{
    // Indexed by the variant's position, so this table, the Type enum and the order of
    // alternatives in m_data must change together: a text sits at index 3 and gives 'C'.
    static const char letters[] = {'U', 'L', 'N', 'C', 'D', 'A', 'B', 'O'};
    return letters[m_data.index()];
}

bool Value::toBool() const
{
    const bool *v = std::get_if<bool>(&m_data);
    return v && *v;
}

Decimal Value::toNumber() const
{
    const Decimal *v = std::get_if<Decimal>(&m_data);
    return v ? *v : Decimal();
}

const std::string &Value::toText() const
{
    // The returned reference needs a target that outlives the call, hence the static. A reference
    // to held text lasts only while this Value lives unchanged.
    static const std::string empty;
    const std::string *v = std::get_if<std::string>(&m_data);
    return v ? *v : empty;
}

Date Value::toDate() const
{
    const Date *v = std::get_if<Date>(&m_data);
    return v ? *v : Date();
}

const ArrayPtr &Value::toArray() const
{
    static const ArrayPtr none;
    const ArrayPtr *v = std::get_if<ArrayPtr>(&m_data);
    return v ? *v : none;
}

const Block &Value::toBlock() const
{
    static const Block none;
    const auto *v = std::get_if<std::shared_ptr<const Block>>(&m_data);
    // Two checks: the value may hold another type, and a moved-from Value can still hold a block
    // pointer that is null.
    return v && *v ? **v : none;
}

const ObjectPtr &Value::toObject() const
{
    static const ObjectPtr none;
    const ObjectPtr *v = std::get_if<ObjectPtr>(&m_data);
    return v ? *v : none;
}

size_t Value::size() const
{
    const ArrayPtr &a = toArray();
    return a ? a->size() : 0;
}

Value Value::at(size_t i) const
{
    const ArrayPtr &a = toArray();
    if (!a || i >= a->size())
        return Value();
    return (*a)[i];
}

Value Value::eval(const std::vector<Value> &args) const
{
    const Block &b = toBlock();
    // An empty std::function tests false, so it gives Nil instead of throwing
    // std::bad_function_call.
    return b ? b(args) : Value();
}

Value Value::get(std::string_view name) const
{
    const ObjectPtr &o = toObject();
    return o ? o->get(name) : Value();
}

bool Value::set(std::string_view name, const Value &v) const
{
    const ObjectPtr &o = toObject();
    // The method can be const because the pointer stays the same; the change is seen through each
    // Value that shares the object.
    return o ? o->set(name, v) : false;
}

bool operator==(const Value &a, const Value &b)
{
    if (a.m_data.index() != b.m_data.index())
        return false;
    switch (a.type()) {
    case Value::Type::Nil:
        return true;
    case Value::Type::Logical:
        return a.toBool() == b.toBool();
    case Value::Type::Number:
        return a.toNumber() == b.toNumber();
    case Value::Type::Text:
        return a.toText() == b.toText();
    case Value::Type::Date:
        return a.toDate() == b.toDate();
    case Value::Type::Array:
        return a.toArray() == b.toArray();
    case Value::Type::Block:
        // std::function has no equality between two functions, so the pointers are compared.
        return std::get<std::shared_ptr<const Block>>(a.m_data)
            == std::get<std::shared_ptr<const Block>>(b.m_data);
    case Value::Type::Object:
        return a.toObject() == b.toObject();
    }
    return false;
}

int Value::compare(const Value &a, const Value &b)
{
    // Across types the variant's index decides: a logical (1) sorts before a text (3), whatever
    // they hold.
    if (a.m_data.index() != b.m_data.index())
        return a.m_data.index() < b.m_data.index() ? -1 : 1;
    switch (a.type()) {
    case Type::Logical:
        return static_cast<int>(a.toBool()) - static_cast<int>(b.toBool());
    case Type::Number:
        return Decimal::compare(a.toNumber(), b.toNumber());
    case Type::Text: {
        int c = a.toText().compare(b.toText());
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    case Type::Date: {
        auto c = a.toDate() <=> b.toDate();
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    default:
        // Two Nils, arrays, blocks or objects give 0, so 0 does not imply that == holds.
        return 0;
    }
}

std::string Value::toDisplay() const
{
    switch (type()) {
    case Type::Nil:
        return "NIL";
    case Type::Logical:
        return toBool() ? ".T." : ".F.";
    case Type::Number:
        return toNumber().toString();
    case Type::Text:
        return toText();
    case Type::Date:
        return toDate().toString();
    case Type::Array:
        return "{...}";
    case Type::Block:
        return "{|| ... }";
    case Type::Object:
        return toObject() ? toObject()->className() : std::string("NIL");
    }
    return std::string();
}

Object::~Object() = default;

Value Object::get(std::string_view)
{
    return Value();
}

bool Object::set(std::string_view, const Value &)
{
    return false;
}

Value Object::call(std::string_view, const std::vector<Value> &)
{
    return Value();
}

} // namespace dravlink
