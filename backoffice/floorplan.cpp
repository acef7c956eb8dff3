/*
 * Edits the floor plan: areas appear as tab pages with a background picture, and tables as buttons
 * on it. ReonDisp builds the pages from reoni and stolovi, and TabSelect opens one of them.
 * Pressing a table wraps it in a frame held in Track, motion moves that frame, and DeSelect puts
 * the button back on the picture and writes its position and size. Since moves are stored at that
 * moment, whatever switches or rebuilds pages calls DeSelect first. Most other changes go to the
 * database before the screen follows.
 */
#include "backoffice/floorplan.h"

#include "backoffice/group_button_dialog.h"
#include "backoffice/move_frame.h"
#include "dravlink/literals.h"
#include "dravlink/statements.h"
#include "dravlink/tresult.h"
#include "gui/alert_box.h"
#include "gui/colors.h"
#include "gui/edit_string.h"
#include "gui/fonts.h"
#include "gui/geometry.h"
#include "gui/image.h"
#include "gui/prompt.h"
#include "gui/text.h"
#include "gui/form_controls.h"
#include "station/area_page.h"
#include "core/text_utils.h"

#include <QMouseEvent>

namespace kelvora {

using dravlink::Value;

namespace {

constexpr QPoint PagePos{4, 4};
constexpr QSize PageSize{520, 412};
constexpr QPoint PicturePos{4, 4};
constexpr QSize PictureSize{512, 384};
// TblAdd uses this place and size both for the stored row and for the button, so the two agree
// without reading the row back.
constexpr QPoint NewTablePos{4, 4};
constexpr QSize NewTableSize{80, 24};

std::string textOf(const Value &value)
{
    return value.isText() ? value.toText() : std::string();
}

// Gives the number as text without padding, for use in a statement or a caption; a value that is
// not a number gives "0".
std::string ntrim(const Value &number)
{
    return std::to_string(number.isNumber() ? number.toInt() : 0);
}

// Builds the two-element array stored in pozicija and velicina; ReonDisp reads the parts back as
// [1] and [2].
Value pair(int a, int b)
{
    return Value::array({Value(a), Value(b)});
}

gui::PushButton *menuButton(QWidget *parent, QPoint pos, QSize size, const char *caption)
{
    auto *button = new gui::PushButton(parent, pos, size, caption);
    // Qt makes push buttons in a dialog auto-default, which would let Enter in the name field
    // press one of them.
    button->setAutoDefault(false);
    button->setFocusPolicy(Qt::StrongFocus);
    gui::setBackgroundColor(button, gui::color::ButtonFace);
    gui::setForegroundColor(button, gui::color::ButtonText);
    return button;
}

// Hides the picture's children while the picture changes under them.
void withChildrenHidden(gui::TImage *picture, const std::function<void()> &change)
{
    // Direct children are enough, since a hidden frame hides the button inside it. The list is
    // taken once, so the same widgets are shown again whatever change did.
    const auto children = picture->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *w : children)
        w->hide();
    change();
    for (QWidget *w : children)
        w->show();
}

} // namespace

// Gives for each tab the percentage of the width left free before and after it. With 4 areas the
// step is 25, and the second tab gets 25 before and 100 - 50 = 50 after. A count of 0 gives an
// empty list.
std::vector<std::pair<double, double>> areaTabOffsets(int count)
{
    std::vector<std::pair<double, double>> spans;
    const double step = count > 0 ? 100.0 / count : 0.0;
    for (int i = 1; i <= count; ++i)
        spans.emplace_back((i - 1) * step, 100.0 - i * step);
    return spans;
}

// --------------------------------------------------------------- TTableButton

TTableButton::TTableButton(QWidget *parent, TReonEdt *editor, QPoint pos, QSize size, const std::string &caption)
    : QPushButton(gui::cp852ToQString(caption), parent), m_editor(editor)
{
    setAutoDefault(false);
    // Pressing a table leaves the keyboard focus where it was, for example in the name field.
    setFocusPolicy(Qt::NoFocus);
    gui::setBottomLeftGeometry(this, pos, size);
}

QPoint TTableButton::localPos(const QMouseEvent *event) const
{
    // Qt counts y from the top of the widget, whereas the editor places things from the bottom
    // left, so the point is converted before the editor sees it.
    return gui::bottomLeftPixel(event->position().toPoint(), height());
}

void TTableButton::mousePressEvent(QMouseEvent *event)
{
    // Accepting the event keeps it from going on to the picture below, where a click means
    // DeSelect. The base class is not called, so the button acts as something to drag and not as a
    // push button.
    event->accept();
    if (event->button() == Qt::LeftButton)
        m_editor->OnLbDown(this, localPos(event));
}

void TTableButton::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() == Qt::LeftButton)
        m_editor->OnLbUp(this, localPos(event));
}

void TTableButton::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    m_editor->OnMotion(this, localPos(event));
}

void TTableButton::keyPressEvent(QKeyEvent *event)
{
    event->accept();
}

// ------------------------------------------------------------------- TReonEdt

TReonEdt::TReonEdt(QWidget *owner, QPoint pos, QSize size) : gui::TDialog(owner)
{
    setWindowTitle(QStringLiteral("Reoni"));
    setFont(gui::fontFromName("8.Arial"));
    gui::setBackgroundColor(this, gui::color::White);
    gui::setBottomLeftGeometry(this, pos, size);

    EdtReon = new gui::TEditString(this, {4, 420}, {100, 24});
    EdtReon->ClrUnSelected = gui::color::EntryBackground;
    EdtReon->setFocusPolicy(Qt::StrongFocus);

    // Binds a caption to a member function, so the five area buttons differ only in place, text
    // and action.
    const auto areaButton = [this](int x, const char *caption, void (TReonEdt::*action)()) {
        auto *button = menuButton(this, {x, 420}, {80, 24}, caption);
        button->Activate = [this, action](gui::PushButton &) { (this->*action)(); };
        return button;
    };
    BtnReonAdd = areaButton(108, "Dodaj", &TReonEdt::ReonAdd);
    BtnReonUpd = areaButton(192, "Izmeni", &TReonEdt::ReonUpd);
    BtnReonDel = areaButton(276, "Obrisi", &TReonEdt::ReonDel);
    BtnReonPozadina = areaButton(360, "Pozadina", &TReonEdt::ReonLoad);
    BtnReonBez = areaButton(444, "Bez pozadine", &TReonEdt::ReonUnLoad);

    BtnStoAdd = menuButton(this, {528, 224}, {100, 24}, "Dodaj");
    BtnStoAdd->Activate = [this](gui::PushButton &) { TblAdd(); };
    BtnStoDel = menuButton(this, {528, 196}, {100, 24}, "Obrisi");
    BtnStoDel->Activate = [this](gui::PushButton &) { TblDel(); };
}

void TReonEdt::OnFormLoad()
{
    ReonDisp();
}

TTableButton *TReonEdt::makeTable(gui::TImage *picture, const Value &reon, const Value &sifra,
                                  const std::string &caption, QPoint pos, QSize size)
{
    auto *button = new TTableButton(picture, this, pos, size, caption);
    // The key of the row in stolovi, area first and table second. DeSelect and TblDel read it by
    // these positions.
    button->Cargo = Value::array({reon, sifra});
    // Qt does not show a child that is added to a parent already on the screen, as happens in
    // TblAdd.
    button->show();
    return button;
}

void TReonEdt::ReonDisp()
{
    // The pages go with their pictures, buttons and a frame; the selected
    // table is written first, as a tab click would.
    DeSelect();
    RefPos.reset();
    for (TAreaPage *page : aTab)
        delete page;
    aTab.clear();

    const dravlink::TResultPtr areas =
        dravlink::PGUSE(Value(quickPanelQuery({"select sifra, naziv, encode(slika,'hex') as slika", "from reoni", "order by sifra;"})));
    if (!areas)
        return;
    // The tab widths depend on the number of areas, which is why adding or deleting one rebuilds
    // the pages, while renaming does not.
    const auto spans = areaTabOffsets(areas->rows());
    for (std::size_t i = 0; !areas->Eof() && i < spans.size(); ++i, areas->Skip()) {
        const Value sifra = areas->FieldGet(Value("sifra"));
        auto *page = new TAreaPage(this, PagePos, PageSize);
        page->Caption = std::string(trimBlanks(textOf(areas->FieldGet(Value("naziv")))));
        // The page keeps the key of its area; the picture and table statements take it from here.
        page->Cargo = sifra;
        page->PreOffset = spans[i].first;
        page->PostOffset = spans[i].second;
        page->TabActivate = [this](TAreaPage &tab) { TabSelect(&tab); };
        aTab.push_back(page);
        page->Create();

        auto *picture = new gui::TImage(page, PicturePos, PictureSize);
        picture->Activate = [this](QPoint, gui::TImage *) { DeSelect(); };
        picture->Create();
        // The picture was selected as hex text and is decoded back to bytes. An area without one
        // gives an empty string and gets a blank picture.
        const std::string hex = textOf(areas->FieldGet(Value("slika")));
        if (!hex.empty())
            picture->SetData(dravlink::PGDECODE(hex));
        else
            picture->SetData();
        page->Picture = picture;

        // One query runs for each area. The array columns are split into four plain numbers, which
        // num reads by name.
        TQueryPtr q = quickPanelQuery({"select reon, sifra, naziv, pozicija[1] as pozx, pozicija[2] as pozy, "
                                       "velicina[1] as velx, velicina[2] as vely",
                                       "from stolovi", "where reon=$REON", "order by sifra;"});
        q->set("Reon", sifra);
        const dravlink::TResultPtr rows = dravlink::PGUSE(Value(q));
        for (; rows && !rows->Eof(); rows->Skip()) {
            const auto num = [&rows](const char *column) {
                return static_cast<int>(rows->FieldGet(Value(column)).toInt());
            };
            makeTable(picture, rows->FieldGet(Value("reon")), rows->FieldGet(Value("sifra")),
                      std::string(trimBlanks(textOf(rows->FieldGet(Value("naziv"))))), QPoint(num("pozx"), num("pozy")),
                      QSize(num("velx"), num("vely")));
        }
        dravlink::PGCLOSE(rows);
        // The pages start minimized, so openPage finds nothing until a tab is chosen, and the
        // picture and table buttons do nothing before that.
        page->Minimize();
        page->show();
    }
    dravlink::PGCLOSE(areas);
}

// TabSelect minimizes the others before it opens a page, so the first page that is not minimized
// is the open one. Callers must expect null.
TAreaPage *TReonEdt::openPage() const
{
    for (TAreaPage *page : aTab)
        if (!page->IsMinimized())
            return page;
    return nullptr;
}

// findChildren searches at any depth, so a selected table is found too, although it sits inside
// the frame and not directly on the picture. A null page gives an empty list.
std::vector<TTableButton *> TReonEdt::tables(const TAreaPage *page) const
{
    std::vector<TTableButton *> found;
    if (page && page->Picture)
        for (TTableButton *b : page->Picture->findChildren<TTableButton *>())
            found.push_back(b);
    return found;
}

void TReonEdt::TabSelect(TAreaPage *tab)
{
    // The selected table is written and unframed while its own page is still open.
    DeSelect();
    for (TAreaPage *page : aTab)
        if (!page->IsMinimized())
            page->Minimize();
    tab->Maximize();
    // Renaming and deleting an area work on this key, so it has to change together with the text
    // in the field.
    EdtReonCargo = tab->Cargo;
    EdtReon->SetData(tab->Caption);
}

void TReonEdt::ReonAdd()
{
    if (gui::ALERTBOX(this, "Paznja", "Dodati novi reon ?", {"Ne", "Da"}, 12) != 2)
        return;
    const Value highest = dravlink::PGGET(Value("select max(sifra) as sifra from reoni;"));
    if (!highest.isNumber())
        return; // the library has shown why
    // The new area takes the next number, 8 after a highest of 7, and its name from the same field
    // that is used for renaming.
    TQueryPtr q = quickPanelQuery({"insert into reoni (sifra,naziv)", "values ($REON,$NAZIV);"});
    q->set("Reon", Value(highest.toInt() + 1));
    q->set("Naziv", std::string(trimBlanks(EdtReon->GetData())));
    if (!dravlink::PGEXEC(Value(q))) {
        gui::prompt().message(this, "Paznja", "Neuspesan unos novog reona !");
        return;
    }
    ReonDisp();
}

void TReonEdt::ReonUpd()
{
    // No area has been chosen yet, so there is no key to update.
    if (EdtReonCargo.isNil())
        return;
    const std::string naziv = std::string(trimBlanks(EdtReon->GetData()));
    TQueryPtr q = quickPanelQuery({"update reoni set naziv=$NAZIV", "where sifra=$REON;"});
    q->set("Reon", EdtReonCargo);
    q->set("Naziv", naziv);
    if (!dravlink::PGEXEC(Value(q))) {
        gui::prompt().message(this, "Paznja", "Neuspesna promena naziva !");
        return;
    }
    // The caption changes after the database has accepted the name, so a refused name does not
    // appear on the tab.
    if (TAreaPage *page = openPage()) {
        page->Caption = naziv;
        page->update();
    }
}

void TReonEdt::ReonDel()
{
    if (EdtReonCargo.isNil())
        return;
    if (gui::ALERTBOX(this, "Paznja", "Obrisati reon ?", {"Ne", "Da"}, 12) != 2)
        return;
    TQueryPtr q = quickPanelQuery({"delete from reoni", "where sifra=$REON;"});
    q->set("Reon", EdtReonCargo);
    if (!dravlink::PGEXEC(Value(q))) {
        gui::prompt().message(this, "Paznja", "Reon nije obrisan !");
        return;
    }
    // The remaining tabs need new widths, so the pages are built again from the database.
    ReonDisp();
}

void TReonEdt::ReonLoad()
{
    TAreaPage *page = openPage();
    if (!page || !page->Picture)
        return;
    gui::TImage *picture = page->Picture;
    withChildrenHidden(picture, [&] {
        // This return leaves just the lambda, so the tables are shown again even when no picture
        // was loaded.
        if (!picture->Load())
            return;
        TQueryPtr q = quickPanelQuery({"update reoni set slika=$SLIKA", "where sifra=$REON;"});
        q->set("Reon", page->Cargo);
        // The bytes are taken from the picture after loading, so what is stored is what the
        // control now holds.
        q->set("Slika", dravlink::PGENCODE(picture->GetData()));
        dravlink::PGEXEC(Value(q));
    });
}

void TReonEdt::ReonUnLoad()
{
    TAreaPage *page = openPage();
    if (!page || !page->Picture)
        return;
    TQueryPtr q = quickPanelQuery({"update reoni set slika=null", "where sifra=$REON;"});
    q->set("Reon", page->Cargo);
    // The background stays on the screen unless the database has dropped it.
    if (!dravlink::PGEXEC(Value(q)))
        return;
    withChildrenHidden(page->Picture, [page] { page->Picture->SetData(); });
}

void TReonEdt::TblAdd()
{
    TAreaPage *page = openPage();
    if (!page || !page->Picture)
        return;
    const Value reon = page->Cargo;
    // Tables are numbered within their area, so the same number can occur in two areas and a row
    // is found only by reon and sifra together. After a highest of 12 the new table is 13 and its
    // caption is "13".
    const Value highest =
        dravlink::PGGET(Value("select max(sifra) as sifra from stolovi where reon=" + ntrim(reon) + ";"));
    if (!highest.isNumber())
        return; // the library has shown why
    const Value sifra(highest.toInt() + 1);
    TQueryPtr q = quickPanelQuery({"insert into stolovi (reon,sifra,naziv,pozicija,velicina)",
                                   "values($REON,$SIFRA,$NAZIV,$POZICIJA,$VELICINA);"});
    q->set("Reon", reon);
    q->set("Sifra", sifra);
    q->set("Naziv", ntrim(sifra));
    q->set("Pozicija", pair(NewTablePos.x(), NewTablePos.y()));
    q->set("Velicina", pair(NewTableSize.width(), NewTableSize.height()));
    if (!dravlink::PGEXEC(Value(q)))
        return;
    // The button is made after the insert has succeeded, so it always has a row that DeSelect can
    // update.
    makeTable(page->Picture, reon, sifra, ntrim(sifra), NewTablePos, NewTableSize);
}

void TReonEdt::TblDel()
{
    if (!Track)
        return;
    auto *button = dynamic_cast<TTableButton *>(Track->control());
    // The key is copied first, because the button sits inside the frame destroyed below. DeSelect
    // is not used here: it would save the position of a row about to be deleted.
    const Value key = button ? button->Cargo : Value();
    Track->Destroy();
    Track = nullptr;
    RefPos.reset();
    if (key.isNil())
        return;
    TQueryPtr q = quickPanelQuery({"delete from stolovi", "where reon=$REON and sifra=$SIFRA;"});
    q->set("Reon", key.at(0));
    q->set("Sifra", key.at(1));
    dravlink::PGEXEC(Value(q));
}

void TReonEdt::OnLbDown(TTableButton *button, QPoint pos)
{
    // Select does nothing while a frame exists, so the frame of another table has to go first.
    // Pressing the table already selected keeps its frame.
    if (Track && Track->control() != button)
        DeSelect();
    // The pressed point, measured inside the button, is the fixed reference for the whole drag.
    RefPos = pos;
    Select(button);
    // The grab comes after Select, which gives the button a new parent. With it, motion keeps
    // arriving when the pointer runs ahead of the button.
    button->grabMouse();
}

void TReonEdt::OnLbUp(TTableButton *button, QPoint)
{
    RefPos.reset();
    button->releaseMouse();
}

void TReonEdt::OnMotion(TTableButton *, QPoint pos)
{
    // Without a pressed button or a frame, motion means nothing; RefPos is empty outside a drag.
    if (!RefPos || !Track || pos == *RefPos)
        return;
    // The button moves with its frame, so the difference from RefPos is the distance still to
    // cover. Pressed at (10, 12) and now at (30, 12), it is 20 across and 0 up, which trackerStep
    // turns into the step to take. RefPos stays unchanged, so a difference too small for a step is
    // not lost.
    const QPoint step(trackerStep(pos.x() - RefPos->x()), trackerStep(pos.y() - RefPos->y()));
    if (step.isNull())
        return;
    // Only the frame is moved and the button goes along as its child. Nothing is written until
    // DeSelect.
    gui::moveBottomLeft(Track, gui::bottomLeftPos(Track) + step);
}

void TReonEdt::Select(TTableButton *button)
{
    if (Track)
        return;
    QWidget *picture = button->parentWidget();
    const QPoint pos = gui::bottomLeftPos(button);
    const QSize size = button->size();
    // The frame is larger than the button by the border on each side, and the button goes inside
    // at the same offset, so the table does not jump when selected. With a border of b, a button
    // at (40, 60) gets a frame at (40 - b, 60 - b).
    Track = new TTracker(picture, pos - QPoint(TrackerBorder, TrackerBorder),
                         size + QSize(2 * TrackerBorder, 2 * TrackerBorder));
    Track->Create();
    button->setParent(Track);
    gui::moveBottomLeft(button, QPoint(TrackerBorder, TrackerBorder));
    // Qt hides a widget when its parent changes, so it must be shown again.
    button->show();
}

void TReonEdt::DeSelect()
{
    if (!Track)
        return;
    QWidget *picture = Track->parentWidget();
    const QPoint framePos = gui::bottomLeftPos(Track);
    auto *button = dynamic_cast<TTableButton *>(Track->control());
    if (button) {
        // This is the reverse of Select: frame position plus the position inside it gives the
        // place on the picture, for example (37, 57) + (3, 3) = (40, 60). Both are read before the
        // parent changes, since afterwards the coordinates mean something else.
        const QPoint inner = gui::bottomLeftPos(button);
        button->hide();
        button->setParent(picture);
        gui::moveBottomLeft(button, framePos + inner);
    }
    // The button has left the frame by now; still inside, it would go with it.
    Track->Destroy();
    Track = nullptr;
    if (!button)
        return;
    button->show();

    // Position and size come from the button itself, without the border, so they match what
    // ReonDisp uses to build it. They are written even when the table was selected and not moved.
    const QPoint pos = gui::bottomLeftPos(button);
    TQueryPtr q = quickPanelQuery({"update stolovi set pozicija=$POZICIJA, velicina=$VELICINA",
                                   "where reon=$REON and sifra=$SIFRA;"});
    q->set("Reon", button->Cargo.at(0));
    q->set("Sifra", button->Cargo.at(1));
    q->set("Pozicija", pair(pos.x(), pos.y()));
    q->set("Velicina", pair(button->width(), button->height()));
    dravlink::PGEXEC(Value(q));
}

} // namespace kelvora
