#pragma once

// TEntSelect: the entity lookup field editor. The lookup field of
// selselect.h with its lookups built in: the one-letter kind Tip chooses the
// register searched, and a value may carry its kind in front of the key
// ("P:ID:00017" and "P:00017" look up partner 00017 as kind "P").
//
//   "N" no analytic entity ("Bez analitike")   "B" banks
//   "M" warehouses of the client               "F" tax rates
//   "P" partners                               "K" business clients
//   "R" workers of the client                  "E" register mp of the client
//   "T" bank accounts of the client            "L" other accounts of the client
//   "S" fixed assets of the client             "V" register jprihod
//
// The client's registers are filed under the client code, the setting
// Kli_Sifra, which the application hands over with setEntityClient.

#include "grid/selselect.h"

#include <functional>
#include <string>

namespace kelvora::grid {

class TEntSelect : public TSelSelect
{
    Q_OBJECT

public:
    explicit TEntSelect(QWidget *parent, QPoint pos = {}, QSize size = {FrameWidth, FrameHeight});

    // The current kind.
    std::string GetTip() const { return m_tip; }
    // Switches the kind: no value or a blank text is "N"; the kind it has
    // already changes nothing. Another kind empties the record (the code edit
    // and the label keep what they show) and takes the kind's templates and
    // the client code into Structure. A letter not in the table is kept, with
    // no templates: nothing is then searched or looked up.
    void SetTip(const dravlink::Value &tip);

    // Takes the kind from the value when it carries one, then looks the key
    // up as the lookup field does.
    void SetData(const dravlink::Value &value = {}) override;

protected:
    void setUpInfoGrid(TDsBrowse &grid) override;

private:
    std::string m_tip;
};

// The search and return templates of a kind letter (compared exactly);
// false for a letter not in the table.
bool entityTemplates(const std::string &tip, std::string &querySearch, std::string &queryReturn);

// Where the entity editors read the client code from when a kind is chosen;
// the application installs a source that reads its settings. Without one the
// code is no value.
void setEntityClient(std::function<dravlink::Value()> source);
dravlink::Value entityClient();

} // namespace kelvora::grid
