/*
 * Fills a drop-down list from a query and keeps the chosen row as a position from 1. The query's
 * text and parameters go in before SetData, whose refill rebuilds Data and the combo entries in
 * the same order. SetData and userChose set Item; GetData and GetExtra look the row up by it, so
 * typed text has no effect on them.
 */
#include "gui/dslistbox.h"

#include "dravlink/statements.h"
#include "gui/arlistbox.h"
#include "gui/text.h"

namespace kelvora::gui {

namespace {

std::string trimBlanks(const std::string &text)
{
    // For "  ab " first is 2 and last is 3, so two characters are kept.
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

} // namespace

TDsListBox::TDsListBox(QWidget *parent, QPoint pos, QSize size)
    : QComboBox(parent), Control(this, pos, size), Qry(TQuery::New())
{
    setEditable(true);
    // Typed text is looked at by the screen, never added to the list.
    setInsertPolicy(QComboBox::NoInsert);
    setFocusPolicy(Qt::StrongFocus);
    QObject::connect(this, &QComboBox::activated, this, [this](int index) { userChose(index); });
}

void TDsListBox::Destroy()
{
    clear();
    // With Qry null, GetNoIVar gives Nil, SetNoIVar ignores its value and refill stops after
    // clearing.
    Qry.reset();
    Data.clear();
    Item = 0;
    ItemSelected = nullptr;
}

dravlink::Value TDsListBox::GetNoIVar(std::string_view name) const
{
    if (!Qry)
        return {};
    return Qry->get(name);
}

void TDsListBox::SetNoIVar(std::string_view name, const dravlink::Value &value)
{
    if (!Qry)
        return;
    if (dravlink::sameName(name, "query"))
        Qry->Query = value.toText();
    else
        Qry->SetNoIVar(name, value);
}

void TDsListBox::SetData(const dravlink::Value &value, bool refillList)
{
    if (refillList)
        refill();
    if (!value.isNil())
        Item = findListValue(Data, value);
    else
        Item = Data.empty() ? 0 : 1;
    // Item 3 is combo index 2. Qt sends activated only for the user's choice, so ItemSelected does
    // not run here.
    if (Item > 0)
        setCurrentIndex(Item - 1);
}

void TDsListBox::refill()
{
    Data.clear();
    clear();
    if (!Qry)
        return;
    const dravlink::TResultPtr result = dravlink::PGUSE(dravlink::Value(Qry));
    if (!result)
        return;
    result->GoTop();
    while (!result->Eof()) {
        QueryListEntry entry;
        entry.text = trimBlanks(result->Get(1).toText());
        entry.value = result->Get(2);
        for (int column = 3; column <= result->cols(); ++column)
            entry.extras.push_back(result->Get(column));
        addItem(cp852ToQString(entry.text));
        Data.push_back(std::move(entry));
        result->Skip(1);
    }
    dravlink::PGCLOSE(result);
    // Qt makes the first entry added to an empty combo current; this leaves the choice to SetData.
    setCurrentIndex(-1);
}

dravlink::Value TDsListBox::GetData() const
{
    if (Item < 1 || Item > static_cast<int>(Data.size()))
        return {};
    return Data[Item - 1].value;
}

dravlink::Value TDsListBox::GetExtra(int n) const
{
    if (Item < 1 || Item > static_cast<int>(Data.size()))
        return {};
    const std::vector<dravlink::Value> &extras = Data[Item - 1].extras;
    if (n < 1 || n > static_cast<int>(extras.size()))
        return {};
    // Extra 1 is column 3: with four columns n may be 1 or 2, and 3 gives Nil.
    return extras[n - 1];
}

int TDsListBox::GetMaxLength() const
{
    size_t longest = 0;
    for (const QueryListEntry &entry : Data)
        longest = std::max(longest, entry.text.size());
    return static_cast<int>(longest);
}

void TDsListBox::userChose(int index)
{
    Item = index >= 0 ? index + 1 : 0;
    if (ItemSelected)
        ItemSelected(*this);
}

} // namespace kelvora::gui
