/*
 * Keeps a combo box in step with a list of text and value pairs, where Item counts from 1 and Qt's
 * index from 0.
 */
#include "gui/arlistbox.h"

#include "gui/text.h"

namespace kelvora::gui {

TArListBox::TArListBox(QWidget *parent, QPoint pos, QSize size) : QComboBox(parent), Control(this, pos, size)
{
    setEditable(false);
    setFocusPolicy(Qt::StrongFocus);
    // Qt sends activated only for the user's choice, not for setCurrentIndex, so SetData does not
    // call ItemSelected.
    QObject::connect(this, &QComboBox::activated, this, [this](int index) { userChose(index); });
}

void TArListBox::Destroy()
{
    clear();
    Data.clear();
    Item = 0;
}

void TArListBox::SetData(const dravlink::Value &value, bool refill)
{
    if (refill) {
        clear();
        for (const ListEntry &entry : Data)
            addItem(cp852ToQString(entry.text));
        // A refilled list shows no entry until one is chosen below.
        setCurrentIndex(-1);
    }
    if (!value.isNil())
        Item = findListValue(Data, value);
    else
        Item = Data.empty() ? 0 : 1;
    if (Item > 0)
        setCurrentIndex(Item - 1);
}

dravlink::Value TArListBox::GetData() const
{
    // Data and Item are public, so Item can point past a list the caller has shortened since; that
    // reads as Nil.
    if (Item < 1 || Item > static_cast<int>(Data.size()))
        return {};
    return Data[Item - 1].value;
}

int TArListBox::GetMaxLength() const
{
    size_t longest = 0;
    for (const ListEntry &entry : Data)
        longest = std::max(longest, entry.text.size());
    return static_cast<int>(longest);
}

void TArListBox::userChose(int index)
{
    Item = index >= 0 ? index + 1 : 0;
    if (ItemSelected)
        ItemSelected(*this);
}

} // namespace kelvora::gui
