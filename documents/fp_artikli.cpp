/*
 * Lists the articles held in a fiscal device and deletes them from the device and from the table
 * fp_artikli. Ucitaj hands this window to the driver, which fills it through clearRows, appendRow
 * and the progress methods, so rows reach Hs by way of the driver. Deletion runs the other way:
 * the device is asked first, and the database row goes only after the device has agreed. Fp must
 * be set before a button is used, as openFpArtikli does.
 */
#include "documents/fp_artikli.h"

#include "core/codepage.h"
#include "core/tquery.h"
#include "dravlink/statements.h"
#include "grid/dsbrowse.h"
#include "gui/alert_box.h"
#include "gui/colors.h"
#include "gui/fonts.h"
#include "gui/frames.h"
#include "gui/geometry.h"
#include "gui/progbar.h"
#include "gui/prompt.h"
#include "gui/form_controls.h"
#include "core/text_utils.h"

#include <vector>

namespace kelvora {

using dravlink::Value;

namespace {

std::string textOf(const Value &value)
{
    return value.isText() ? value.toText() : std::string();
}

// Buttons are 100 wide and start every 104 units, so column 2 begins at 12 + 2 * 104 = 220 with a
// gap of 4 before it.
gui::PushButton *makeButton(QWidget *parent, int column, const std::string &caption)
{
    auto *button = new gui::PushButton(parent, {12 + column * 104, 448}, {100, 24}, caption);
    button->setFont(gui::fontFromName("8.MS Sans Serif"));
    button->setFocusPolicy(Qt::StrongFocus);
    gui::setBackgroundColor(button, gui::color::ButtonFace);
    gui::setForegroundColor(button, gui::color::ButtonText);
    return button;
}

} // namespace

std::string fpArtikliDeleteStatement()
{
    // The marker is in upper case because TQuery stores the name Plu as PLU and matches markers by
    // exact case.
    return "delete from fp_artikli\r\n"
           "where plu=$PLU;\r\n";
}

Value fpArtikliStructure()
{
    // The grid's ColNames and the reads of SIFRA and NAZIV depend on these names, so a renamed
    // column has to be changed there as well.
    return Value::array({
        Value::array({"SIFRA", "N", 5, 0, 0}),
        Value::array({"NAZIV", "C", 30, 0, ""}),
        Value::array({"TARIFA", "N", 1, 0, 0}),
        Value::array({"CENA", "N", 10, 2, 0}),
        Value::array({"STT", "L", 1, 0, false}),
    });
}

TFpArtikli::TFpArtikli(QWidget *owner) : gui::TDialog(owner)
{
    setWindowTitle(QStringLiteral("FP Artikli"));
    setFont(gui::fontFromName("8.Arial"));
    setFixedSize(640, 480);
    gui::moveBottomLeft(this, {274, 139});

    BtnUcitaj = makeButton(this, 0, cp852("Učitaj"));
    BtnUcitaj->Activate = [this](gui::PushButton &) { Ucitaj(); };
    BtnBrisi = makeButton(this, 1, cp852("Obriši"));
    BtnBrisi->Activate = [this](gui::PushButton &) { Brisi(); };
    BtnBrisiSve = makeButton(this, 2, cp852("Obriši sve"));
    BtnBrisiSve->Activate = [this](gui::PushButton &) { BrisiSve(); };
    BtnTest = makeButton(this, 3, "Dodaj test artikal");
    BtnTest->Activate = [this](gui::PushButton &) { DodajTest(); };
    BtnIzvezi = makeButton(this, 4, "Izvezi");

    StatLine = new gui::TBoxRaised(this, {12, 436}, {616, 4});

    Hs = THash::New(fpArtikliStructure());

    Brw = new grid::TDsBrowse(this, {12, 68}, {616, 364});
    Brw->DataSet = Hs;
    Brw->FntSize = 12;
    Brw->TabStop = true;
    Brw->ColNames = {"sifra", "naziv", "tarifa", "cena", "stt"};
    Brw->ColPictures = {"99999", 30, "9", "999,999.99", ""};

    ProgBar = new gui::TProgBar(this, {12, 40}, {616, 20});
    ProgBar->setFocusPolicy(Qt::StrongFocus);
}

TFpArtikli::~TFpArtikli() = default;

void TFpArtikli::Create()
{
    gui::TDialog::Create();
    ProgBar->hide();
}

void TFpArtikli::Destroy()
{
    gui::TDialog::Destroy();
    // The grid goes before the rows it shows, since it still refers to Hs.
    if (Brw)
        Brw->Destroy();
    if (Hs)
        Hs->Destroy();
}

void TFpArtikli::Ucitaj()
{
    // A driver that returns the list instead of filling the window is ignored.
    if (Fp)
        Fp->ArtikleCitaj(this);
}

void TFpArtikli::DodajTest()
{
    if (!Fp)
        return;
    // The list is not read again here; a stored test article shows after the next Ucitaj.
    const bool stored = Fp->ArtikalTest();
    gui::prompt().message(this, "Paznja", stored ? "Test artikal uspesno unesen." : "Neuspesan unos test artikla.");
}

bool TFpArtikli::deleteFromDevice(int64_t plu, const std::string &naziv)
{
    // A driver without a delete operation answers false, as a refusal.
    if (Fp && Fp->ArtikalBrisi(plu))
        return true;
    gui::prompt().message(this, "Paznja", "Artikal " + naziv + " nije obrisan ?");
    return false;
}

void TFpArtikli::Brisi()
{
    if (Hs->Empty())
        return;
    const std::string naziv = std::string(trimBlanks(textOf(Hs->Get(Value("NAZIV")))));
    // The answer is the position of the chosen button counted from 1, so 2 is "Da" and any other
    // result leaves the article alone.
    if (gui::ALERTBOX(this, "Paznja", "Obrisati artikal " + naziv + " ?", {"Ne", "Da"}) != 2)
        return;
    // The code is taken before Hs->Delete, which makes another row current; read afterwards, it
    // would name the wrong article in the SQL.
    const Value sifra = Hs->Get(Value("SIFRA"));
    TQuery qry;
    qry.Query = fpArtikliDeleteStatement();
    qry.SetNoIVar("Plu", sifra);
    if (!deleteFromDevice(sifra.toInt(), naziv))
        return;
    Hs->Delete();
    dravlink::PGEXEC(Value(qry.Result()));
}

void TFpArtikli::BrisiSve()
{
    if (Hs->Empty())
        return;
    if (gui::ALERTBOX(this, "Paznja", "Obrisati sve artikle ?", {"Ne", "Da"}) != 2)
        return;
    TQuery qry;
    qry.Query = fpArtikliDeleteStatement();
    const int count = Hs->RowCount();
    showProgress(count);
    // Rows stay in Hs during the loop, so the count and the row numbers hold. Taking them out here
    // would shift the following rows and skip every second one. A refused article gets its message
    // and the loop goes on.
    for (int row = 1; row <= count; ++row) {
        Hs->GoTo(row);
        ProgBar->SetData(row);
        const Value sifra = Hs->Get(Value("SIFRA"));
        if (deleteFromDevice(sifra.toInt(), std::string(trimBlanks(textOf(Hs->Get(Value("NAZIV"))))))) {
            // One query serves all rows: setting Plu again replaces the earlier value.
            qry.SetNoIVar("Plu", sifra);
            dravlink::PGEXEC(Value(qry.Result()));
        }
    }
    hideProgress();
    // Reading the device again drops the deleted articles from the list and leaves those the
    // device kept.
    Ucitaj();
}

QWidget *TFpArtikli::window()
{
    return this;
}

void TFpArtikli::clearRows()
{
    Hs->Zap();
}

void TFpArtikli::appendRow(const dravlink::NamedValues &row)
{
    // The two vectors run in parallel. THash finds columns by name, so the driver may give them in
    // any order.
    std::vector<std::string> fields;
    std::vector<Value> values;
    for (const auto &[name, value] : row) {
        fields.push_back(name);
        values.push_back(value);
    }
    Hs->Append(fields, values);
}

void TFpArtikli::showProgress(int count)
{
    // Range and start value are set before the bar is shown, so it does not appear with the state
    // of an earlier run.
    ProgBar->SetMin(0);
    ProgBar->SetMax(count);
    ProgBar->SetData(0);
    ProgBar->show();
}

void TFpArtikli::setProgress(int done)
{
    ProgBar->SetData(done);
}

void TFpArtikli::hideProgress()
{
    ProgBar->hide();
}

void openFpArtikli(QWidget *owner, fiscal::TFpDriver &fp)
{
    TFpArtikli screen(owner);
    // The driver has to be in place before the window opens, because the buttons use it. ShowModal
    // returns when the window closes, and Destroy then releases grid and list while `screen` still
    // exists.
    screen.Fp = &fp;
    screen.Create();
    screen.centerOver();
    screen.ShowModal();
    screen.Destroy();
}

} // namespace kelvora
