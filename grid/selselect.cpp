/*
 * Looks up one record for a code field in two steps. Search turns the typed text into a key with
 * QuerySearch; SetData reads the record of that key with QueryReturn, shows it and, when the code
 * edit has the focus, moves on. Both build their statement from Structure through makeQuery, so
 * Structure has to be filled first. Data holds the record found, and GetData, GetNoIVar, IsValid
 * and Info work on it. The code edit and the icon are child widgets that pass Enter, clicks and
 * focus changes back to the frame.
 */
#include "grid/selselect.h"

#include "core/thash.h"
#include "core/text_utils.h"
#include "dravlink/statements.h"
#include "grid/columns.h"
#include "grid/dsbrowse.h"
#include "grid/pselect.h"
#include "gui/colors.h"
#include "gui/entry_control.h"
#include "gui/fonts.h"
#include "gui/keys.h"
#include "gui/modal_form.h"
#include "gui/resources.h"
#include "gui/text.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QResizeEvent>

#include <algorithm>

namespace kelvora::grid {

using dravlink::Value;

namespace {

constexpr int ValidForeground = 10;
constexpr int EditWidth = 100;
constexpr int IconWidth = 20;
// The label starts at 100 + 20 = 120. As this is also the least width, the label of the narrowest
// frame is 0 wide.
constexpr int LabelX = EditWidth + IconWidth;
constexpr int MinWidth = LabelX;

// The code edit: its focus changes and Enter go to the editor.
class CodeEdit : public QLineEdit
{
public:
    CodeEdit(TSelSelect *owner) : QLineEdit(owner), m_owner(owner), m_focus(this) {}

    void moveOn()
    {
        // focusOutEvent sets this flag if Qt delivers the event during the move. Cleared first, it
        // tells a delivered focus-out from a missing one, so that FocusOut does not run twice for
        // one leaving.
        m_leftSeen = false;
        focusNextPrevChild(true);
        // Right after a pick list the form is not active again yet and Qt sends
        // no focus-out: the field is left all the same, its focus-out action runs.
        if (!m_leftSeen && window()->focusWidget() != this && m_focus.leftUnseen())
            m_owner->FocusOut();
    }

protected:
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto *keyEvent = static_cast<QKeyEvent *>(event);
            if (gui::keyCode(*keyEvent) == gui::key::Enter) {
                // Enter ends here: accepted and reported as handled, it reaches neither the line
                // edit's own handling nor the dialog, where it could press the default button.
                keyEvent->accept();
                m_owner->Keyboard(gui::key::Enter);
                return true;
            }
        }
        return QLineEdit::event(event);
    }

    void focusInEvent(QFocusEvent *event) override
    {
        QLineEdit::focusInEvent(event);
        if (m_focus.entering(*event))
            m_owner->FocusIn();
    }

    void focusOutEvent(QFocusEvent *event) override
    {
        QLineEdit::focusOutEvent(event);
        // Set for every focus-out, whatever its kind, while the owner's FocusOut below runs only
        // when the field is really left.
        m_leftSeen = true;
        if (m_focus.leaving(*event) == gui::EntryFocus::Leaving::Leave)
            m_owner->FocusOut();
    }

private:
    TSelSelect *m_owner;
    gui::EntryFocus m_focus;
    bool m_leftSeen = false;
};

// The search icon: a left click searches, a right click shows the record.
class SearchIcon : public QLabel
{
public:
    SearchIcon(TSelSelect *owner) : QLabel(owner), m_owner(owner) {}

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton)
            m_owner->Search();
        else if (event->button() == Qt::RightButton)
            m_owner->Info();
        event->accept();
    }

private:
    TSelSelect *m_owner;
};

std::string capitalised(std::string name)
{
    name = dravlink::toLower(name);
    // Only the letters a to z are raised, any other first character stays: "NAZIV" gives "Naziv".
    if (!name.empty() && name[0] >= 'a' && name[0] <= 'z')
        name[0] = static_cast<char>(name[0] - 'a' + 'A');
    return name;
}

QRect childRect(int x, int width)
{
    return QRect(x, 0, std::max(width, 0), TSelSelect::FrameHeight);
}

} // namespace

TSelSelect::TSelSelect(QWidget *parent, QPoint pos, QSize)
    : QFrame(parent), gui::Control(this, pos, QSize(FrameWidth, FrameHeight)),
      Structure(TType::New()), Data(TType::New())
{
    resize(FrameWidth, FrameHeight);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    // Tab and clicks pass the frame by and go to the code edit. A focus that code sets on the
    // frame arrives in focusInEvent and is handed on there.
    setFocusPolicy(Qt::NoFocus);

    TEdit = new CodeEdit(this);
    TEdit->setGeometry(childRect(0, EditWidth));
    TEdit->setFont(gui::fontFromName("8.Courier New CE"));
    TEdit->setMaxLength(20);
    TEdit->setFocusPolicy(Qt::StrongFocus);
    paint(TEdit, ValidForeground, gui::color::EntryBackground);

    TIcon = new SearchIcon(this);
    TIcon->setGeometry(childRect(EditWidth, IconWidth));
    TIcon->setFont(gui::fontFromName("8.MS Sans Serif Bold"));
    TIcon->setPixmap(gui::systemIcon(gui::sysicon::Question, 16));
    TIcon->setAlignment(Qt::AlignCenter);
    TIcon->setCursor(Qt::PointingHandCursor);

    TLabel = new QLabel(this);
    TLabel->setGeometry(childRect(LabelX, FrameWidth - LabelX));
    TLabel->setFont(gui::fontFromName("8.MS Sans Serif Bold"));
    TLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    TLabel->setFocusPolicy(Qt::NoFocus);
    paint(TLabel, gui::color::Red, gui::color::PaleGray);
}

void TSelSelect::Create()
{
    gui::Control::Create();
    // The property takes Cargo as it is now, so Cargo has to be set before Create; a later change
    // does not reach the property.
    setProperty("Cargo", gui::cp852ToQString(Cargo));
    findParent();
}

TQueryPtr TSelSelect::makeQuery(std::string_view templateName, const Value &buffer) const
{
    const std::string sql = Structure->GetNoIVar(templateName).toText();
    if (isBlankText(sql))
        return nullptr; // no statement without a template
    TQueryPtr query = TQuery::New();
    query->Query = sql;
    // The templates themselves are no parameters. A member is left out when its name in upper case
    // occurs anywhere in this string, so a name that is only a piece of it, such as "Query", is
    // left out too.
    static constexpr std::string_view Templates = "QUERYSEARCH QUERYRETURN";
    for (const auto &[name, value] : Structure->GetData()) {
        if (Templates.find(dravlink::toUpper(name)) != std::string_view::npos)
            continue;
        query->SetNoIVar(name, value);
    }
    query->SetNoIVar("BUFFER", buffer);
    return query;
}

void TSelSelect::Search()
{
    // The field may be destroyed while the query or the pick list runs. The guard is then null and
    // SetData is not called.
    QPointer<TSelSelect> self(this);
    // Stays Nil when there is no search template, no row is found or the pick list is left without
    // a choice. SetData then empties the field.
    Value key;
    if (TQueryPtr query = makeQuery("QuerySearch", trimBlanks(gui::qStringToCp852(TEdit->text())))) {
        dravlink::TResultPtr result = dravlink::PGUSE(Value(query));
        if (result && result->rows() > 1) {
            TTypePtr chosen = PSELECT(Parent, this, result, 10, width());
            if (chosen->GetNoIVar("Ok").toBool())
                key = chosen->GetNoIVar("id");
        } else if (result && result->rows() == 1) {
            result->GoTo(0);
            key = result->Get("id");
        }
        dravlink::PGCLOSE(result);
    }
    if (self)
        SetData(key);
}

void TSelSelect::SetData(const Value &given)
{
    // Nil becomes an empty text, so both take the same way: no query is run and the field is
    // emptied.
    const Value value = given.isNil() ? Value("") : given;
    Valid = false;
    TTypePtr found = TType::New();
    if (!isEmptyValue(value)) {
        Value buffer = value;
        // Only texts get the mark: "00017" becomes "ID:00017", "ID:00017" stays as it is, and a
        // number goes to the query unchanged.
        if (value.isText()) {
            std::string code = value.toText();
            if (code.compare(0, 3, "ID:") != 0)
                code = "ID:" + code;
            buffer = trimBlanks(code);
        }
        if (TQueryPtr query = makeQuery("QueryReturn", buffer)) {
            dravlink::TResultPtr result = dravlink::PGUSE(Value(query));
            if (result && result->rows() > 0) {
                result->GoTo(0);
                found->SetData(result->GetData());
                Valid = true;
            }
            dravlink::PGCLOSE(result);
        }
    }
    // Replaced on failure as well, by a record without members, so nothing of the former record
    // remains after a lookup that found nothing.
    Data = found;

    if (Valid) {
        paint(TEdit, ValidForeground, gui::color::EntryBackground);
        TEdit->setText(gui::cp852ToQString(valueText(Data->GetNoIVar("Sifra"))));
        TLabel->setText(gui::cp852ToQString(description(*Data)));
    } else {
        paint(TEdit, gui::color::Background, gui::color::Pink);
        TEdit->clear();
        TLabel->clear();
    }
    // This comes last because moving on can run FocusOut, which judges the code text and Data;
    // both must already belong to the new record. It happens after a failed lookup too, and the
    // field is then left empty and pink.
    if (codeEditFocused())
        moveOnFromCodeEdit();
}

std::string TSelSelect::description(const TType &record)
{
    const dravlink::NamedValues columns = record.GetData();
    if (columns.empty())
        return {};
    const auto text = [&](std::size_t i) { return trimBlanks(valueText(columns[i].second)); };
    // A lone column is shown itself. With more, the first is left out, since the code edit stands
    // for it: the columns 00017, Alfa, Zagreb give "<Alfa>, Zagreb", and 00017 alone gives
    // "<00017>".
    if (columns.size() == 1)
        return "<" + text(0) + ">";
    std::string shown = "<" + text(1) + ">";
    for (std::size_t i = 2; i < columns.size(); ++i)
        shown += ", " + text(i);
    return shown;
}

Value TSelSelect::GetData()
{
    dravlink::NamedValues columns = Data->GetData();
    // Works on a copy, so Data keeps its marks. Only the first marked text is shortened,
    // "ID:00017" to "00017", whereas GetNoIVar does this for whichever member is asked for.
    for (auto &[name, value] : columns) {
        if (value.isText() && value.toText().compare(0, 3, "ID:") == 0) {
            value = Value(value.toText().substr(3));
            break;
        }
    }
    TTypePtr record = TType::New();
    record->SetData(columns);
    return Value(record);
}

Value TSelSelect::GetNoIVar(std::string_view name)
{
    const Value value = Data->GetNoIVar(name);
    if (value.isText() && value.toText().compare(0, 3, "ID:") == 0)
        return Value(value.toText().substr(3));
    return value;
}

void TSelSelect::SetNoIVar(std::string_view, const Value &) {}

bool TSelSelect::IsValid()
{
    // Both tests are needed: the user can blank the text while Data still holds the last record,
    // and can type a text for which no record has been read.
    if (isBlankText(gui::qStringToCp852(TEdit->text())) || Data->GetData().empty())
        Valid = false;
    else
        Valid = evalDoValid();
    return Valid;
}

void TSelSelect::OnResize(int width)
{
    const int wanted = std::max(width, MinWidth);
    // setGeometry leads to resizeEvent, which calls this method again. The flag keeps that inner
    // call from resizing once more; it only lays out the label.
    if (!m_resizing && size() != QSize(wanted, FrameHeight)) {
        m_resizing = true;
        const QRect g = geometry();
        // The lower edge stays in place: a frame at y 50 and 30 high has bottom() 79, so the new y
        // is 79 + 1 - 20 = 60, and it ends at 80 as before.
        setGeometry(g.x(), g.bottom() + 1 - FrameHeight, wanted, FrameHeight);
        m_resizing = false;
    }
    TLabel->setGeometry(childRect(LabelX, this->width() - LabelX));
}

void TSelSelect::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    OnResize(event->size().width());
}

void TSelSelect::Info()
{
    const dravlink::NamedValues columns = Data->GetData();
    if (columns.empty())
        return;
    // The window takes the focus, so its holder is noted first. The guarded pointer turns null if
    // that widget is destroyed in the meantime.
    QPointer<QWidget> focused = QApplication::focusWidget();

    auto hash = THash::New(Value::array({Value::array({"ID", "N", 2, 0}), Value::array({"NAZIV", "C", 20, 0}),
                                         Value::array({"T", "C", 1, 0}), Value::array({"VREDNOST", "C", 60, 0})}));
    hash->Create();
    int id = 0;
    // Each column of the record becomes one row of the hash: a running number from 1, its name,
    // the letter of its type and its value as text.
    for (const auto &[name, value] : columns) {
        hash->Append({"id", "naziv", "t", "vrednost"},
                     {Value(++id), Value(capitalised(name)), Value(std::string(1, value.typeLetter())),
                      Value(valueText(value))});
    }

    auto dialog = std::make_unique<gui::TDialog>(Parent);
    dialog->resize(640, 300);
    dialog->setWindowTitle(QStringLiteral("Info"));
    auto *grid = new TDsBrowse(dialog.get(), {4, 4}, {624, 258});
    grid->ColorSchema = {gui::rgbColor(255, 128, 255), gui::rgbColor(255, 200, 255), gui::rgbColor(255, 220, 255)};
    grid->hScroll = false;
    grid->FntSize = 8;
    grid->DataSet = hash;
    grid->ColNames = {"id", "naziv", "t", "vrednost"};
    grid->ColPictures = {Value("99"), Value(20), Value(1), Value(60)};
    // Called after the settings above and before Create, so a derived class can still change any
    // of them.
    setUpInfoGrid(*grid);
    dialog->Create();
    dialog->centerOver(Parent);
    dialog->ShowModal(grid, 5);
    dialog->Destroy();
    // The window is destroyed before the focus goes back to the widget that had it.
    dialog.reset();

    if (focused)
        focused->setFocus(Qt::OtherFocusReason);
}

void TSelSelect::setUpInfoGrid(TDsBrowse &grid)
{
    grid.SizeCols = false;
    grid.Footter = false;
}

void TSelSelect::FocusIn()
{
    paint(TEdit, gui::color::Blue, gui::color::Focused);
    // 20 is also the edit's greatest length, so this selects the whole text and typing replaces
    // it.
    TEdit->setSelection(0, 20);
    evalFocusIn();
}

void TSelSelect::FocusOut()
{
    // IsValid also sets Valid and may ask DoValid. It is called once here, before the focus-out
    // action, which therefore finds Valid up to date.
    if (IsValid())
        paint(TEdit, ValidForeground, gui::color::EntryBackground);
    else
        paint(TEdit, gui::color::Background, gui::color::Pink);
    evalFocusOut();
}

void TSelSelect::SetInputFocus()
{
    if (Focus) {
        TEdit->setFocus(Qt::TabFocusReason);
        return;
    }
    // Set back before the move, so a Focus of false holds for one focus only; the next one goes to
    // the code edit again.
    Focus = true;
    focusNextPrevChild(false);
}

void TSelSelect::focusInEvent(QFocusEvent *event)
{
    QFrame::focusInEvent(event);
    SetInputFocus();
}

void TSelSelect::Keyboard(int key)
{
    if (key == gui::key::Enter)
        Search();
}

bool TSelSelect::codeEditFocused() const
{
    if (TEdit->hasFocus())
        return true;
    // Right after a pick list closed the form may not be the active window
    // again yet; its focus widget already is the code edit.
    const QWidget *form = TEdit->window();
    return form->isVisible() && form->focusWidget() == TEdit;
}

void TSelSelect::moveOnFromCodeEdit()
{
    // The cast relies on the constructor, which makes TEdit a CodeEdit. TEdit must not be pointed
    // at a plain QLineEdit.
    static_cast<CodeEdit *>(TEdit)->moveOn();
}

} // namespace kelvora::grid
