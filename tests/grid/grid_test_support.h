#pragma once

// Small data sets for the grid tests.

#include "core/thash.h"
#include "dravlink/value.h"

#include <QColor>
#include <QImage>

#include <memory>
#include <string>
#include <vector>

namespace kelvora::test {

using dravlink::Value;

// An article list in memory: RecId, sifra, naziv, cena, sel; the rows are
// {naziv, cena} pairs numbered in order.
inline std::shared_ptr<THash> articleHash(const std::vector<std::pair<std::string, int>> &rows,
                                          bool withRecId = true)
{
    dravlink::Array structure;
    if (withRecId)
        structure.push_back(Value::array({"RecId", "N", 10, 0}));
    structure.push_back(Value::array({"sifra", "C", 6, 0}));
    structure.push_back(Value::array({"naziv", "C", 20, 0}));
    structure.push_back(Value::array({"cena", "N", 12, 2}));
    structure.push_back(Value::array({"sel", "L", 1, 0}));
    dravlink::Array data;
    int n = 0;
    for (const auto &[naziv, cena] : rows) {
        ++n;
        std::string code = std::to_string(n);
        code.insert(0, 6 - code.size(), '0');
        dravlink::Array row;
        if (withRecId)
            row.push_back(Value(n));
        row.push_back(Value(code));
        row.push_back(Value(naziv));
        row.push_back(Value(dravlink::Decimal(cena)));
        row.push_back(Value(n % 2 == 0));
        data.push_back(Value::array(row));
    }
    auto hs = THash::New(Value::array(structure), Value::array(data));
    return hs;
}

// The names of the data set's rows in their present order.
inline std::vector<std::string> columnValues(dravlink::DataSet &ds, const std::string &column)
{
    std::vector<std::string> values;
    const int pos = ds.ColPos(column);
    for (int row = 1; row <= ds.RowCount(); ++row)
        values.push_back(ds.cell(row, pos).isNumber() ? ds.cell(row, pos).toNumber().toString()
                                                       : ds.cell(row, pos).toText());
    return values;
}

// The colour of a pixel, without its alpha.
inline QColor pixel(const QImage &image, QPoint at)
{
    return QColor(image.pixel(at) | 0xFF000000u).toRgb();
}

} // namespace kelvora::test
