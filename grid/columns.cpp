/*
 * Turns a data set's columns and a screen's names and settings into ColumnSetup records, and turns
 * values into the texts of cells, headings and footers. makeColumns looks up each name in the data
 * set, reads type and length there, and gets the heading from headingText and the width from
 * widthFromEntry. cellText later formats with the picture stored in that record. Nothing here
 * keeps state between calls.
 */
#include "grid/columns.h"

#include "core/number_picture.h"
#include "gui/text.h"

#include <algorithm>

namespace kelvora::grid {

using dravlink::Value;

namespace {

// Characters of the date format the program sets up ("dd.mm.yyyy").
constexpr int kDateWidth = 10;

std::string trimBlanks(const std::string &text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

// The width a ColPictures entry gives a column, 0 for none.
int widthFromEntry(const Value &entry, const std::string &type, int length, const std::string &heading)
{
    // Without an entry a logical column is as wide as its heading, since its cells hold no text to
    // measure; other types get 0, the grid's default width.
    if (isEmptyValue(entry))
        return type == "L" ? static_cast<int>(heading.size()) : 0;
    // A text entry is a picture and its length is the width, so "999.99" gives 6; a number is the
    // width itself.
    const int entryWidth = entry.isText() ? static_cast<int>(entry.toText().size())
                                          : static_cast<int>(entry.toInt());
    // The structure's length is the lower limit: entry 5 with length 8 gives 8.
    if (type == "N")
        return std::max(entryWidth, length);
    if (type == "C" || type == "M")
        return entryWidth;
    if (type == "D")
        return kDateWidth;
    return 0;
}

} // namespace

std::string headingText(std::string_view name)
{
    // The case is changed on the Unicode text, so accented CP852 letters change too.
    const QString text = gui::cp852ToQString(name);
    if (text.size() <= 1)
        return gui::qStringToCp852(text.toUpper());
    return gui::qStringToCp852(text.left(1).toUpper() + text.mid(1).toLower());
}

bool isHiddenByDefault(std::string_view name)
{
    // An empty name is found at position 0 and so counts as hidden.
    return std::string_view("oid recid").find(dravlink::toLower(name)) != std::string_view::npos;
}

std::vector<std::string> defaultColumnNames(const dravlink::DataSet &ds)
{
    std::vector<std::string> names;
    for (int i = 1; i <= ds.ColCount(); ++i) {
        const std::string name = ds.ColName(i);
        if (!isHiddenByDefault(name))
            names.push_back(name);
    }
    return names;
}

bool isEmptyValue(const Value &value)
{
    switch (value.type()) {
    case Value::Type::Nil:
        return true;
    case Value::Type::Logical:
        return !value.toBool();
    case Value::Type::Number:
        return value.toNumber().isZero();
    case Value::Type::Text:
        return value.toText().find_first_not_of(" \t\r\n") == std::string::npos;
    case Value::Type::Date:
        return value.toDate().isEmpty();
    case Value::Type::Array:
        return value.size() == 0;
    default:
        return false;
    }
}

std::vector<ColumnSetup> makeColumns(const dravlink::DataSet &ds, const std::vector<std::string> &names,
                                    const std::vector<Value> &pictures)
{
    std::vector<ColumnSetup> columns;
    const Value structure = ds.Structure();
    for (size_t i = 0; i < names.size(); ++i) {
        const int pos = ds.ColPos(names[i]);
        if (pos < 1)
            continue;
        ColumnSetup c;
        c.name = names[i];
        c.dsColumn = pos;
        // Counts in names, not in the result: if the second of three names is skipped, the third
        // still gets 3.
        c.nameIndex = static_cast<int>(i) + 1;
        c.type = ds.ColType(pos);
        // Columns count from 1, the structure's entries from 0.
        c.length = static_cast<int>(structure.at(static_cast<size_t>(pos - 1)).at(2).toInt());
        c.heading = headingText(names[i]);
        // A list shorter than names leaves the remaining columns with Nil, which widthFromEntry
        // treats as no entry.
        const Value entry = pictures.empty() ? Value() : (i < pictures.size() ? pictures[i] : Value());
        c.widthChars = widthFromEntry(entry, c.type, c.length, c.heading);
        if (entry.isText() && !entry.toText().empty())
            c.picture = entry.toText();
        columns.push_back(std::move(c));
    }
    return columns;
}

std::string cellText(const Value &value, const ColumnSetup &column)
{
    switch (value.type()) {
    case Value::Type::Text:
        return value.toText();
    case Value::Type::Number:
        if (!column.picture.empty())
            return formatNumber(value.toNumber(), column.picture);
        return value.toNumber().toString();
    case Value::Type::Date:
        return value.toDate().toString();
    default:
        return std::string();
    }
}

std::string captionText(const Value &value, const std::string &picture)
{
    if (value.isText())
        return trimBlanks(value.toText());
    if (value.isNumber() && !picture.empty())
        return trimBlanks(formatNumber(value.toNumber(), picture));
    return trimBlanks(value.toDisplay());
}

} // namespace kelvora::grid
