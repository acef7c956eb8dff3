// The floor plan editor over the demo data: areas 1 "Sala" (tables 1-6) and
// 2 "Bašta" (tables 1-4), every table 80 x 48.

#include "backoffice/admin.h"
#include "backoffice/catalogue.h"
#include "backoffice/quick_panel_editor.h"
#include "backoffice/floorplan.h"
#include "backoffice/move_frame.h"
#include "backoffice_session.h"
#include "core/codepage.h"
#include "gui/edit_string.h"
#include "gui/geometry.h"
#include "gui/image.h"
#include "station/area_page.h"

#include <QDir>
#include <QFile>
#include <QImage>

using namespace kelvora;
using dravlink::Value;
using kelvora::test::BackOfficeSession;

namespace {

// Drives the floor plan editor by calling its commands and mouse handlers as plain methods, then
// compares the widgets with the rows left in stolovi and reoni. The fixture supplies two lookups,
// one for the button on the plan and one for the stored place, so a test can check both sides of a
// change. Pressing a table moves it into a frame; it returns to the picture and is written when
// the selection ends. Table commands need an open tab, so TabSelect follows Create. Answers to
// questions are queued in prompts before the call that asks them.
class GuiFloorPlan : public BackOfficeSession
{
protected:
    // Goes by the pair in Cargo, area then table number, because table numbers repeat between
    // areas. It searches every tab, open or not, and returns nullptr when no button carries the
    // pair, which the deletion test relies on.
    TTableButton *table(TReonEdt &editor, int area, int sifra)
    {
        for (TAreaPage *page : editor.aTab)
            for (TTableButton *b : editor.tables(page))
                if (b->Cargo.at(0).toInt() == area && b->Cargo.at(1).toInt() == sifra)
                    return b;
        return nullptr;
    }
    // Gives the stored place as "x,y WxH", for example "56,272 96x48". Reading the row rather than
    // the button shows whether a change has really been written. SQL arrays count from 1 here, so
    // [1] is x or width.
    std::string placement(int area, int sifra)
    {
        return query("select pozicija[1]||','||pozicija[2]||' '||velicina[1]||'x'||velicina[2] from stolovi "
                     "where reon=" + std::to_string(area) + " and sifra=" + std::to_string(sifra) + ";");
    }
};

} // namespace

TEST(FloorPlanTabs, TabsShareTheRowInEqualParts)
{
    // Each pair is the free share of the row, in percent, to the left and right of a tab. The
    // middle one of three leaves 33.33 on both sides and so takes a third itself.
    const auto three = areaTabOffsets(3);
    ASSERT_EQ(three.size(), 3u);
    EXPECT_DOUBLE_EQ(three[0].first, 0);
    // Thirds have no exact binary form, hence the tolerance.
    EXPECT_NEAR(three[0].second, 66.6667, 1e-3);
    EXPECT_NEAR(three[1].first, 33.3333, 1e-3);
    EXPECT_NEAR(three[1].second, 33.3333, 1e-3);
    EXPECT_NEAR(three[2].first, 66.6667, 1e-3);
    EXPECT_NEAR(three[2].second, 0, 1e-9);
    EXPECT_TRUE(areaTabOffsets(0).empty());
}

TEST_F(GuiFloorPlan, BuildsOneClosedTabPerAreaWithItsTables)
{
    TReonEdt editor;
    editor.Create();
    ASSERT_EQ(editor.aTab.size(), 2u);
    EXPECT_EQ(editor.aTab[0]->Caption, "Sala");
    EXPECT_EQ(editor.aTab[1]->Caption, cp852("Bašta"));
    // Two tabs take half the row each, so the second starts at 50.
    EXPECT_DOUBLE_EQ(editor.aTab[1]->PreOffset, 50);
    EXPECT_EQ(editor.openPage(), nullptr);
    EXPECT_EQ(editor.tables(editor.aTab[0]).size(), 6u);
    TTableButton *t4 = table(editor, 1, 4);
    ASSERT_NE(t4, nullptr);
    // Positions count from the bottom left corner with y growing upwards, unlike Qt's own pos().
    EXPECT_EQ(gui::bottomLeftPos(t4), QPoint(40, 60));
    EXPECT_EQ(t4->size(), QSize(80, 48));
    EXPECT_EQ(t4->text(), QStringLiteral("4"));

    // Without an open tab the area and table buttons do nothing.
    editor.ReonUpd();
    editor.TblAdd();
    // The demo's 6 + 4 tables: no row was added.
    EXPECT_EQ(query("select count(*) from stolovi;"), "10");

    editor.TabSelect(editor.aTab[1]);
    EXPECT_EQ(editor.openPage(), editor.aTab[1]);
    EXPECT_EQ(trimmedText(editor.EdtReon->GetData()), cp852("Bašta"));
    EXPECT_EQ(editor.EdtReonCargo.toInt(), 2);
    // Opening one tab closes the other, so there is one open page to act on.
    editor.TabSelect(editor.aTab[0]);
    EXPECT_TRUE(editor.aTab[1]->IsMinimized());
    editor.Destroy();
}

TEST_F(GuiFloorPlan, DraggingAndResizingAreWrittenWhenTheSelectionEnds)
{
    TReonEdt editor;
    editor.Create();
    editor.TabSelect(editor.aTab[0]);
    TTableButton *t1 = table(editor, 1, 1);
    TTableButton *t2 = table(editor, 1, 2);

    // The press wraps the table in a frame 8 wider on each side: a table at 40,280 of 80 x 48
    // gives a box at 32,272 of 96 x 64.
    editor.OnLbDown(t1, {10, 10});
    ASSERT_NE(editor.Track, nullptr);
    EXPECT_EQ(t1->parentWidget(), editor.Track);
    EXPECT_EQ(editor.Track->box(), (FrameBox{{32, 272}, {96, 64}}));
    // 7 to the right and 7 down from the press at 10,10; the frame moves in whole steps of 8, so
    // it stays.
    editor.OnMotion(t1, {17, 3});   // under one step
    EXPECT_EQ(editor.Track->box().pos, QPoint(32, 272));
    // 16 makes two whole steps, 32 + 16 = 48, while 15 down counts as one, 272 - 8 = 264.
    editor.OnMotion(t1, {26, -5});  // 16 right, 15 down
    EXPECT_EQ(editor.Track->box().pos, QPoint(48, 264));
    editor.OnLbUp(t1, {26, -5});
    // The release ends the drag but not the selection: the frame stays and can still be resized.
    EXPECT_FALSE(editor.RefPos.has_value());

    // The frame's right handle makes it 16 wider.
    QWidget *mr = editor.Track->handle("MR");
    // The pull from x 2 to 18 is two steps, which widen the frame and the table inside it alike,
    // 80 + 16 = 96.
    editor.Track->OnLbDown(mr, {2, 2});
    editor.Track->OnMotion(mr, {18, 2}, "MR");
    editor.Track->OnLbUp(mr, {18, 2});
    EXPECT_EQ(t1->size(), QSize(96, 48));

    // Pressing another table writes the first one, then selects the other.
    editor.OnLbDown(t2, {1, 1});
    editor.OnLbUp(t2, {1, 1});
    EXPECT_EQ(t1->parentWidget(), editor.aTab[0]->Picture);
    // The frame's corner plus its border of 8: 48 + 8 = 56 and 264 + 8 = 272.
    EXPECT_EQ(gui::bottomLeftPos(t1), QPoint(56, 272));
    EXPECT_EQ(placement(1, 1), "56,272 96x48");
    EXPECT_EQ(t2->parentWidget(), editor.Track);

    // The picture's click ends the selection and writes it unchanged.
    ASSERT_TRUE(exec("update stolovi set pozicija=array[0,0] where reon=1 and sifra=2;"));
    editor.DeSelect();
    EXPECT_EQ(editor.Track, nullptr);
    EXPECT_EQ(placement(1, 2), "216,280 80x48");
    editor.Destroy();
}

TEST_F(GuiFloorPlan, TablesAreAddedAfterTheHighestAndDeletedAtOnce)
{
    // Leaves tables 1 and 4 with a gap between them. The new number must be 4 + 1 = 5, not the
    // free 2.
    ASSERT_TRUE(exec("delete from stolovi where reon=2 and sifra=3;"));
    ASSERT_TRUE(exec("delete from stolovi where reon=2 and sifra=2;"));
    TReonEdt editor;
    editor.Create();
    editor.TabSelect(editor.aTab[1]);
    editor.TblAdd();
    EXPECT_EQ(query("select naziv from stolovi where reon=2 and sifra=5;"), "5");
    // A new table starts near the bottom left corner and is 24 high, half the height of the demo
    // tables.
    EXPECT_EQ(placement(2, 5), "4,4 80x24");
    TTableButton *t5 = table(editor, 2, 5);
    ASSERT_NE(t5, nullptr);
    // Adding does not select the new table; it has to be pressed before it can be deleted.
    EXPECT_EQ(editor.Track, nullptr);

    editor.TblDel(); // nothing selected
    // Tables 1, 4 and the new 5.
    EXPECT_EQ(query("select count(*) from stolovi where reon=2;"), "3");

    editor.OnLbDown(t5, {3, 3});
    editor.OnLbUp(t5, {3, 3});
    // No answer is queued, as deleting a table asks no question. The row, the button and the frame
    // around it all go in this one call.
    editor.TblDel();
    EXPECT_EQ(editor.Track, nullptr);
    EXPECT_EQ(table(editor, 2, 5), nullptr);
    EXPECT_EQ(query("select count(*) from stolovi where reon=2 and sifra=5;"), "0");
    editor.Destroy();
}

TEST_F(GuiFloorPlan, AreasAreAddedRenamedAndDeleted)
{
    TReonEdt editor;
    editor.Create();
    // The blanks around the name are there to show that it is trimmed before it is stored.
    editor.EdtReon->SetData("  Terasa ");
    prompts->answer(cp852("Ne"));
    editor.ReonAdd();
    EXPECT_EQ(query("select count(*) from reoni;"), "2");
    prompts->answer(cp852("Da"));
    editor.ReonAdd();
    EXPECT_EQ(prompts->last().text, "Dodati novi reon ?");
    EXPECT_EQ(query("select naziv from reoni where sifra=3;"), "Terasa");
    ASSERT_EQ(editor.aTab.size(), 3u);
    // The tabs are built anew after an area is added and all come back closed, so the new one must
    // be opened before it can be renamed.
    EXPECT_EQ(editor.openPage(), nullptr);

    editor.TabSelect(editor.aTab[2]);
    editor.EdtReon->SetData("Letnja");
    editor.ReonUpd();
    EXPECT_EQ(query("select naziv from reoni where sifra=3;"), "Letnja");
    EXPECT_EQ(editor.aTab[2]->Caption, "Letnja");

    prompts->answer(cp852("Da"));
    editor.ReonDel();
    EXPECT_EQ(prompts->last().text, "Obrisati reon ?");
    EXPECT_EQ(query("select count(*) from reoni where sifra=3;"), "0");
    EXPECT_EQ(editor.aTab.size(), 2u);
    EXPECT_EQ(editor.EdtReonCargo.toInt(), 3); // kept after the rebuild
    editor.Destroy();
}

TEST_F(GuiFloorPlan, AnEmptyTableOfAreasAddsAreaOneEvenWithoutAName)
{
    // With no highest number to count from, the numbering starts at 1.
    ASSERT_TRUE(exec("delete from reoni;"));
    TReonEdt editor;
    editor.Create();
    EXPECT_TRUE(editor.aTab.empty());
    prompts->answer(cp852("Da"));
    editor.ReonAdd();
    // The brackets make an empty name visible. A null name would turn the whole concatenation
    // null, so this also shows that an empty string was stored.
    EXPECT_EQ(query("select sifra||'['||naziv||']' from reoni;"), "1[]");
    EXPECT_EQ(editor.aTab.size(), 1u);
    editor.Destroy();
}

TEST_F(GuiFloorPlan, BackgroundPictureIsStoredAndRemoved)
{
    QImage image(64, 32, QImage::Format_RGB888);
    image.fill(QColor(10, 120, 10));
    const QString path = QDir::temp().filePath(QStringLiteral("kelvora_floorplan.bmp"));
    {
        // The inner block closes the file, so its bytes are on disk before the editor reads it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const std::string bytes = gui::encodeBmp24(image);
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }
    TReonEdt editor;
    editor.Create();
    editor.TabSelect(editor.aTab[0]);
    prompts->chooseFile(path.toStdString());
    editor.ReonLoad();
    const std::string stored = editor.aTab[0]->Picture->GetData();
    EXPECT_EQ(query("select length(slika) from reoni where sifra=1;"), std::to_string(stored.size()));
    // isHidden() looks at the table's own state, so the check holds even if the editor's window is
    // not on the screen. The new background must not hide the tables standing on it.
    EXPECT_FALSE(table(editor, 1, 1)->isHidden());

    prompts->chooseFile(std::nullopt); // cancelled: nothing changes
    editor.ReonLoad();
    EXPECT_EQ(query("select length(slika) from reoni where sifra=1;"), std::to_string(stored.size()));

    editor.ReonUnLoad();
    // Removing the picture writes null, not a zero-length value.
    EXPECT_EQ(query("select slika is null from reoni where sifra=1;"), "t");
    EXPECT_EQ(editor.aTab[0]->Picture->GetData(), "");
    editor.Destroy();
}

TEST_F(GuiFloorPlan, MenuOpensBothEditors)
{
    TAdmin menu;
    menu.Create();
    test::ModalWatchdog watchdog(20);
    bool floorPlan = false;
    // Registered first because ReonEdit runs the editor as a modal dialog and returns only when it
    // is closed.
    test::whenModal([&floorPlan](QWidget *modal) {
        auto *editor = dynamic_cast<TReonEdt *>(modal);
        floorPlan = editor && editor->aTab.size() == 2;
        // Kept apart from the check above, so that a wrong kind of dialog is closed too and
        // ReonEdit can return.
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
    });
    menu.ReonEdit();
    EXPECT_TRUE(floorPlan);

    bool panels = false;
    test::whenModal([&panels](QWidget *modal) {
        panels = dynamic_cast<TPanelEdt *>(modal) != nullptr;
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
    });
    menu.PanelEdit();
    EXPECT_TRUE(panels);
    EXPECT_TRUE(prompts->empty()) << shownPrompts();
    menu.Destroy();
}
