#include "backoffice/group_button_dialog.h"

#include "dravlink/literals.h"
#include "dravlink/statements.h"
#include "gui/colors.h"
#include "gui/edit_string.h"
#include "gui/fonts.h"
#include "gui/frames.h"
#include "gui/geometry.h"
#include "gui/image.h"
#include "shell/form_controls.h"

namespace kelvora {

using dravlink::Value;

namespace {

shell::PushButton *dialogButton(QWidget *parent, QPoint pos, QSize size, const char *caption, bool system)
{
    auto *button = new shell::PushButton(parent, pos, size, caption);
    button->setAutoDefault(false);
    button->setFocusPolicy(Qt::StrongFocus);
    if (system) {
        gui::setBackgroundColor(button, gui::color::ButtonFace);
        gui::setForegroundColor(button, gui::color::ButtonText);
    }
    return button;
}

std::string textOf(const Value &value)
{
    return value.isText() ? value.toText() : std::string();
}

} // namespace

TQueryPtr quickPanelQuery(std::initializer_list<const char *> lines)
{
    TQueryPtr q = TQuery::New();
    for (const char *line : lines)
        q->Query += std::string(line) + "\r\n";
    return q;
}

std::optional<std::string> quickPanelPicture(bool save, const std::string &boxBytes)
{
    if (!save)
        return std::nullopt;
    return dravlink::PGENCODE(boxBytes);
}

TPanelBtn::TPanelBtn(QWidget *owner, QPoint pos, QSize size) : gui::TDialog(owner)
{
    setWindowTitle(QStringLiteral("Grupa"));
    setFont(gui::fontFromName("8.Arial"));
    gui::setBackgroundColor(this, gui::color::White);
    gui::setBottomLeftGeometry(this, pos, size);

    LblNaziv = new shell::Label(this, {4, 96}, {160, 20}, "Naziv");
    LblNaziv->setAutoFillBackground(true);
    gui::setBackgroundColor(LblNaziv, gui::color::PaleGray);
    gui::setForegroundColor(LblNaziv, gui::color::DarkRed);

    EdtNaziv = new gui::TEditString(this, {4, 76}, {160, 20});
    EdtNaziv->Length = 20;
    EdtNaziv->ClrUnSelected = gui::color::EntryBackground;
    EdtNaziv->setFocusPolicy(Qt::StrongFocus);

    ImgSlika = new gui::TImage(this, {8, 44}, {24, 24});
    ImgSlika->TransparentClr = gui::BgrColor{0, 0, 0};
    BtnSlika = dialogButton(this, {36, 44}, {36, 24}, "Ucitaj", false);
    BtnSlika->Activate = [this](shell::PushButton &) { ImgSlika->Load(); };
    ChkSlika = new shell::CheckBox(this, {80, 44}, {80, 24}, "Snimi sliku");
    ChkSlika->setFocusPolicy(Qt::StrongFocus);

    StatLine = new gui::TBoxRaised(this, {4, 32}, {160, 4});

    BtnOk = dialogButton(this, {4, 4}, {68, 24}, "Ok", true);
    BtnOk->Activate = [this](shell::PushButton &) { OnOk(); };
    BtnCancel = dialogButton(this, {96, 4}, {68, 24}, "Odustani", true);
    BtnCancel->Activate = [this](shell::PushButton &) { setModalResult(2); };

    setTabOrder(EdtNaziv, BtnSlika);
    setTabOrder(BtnSlika, ChkSlika);
    setTabOrder(ChkSlika, BtnOk);
    setTabOrder(BtnOk, BtnCancel);
}

void TPanelBtn::OnFormLoad()
{
    ChkSlika->SetData(false);
    ImgSlika->SetData("");
    TQueryPtr q = quickPanelQuery({"select naziv, encode(slika,'hex') as slika", "from podgrupa", "where sifra=$SIFRA;"});
    q->set("Sifra", InpParam->get("Sifra"));
    const dravlink::TResultPtr row = dravlink::PGUSE(Value(q));
    if (row && row->exist()) {
        EdtNaziv->SetData(textOf(row->FieldGet(Value("naziv"))));
        const std::string hex = textOf(row->FieldGet(Value("slika")));
        if (!hex.empty()) {
            ChkSlika->SetData(true);
            ImgSlika->SetData(dravlink::PGDECODE(hex));
        }
    }
    dravlink::PGCLOSE(row);
}

void TPanelBtn::OnOk()
{
    TQueryPtr exists = quickPanelQuery({"select true from podgrupa", "where sifra=$SIFRA;"});
    exists->set("Sifra", InpParam->get("Sifra"));
    const Value found = dravlink::PGGET(Value(exists));
    if (found.isNil())
        return; // the library has shown why; nothing is written

    TQueryPtr q = found.isLogical() && found.toBool()
                      ? quickPanelQuery({"update podgrupa set naziv=$NAZIV, slika=$SLIKA", "where sifra=$SIFRA;"})
                      : quickPanelQuery({"insert into podgrupa (sifra,naziv,slika)", "values ($SIFRA,$NAZIV,$SLIKA);"});
    const std::string naziv = EdtNaziv->GetData();
    const std::string image = ImgSlika->GetData();
    const std::optional<std::string> slika = quickPanelPicture(ChkSlika->GetData(), image);
    q->set("Sifra", InpParam->get("Sifra"));
    q->set("Naziv", naziv);
    q->set("Slika", slika ? Value(*slika) : Value());
    if (!dravlink::PGEXEC(Value(q))) {
        setModalResult(2);
        return;
    }
    OutParam->set("Naziv", naziv);
    OutParam->set("Image", image);
    setModalResult(1);
}

} // namespace kelvora
