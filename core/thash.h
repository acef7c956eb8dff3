#pragma once

#include "dravlink/dataset.h"
#include "dravlink/value.h"

#include <memory>
#include <string>
#include <vector>

namespace kelvora {

// The data set whose rows live only in memory: the lookup fields' information windows
// and the fiscal device's article list. The creator declares the columns, one entry per
// column {name, type letter, length, decimals[, blank value]}; type letters "C" text,
// "N" number, "D" date, "M" memo text, "L" logical, "B" code block, "O" object. There is
// no row-number column. It never touches the database.
//
//   auto hs = THash::New(Value::array({Value::array({"SIFRA", "N", 5, 0}), ...}));
//   hs->Create();
//   hs->Append({"sifra", "naziv"}, {Value(12), Value("Kafa")});
class THash : public dravlink::DataSet
{
public:
    // Init with the arguments; a missing structure or data counts as an empty array.
    static std::shared_ptr<THash> New(const dravlink::Value &structure = dravlink::Value(),
                                      const dravlink::Value &data = dravlink::Value());
    THash();

    std::string className() const override { return "THash"; }

    THash &Init(const dravlink::Value &structure = dravlink::Value(),
                const dravlink::Value &data = dravlink::Value());
    // Builds columns, blank row and rows from copies of the arguments (Nil: of what Init
    // was given); the caller's arrays are never changed. Rows are taken as they are.
    THash &Create(const dravlink::Value &structure = dravlink::Value(),
                  const dravlink::Value &data = dravlink::Value());
    void Destroy() override;

    // Adds a row: each name is looked up among the columns (any ASCII case) and skipped
    // when none matches; columns not named keep their blank value. A value whose type
    // letter differs from its column's ("M" takes text) shows "Pogresna struktura
    // podataka !" once and adds nothing. The new row becomes the last and current. Event 1.
    bool Append(const std::vector<std::string> &fields, const std::vector<dravlink::Value> &values) override;
    // Changes columns of the current row, checked as Append. Event 2. False on an empty set.
    bool Update(const std::vector<std::string> &fields, const std::vector<dravlink::Value> &values) override;
    // Removes the current row; the next (or the new last) row becomes current. Event 3.
    bool Delete() override;
    // Nothing to re-read: they only send events 5 and 6.
    void ReFresh() override;
    bool RefreshCurrent() override;
    // Removes all rows. Event 4.
    bool Zap() override;

    dravlink::Value call(std::string_view method, const std::vector<dravlink::Value> &args) override;

protected:
    std::string seekTitle() const override { return std::string(); }

private:
    // Writes the named values into `row`; false (after the box) at the first value of a
    // wrong type.
    bool fill(dravlink::Array &row, const std::vector<std::string> &fields,
              const std::vector<dravlink::Value> &values) const;

    dravlink::Value m_initStruct;
    dravlink::Value m_initData;
};

using THashPtr = std::shared_ptr<THash>;

} // namespace kelvora
