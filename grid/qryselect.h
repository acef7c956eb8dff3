#pragma once

// TQrySelect: the drop-down field editor filled by a query. Column 1 of each
// row is the text listed (blanks around it removed); column 2 is the row's
// value, by which a value is matched exactly; GetData gives the chosen row's
// columns 2 and on as a record named like the columns. The rows are read once
// and kept: choosing a row by value asks the database nothing. Only a pick in
// the list chooses a row; text typed into the entry part does not.
//
//     auto *tarifa = new TQrySelect(panel);
//     tarifa->Qry->Query = "select ..., sifra, stopa from tarife;";
//     tarifa->Create();
//     tarifa->SetData();                 // runs the query, chooses row 1
//     tarifa->SetData(Value(3), false);  // chooses the row of value 3
//     ... tarifa->GetNoIVar("stopa") ...

#include <QComboBox>

#include "core/tquery.h"
#include "grid/field_editor.h"
#include "gui/control.h"
#include "gui/entry_control.h"

#include <string>
#include <string_view>
#include <vector>

namespace kelvora::grid {

class TQrySelect : public QComboBox, public gui::Control, public FieldEditor
{
    Q_OBJECT

public:
    // One row read: the text listed, column 2, and columns 2 to the last.
    struct Entry
    {
        std::string text;
        dravlink::Value value;
        std::vector<dravlink::Value> extras;
    };

    // New: at the bottom-left position pos in parent; hidden until Create.
    TQrySelect(QWidget *parent, QPoint pos = {}, QSize size = {100, 20});

    TQueryPtr Qry;
    std::vector<Entry> Data;
    // Position in Data of the chosen row, from 1; 0 when none is chosen.
    int Item = 0;
    // The column names of the last fill, lower case.
    std::vector<std::string> ColNames;

    QWidget *widget() override { return this; }

    void Create() override;
    // Empties the list and lets go of the query, the rows and the callbacks.
    void Destroy();

    // With refill (the default) runs Qry on the program's connection and
    // lists its rows. Then chooses the first row whose value equals `value`
    // exactly, or row 1 when no value is given; with no match nothing is
    // chosen and the field goes on showing what it showed.
    void SetData(const dravlink::Value &value = {}) override;
    void SetData(const dravlink::Value &value, bool refill);
    // A TType of the chosen row's columns 2 and on; without members when no
    // row is chosen.
    dravlink::Value GetData() override;
    // Characters of the longest text listed; 20 when that is 1 or less.
    int GetMaxLength() const;
    // False, without asking DoValid, while no row is chosen.
    bool IsValid() override;

    // "Query..." (any case) sets Qry's text; any other name a parameter.
    void SetNoIVar(std::string_view name, const dravlink::Value &value) override;
    // The chosen row's column of that name (from column 2 on); Nil otherwise.
    dravlink::Value GetNoIVar(std::string_view name) override;

    void SetInputFocus();
    void KillInputFocus();
    // Enter moves on like Tab and then still reaches the combo box.
    void Keyboard(int key);

protected:
    bool event(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void fill();
    void itemSelected(int index);

    gui::EntryFocus m_focus;
};

} // namespace kelvora::grid
