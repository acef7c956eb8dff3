/*
 * Fills an editable combo box from a query and remembers which of its rows is chosen. fill() reads
 * the rows into Data in step with the list, so combo index i, Data[i] and Item i + 1 stand for the
 * same row. SetData, a pick in the list and leaving the field set Item; GetData builds a record
 * from that row, and GetNoIVar and IsValid work on this record. Qry needs its text before a
 * SetData that refills.
 */
#include "grid/qryselect.h"

#include "core/ttype.h"
#include "dravlink/statements.h"
#include "gui/colors.h"
#include "gui/keys.h"
#include "gui/text.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>

namespace kelvora::grid {

namespace {

constexpr int ValidForeground = 1;

} // namespace

TQrySelect::TQrySelect(QWidget *parent, QPoint pos, QSize size)
    : QComboBox(parent), gui::Control(this, pos, size), Qry(TQuery::New()), m_focus(this)
{
    setEditable(true);
    // With any inserting policy Enter would add the typed text as an item, and list positions
    // would no longer match Data.
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    setFocusPolicy(Qt::StrongFocus);
    setMaxVisibleItems(10);
    // activated comes only from a pick by the user, not from setCurrentIndex, so SetData has to
    // set Item itself.
    connect(this, &QComboBox::activated, this, &TQrySelect::itemSelected);
}

void TQrySelect::Create()
{
    gui::Control::Create();
    findParent();
}

void TQrySelect::Destroy()
{
    clear();
    Valid = false;
    Qry.reset();
    Data.clear();
    ColNames.clear();
    Item = 0;
    DoValid = nullptr;
    OnFocusIn = nullptr;
    OnFocusOut = nullptr;
}

void TQrySelect::fill()
{
    Data.clear();
    ColNames.clear();
    clear();
    // After Destroy there is no query, and a refill just leaves the list empty.
    if (!Qry)
        return;
    dravlink::TResultPtr result = dravlink::PGUSE(dravlink::Value(Qry));
    if (!result)
        return; // the library has shown why
    ColNames = result->FieldNames();
    const int columns = result->cols();
    for (int row = 0; row < result->rows(); ++row) {
        result->GoTo(row);
        Entry entry;
        entry.text = trimBlanks(valueText(result->Get(1)));
        // Column 2 is kept twice, as the value to match and as extras[0]. A query of one column
        // gives rows without extras: their record has no members, so IsValid is false even for a
        // chosen row.
        entry.value = columns >= 2 ? result->Get(2) : dravlink::Value();
        for (int c = 2; c <= columns; ++c)
            entry.extras.push_back(result->Get(c));
        addItem(gui::cp852ToQString(entry.text));
        Data.push_back(std::move(entry));
    }
    dravlink::PGCLOSE(result);
}

void TQrySelect::SetData(const dravlink::Value &value)
{
    SetData(value, true);
}

void TQrySelect::SetData(const dravlink::Value &value, bool refill)
{
    if (refill)
        fill();
    Item = 0;
    if (!value.isNil()) {
        for (std::size_t i = 0; i < Data.size(); ++i) {
            if (Data[i].value == value) {
                Item = static_cast<int>(i) + 1;
                break;
            }
        }
    } else if (!Data.empty()) {
        Item = 1;
    }
    if (Item > 0)
        setCurrentIndex(Item - 1);
}

dravlink::Value TQrySelect::GetData()
{
    TTypePtr record = TType::New();
    if (Item > 0 && Item <= static_cast<int>(Data.size())) {
        const Entry &entry = Data[Item - 1];
        // ColNames[0] belongs to the listed text, hence the shift by one: with the columns naziv,
        // sifra, stopa, extras[0] is stored as sifra and extras[1] as stopa.
        for (std::size_t i = 0; i < entry.extras.size() && i + 1 < ColNames.size(); ++i)
            record->SetNoIVar(ColNames[i + 1], entry.extras[i]);
    }
    return dravlink::Value(record);
}

int TQrySelect::GetMaxLength() const
{
    std::size_t longest = 0;
    for (const Entry &entry : Data)
        longest = std::max(longest, entry.text.size());
    return longest <= 1 ? 20 : static_cast<int>(longest);
}

bool TQrySelect::IsValid()
{
    const auto record = std::static_pointer_cast<TType>(GetData().toObject());
    Valid = !record->GetData().empty() && evalDoValid();
    return Valid;
}

void TQrySelect::SetNoIVar(std::string_view name, const dravlink::Value &value)
{
    if (!Qry)
        return;
    // This tests the beginning of the name only, so "Query" and "QUERYTEXT" both set the text, and
    // no parameter whose name begins that way can be set here.
    if (dravlink::toLower(name).rfind("query", 0) == 0)
        Qry->Query = value.toText();
    else
        Qry->SetNoIVar(name, value);
}

dravlink::Value TQrySelect::GetNoIVar(std::string_view name)
{
    return std::static_pointer_cast<TType>(GetData().toObject())->GetNoIVar(name);
}

void TQrySelect::itemSelected(int index)
{
    Item = index >= 0 ? index + 1 : 0;
}

void TQrySelect::SetInputFocus()
{
    paintFocused(this);
    evalFocusIn();
}

void TQrySelect::KillInputFocus()
{
    // A field left with no row chosen takes the row the combo box stands on, before validity is
    // painted: index 2 gives Item 3, index -1 leaves 0.
    if (Item == 0)
        Item = currentIndex() >= 0 ? currentIndex() + 1 : 0;
    paintValidity(this, ValidForeground);
    evalFocusOut();
}

void TQrySelect::focusInEvent(QFocusEvent *event)
{
    QComboBox::focusInEvent(event);
    if (m_focus.entering(*event))
        SetInputFocus();
}

void TQrySelect::focusOutEvent(QFocusEvent *event)
{
    QComboBox::focusOutEvent(event);
    focusLeft(
        m_focus.leaving(*event), [this] { KillInputFocus(); },
        [this] { paint(this, ValidForeground, gui::color::EntryBackground); });
}

void TQrySelect::Keyboard(int key)
{
    if (key == gui::key::Enter)
        focusNextPrevChild(true);
}

bool TQrySelect::event(QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *keyEvent = static_cast<QKeyEvent *>(event);
        if (gui::keyCode(*keyEvent) == gui::key::Enter) {
            Keyboard(gui::key::Enter);
            QComboBox::event(event);
            // Never on to the dialog, where it would press a button.
            keyEvent->accept();
            return true;
        }
    }
    return QComboBox::event(event);
}

} // namespace kelvora::grid
