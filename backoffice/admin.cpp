/*
 * Logs the administrator in and runs the menu that opens the back-office screens. The constructor
 * ties each captioned button to a method; several of these methods use runScreen, which creates,
 * centres, shows and destroys a screen, and others hand over to an open function of the screen's
 * own module. Fiscal reports and the device's article list first pass through KASAINIT, which
 * supplies the driver to the callback that does the work. FpIzvrsi then takes one of two paths: a
 * periodic report over chosen dates, or a confirmed report that is also recorded.
 */
#include "backoffice/admin.h"

#include "backoffice/admin_code.h"
#include "backoffice/admin_login.h"
#include "backoffice/articles.h"
#include "backoffice/fp_checking.h"
#include "backoffice/partners.h"
#include "backoffice/users.h"
#include "backoffice/fp_reports.h"
#include "backoffice/floorplan.h"
#include "backoffice/quick_panel_editor.h"
#include "documents/fp_artikli.h"
#include "documents/goods_document.h"
#include "documents/receipt_tree.h"
#include "documents/stock_book.h"
#include "fiscal/fp_driver.h"
#include "fiscal/kasainit.h"
#include "fiscal/nfprint.h"
#include "grid/dialog_edit.h"
#include "gui/alert_box.h"
#include "gui/busybox.h"
#include "gui/colors.h"
#include "gui/edit_string.h"
#include "gui/fonts.h"
#include "gui/geometry.h"
#include "gui/prompt.h"
#include "gui/form_controls.h"
#include "app/appsys.h"
#include "settings/postavka.h"

#include <functional>

namespace kelvora {

namespace {

gui::PushButton *makeMenuButton(QWidget *parent, QPoint pos, QSize size, const char *caption,
                                  std::function<void()> action)
{
    // A null caption becomes an empty one, so both kinds of unused button are found by the
    // empty-text test in OnFormLoad.
    auto *button = new gui::PushButton(parent, pos, size, caption ? caption : "");
    button->setFont(gui::fontFromName("10.Verdana Bold"));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then press
    // one that the user did not choose.
    button->setAutoDefault(false);
    button->setFocusPolicy(Qt::StrongFocus);
    gui::setBackgroundColor(button, gui::color::ButtonFace);
    gui::setForegroundColor(button, gui::color::ButtonText);
    // Without an action Activate is left alone; calling an empty std::function would throw. The
    // lambda keeps its own copy of the action, since the parameter is gone when the button is
    // pressed.
    if (action)
        button->Activate = [action](gui::PushButton &) { action(); };
    return button;
}

// Makes a screen owned by the menu, runs it centred and destroys it, whatever it
// returned.
template <typename Screen, typename Focus>
void runScreen(QWidget *menu, Focus focus)
{
    Screen screen(menu);
    screen.Create();
    screen.centerOver();
    // The starting field is asked for through a function because it belongs to the screen, which
    // exists only inside this template.
    screen.ShowModal(focus(screen));
    screen.Destroy();
}

template <typename Screen>
void runScreen(QWidget *menu)
{
    // For screens with no particular starting field: the focus function returns null.
    runScreen<Screen>(menu, [](Screen &) -> QWidget * { return nullptr; });
}

} // namespace

void runBackOffice(QWidget *mainWindow)
{
    int accepted = 0;
    {
        // The inner block ends the log-in object's life before the menu is made; only the result
        // is carried out of it.
        TAdminLogIn login(mainWindow);
        login.Create();
        login.centerOver();
        accepted = login.ShowModal(login.EdtLogIn);
        login.Destroy();
    }
    // Only the result 1 opens the menu; whatever else the log-in ends with returns to the main
    // window.
    if (accepted != 1)
        return;
    TAdmin menu(mainWindow);
    menu.Create();
    menu.centerOver();
    menu.ShowModal();
    menu.Destroy();
}

TAdmin::TAdmin(QWidget *owner, QPoint pos, QSize size) : gui::TDialog(owner)
{
    setWindowTitle(QStringLiteral("Administratorski meni"));
    setFont(gui::fontFromName("8.Arial"));
    gui::setBackgroundColor(this, gui::color::White);
    gui::setBottomLeftGeometry(this, pos, size);
    setFixedSize(this->size());

    // Positions count from the bottom left, so the largest y is the top row. Rows are 84 apart (60
    // for the button, 24 for the gap): 384, 300, 216, 132, 48. A new button has to keep to this
    // grid.
    const QSize big{140, 60};
    Btn01 = makeMenuButton(this, {4, 384}, big, "Postavka", [this] { PostavkaEdit(); });
    Btn02 = makeMenuButton(this, {4, 300}, big, "Administrator", [this] { AdminEdit(); });
    Btn03 = makeMenuButton(this, {4, 216}, big, "Prodavci", [this] { KorisnikEdit(); });
    // The buttons with an empty or null caption hold their place in the grid and have no action.
    Btn04 = makeMenuButton(this, {4, 132}, big, "", {});
    Btn05 = makeMenuButton(this, {4, 48}, big, nullptr, {});
    Btn11 = makeMenuButton(this, {168, 384}, big, "Artikli", [this] { ArtikliEdit(); });
    Btn12 = makeMenuButton(this, {168, 300}, big, "Reoni", [this] { ReonEdit(); });
    Btn13 = makeMenuButton(this, {168, 216}, big, "Brzi panel", [this] { PanelEdit(); });
    Btn14 = makeMenuButton(this, {168, 132}, big, "Partneri", [this] { PartneriEdit(); });
    Btn15 = makeMenuButton(this, {168, 48}, big, nullptr, {});
    Btn21 = makeMenuButton(this, {328, 384}, big, "Popis", [this] { Popis(); });
    Btn22 = makeMenuButton(this, {328, 300}, big, "Kalkulacije", [this] { Kalkulacije(); });
    Btn23 = makeMenuButton(this, {328, 216}, big, "LDPU", [this] { Ldpu(); });
    Btn24 = makeMenuButton(this, {328, 132}, big, "Lager", [this] { Lager(); });
    Btn25 = makeMenuButton(this, {328, 48}, big, "Racuni", [this] { Racuni(); });
    Btn31 = makeMenuButton(this, {488, 384}, big, "FP-Presek", [this] { FpOperacije("P"); });
    Btn32 = makeMenuButton(this, {488, 300}, big, "FP-Dnevni", [this] { FpOperacije("D"); });
    Btn33 = makeMenuButton(this, {488, 216}, big, "FP-Periodicni", [this] { FpOperacije("R"); });
    Btn34 = makeMenuButton(this, {488, 132}, big, "FP-Artikli", [this] { FpArtikli(); });
    Btn35 = makeMenuButton(this, {488, 48}, big, "FP-Provera", [this] { FpProvera(); });

    auto *line = new gui::Separator(this, {4, 40}, {624, 4});
    line->setFrameShadow(QFrame::Raised);
    StatLine = line;

    BtnIzlaz = makeMenuButton(this, {4, 4}, {624, 32}, "I Z L A Z", [this] { setModalResult(2); });

    // Tab runs down each column, then on to the next, and ends at BtnIzlaz. setTabOrder links two
    // widgets at a time, so the pairs must be set in sequence, each starting where the previous
    // one ended.
    QPushButton *order[] = {Btn01, Btn02, Btn03, Btn04, Btn05, Btn11, Btn12, Btn13, Btn14, Btn15, Btn21,
                            Btn22, Btn23, Btn24, Btn25, Btn31, Btn32, Btn33, Btn34, Btn35, BtnIzlaz};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void TAdmin::OnFormLoad()
{
    // Looks only at the menu's own children, so buttons nested inside other widgets are untouched.
    // The check reads the captions present at load; a caption set later does not enable its
    // button.
    for (QPushButton *button : findChildren<QPushButton *>(Qt::FindDirectChildrenOnly)) {
        if (button->text().isEmpty())
            button->setEnabled(false);
    }
}

void TAdmin::PostavkaEdit()
{
    runScreen<TPostavka>(this, [](TPostavka &s) -> QWidget * { return s.EdtPosKli; });
}

void TAdmin::AdminEdit()
{
    runScreen<TAdminLozinka>(this, [](TAdminLozinka &s) -> QWidget * { return s.EdtStari; });
}

void TAdmin::KorisnikEdit()
{
    runScreen<TKorisnik>(this);
}

void TAdmin::ArtikliEdit()
{
    runScreen<TArtikli>(this);
}

void TAdmin::PartneriEdit()
{
    runScreen<TPartneri>(this);
}

void TAdmin::ReonEdit()
{
    // Follows the steps of runScreen, written out so that a busy box can stand while the screen is
    // created. The box is destroyed before ShowModal, or it would remain during the whole modal
    // run.
    gui::TBusyBox busy(this);
    busy.Create();
    busy.Show("Ucitavanje reona ...");
    TReonEdt screen(this);
    screen.Create();
    busy.Destroy();
    screen.centerOver();
    screen.ShowModal();
    screen.Destroy();
}

void TAdmin::PanelEdit()
{
    runScreen<TPanelEdt>(this);
}

void TAdmin::Popis()
{
    openDokPopis(this);
}

void TAdmin::Kalkulacije()
{
    openDokKalk(this);
}

void TAdmin::Ldpu()
{
    openLdpu(this);
}

void TAdmin::Lager() {}

void TAdmin::Racuni()
{
    openAdmRacuni(this);
}

void TAdmin::FpOperacije(const std::string &letter)
{
    // The letter is captured by value, so the callback does not depend on the caller's string.
    fiscal::KASAINIT(this, [this, letter](QWidget *parent, fiscal::TFpDriver &fp) { FpIzvrsi(parent, fp, letter); });
}

void TAdmin::FpIzvrsi(QWidget *, fiscal::TFpDriver &fp, const std::string &letter)
{
    // The periodic report is handled completely in this branch: it asks for two dates and neither
    // prints an article ticket nor records a row.
    if (letter == "R") {
        grid::TDialogEdit form(this);
        form.SetTitle("Periodicni izvestaj");
        // Both dates start as today, so accepting the form unchanged asks for a report of this one
        // day.
        const dravlink::Date today = computerTime().date;
        form.AddCtrl("DatumOd", today, {}, "Od");
        form.AddCtrl("DatumDo", today, {}, "Do");
        // Wrong dates are refused before the device is asked; the form stays for a correction.
        form.OkValid = [](grid::TDialogEdit &f) {
            // The current date is read again at each press of Ok, so a form left open past
            // midnight is checked against the new day.
            const std::string error = periodicReportDateError(
                f.ValByName("DatumOd").toDate(), f.ValByName("DatumDo").toDate(), computerTime().date);
            if (error.empty())
                return true;
            gui::prompt().message(&f, "Paznja", error);
            return false;
        };
        form.Create();
        form.centerOver();
        // The dates are read while the form still exists, and Destroy follows whether the form was
        // accepted or not.
        if (form.ShowModal(1))
            fp.Izvestaj(&form, "R", form.GetNoIVar("DatumOd").toDate(), form.GetNoIVar("DatumDo").toDate());
        form.Destroy();
        return;
    }
    // A letter with no report kind ends here, before anything is asked or recorded.
    const FpReportKind *kind = fpReportKind(letter);
    if (!kind)
        return;
    // The answer is the button's position counted from 1: "Ne" is 1 and "Da" is 2. Changing the
    // order of the captions would reverse the meaning of the test.
    if (gui::ALERTBOX(this, "Paznja", kind->question, {"Ne", "Da"}, 12) != 2)
        return;
    // Read before recordFpReport, because the recorded row starts the next period. The ticket and
    // the row both use this one value and so speak of the same period.
    const std::string stamp = fpPeriodStart(*kind);
    // A "Ne" here skips only the article ticket; the report is still recorded and sent to the
    // device.
    if (gui::ALERTBOX(this, "Paznja", "Izvestaj artikala fiskalnog preseka ?", {"Ne", "Da"}, 12) == 2) {
        // One reading serves both the date and the time printed on the ticket.
        const ComputerTime now = computerTime();
        const TTypePtr pos = SysPos();
        NFPRINT(this, fpArticleTicket(*kind, stamp, now.date.toString() + " " + now.time),
                pos->get("Nfp_Driver").toText(), pos->get("Nfp_Type").toText(),
                static_cast<int>(pos->get("Nfp_Port").toInt()), static_cast<long>(pos->get("Nfp_Speed").toInt()));
    }
    // The row stands before the device is asked, so the next period starts here.
    recordFpReport(*kind, stamp);
    fp.Izvestaj(this, letter);
}

void TAdmin::FpArtikli()
{
    fiscal::KASAINIT(this, [this](QWidget *parent, fiscal::TFpDriver &fp) { FpArtDisp(parent, fp); });
}

void TAdmin::FpProvera()
{
    runScreen<TFpProvera>(this);
}

void TAdmin::FpArtDisp(QWidget *, fiscal::TFpDriver &fp)
{
    openFpArtikli(this, fp);
}

} // namespace kelvora
