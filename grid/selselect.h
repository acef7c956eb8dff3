#pragma once

// TSelSelect: the lookup field editor of the generic edit form. A frame
// 300 x 20 holding a code edit (TEdit), a search icon (TIcon) and a
// description label (TLabel). Enter in the code edit, or a left click on the
// icon, searches the typed text with the structure's QuerySearch: one row is
// taken at once, several are offered in the pick list (PSELECT), none empties
// the field. The chosen record is then read again by its key "ID:<code>" with
// QueryReturn; the code edit shows the key, the label the other columns. A
// right click on the icon lists the record's columns in an "Info" window.
//
//     auto *partner = new TSelSelect(panel);
//     partner->Structure->SetData(SysApp()->get("ParStruct") ...);
//     partner->Create();
//     partner->SetData("00017");           // or "ID:00017"
//     ... partner->GetNoIVar("Sifra") ...  // "00017"
//
// The typed text reaches the templates only as the parameter BUFFER, which
// they use as an SQL literal.

#include <QFrame>

#include "core/tquery.h"
#include "core/ttype.h"
#include "grid/field_editor.h"
#include "gui/control.h"

#include <string>
#include <string_view>

class QLabel;
class QLineEdit;

namespace kelvora::grid {

class TDsBrowse;

class TSelSelect : public QFrame, public gui::Control, public FieldEditor
{
    Q_OBJECT

public:
    static constexpr int FrameWidth = 300;
    static constexpr int FrameHeight = 20;

    // New: at the bottom-left position pos in parent, always 300 x 20
    // whatever size is asked; hidden until Create.
    explicit TSelSelect(QWidget *parent, QPoint pos = {}, QSize size = {FrameWidth, FrameHeight});

    // The lookup structure: QuerySearch, QueryReturn and further members,
    // which become parameters of both queries.
    TTypePtr Structure;
    // Direction in which a focus given to the frame itself is handed on.
    bool Focus = true;
    // The field's declaration; it also names the pick list's saved size.
    std::string Cargo;

    QLineEdit *TEdit = nullptr;
    QLabel *TIcon = nullptr;
    QLabel *TLabel = nullptr;

    QWidget *widget() override { return this; }

    // Shows the frame and its children, finds Parent.
    void Create() override;
    // Loads and shows the record of a code, with or without "ID:" in front;
    // no value or a blank text empties the field. A code edit that has the
    // focus then moves it on to the next field.
    void SetData(const dravlink::Value &value = {}) override;
    // A new TType of the chosen record's columns, the first text beginning
    // with "ID:" without that mark; no members when nothing is chosen.
    dravlink::Value GetData() override;
    // Searches the code edit's text (blanks around it removed; an empty text
    // too) and ends in SetData with the key found, or with none.
    void Search();
    // The modal "Info" window of the chosen record's columns; nothing when
    // no record is chosen.
    void Info();
    // At least 120 wide, always 20 high; the label takes what the code edit
    // and the icon leave.
    void OnResize(int width);
    // The chosen record's member of that name, without a leading "ID:".
    dravlink::Value GetNoIVar(std::string_view name) override;
    // Assignments to undeclared members are ignored.
    void SetNoIVar(std::string_view name, const dravlink::Value &value) override;
    // False, without asking DoValid, while the code text or the record is
    // empty.
    bool IsValid() override;

    // The code edit gained and lost the focus.
    void FocusIn();
    void FocusOut();
    // A focus given to the frame itself goes on to the code edit, or (Focus
    // false) once back to the control before the frame.
    void SetInputFocus();
    // Enter searches.
    void Keyboard(int key);

    // The chosen record.
    const TTypePtr &record() const { return Data; }
    // The description the label shows for a record.
    static std::string description(const TType &record);

protected:
    // The query of one of the structure's templates with the structure's
    // members and BUFFER as parameters; nullptr when the template is empty.
    TQueryPtr makeQuery(std::string_view templateName, const dravlink::Value &buffer) const;
    // How the "Info" window's grid is set up, beyond its columns.
    virtual void setUpInfoGrid(TDsBrowse &grid);

    void resizeEvent(QResizeEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

    TTypePtr Data;

private:
    bool codeEditFocused() const;
    void moveOnFromCodeEdit();

    bool m_resizing = false;
};

} // namespace kelvora::grid
