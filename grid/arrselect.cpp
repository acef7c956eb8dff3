/*
 * Keeps a drop-down list in step with Item, the 1-based position in Data through which the choice
 * is read back. The caller fills Data first; SetData then lists its texts and finds Item by id,
 * while a user's pick reaches Item through itemSelected and Enter reaches it through event and
 * Keyboard. GetData builds a record from the element at Item, and IsValid and GetNoIVar go through
 * GetData, so they follow Item and not the combo box's own index.
 */
#include "grid/arrselect.h"

#include "core/number_utils.h"
#include "core/ttype.h"
#include "gui/colors.h"
#include "gui/keys.h"
#include "gui/text.h"

#include <QFocusEvent>
#include <QKeyEvent>

#include <algorithm>

namespace kelvora::grid {

namespace {

constexpr int ValidForeground = 1;

} // namespace

TArrSelect::TArrSelect(QWidget *parent, QPoint pos, QSize size)
    : QComboBox(parent), gui::Control(this, pos, size), Data(dravlink::Value::array()), m_focus(this)
{
    setEditable(false);
    setFocusPolicy(Qt::StrongFocus);
    setMaxVisibleItems(10);
    // The activated signal comes from the user's picks alone, so setCurrentIndex in SetData does
    // not come back through itemSelected.
    connect(this, &QComboBox::activated, this, &TArrSelect::itemSelected);
}

void TArrSelect::Create()
{
    gui::Control::Create();
    findParent();
}

void TArrSelect::Destroy()
{
    clear();
    Valid = false;
    Data = dravlink::Value();
    Item = 0;
    DoValid = nullptr;
    OnFocusIn = nullptr;
    OnFocusOut = nullptr;
}

int TArrSelect::elementCount() const
{
    return static_cast<int>(Data.size());
}

void TArrSelect::SetData(const dravlink::Value &value)
{
    SetData(value, true);
}

void TArrSelect::SetData(const dravlink::Value &value, bool refill)
{
    if (refill) {
        clear();
        for (int i = 0; i < elementCount(); ++i)
            addItem(gui::cp852ToQString(Data.at(i).at(0).toText()));
    }
    Item = 0;
    if (!value.isNil()) {
        for (int i = 0; i < elementCount(); ++i) {
            if (Data.at(i).at(1) == value) {
                Item = i + 1;
                break;
            }
        }
    } else if (elementCount() > 0) {
        Item = 1;
    }
    if (Item > 0)
        setCurrentIndex(Item - 1);
}

dravlink::Value TArrSelect::GetData()
{
    // Data is public and can be made shorter after a choice; an Item past its end then gives no
    // value instead of a read outside the array.
    if (Item <= 0 || Item > elementCount())
        return {};
    const dravlink::Value element = Data.at(Item - 1);
    TTypePtr record = TType::New();
    record->SetNoIVar("Id", element.at(1));
    // Entries after the text and the id are numbered from 1: {"Pice", "P", 20} gives Id "P" and,
    // at k = 2, Extra1 = 20.
    for (std::size_t k = 2; k < element.size(); ++k)
        record->SetNoIVar("Extra" + NTRIM(dravlink::Decimal(static_cast<long long>(k - 1))), element.at(k));
    return dravlink::Value(record);
}

int TArrSelect::GetMaxLength() const
{
    // The texts are cp852, one byte to a character, so the byte size is the number of characters.
    std::size_t longest = 0;
    for (int i = 0; i < elementCount(); ++i)
        longest = std::max(longest, Data.at(i).at(0).toText().size());
    return static_cast<int>(longest);
}

bool TArrSelect::IsValid()
{
    Valid = !GetData().isNil() && evalDoValid();
    return Valid;
}

dravlink::Value TArrSelect::GetNoIVar(std::string_view name)
{
    const dravlink::Value record = GetData();
    if (record.isNil())
        return {};
    // The cast is unchecked; it holds because GetData makes nothing but TType records.
    return std::static_pointer_cast<TType>(record.toObject())->GetNoIVar(name);
}

void TArrSelect::SetNoIVar(std::string_view, const dravlink::Value &) {}

void TArrSelect::itemSelected(int index)
{
    if (index >= 0)
        Item = index + 1;
}

void TArrSelect::SetInputFocus()
{
    paintFocused(this);
    evalFocusIn();
}

void TArrSelect::KillInputFocus()
{
    paintValidity(this, ValidForeground);
    evalFocusOut();
}

void TArrSelect::focusInEvent(QFocusEvent *event)
{
    QComboBox::focusInEvent(event);
    if (m_focus.entering(*event))
        SetInputFocus();
}

void TArrSelect::focusOutEvent(QFocusEvent *event)
{
    QComboBox::focusOutEvent(event);
    focusLeft(
        m_focus.leaving(*event), [this] { KillInputFocus(); },
        [this] { paint(this, ValidForeground, gui::color::EntryBackground); });
}

void TArrSelect::Keyboard(int key)
{
    if (key != gui::key::Enter)
        return;
    // Takes the shown row even if no id matched before and Item is still 0. In an empty list the
    // index is -1 and Item stays as it was.
    if (currentIndex() >= 0)
        Item = currentIndex() + 1;
    focusNextPrevChild(true);
}

bool TArrSelect::event(QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *keyEvent = static_cast<QKeyEvent *>(event);
        if (gui::keyCode(*keyEvent) == gui::key::Enter) {
            Keyboard(gui::key::Enter);
            // The combo box gets the key after the choice is taken. Accepting comes last because
            // the base class may leave the event ignored, and an ignored key goes on to the parent
            // widget.
            QComboBox::event(event);
            keyEvent->accept();
            return true;
        }
    }
    return QComboBox::event(event);
}

} // namespace kelvora::grid
