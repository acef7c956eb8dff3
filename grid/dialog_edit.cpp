/*
 * Builds an entry form out of declarations, runs it modally and hands back the values entered.
 * AddCtrl makes a label and an editor and appends them to Items; Create must come after those
 * calls, because it sizes the form and chains the tab order from Items. ShowModal fills the
 * editors from the stored values and, when the form ends with result 1, copies their values back
 * into Stored and Data. acceptOk decides that result: 0 keeps the form open and 1 accepts, while
 * Odustani and Esc set 2. Field numbers count from 1, Items from 0.
 */
#include "grid/dialog_edit.h"

#include "core/codepage.h"
#include "core/tquery.h"
#include "grid/arrselect.h"
#include "grid/entselect.h"
#include "grid/numselect.h"
#include "grid/qryselect.h"
#include "grid/selselect.h"
#include "grid/strselect.h"
#include "gui/colors.h"
#include "gui/date_edit.h"
#include "gui/fonts.h"
#include "gui/frames.h"
#include "gui/geometry.h"
#include "gui/keys.h"
#include "gui/prompt.h"
#include "gui/text.h"
#include "gui/time_edit.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <array>
#include <cmath>

namespace kelvora::grid {

using dravlink::Value;

namespace {

// A fixed-pitch font, so a number of characters times characterWidth() is the real width of a
// text; layOut sizes the editors that way.
constexpr const char *EditorFont = "8.Courier New CE";
constexpr int RowStep = 24;
constexpr int RowHeight = 20;
constexpr int EditorX = 112;
constexpr int MinPanelWidth = 336;
// A drop-down's list opens below its row, reaching this far.
constexpr int DropDownReach = 180;

// The order matters for shortened kinds: declarationKind takes the first word that contains the
// letters, so "s" gives "str" and not "sel".
constexpr std::array<std::string_view, 9> KindWords = {"str", "num", "log", "dat", "tim",
                                                       "arr", "qry", "sel", "ent"};

// The caller's pairs of a record or a query (its GetData).
dravlink::NamedValues pairsOf(const Value &data)
{
    // Anything but an object gives no pairs, so a query or lookup declared without data starts
    // with an empty set.
    if (!data.isObject())
        return {};
    return pairsFromArray(data.toObject()->call("GetData", {}));
}

// Every editor's callbacks, made from the form's.
FieldEditor::ValidBlock validBlock(const TDialogEdit::EditValid &callback)
{
    // The lambda holds its own copy of the callback, because the editor calls it long after
    // AddCtrl's parameters are gone.
    return [callback](FieldEditor &editor, QWidget *form) { return callback(editor.widget(), form); };
}

FieldEditor::FocusBlock focusBlock(const TDialogEdit::EditFocus &callback)
{
    return [callback](FieldEditor &editor, QWidget *form) { callback(editor.widget(), form); };
}

void applyCallbacks(FieldEditor &editor, const TDialogEdit::EditValid &doValid,
                    const TDialogEdit::EditFocus &onFocusIn, const TDialogEdit::EditFocus &onFocusOut)
{
    // An unset callback is not wrapped: the wrapper would look set to the editor, and calling the
    // empty function inside it would throw.
    if (doValid)
        editor.DoValid = validBlock(doValid);
    if (onFocusIn)
        editor.OnFocusIn = focusBlock(onFocusIn);
    if (onFocusOut)
        editor.OnFocusOut = focusBlock(onFocusOut);
}

// The check box: Enter moves on to the next field.
class EnterAsTab : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress
            && gui::keyCode(*static_cast<QKeyEvent *>(event)) == gui::key::Enter) {
            // The Enter press is swallowed and a Tab is posted in its place, so the check box
            // itself never sees the Enter.
            gui::postKeyCode(watched, gui::key::Tab);
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

// What an editor is given to show a stored value. After an accepted run a
// list, query or lookup field stores the record its editor gave; the editor
// finds its row again by that record's key, not by the record itself.
Value shownValue(QWidget *editor, const Value &stored)
{
    // Values that are not TType records, such as the ones given to AddCtrl as plain keys, are
    // shown as they are.
    const auto record = stored.isObject() ? std::dynamic_pointer_cast<TType>(stored.toObject()) : nullptr;
    if (!record)
        return stored;
    if (dynamic_cast<TArrSelect *>(editor))
        return record->GetNoIVar("Id");
    // A query's key is its second column; with fewer than two column names there is no key, and
    // Nil is shown.
    if (auto *query = dynamic_cast<TQrySelect *>(editor))
        return query->ColNames.size() >= 2 ? record->GetNoIVar(query->ColNames[1]) : Value();
    if (dynamic_cast<TSelSelect *>(editor))
        return record->GetNoIVar("Sifra");
    return stored;
}

} // namespace

// Takes the kind from the first three letters, in any case: "NumIznos" gives "num". Shorter
// declarations match a word that contains them, so "n" also gives "num".
std::string declarationKind(std::string_view declaration)
{
    const std::string kind = dravlink::toLower(declaration.substr(0, 3));
    // An empty text would be found in the first word and pass for "str".
    if (kind.empty())
        return {};
    for (const std::string_view word : KindWords) {
        if (word.find(kind) != std::string_view::npos)
            return std::string(word);
    }
    return {};
}

TDialogEdit::TDialogEdit(QWidget *owner, QPoint pos, QSize size)
    : gui::TDialog(owner), External(TType::New()), Data(TType::New()), m_pos(pos), m_size(size)
{
    setFont(gui::fontFromName("8.MS Sans Serif"));
    resize(size);

    Panel = new gui::TBoxRecessed(this, {8, 32}, {MinPanelWidth, 4});

    BtnOk = new QPushButton(QStringLiteral("Ok"), this);
    BtnOk->setFont(gui::fontFromName("8.MS Sans Serif Bold"));
    BtnOk->setAutoDefault(false);
    BtnOk->setFocusPolicy(Qt::StrongFocus);
    // The filter catches Enter on this button and calls acceptOk; a mouse click gets there through
    // the clicked signal below.
    BtnOk->installEventFilter(this);
    connect(BtnOk, &QPushButton::clicked, this, [this] { acceptOk(); });

    BtnOdustani = new QPushButton(QStringLiteral("Odustani"), this);
    BtnOdustani->setFont(gui::fontFromName("8.MS Sans Serif"));
    BtnOdustani->setAutoDefault(false);
    BtnOdustani->setFocusPolicy(Qt::StrongFocus);
    connect(BtnOdustani, &QPushButton::clicked, this, [this] { setModalResult(2); });

    for (QPushButton *button : {BtnOk, BtnOdustani})
        button->hide();
}

TDialogEdit::~TDialogEdit() = default;

void TDialogEdit::SetTitle(const std::string &title)
{
    setWindowTitle(gui::cp852ToQString(title));
}

std::string TDialogEdit::Title() const
{
    return gui::qStringToCp852(windowTitle());
}

int TDialogEdit::characterWidth()
{
    // Never 0, because layOut divides by it.
    return std::max(QFontMetrics(gui::fontFromName(EditorFont)).averageCharWidth(), 1);
}

void TDialogEdit::AddCtrl(const std::string &declaration, const Value &value, const Value &data,
                          const Value &caption, const Value &toolTip, const Value &, const std::string &picture,
                          EditValid doValid, EditFocus onFocusIn, EditFocus onFocusOut)
{
    // Without a caption the declaration after its kind letters serves: "NumIznos" gives "Iznos".
    // The tool tip in turn falls back on the caption.
    const std::string captionText = caption.isNil() ? (declaration.size() > 3 ? declaration.substr(3) : std::string())
                                                    : valueText(caption);
    const std::string toolTipText = toolTip.isNil() ? captionText : valueText(toolTip);
    const std::string kind = declarationKind(declaration);

    QWidget *editor = kind.empty() ? nullptr
                                   : makeEditor(kind, declaration, value, data, picture, doValid, onFocusIn,
                                                onFocusOut);
    // The field is not added, so the fields declared after it get numbers one lower than their
    // place among the AddCtrl calls.
    if (!editor) {
        gui::prompt().message(this, "Paznja", "Nevalidna deklaracija edit objekta '" + declaration + "' !");
        return;
    }
    editor->setToolTip(gui::cp852ToQString(toolTipText));

    auto *label = new QLabel(gui::cp852ToQString(captionText), Panel);
    label->resize(100, RowHeight);
    label->setFont(gui::fontFromName("8.MS Sans Serif Bold"));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    gui::setBackgroundColor(label, gui::color::PaleGray);
    gui::setForegroundColor(label, gui::color::DarkRed);
    label->hide();

    // The value is only stored here; the editor gets it when ShowModal runs.
    Items.push_back({label, editor, declaration, value});
}

// Makes the editor for one kind as a child of Panel, which therefore owns it. The position {0, 0}
// and the sizes are placeholders that layOut replaces for most kinds. An unknown kind gives
// nullptr, which AddCtrl reports.
QWidget *TDialogEdit::makeEditor(const std::string &kind, const std::string &declaration, const Value &value,
                                 const Value &data, const std::string &picture, const EditValid &doValid,
                                 const EditFocus &onFocusIn, const EditFocus &onFocusOut)
{
    const QFont font = gui::fontFromName(EditorFont);
    QWidget *editor = nullptr;
    if (kind == "str") {
        auto *field = new TStrSelect(Panel, {0, 0}, {100, RowHeight});
        if (!picture.empty())
            field->Picture = picture;
        applyCallbacks(*field, doValid, onFocusIn, onFocusOut);
        // The initial text sets the field's length, and with it the width in layOut: a value of 5
        // characters, counting its trailing blanks, gives a field for 5.
        field->Length = value.isText() ? static_cast<int>(value.toText().size()) : 0;
        editor = field;
    } else if (kind == "num") {
        auto *field = new TNumSelect(Panel, {0, 0}, {100, RowHeight});
        if (!picture.empty())
            field->SetPicture(picture);
        applyCallbacks(*field, doValid, onFocusIn, onFocusOut);
        editor = field;
    } else if (kind == "log") {
        auto *box = new QCheckBox(Panel);
        box->resize(RowHeight, RowHeight);
        box->setFocusPolicy(Qt::StrongFocus);
        // The box is the filter's parent, so both are destroyed together.
        box->installEventFilter(new EnterAsTab(box));
        box->hide();
        editor = box;
    } else if (kind == "dat") {
        auto *date = new gui::TDate(Panel, {0, 0}, {100, RowHeight});
        // TDate is not handled as a FieldEditor, so its focus callbacks are wrapped here, passing
        // the date field as a plain widget pointer.
        if (onFocusIn)
            date->OnFocusIn = [onFocusIn](gui::TDate &d, QWidget *form) { onFocusIn(&d, form); };
        if (onFocusOut)
            date->OnFocusOut = [onFocusOut](gui::TDate &d, QWidget *form) { onFocusOut(&d, form); };
        editor = date;
    } else if (kind == "tim") {
        editor = new gui::TTime(Panel, {0, 0}, {80, RowHeight});
    } else if (kind == "arr") {
        auto *list = new TArrSelect(Panel, {0, 0}, {100, RowHeight});
        applyCallbacks(*list, nullptr, onFocusIn, onFocusOut);
        // Data that is not an array is replaced by an empty one, so the list has no entries.
        list->Data = data.isArray() ? data : Value::array();
        editor = list;
    } else if (kind == "qry") {
        auto *list = new TQrySelect(Panel, {0, 0}, {100, RowHeight});
        applyCallbacks(*list, doValid, onFocusIn, onFocusOut);
        if (data.isObject()) {
            list->Qry->Query = data.get("Query").toText();
            list->Qry->SetData(pairsOf(data));
        }
        editor = list;
    } else if (kind == "sel") {
        auto *lookup = new TSelSelect(Panel, {0, 0}, {200, RowHeight});
        applyCallbacks(*lookup, doValid, onFocusIn, onFocusOut);
        lookup->Cargo = declaration;
        lookup->Structure->SetData(pairsOf(data));
        editor = lookup;
    } else if (kind == "ent") {
        auto *lookup = new TEntSelect(Panel, {0, 0}, {300, RowHeight});
        applyCallbacks(*lookup, doValid, onFocusIn, onFocusOut);
        lookup->Cargo = declaration;
        editor = lookup;
    }
    // Date and time fields keep the font they set up themselves.
    if (editor && kind != "dat" && kind != "tim")
        editor->setFont(font);
    return editor;
}

void TDialogEdit::Create()
{
    // Hidden until ShowModal; sized from the fields below.
    gui::setBottomLeftGeometry(this, m_pos, m_size);
    layOut();
    // Comes after layOut, which has called Create on the editors whose inner widgets are chained
    // here.
    chainTabOrder();
}

// Works in two passes: the first places the rows and finds the widest editor, the second stretches
// the lookups and fits the panel and the window around the result. Places are measured from the
// lower-left corner, so a change in a parent's height calls for placing its children again.
void TDialogEdit::layOut()
{
    const int n = static_cast<int>(Items.size());
    const int panelHeight = RowStep * n + 4;
    // Rows count from the panel's bottom edge, so its height comes first.
    Panel->Create();
    gui::setBottomLeftGeometry(Panel, {8, 32}, {MinPanelWidth, panelHeight});

    const int w = characterWidth();
    double widest = 0;
    for (int i = 1; i <= n; ++i) {
        Field &field = Items[i - 1];
        // The first field goes to the top, which is the largest y: with three fields the rows lie
        // at 52, 28 and 4 in a panel 76 high.
        const int y = (n - i) * RowStep + 4;
        gui::setBottomLeftGeometry(field.Label, {4, y}, {100, RowHeight});
        field.Label->show();

        QWidget *editor = field.Editor;
        double chars = 0;
        if (auto *lookup = dynamic_cast<TSelSelect *>(editor)) {
            lookup->Create();
            gui::moveBottomLeft(lookup, {EditorX, y});
            // Whole characters only: a lookup 200 wide with characters of 7 counts as 28.
            chars = lookup->width() / w;
        } else if (auto *box = qobject_cast<QCheckBox *>(editor)) {
            gui::setBottomLeftGeometry(box, {EditorX, y}, {RowHeight, RowHeight});
            box->show();
            chars = 1;
        } else if (auto *entry = dynamic_cast<gui::SpinEntry *>(editor)) {
            entry->Create();
            chars = 15.5;
            // The product is cut to whole pixels before the 24 are added: with characters of 7,
            // 15.5 * 7 = 108.5 becomes 108, and the width 132.
            gui::setBottomLeftGeometry(entry, {EditorX, y}, {static_cast<int>(chars * w) + 24, RowHeight});
        } else if (auto *list = dynamic_cast<TArrSelect *>(editor)) {
            list->Create();
            // The list has to be filled before GetMaxLength is asked, since its answer sets the
            // width.
            list->SetData();
            chars = list->GetMaxLength();
            gui::setBottomLeftGeometry(list, {EditorX, y}, {static_cast<int>(chars) * w + 24, RowHeight});
            // 180 / 20 allows 9 rows in the open list.
            list->setMaxVisibleItems(std::max(1, DropDownReach / RowHeight));
        } else if (auto *query = dynamic_cast<TQrySelect *>(editor)) {
            query->Create();
            query->SetData();
            chars = query->GetMaxLength();
            gui::setBottomLeftGeometry(query, {EditorX, y}, {static_cast<int>(chars) * w + 24, RowHeight});
            query->setMaxVisibleItems(std::max(1, DropDownReach / RowHeight));
        } else if (auto *text = dynamic_cast<TStrSelect *>(editor)) {
            text->Create();
            chars = text->Length;
            gui::setBottomLeftGeometry(text, {EditorX, y}, {static_cast<int>(chars) * w + 8, RowHeight});
        } else if (auto *number = dynamic_cast<TNumSelect *>(editor)) {
            number->Create();
            // One character for each character of the picture: "9999.99" counts 7, which at 7
            // pixels each gives 49 + 8 = 57.
            chars = static_cast<double>(number->Picture.size());
            gui::setBottomLeftGeometry(number, {EditorX, y}, {static_cast<int>(chars) * w + 8, RowHeight});
        }
        widest = std::max(widest, chars);
    }

    gui::setBottomLeftGeometry(BtnOk, {120, 4}, {92, 24});
    gui::setBottomLeftGeometry(BtnOdustani, {252, 4}, {92, 24});
    BtnOk->show();
    BtnOdustani->show();

    // At least 30 characters: at 7 pixels each that is 116 + 210 = 326, and lookups are stretched
    // to 326 - 120 = 206.
    const int formWidth = 116 + static_cast<int>(std::max(widest, 30.0) * w);
    int editorsWidth = 0;
    for (Field &field : Items) {
        if (auto *lookup = dynamic_cast<TSelSelect *>(field.Editor))
            lookup->resize(formWidth - 120, RowHeight);
        // Measured after the stretching above, so a lookup counts with its final width.
        editorsWidth = std::max(editorsWidth, field.Editor->width());
    }
    // Editors start at EditorX (112), which leaves 4 pixels to the right of the widest one. An
    // editor of 206 would need 322, so the minimum of 336 applies.
    const int panelWidth = std::max(editorsWidth + 116, MinPanelWidth);

    // The window's size counts from its lower-left corner, like every child's
    // place: size it first, then place the panel and the buttons again.
    gui::setBottomLeftGeometry(this, gui::bottomLeftPos(this), {panelWidth + 20, RowStep * n + 76});
    gui::setBottomLeftGeometry(Panel, {8, 32}, {panelWidth, panelHeight});
    gui::setBottomLeftGeometry(BtnOk, {120, 4}, {92, 24});
    gui::setBottomLeftGeometry(BtnOdustani, {252, 4}, {92, 24});
}

void TDialogEdit::chainTabOrder()
{
    std::vector<QWidget *> order;
    for (const Field &field : Items) {
        if (auto *entry = dynamic_cast<gui::SpinEntry *>(field.Editor)) {
            // A date or time field is three tab stops, one for each part.
            for (int part = 0; part < 3; ++part)
                order.push_back(entry->part(part));
        } else if (auto *lookup = dynamic_cast<TSelSelect *>(field.Editor)) {
            // The lookup's inner edit takes the focus, not the widget around it.
            order.push_back(lookup->TEdit);
        } else {
            order.push_back(field.Editor);
        }
    }
    order.push_back(BtnOk);
    order.push_back(BtnOdustani);
    // Qt's setTabOrder puts the second widget right after the first, so the pairs have to be
    // chained from front to back.
    for (std::size_t i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

// Returns true when the form was accepted. After a cancel the stored values stay as they were, so
// the next run shows them again and the discarded input is gone. A form without fields returns
// false without opening.
bool TDialogEdit::ShowModal(int nFocus)
{
    const int n = static_cast<int>(Items.size());
    if (n == 0)
        return false;
    if (nFocus < 1 || nFocus > n)
        nFocus = 1;
    for (const Field &field : Items)
        setEditorData(field.Editor, shownValue(field.Editor, field.Stored), false);
    Data->SetData();
    // Drops the widget remembered from an earlier run, so SetDisplayFocus cannot bring it back in
    // this one.
    Focus = nullptr;

    if (TDialog::ShowModal(Items[nFocus - 1].Editor, 0) != 1)
        return false;
    for (Field &field : Items) {
        field.Stored = editorData(field.Editor);
        // Data is keyed by the whole declaration: a field declared "NumIznos" is stored under that
        // name, not under "Iznos".
        Data->SetNoIVar(field.Declaration, field.Stored);
    }
    return true;
}

// Finds a field's number from a number or from the start of its declaration in any case: "numiz"
// finds "NumIznos". The first match wins, so an empty text gives field 1. Returns 0 for no match,
// a number out of range or another type of value.
int TDialogEdit::IdByItem(const Value &item) const
{
    const int n = static_cast<int>(Items.size());
    int id = 0;
    if (item.isNumber()) {
        id = static_cast<int>(item.toInt());
    } else if (item.isText()) {
        const std::string wanted = dravlink::toUpper(item.toText());
        for (int i = 0; i < n; ++i) {
            if (dravlink::toUpper(Items[i].Declaration).compare(0, wanted.size(), wanted) == 0) {
                id = i + 1;
                break;
            }
        }
    }
    return id >= 1 && id <= n ? id : 0;
}

QWidget *TDialogEdit::Item(const Value &item) const
{
    return ItemById(IdByItem(item));
}

QWidget *TDialogEdit::ItemById(int id) const
{
    if (id < 1 || id > static_cast<int>(Items.size()))
        return nullptr;
    return Items[id - 1].Editor;
}

QWidget *TDialogEdit::ItemByName(std::string_view name) const
{
    return ItemById(IdByItem(Value(std::string(name))));
}

Value TDialogEdit::ValById(int id) const
{
    // Reads the editor as it stands now, even while the form runs; GetNoIVar reads Data, which is
    // filled when a run is accepted.
    QWidget *editor = ItemById(id);
    return editor ? editorData(editor) : Value();
}

Value TDialogEdit::ValByName(std::string_view name) const
{
    QWidget *editor = ItemByName(name);
    return editor ? editorData(editor) : Value();
}

Value TDialogEdit::GetNoIVar(std::string_view name) const
{
    return Data->GetNoIVar(name);
}

void TDialogEdit::SetNoIVar(std::string_view, const Value &) {}

void TDialogEdit::SetData(const Value &item, const Value &value)
{
    const int id = IdByItem(item);
    if (id == 0)
        return;
    Field &field = Items[id - 1];
    // Both places are set: the editor for a form that is already running, Stored because the next
    // ShowModal fills the editor from it. Data stays unchanged until the form is accepted.
    field.Stored = value;
    setEditorData(field.Editor, value);
}

TTypePtr TDialogEdit::GetData() const
{
    // The caller gets a new TType filled with the pairs, not the dialog's own Data object.
    TTypePtr copy = TType::New();
    copy->SetData(Data->GetData());
    return copy;
}

void TDialogEdit::setEditorData(QWidget *editor, const Value &value, bool refill)
{
    // The list and the query come before FieldEditor because they are field editors too, and the
    // general branch would call SetData without refill.
    if (auto *list = dynamic_cast<TArrSelect *>(editor))
        list->SetData(value, refill);
    else if (auto *query = dynamic_cast<TQrySelect *>(editor))
        query->SetData(value, refill);
    else if (auto *field = dynamic_cast<FieldEditor *>(editor))
        field->SetData(value);
    else if (auto *date = dynamic_cast<gui::TDate *>(editor))
        date->SetData(value.toDate());
    else if (auto *time = dynamic_cast<gui::TTime *>(editor))
        time->SetData(value);
    else if (auto *box = qobject_cast<QCheckBox *>(editor))
        box->setChecked(value.toBool());
}

Value TDialogEdit::editorData(QWidget *editor)
{
    if (auto *field = dynamic_cast<FieldEditor *>(editor))
        return field->GetData();
    if (auto *date = dynamic_cast<gui::TDate *>(editor))
        return Value(date->GetData());
    if (auto *time = dynamic_cast<gui::TTime *>(editor))
        return Value(time->GetData());
    if (auto *box = qobject_cast<QCheckBox *>(editor))
        return Value(box->isChecked());
    // An editor of no known type reads as Nil.
    return {};
}

void TDialogEdit::acceptOk()
{
    // Stops at the first number that does not fit its picture: the message names it, the focus
    // goes there and the form stays open. Fields after it are not checked in this attempt.
    for (const Field &field : Items) {
        auto *number = dynamic_cast<TNumSelect *>(field.Editor);
        if (!number || fitsPicture(number->number(), number->Picture))
            continue;
        // Refused here by its name, before the database refuses the row with its own text.
        gui::prompt().message(this, "Paznja",
                              "Van opsega: " + gui::qStringToCp852(field.Label->text()) + cp852(" (najviše ")
                                  + number->Picture + ")");
        number->setFocus(Qt::OtherFocusReason);
        setModalResult(0);
        return;
    }
    // Runs after the number checks, so the callback sees number fields that fit their pictures.
    // Without a callback the form is accepted.
    if (OkValid && !OkValid(*this)) {
        setModalResult(0);
        return;
    }
    setModalResult(1);
}

void TDialogEdit::KeyBoard(int key)
{
    if (key == gui::key::Esc)
        setModalResult(2);
}

void TDialogEdit::keyPressEvent(QKeyEvent *event)
{
    // Esc ends here and is not passed on, so the base class does not handle it a second time.
    if (gui::keyCode(*event) == gui::key::Esc) {
        KeyBoard(gui::key::Esc);
        event->accept();
        return;
    }
    gui::TDialog::keyPressEvent(event);
}

bool TDialogEdit::eventFilter(QObject *watched, QEvent *event)
{
    // "Ok" accepts with Enter; any other key keeps the form running.
    if (watched == BtnOk && event->type() == QEvent::KeyPress) {
        const int code = gui::keyCode(*static_cast<QKeyEvent *>(event));
        // Resets the result before acceptOk runs, since acceptOk may set it to 1. Other keys leave
        // it at 0 and go on to the base class.
        setModalResult(0);
        if (code == gui::key::Enter) {
            acceptOk();
            return true;
        }
    }
    return gui::TDialog::eventFilter(watched, event);
}

bool TDialogEdit::ownsFocusWidget(QWidget *widget) const
{
    if (!widget)
        return false;
    if (widget == BtnOk || widget == BtnOdustani)
        return true;
    for (const Field &field : Items) {
        // Editors made of several widgets have the focus in a child, so the ancestors are checked
        // as well.
        if (widget == field.Editor || field.Editor->isAncestorOf(widget))
            return true;
    }
    return false;
}

void TDialogEdit::KillDisplayFocus()
{
    // Qt's focusWidget() still names the window's last focused child after the window has become
    // inactive. If that is not one of the form's own controls, the earlier Focus is kept.
    QWidget *focused = focusWidget();
    if (ownsFocusWidget(focused))
        Focus = focused;
}

void TDialogEdit::SetDisplayFocus()
{
    // Qt gives the window's focus back by itself; only a focus that went
    // nowhere in the form is put back, so that a field that moved the focus on
    // meanwhile (a lookup after its pick list) keeps that move.
    if (Focus && !ownsFocusWidget(focusWidget()))
        Focus->setFocus(Qt::ActiveWindowFocusReason);
}

void TDialogEdit::changeEvent(QEvent *event)
{
    gui::TDialog::changeEvent(event);
    // Qt sends this event both when the window becomes active and when it stops being active;
    // isActiveWindow() already tells the new state. Outside a modal run the focus is left alone.
    if (event->type() != QEvent::ActivationChange || !IsModal())
        return;
    if (isActiveWindow())
        SetDisplayFocus();
    else
        KillDisplayFocus();
}

} // namespace kelvora::grid
