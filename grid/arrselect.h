#pragma once

// TArrSelect: the drop-down field editor over a list the caller gives. Each
// element is an array {text, id[, extra, ...]}: the list shows the texts as
// they are, the id is the value matched exactly, and GetData gives the chosen
// element as a record with Id and Extra1, Extra2 ... for the further entries.
// Nothing is typed into it and nothing is read from the database.
//
//     auto *tip = new TArrSelect(panel);
//     tip->Data = Value::array({Value::array({"Hrana", "H"}), Value::array({"Pice", "P"})});
//     tip->Create();
//     tip->SetData();            // lists the texts, chooses the first
//     tip->SetData("P", false);  // chooses "Pice"

#include <QComboBox>

#include "grid/field_editor.h"
#include "gui/control.h"
#include "gui/entry_control.h"

#include <string_view>

namespace kelvora::grid {

class TArrSelect : public QComboBox, public gui::Control, public FieldEditor
{
    Q_OBJECT

public:
    // New: at the bottom-left position pos in parent; hidden until Create.
    TArrSelect(QWidget *parent, QPoint pos = {}, QSize size = {100, 20});

    // The caller's array of elements; the editor never changes it.
    dravlink::Value Data;
    // Position in Data of the chosen element, from 1; 0 when none.
    int Item = 0;

    QWidget *widget() override { return this; }

    void Create() override;
    // Empties the list and lets go of the elements and the callbacks.
    void Destroy();

    // With refill (the default) lists the texts of Data afresh. Then chooses
    // the first element whose id equals `value` exactly, or the first element
    // when no value is given; with no match nothing is chosen and the field
    // goes on showing what it showed.
    void SetData(const dravlink::Value &value = {}) override;
    void SetData(const dravlink::Value &value, bool refill);
    // No value when nothing is chosen; otherwise a TType with Id and ExtraN.
    dravlink::Value GetData() override;
    // Characters of the longest text; 0 for no elements.
    int GetMaxLength() const;
    // False, without asking DoValid, while nothing is chosen.
    bool IsValid() override;

    // The chosen record's member of that name ("Id", "Extra1"); Nil otherwise.
    dravlink::Value GetNoIVar(std::string_view name) override;
    // Assignments to undeclared members are ignored.
    void SetNoIVar(std::string_view name, const dravlink::Value &value) override;

    void SetInputFocus();
    void KillInputFocus();
    // Enter takes the shown element, moves on like Tab and still reaches the
    // combo box.
    void Keyboard(int key);

protected:
    bool event(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    int elementCount() const;
    void itemSelected(int index);

    gui::EntryFocus m_focus;
};

} // namespace kelvora::grid
