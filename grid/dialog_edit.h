#pragma once

// TDialogEdit: the modal record-edit form built at run time from field
// declarations. The first three letters of a declaration, in any case, give
// the field's editor:
//
//   "str" TStrSelect   text, initial value's length is the field's length
//   "num" TNumSelect   number
//   "log" check box    logical
//   "dat" TDate        date
//   "tim" TTime        time "HH:MM:SS"
//   "arr" TArrSelect   one element of the list given as kind data
//   "qry" TQrySelect   one row of the TQuery given as kind data
//   "sel" TSelSelect   lookup over the TType structure given as kind data
//   "ent" TEntSelect   entity lookup
//
//     TDialogEdit form(owner);
//     form.SetTitle("Periodicni izvestaj");
//     form.AddCtrl("DatumOd", Date::today(), {}, "Od");
//     form.AddCtrl("strNaziv", std::string(22, ' '));
//     form.AddCtrl("arrTip", "P", tipovi);
//     form.Create();
//     form.centerOver(owner);
//     if (form.ShowModal())
//         ... form.GetNoIVar("strNaziv"), form.GetNoIVar("arrTip").get("Id") ...
//     form.Destroy();
//
// The fields are laid out in rows 24 pixels apart, captions on the left; the
// form's size follows from the fields (at least 356 wide). Nothing is checked
// on "Ok": each editor only colours an invalid value when it is left.

#include <QPointer>

#include "core/ttype.h"
#include "dravlink/value.h"
#include "gui/modal_form.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QLabel;
class QPushButton;

namespace kelvora::gui {
class TBoxRecessed;
}

namespace kelvora::grid {

class TDialogEdit : public gui::TDialog
{
    Q_OBJECT

public:
    // Callbacks given to AddCtrl: the field's editor and the form. Each kind
    // hands them on to its editor in that editor's own form.
    using EditValid = std::function<bool(QWidget *editor, QWidget *form)>;
    using EditFocus = std::function<void(QWidget *editor, QWidget *form)>;

    // One field: its caption label and editor, the declaration as AddCtrl got
    // it, and the value the field shows when the form runs (the initial value,
    // then what SetData gave, then what an accepted run read back).
    struct Field
    {
        QLabel *Label = nullptr;
        QWidget *Editor = nullptr;
        std::string Declaration;
        dravlink::Value Stored;
    };

    // New: the form window at the bottom-left screen position pos, of the
    // given size until Create sizes it from its fields; hidden.
    explicit TDialogEdit(QWidget *owner = nullptr, QPoint pos = {317, 116}, QSize size = {640, 480});
    ~TDialogEdit() override;

    // Asked when the user accepts with "Ok": false keeps the form running
    // (the check tells the user why). None accepts every time.
    std::function<bool(TDialogEdit &)> OkValid;

    // Not used by the form.
    std::string Mode;
    TTypePtr External;

    std::vector<Field> Items;
    gui::TBoxRecessed *Panel = nullptr;
    QPushButton *BtnOk = nullptr;
    QPushButton *BtnOdustani = nullptr;

    // The window title (CP852).
    void SetTitle(const std::string &title);
    std::string Title() const;

    // Adds a field, before Create. caption defaults to the declaration from
    // its fourth character, toolTip to the caption. picture, doValid and the
    // focus callbacks reach the kinds that take them; an empty one leaves the
    // editor's default. x6 is accepted and not used. A declaration of no
    // known kind (or an empty one) shows "Nevalidna deklaracija edit objekta
    // '<declaration>' !" and adds nothing.
    void AddCtrl(const std::string &declaration, const dravlink::Value &value = {},
                 const dravlink::Value &data = {}, const dravlink::Value &caption = {},
                 const dravlink::Value &toolTip = {}, const dravlink::Value &x6 = {},
                 const std::string &picture = {}, EditValid doValid = {}, EditFocus onFocusIn = {},
                 EditFocus onFocusOut = {});

    // Creates the window hidden, then every field and both buttons, lays the
    // fields out and sizes the panel and the window. Needs at least one field.
    void Create() override;

    // Runs the form with the focus first on field nFocus (1 when out of
    // range). Every editor first gets its stored value. True when accepted:
    // each field's value is then stored and readable by its declaration.
    // False when cancelled or closed: nothing changes, and every declaration
    // reads as no value until the next accepted run.
    bool ShowModal(int nFocus = 0);

    // The position of a field: a number as it is, a text the first field whose
    // declaration begins with it (any case); 0 when there is no such field.
    int IdByItem(const dravlink::Value &item) const;
    QWidget *Item(const dravlink::Value &item) const;
    QWidget *ItemById(int id) const;
    QWidget *ItemByName(std::string_view name) const;
    // What the field's editor holds now; no value when there is no such field.
    dravlink::Value ValById(int id) const;
    dravlink::Value ValByName(std::string_view name) const;

    // The value the last accepted run read for a declaration (any case).
    dravlink::Value GetNoIVar(std::string_view name) const;
    // Assignments to undeclared members change nothing.
    void SetNoIVar(std::string_view name, const dravlink::Value &value);
    // Replaces a field's stored value and shows it at once (a drop-down
    // refills its list); a field not found is left alone.
    void SetData(const dravlink::Value &item, const dravlink::Value &value);
    // A copy of the last accepted run's values, names in upper case.
    TTypePtr GetData() const;

    // Esc cancels the form.
    void KeyBoard(int key);
    // While another window is active the form remembers its focused control,
    // and gives it the focus back afterwards.
    void KillDisplayFocus();
    void SetDisplayFocus();
    QWidget *focusMemory() const { return Focus; }

    // An editor of any kind shows a value (drop-downs refill unless told not
    // to) or gives the value it holds.
    static void setEditorData(QWidget *editor, const dravlink::Value &value, bool refill = true);
    static dravlink::Value editorData(QWidget *editor);

    // The average character width of the editors' font, the unit of the
    // layout.
    static int characterWidth();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    QPointer<QWidget> Focus;
    TTypePtr Data;

private:
    // "Ok": ends the run with 1 unless OkValid says no.
    void acceptOk();
    QWidget *makeEditor(const std::string &kind, const std::string &declaration, const dravlink::Value &value,
                        const dravlink::Value &data, const std::string &picture, const EditValid &doValid,
                        const EditFocus &onFocusIn, const EditFocus &onFocusOut);
    void layOut();
    void chainTabOrder();
    bool ownsFocusWidget(QWidget *widget) const;

    QPoint m_pos;
    QSize m_size;
};

// The kind word a declaration selects ("str" ... "ent"), or "" for none: the
// first three characters in lower case, matched to the first kind word that
// contains them.
std::string declarationKind(std::string_view declaration);

} // namespace kelvora::grid
