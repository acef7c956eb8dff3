// The quick-panel editor and its two button dialogs over the demo data (groups
// P11-P41 and H11-H41, speed buttons of articles 000001-0000xx).

#include "backoffice/catalogue.h"
#include "backoffice/group_button_dialog.h"
#include "backoffice/quick_panel_editor.h"
#include "backoffice/speed_button_dialog.h"
#include "backoffice_session.h"
#include "dravlink/tpgtable.h"
#include "grid/dsbrowse.h"
#include "core/codepage.h"
#include "gui/colors.h"
#include "gui/geometry.h"
#include "gui/edit_string.h"
#include "gui/image.h"
#include "gui/img_button.h"
#include "gui/form_controls.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QMenu>

using namespace kelvora;
using dravlink::Value;
using kelvora::test::BackOfficeSession;

namespace {

// Tests the quick-panel editor and the two dialogs behind its buttons, from the widget down to the
// rows of podgrupa (groups) and subgrupa (speed buttons). A dialog gets its key through InpParam
// before Create, writes the row in OnOk, and returns what the button needs through OutParam. The
// editor remembers the button and its kind in SetOper, and Operacije then changes or frees it. The
// demo data has no free article, so tests that need one delete the speed buttons of P41 first.
class GuiQuickPanel : public BackOfficeSession
{
protected:
    // A small picture file to load into a picture box.
    std::string pictureFile()
    {
        QImage image(10, 10, QImage::Format_RGB888);
        image.fill(QColor(200, 30, 30));
        const QString path = QDir::temp().filePath(QStringLiteral("kelvora_quick_panel.bmp"));
        QFile file(path);
        // The caller gets an empty path if the temporary file cannot be written.
        if (!file.open(QIODevice::WriteOnly))
            return {};
        const std::string bytes = gui::encodeBmp24(image);
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
        // The file object closes on return, so the path names a complete picture by the time a
        // dialog loads it.
        return path.toStdString();
    }

    // "null", or the picture's length.
    std::string storedPicture(const std::string &table, const std::string &where)
    {
        // Keeps a missing picture ("null") apart from a stored one of zero length ("0"), a
        // difference the group dialog makes.
        return query("select coalesce(length(slika)::text,'null') from " + table + " where " + where + ";");
    }
};

// Must be called before the action that opens the dialog, since that action does not return while
// the dialog is up. A modal window of another type fails the test and act is not run on it.
template <typename Dialog>
void onDialog(std::function<void(Dialog &)> act)
{
    test::whenModal([act](QWidget *modal) {
        auto *dialog = dynamic_cast<Dialog *>(modal);
        ASSERT_NE(dialog, nullptr);
        act(*dialog);
    });
}

} // namespace

TEST_F(GuiQuickPanel, GroupDialogInsertsAFreeSlotWithTheNamePadded)
{
    TPanelBtn dialog;
    // The key goes in before Create, which uses it to look up the row; P51 has none yet, so the
    // fields start empty.
    dialog.InpParam->set("Sifra", "P51");
    dialog.Create();
    EXPECT_FALSE(dialog.ChkSlika->GetData());
    EXPECT_EQ(dialog.ImgSlika->GetData(), "");
    // The field is always filled up to 20 characters, so an empty name reads as 20 blanks.
    EXPECT_EQ(dialog.EdtNaziv->GetData(), std::string(20, ' '));

    dialog.EdtNaziv->SetData("  Kokteli ");
    prompts->chooseFile(pictureFile());
    ASSERT_TRUE(dialog.ImgSlika->Load());
    dialog.OnOk(); // loaded but not ticked: no picture is written
    EXPECT_EQ(dialog.ModalResult(), 1) << shownPrompts();
    EXPECT_EQ(query("select trim(naziv) from podgrupa where sifra='P51';"), "Kokteli");
    EXPECT_EQ(storedPicture("podgrupa", "sifra='P51'"), "null");
    // The outer blanks are dropped and the name is padded again: 7 letters and 13 blanks.
    EXPECT_EQ(dialog.OutParam->get("Naziv").toText(), "Kokteli             ");
    EXPECT_FALSE(dialog.OutParam->get("Image").toText().empty());
    dialog.Destroy();
}

TEST_F(GuiQuickPanel, GroupDialogSavesThePictureOnlyWhileTicked)
{
    {
        // Each block opens a new dialog on the same row, so what it shows comes from the database.
        // The blocks depend on their order, as each starts from the picture the one before it
        // left.
        TPanelBtn dialog;
        dialog.InpParam->set("Sifra", "P11");
        dialog.Create();
        EXPECT_EQ(dialog.EdtNaziv->GetData(), "Topli napici        ");
        EXPECT_FALSE(dialog.ChkSlika->GetData()); // no picture in the demo row
        dialog.ChkSlika->SetData(true);           // ticked over an empty box
        dialog.OnOk();
        EXPECT_EQ(dialog.ModalResult(), 1);
        // The tick alone decides whether a value is written, so an empty box gives a length of 0
        // and not null.
        EXPECT_EQ(storedPicture("podgrupa", "sifra='P11'"), "0");
    }
    {
        TPanelBtn dialog;
        dialog.InpParam->set("Sifra", "P11");
        dialog.Create();
        EXPECT_FALSE(dialog.ChkSlika->GetData()); // zero length counts as none
        prompts->chooseFile(pictureFile());
        ASSERT_TRUE(dialog.ImgSlika->Load());
        dialog.ChkSlika->SetData(true);
        dialog.OnOk();
        EXPECT_EQ(storedPicture("podgrupa", "sifra='P11'"), std::to_string(dialog.ImgSlika->GetData().size()));
    }
    {
        TPanelBtn dialog;
        dialog.InpParam->set("Sifra", "P11");
        dialog.Create();
        EXPECT_TRUE(dialog.ChkSlika->GetData());
        EXPECT_FALSE(dialog.ImgSlika->GetData().empty());
        dialog.ChkSlika->SetData(false); // cleared: the stored picture goes
        dialog.OnOk();
        EXPECT_EQ(storedPicture("podgrupa", "sifra='P11'"), "null");
        // Clearing the tick removes the picture but leaves the group's row in place.
        EXPECT_EQ(query("select count(*) from podgrupa where sifra='P11';"), "1");
    }
}

TEST_F(GuiQuickPanel, GroupDialogCancelAndFailedWriteEndWithTwo)
{
    TPanelBtn dialog;
    dialog.InpParam->set("Sifra", "P61");
    dialog.Create();
    dialog.EdtNaziv->SetData("Nesto");
    // Cancel yields 2 and writes nothing, although a name has been typed in.
    const int result = test::runModal(dialog, dialog.EdtNaziv, [](TPanelBtn &d) { d.BtnCancel->click(); });
    EXPECT_EQ(result, 2);
    EXPECT_EQ(query("select count(*) from podgrupa where sifra='P61';"), "0");

    // A key longer than the column: the insert fails after the library's box.
    TPanelBtn failing;
    failing.InpParam->set("Sifra", "P611");
    failing.Create();
    // OnOk is called without running the dialog; the outcome can be read from ModalResult all the
    // same.
    failing.OnOk();
    EXPECT_EQ(failing.ModalResult(), 2);
    EXPECT_FALSE(boxes->messages().empty());
    // With no name handed back, the caller has nothing to put on the button after a failed write.
    EXPECT_TRUE(failing.OutParam->get("Naziv").isNil());
}

TEST_F(GuiQuickPanel, SpeedPickerListsFreeArticlesAndTheButtonsOwn)
{
    // Takes away the buttons of one group, so that their articles become free to pick.
    ASSERT_TRUE(exec("delete from subgrupa where podgrupa='P41';"));
    const int freeCount = std::stoi(query("select count(*) from artikli where sifra not in (select artikal from subgrupa);"));
    {
        // A free slot: only the free articles, by name, the first current.
        TPanelSpd dialog;
        dialog.InpParam->set("Grupa", "P11");
        dialog.InpParam->set("Sifra", "S66");
        dialog.Create();
        EXPECT_EQ(dialog.Ds->RowCount(), freeCount);
        EXPECT_EQ(dialog.Ds->RecNo(), 1);
        // The expected first article is sorted as the list is: the name is converted from the code
        // page and compared by the Serbian collation. A plain byte order could put another article
        // first.
        const std::string first = query("select sifra from artikli where sifra not in (select artikal from subgrupa) "
                                        "order by oem2ansi(naziv) collate funkcije.srpski limit 1;");
        EXPECT_EQ(dialog.Ds->get("Id").toText(), first);
        // Ok without any choice takes the current row, which is the first one.
        dialog.OnOk();
        EXPECT_EQ(dialog.ModalResult(), 1);
        // The new button is stored without a picture, and coalesce makes that visible as "null".
        EXPECT_EQ(query("select artikal||'|'||coalesce(length(slika)::text,'null') from subgrupa "
                        "where podgrupa='P11' and sifra='S66';"),
                  first + "|null");
    }
    {
        // A set button: its own article is listed too and current.
        TPanelSpd dialog;
        dialog.InpParam->set("Grupa", "P11");
        dialog.InpParam->set("Sifra", "S21");
        dialog.Create();
        EXPECT_EQ(dialog.Ds->RowCount(), freeCount); // one taken above, its own added
        // The list opens on the article the button already has, so pressing Ok straight away
        // changes nothing.
        EXPECT_EQ(dialog.Ds->get("Id").toText(), "000002");
        EXPECT_EQ(trimmedText(dialog.Ds->get("Naziv").toText()), "Kafa sa mlekom");
        dialog.OnOk();
        EXPECT_EQ(trimmedText(dialog.OutParam->get("Naziv").toText()), "Kafa sa mlekom");
        EXPECT_EQ(query("select artikal from subgrupa where podgrupa='P11' and sifra='S21';"), "000002");
    }
}

TEST_F(GuiQuickPanel, SpeedDialogWithNoFreeArticleDoesNothingOnOk)
{
    // A precondition of this test: in the demo data every article already has a button.
    ASSERT_EQ(query("select count(*) from artikli where sifra not in (select artikal from subgrupa);"), "0");
    TPanelSpd dialog;
    dialog.InpParam->set("Grupa", "H62"); // a group without a podgrupa row
    dialog.InpParam->set("Sifra", "S11");
    dialog.Create();
    EXPECT_TRUE(dialog.Ds->Empty());
    dialog.OnOk();
    // Neither 1 nor 2: with no article to take, Ok leaves the dialog unfinished and no row is
    // written.
    EXPECT_EQ(dialog.ModalResult(), 0);
    EXPECT_EQ(query("select count(*) from subgrupa where podgrupa='H62';"), "0");
}

TEST_F(GuiQuickPanel, EditorShowsEverySlotWhereTheOrderScreenPutsIt)
{
    // Keys outside the grid: column 7 does not exist, nor does a tab for X. They must not add
    // buttons or upset the others.
    ASSERT_TRUE(exec("insert into podgrupa (sifra, naziv) values ('P71', 'Van'), ('X11', 'Van');"));
    TPanelEdt editor;
    editor.Create();

    int groups = 0;
    for (auto *tab : {editor.TabPice, editor.TabHrana})
        groups += static_cast<int>(tab->findChildren<gui::TImgButton *>().size());
    // Two tabs with 6 columns of 3 buttons each, present whether or not the group has a row.
    EXPECT_EQ(groups, 36);
    // The speed panel is 6 by 6, from S11 to S66.
    EXPECT_EQ(editor.SpeedPan->findChildren<gui::TImgButton *>().size(), 36u);

    gui::TImgButton *p11 = editor.groupButton("P11");
    ASSERT_NE(p11, nullptr);
    EXPECT_EQ(p11->Caption, "Topli napici");
    EXPECT_EQ(p11->parentWidget(), editor.TabPice);
    EXPECT_EQ(editor.groupButton("H41")->Caption, "Deserti");
    EXPECT_EQ(editor.groupButton("H41")->parentWidget(), editor.TabHrana);
    EXPECT_EQ(editor.groupButton("P63")->Caption, "");
    // The first digit is the column and the second the row from the top. Columns are 88 apart and
    // rows 48, so P13 in the bottom row stands at 4,12 and H61 at 4 + 5 x 88 = 444 and 12 + 2 x 48
    // = 108.
    EXPECT_EQ(gui::bottomLeftPos(editor.groupButton("P13")), QPoint(4, 12));
    EXPECT_EQ(gui::bottomLeftPos(editor.groupButton("H61")), QPoint(444, 108));
    EXPECT_EQ(editor.groupButton("P71"), nullptr);

    EXPECT_FALSE(editor.TabPice->IsMinimized());
    EXPECT_TRUE(editor.TabHrana->IsMinimized());
    EXPECT_TRUE(editor.SpeedPan->isHidden());

    // A group click fills the speed buttons.
    p11->click();
    EXPECT_FALSE(editor.SpeedPan->isHidden());
    EXPECT_EQ(editor.SpeedGrp->caption(), "P11 Topli napici");
    EXPECT_EQ(editor.speedButton("S11")->Caption, "Espresso");
    // The same speed buttons serve all the groups, so each one carries the key of the group it
    // currently shows.
    EXPECT_EQ(editor.speedButton("S11")->Cargo.at(0).toText(), "P11");
    EXPECT_EQ(editor.speedButton("S66")->Caption, "");
    EXPECT_EQ(gui::bottomLeftPos(editor.speedButton("S16")), QPoint(4, 4));

    // An empty group shows its key and a blank.
    editor.groupButton("P63")->click();
    EXPECT_EQ(editor.SpeedGrp->caption(), "P63 ");
    // Espresso from the group before must be cleared, not left standing.
    EXPECT_EQ(editor.speedButton("S11")->Caption, "");

    // A tab switch hides the panel and takes the tab's colour.
    editor.SetTab(editor.TabHrana);
    EXPECT_TRUE(editor.TabPice->IsMinimized());
    EXPECT_FALSE(editor.TabHrana->IsMinimized());
    // The panel belongs to a chosen group, and after a change of tab none is chosen.
    EXPECT_TRUE(editor.SpeedPan->isHidden());
    EXPECT_EQ(editor.SpeedGrp->caption(), "");
    EXPECT_EQ(editor.SpeedPan->palette().color(QPalette::Window), gui::toQColor(gui::color::Pink));
    editor.Destroy();
}

TEST_F(GuiQuickPanel, FreeingAskesAndDeletesOnlyThatRow)
{
    TPanelEdt editor;
    editor.Create();
    gui::TImgButton *p21 = editor.groupButton("P21");

    // A right click on a food group button is of the group kind too.
    gui::TImgButton *h11 = editor.groupButton("H11");
    // Emitting the signal stands for the right click. The menu it opens is closed again by the
    // test, which calls the operation itself.
    emit h11->customContextMenuRequested(QPoint(5, 5));
    EXPECT_EQ(editor.oOper, h11);
    // The kind is P for groups on both tabs; the H in the key tells only which tab the button is
    // on.
    EXPECT_EQ(editor.cOper, "P");
    editor.Opcije->close();

    editor.SetOper("P", p21, {5, 5});
    EXPECT_EQ(editor.oOper, p21);
    editor.Opcije->close();
    prompts->answer(cp852("Ne"));
    editor.Operacije("O");
    EXPECT_EQ(prompts->last().text, "Osloboditi dugme grupe ?");
    EXPECT_EQ(p21->Caption, "Sokovi");
    // A refusal also forgets the button and its kind, so SetOper has to be called again before the
    // next attempt.
    EXPECT_EQ(editor.oOper, nullptr);
    EXPECT_EQ(editor.cOper, "");

    editor.SetOper("P", p21, {5, 5});
    editor.Opcije->close();
    prompts->answer(cp852("Da"));
    editor.Operacije("O");
    EXPECT_EQ(p21->Caption, "");
    EXPECT_EQ(query("select count(*) from podgrupa where sifra='P21';"), "0");
    // The group's four speed buttons outlive it: freeing a group deletes its own row and does not
    // reach into subgrupa.
    EXPECT_EQ(query("select count(*) from subgrupa where podgrupa='P21';"), "4");

    // Fills the speed panel for P11 first, because the row to delete is found by group and slot
    // together.
    editor.groupButton("P11")->click();
    gui::TImgButton *s11 = editor.speedButton("S11");
    editor.SetOper("S", s11, {5, 5});
    editor.Opcije->close();
    prompts->answer(cp852("Da"));
    editor.Operacije("O");
    EXPECT_EQ(prompts->last().text, "Osloboditi dugme brzog biranja ?");
    EXPECT_EQ(s11->Caption, "");
    EXPECT_EQ(query("select count(*) from subgrupa where podgrupa='P11' and sifra='S11';"), "0");
    editor.Destroy();
}

TEST_F(GuiQuickPanel, ModifyRunsTheDialogAndRedrawsTheButton)
{
    // Without free articles the speed dialog further down would have nothing to pick and its Ok
    // would do nothing.
    ASSERT_TRUE(exec("delete from subgrupa where podgrupa='P41';"));
    TPanelEdt editor;
    editor.Create();
    gui::TImgButton *h51 = editor.groupButton("H51");
    editor.SetOper("P", h51, {5, 5});
    editor.Opcije->close();
    test::ModalWatchdog watchdog(20);
    onDialog<TPanelBtn>([](TPanelBtn &d) {
        EXPECT_EQ(d.InpParam->get("Sifra").toText(), "H51");
        d.EdtNaziv->SetData("Supe");
        d.BtnOk->click();
    });
    editor.Operacije("M");
    // The caption is redrawn on the same button, without opening the editor again.
    EXPECT_EQ(h51->Caption, "Supe");
    EXPECT_EQ(query("select trim(naziv) from podgrupa where sifra='H51';"), "Supe");

    // Cancelled: the button stays.
    h51->click();
    gui::TImgButton *s12 = editor.speedButton("S12");
    editor.SetOper("S", s12, {5, 5});
    editor.Opcije->close();
    onDialog<TPanelSpd>([](TPanelSpd &d) {
        EXPECT_EQ(d.InpParam->get("Grupa").toText(), "H51");
        EXPECT_EQ(d.InpParam->get("Sifra").toText(), "S12");
        d.BtnCancel->click();
    });
    editor.Operacije("M");
    EXPECT_EQ(s12->Caption, "");

    // Ok takes the first free article. Which one that is depends on the data, so the checks below
    // ask only for a caption and one stored row.
    onDialog<TPanelSpd>([](TPanelSpd &d) { d.BtnOk->click(); });
    editor.SetOper("S", s12, {5, 5});
    editor.Opcije->close();
    editor.Operacije("M");
    EXPECT_FALSE(s12->Caption.empty());
    EXPECT_EQ(query("select count(*) from subgrupa where podgrupa='H51' and sifra='S12';"), "1");
    editor.Destroy();
}
