#pragma once

// TArListBox: a drop-down list over a list of {text, value} pairs held in the
// control. The user sees and picks a text; the program sets and reads the
// value. Values are compared by exact equality (same type; texts of the same
// length and characters), so a value stored padded is looked up padded.
//
//     TArListBox kind(this, {12, 40}, {120, 100});
//     kind.Data = {{"Za dan", false}, {"Za period", true}};
//     kind.Create();
//     kind.SetData(false);

#include "dravlink/value.h"
#include "gui/control.h"

#include <QComboBox>

#include <functional>
#include <string>
#include <vector>

namespace kelvora::gui {

// One entry of a list: the text shown (CP852) and the value behind it.
struct ListEntry
{
    std::string text;
    dravlink::Value value;
};

// The position (from 1) of the first value exactly equal to `value`; 0 when none.
template<class Entries>
int findListValue(const Entries &entries, const dravlink::Value &value)
{
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].value == value)
            return static_cast<int>(i) + 1;
    }
    return 0;
}

class TArListBox : public QComboBox, public Control
{
public:
    // New: a child of parent at the bottom-left position pos, shown by Create.
    TArListBox(QWidget *parent, QPoint pos, QSize size);

    // The entries; the caller fills them between New and the first SetData.
    std::vector<ListEntry> Data;
    // Position of the chosen entry in Data, 0 when none.
    int Item = 0;
    // Called after the user chose an entry; Item is already set.
    std::function<void(TArListBox &)> ItemSelected = [](TArListBox &) {};

    // Empties the list and the members.
    void Destroy();

    // With refill, shows the texts of Data afresh. Then chooses the first
    // entry whose value equals `value` (none when no entry has it), or the
    // first entry when no value (Nil) is given, and shows it. When nothing is
    // chosen the shown entry stays as it was.
    void SetData(const dravlink::Value &value = {}, bool refill = true);
    // The chosen entry's value; Nil when none.
    dravlink::Value GetData() const;
    // Characters of the longest text of Data.
    int GetMaxLength() const;

private:
    void userChose(int index);
};

} // namespace kelvora::gui
