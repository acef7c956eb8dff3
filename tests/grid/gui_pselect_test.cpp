/*
 * Opens a modal pick list under an entry field and checks the row it returns, its size and place,
 * and the width it remembers. PSELECT blocks until the list is closed, so pick first installs a
 * handler that records the open window in Seen and then runs the test's own action, which has to
 * close it. The width is saved in the registry under the anchor's Cargo property, and a later call
 * for the same anchor opens with it. RegistryFolder gives each test an empty store of its own,
 * without which a saved width would carry over.
 */
#include "grid/pselect.h"

#include "core/registry.h"
#include "dravlink/dravlink.h"
#include "grid/brwselect.h"
#include "gui/scripted_prompt.h"
#include "gui/gui_harness.h"
#include "support/test_database.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QScreen>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

using namespace kelvora::grid;
using dravlink::Value;
using kelvora::TTypePtr;
using kelvora::gui::ScopedPrompt;
using kelvora::gui::ScriptedPrompt;
using kelvora::test::ModalWatchdog;
using kelvora::test::whenModal;

namespace {

// The registry in a folder of the test's own.
class RegistryFolder
{
public:
    // The folder is a member and so exists before this body runs; on the way out the variable is
    // removed before the folder is.
    RegistryFolder() { setenv("KELVORA_REGISTRY_DIR", QFile::encodeName(m_dir.path()).constData(), 1); }
    ~RegistryFolder() { unsetenv("KELVORA_REGISTRY_DIR"); }

    // A value that was never written reads as an empty text. An empty name stands for the key's
    // default value.
    std::string read(const std::string &name) const
    {
        return kelvora::REGREADENTRY(pselectRegistryKey(), name).toText();
    }
    void write(const std::string &name, const std::string &text) const
    {
        kelvora::REGWRITEENTRY(pselectRegistryKey(), name, Value(text));
    }

private:
    QTemporaryDir m_dir;
};

// What the list looked like while it was open.
struct Seen
{
    // Sizes of the window before the test's action, which may resize or close it.
    QSize size;
    QSize minimum;
    QSize maximum;
    QRect frame;
    // Display texts of row 0, one for each column, after the pictures have been applied.
    QStringList firstRow;
    // Qt alignment flags as integers, to be tested bit by bit, since a value may combine a
    // horizontal and a vertical flag.
    std::vector<int> alignments;
};

} // namespace

TEST(GridPselect, SizeTexts)
{
    EXPECT_EQ(sizeText(QSize(420, 208)), "{420, 208}");
    EXPECT_EQ(parseSizeText("{420, 208}"), QSize(420, 208));
    EXPECT_EQ(parseSizeText(" {500,208} "), QSize(500, 208));
    // The braces and exactly two whole numbers above zero are required, and a number as large as
    // 999999 is refused. Such texts give no value at all, so the caller has to fall back on its
    // own size.
    for (const char *bad : {"", "{}", "{420}", "{420, 208, 1}", "{a, 208}", "420, 208", "{-5, 208}", "{0, 208}",
                            "{4.5, 208}", "{999999, 208}"})
        EXPECT_FALSE(parseSizeText(bad).has_value()) << bad;
    EXPECT_EQ(pselectRegistryKey(), "HKEY_CURRENT_USER\\Software\\KVX\\PosKelvora\\Forms\\pSelect");
}

// With no result there is no list, only a message, which the scripted prompt records and answers.
// The returned row still exists and holds the one member Ok, set to false, so callers can read it
// without a null check.
TEST(GridPselect, NoResultShowsTheMessageAndMakesNoWindow)
{
    RegistryFolder registry;
    ScriptedPrompt answers;
    ScopedPrompt use(answers);
    QLineEdit anchor;
    anchor.setProperty("Cargo", QStringLiteral("polje"));
    TTypePtr row = PSELECT(nullptr, &anchor, nullptr);
    EXPECT_EQ(row->get("Ok"), Value(false));
    EXPECT_EQ(row->GetData().size(), 1u);
    ASSERT_EQ(answers.calls().size(), 1u);
    EXPECT_EQ(answers.last().text, "Nema rezultata pretrage !");
    EXPECT_EQ(answers.last().title, "");
}

namespace {

class GuiPselect : public ::testing::Test
{
protected:
    // Needs a database for the results. The owner window is placed near the top left, which leaves
    // room for the list to open below the anchor.
    void SetUp() override
    {
        KELVORA_REQUIRE_DB();
        db = std::make_unique<kelvora::test::TestDatabase>("kelvora_empty");
        ASSERT_TRUE(db->created());
        pg = dravlink::TDravlink::New();
        ASSERT_TRUE(pg->connect(db->conninfo()));
        ASSERT_TRUE(pg->exec("set datestyle to sql, dmy;"));
        ASSERT_TRUE(dravlink::PGTYPES(pg));
        dravlink::host::setOPg(pg);

        owner.resize(600, 400);
        owner.move(50, 40);
        anchor = new QLineEdit(&owner);
        anchor->setGeometry(100, 60, 200, 20);
        owner.show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return owner.isVisible(); }, 15000));
    }

    // Closes the results while their connection is still open, and only then disconnects.
    void TearDown() override
    {
        for (dravlink::TResultPtr &r : results)
            dravlink::PGCLOSE(r);
        dravlink::host::setOPg(nullptr);
        if (pg)
            pg->disconnect();
    }

    // Keeps a second hold on the result, so that TearDown can close it whatever the test did with
    // it.
    dravlink::TResultPtr query(const std::string &sql)
    {
        results.push_back(dravlink::PGUSE(pg, Value(sql)));
        return results.back();
    }

    // Opens the list and acts on it once shown.
    TTypePtr pick(const dravlink::TResultPtr &res, int width, std::function<void(QTableView *, QWidget *)> act,
                  std::vector<Value> pictures = {})
    {
        // Covers the whole blocking call below, so that a list nobody closes doesn't hang the run.
        ModalWatchdog watchdog(10);
        whenModal([&](QWidget *window) {
            auto *view = window->findChild<QTableView *>();
            ASSERT_NE(view, nullptr);
            // Taken before act runs, so a later resize by the test doesn't show in these values.
            seen.size = window->size();
            seen.minimum = window->minimumSize();
            seen.maximum = window->maximumSize();
            seen.frame = window->frameGeometry();
            // Several tests call pick more than once; without this the columns would pile up from
            // call to call.
            seen.firstRow.clear();
            seen.alignments.clear();
            for (int c = 0; c < view->model()->columnCount(); ++c) {
                seen.firstRow << view->model()->index(0, c).data().toString();
                seen.alignments.push_back(view->model()->index(0, c).data(Qt::TextAlignmentRole).toInt());
            }
            act(view, window);
        });
        return PSELECT(&owner, anchor, res, 10, width, pictures);
    }

    // Sends the key to the widget that has the focus, so the list must have it by then.
    static void press(int key) { kelvora::test::pressKeyOnFocus(key); }

    RegistryFolder registry;
    std::unique_ptr<kelvora::test::TestDatabase> db;
    dravlink::TDravlinkPtr pg;
    std::vector<dravlink::TResultPtr> results;
    QWidget owner;
    QLineEdit *anchor = nullptr;
    Seen seen;
};

// Each name has 27 characters: 13 of "Artikal broj ", one digit and 13 points. The prices are
// 1.50, 3.00 and 4.50.
const char *kThreeRows = "select g::int4 as sifra, 'Artikal broj ' || g || repeat('.', 13) as naziv,"
                         " (g * 1.5)::numeric(12,2) as cena"
                         " from generate_series(1, 3) g order by g;";

} // namespace

TEST_F(GuiPselect, EnterOnTheThirdRowGivesItsValues)
{
    auto res = query(kThreeRows);
    TTypePtr row = pick(res, 0, [](QTableView *view, QWidget *) {
        // The presses below go to the focus widget, so they wait until the view has taken the
        // focus.
        EXPECT_TRUE(QTest::qWaitFor([&] { return view->hasFocus(); }, 15000));
        press(kelvora::gui::key::Down);
        press(kelvora::gui::key::Down);
        press(kelvora::gui::key::Enter);
    });
    EXPECT_EQ(row->get("Ok"), Value(true));
    EXPECT_EQ(row->get("sifra"), Value(3));
    EXPECT_EQ(row->get("naziv"), Value("Artikal broj 3............."));
    // The column is called cena, so the row finds its members without regard to case.
    EXPECT_EQ(row->get("CENA").toNumber(), dravlink::Decimal::parse("4.50"));
    // The tuple number counts from 0, so the third row is 2.
    EXPECT_EQ(res->curTuple(), 2) << "the cursor stays on the chosen row";

    // The first row's 27 characters of text at 10 pixels each: 270 wide.
    EXPECT_EQ(seen.size, QSize(270, 208));
    // The computed width is also the least width. The height has the same lower and upper limit,
    // so only the width can be changed.
    EXPECT_EQ(seen.minimum, QSize(270, 208));
    EXPECT_EQ(seen.maximum, QSize(640, 208));
    EXPECT_TRUE(seen.alignments[0] & Qt::AlignRight) << "numbers to the right";
    EXPECT_TRUE(seen.alignments[1] & Qt::AlignLeft);
    EXPECT_TRUE(seen.alignments[2] & Qt::AlignRight);
    EXPECT_EQ(seen.firstRow[2], QStringLiteral("1.50"));

    // Under the anchor: its top on the anchor's bottom edge, 4 to the right.
    const QPoint anchorBottomLeft = anchor->mapToGlobal(QPoint(0, anchor->height()));
    EXPECT_EQ(seen.frame.top(), anchorBottomLeft.y());
    EXPECT_EQ(seen.frame.left(), anchorBottomLeft.x() + 4);
    EXPECT_EQ(registry.read(""), "{270, 208}") << "an anchor without a tag: the key's default value";
}

// The size is saved even when the list is left without a choice. The height of 300 is held to 208
// by the window's maximum, so just the new width reaches the registry, under the anchor's tag.
TEST_F(GuiPselect, EscGivesNoRowAndTheWidenedSizeIsKept)
{
    anchor->setProperty("Cargo", QStringLiteral("ID:artikal"));
    auto res = query(kThreeRows);
    TTypePtr row = pick(res, 0, [](QTableView *, QWidget *window) {
        window->resize(500, 300); // wider, and higher than allowed
        press(kelvora::gui::key::Esc);
    });
    EXPECT_EQ(row->get("Ok"), Value(false));
    EXPECT_EQ(row->GetData().size(), 1u) << "no column members";
    EXPECT_EQ(registry.read("ID:artikal"), "{500, 208}");
    EXPECT_EQ(registry.read(""), "") << "only this control's value";

    pick(res, 0, [](QTableView *, QWidget *) { press(kelvora::gui::key::Esc); });
    EXPECT_EQ(seen.size, QSize(500, 208)) << "the next list opens as it was left";

    // Another control keeps its own width.
    anchor->setProperty("Cargo", QStringLiteral("ID:partner"));
    pick(res, 0, [](QTableView *, QWidget *) { press(kelvora::gui::key::Esc); });
    EXPECT_EQ(seen.size, QSize(270, 208));
}

TEST_F(GuiPselect, GivenWidthAndNumberColumns)
{
    auto res = query(kThreeRows);
    int nameWidth = 0;
    int nameShown = 0;
    // The given width of 440 takes the place of the 270 computed from the names and becomes the
    // minimum as well.
    pick(res, 440, [&](QTableView *view, QWidget *) {
        // Columns without a picture are as wide as their texts.
        nameWidth = view->fontMetrics().horizontalAdvance(view->model()->index(2, 1).data().toString());
        nameShown = view->columnWidth(1);
        press(kelvora::gui::key::Esc);
    });
    EXPECT_GT(nameWidth, 100);
    EXPECT_GE(nameShown, nameWidth);
    EXPECT_EQ(seen.size, QSize(440, 208));
    EXPECT_EQ(seen.minimum, QSize(440, 208));

    // Numbers and dates only: a computed width of 0 is the minimum; the list
    // opens as wide as its columns.
    auto numbers = query("select 1::int4 as a, current_date as d;");
    pick(numbers, 0, [](QTableView *, QWidget *) { press(kelvora::gui::key::Esc); });
    EXPECT_EQ(seen.minimum, QSize(0, 208));
    EXPECT_GT(seen.size.width(), 50);
    EXPECT_LE(seen.size.width(), 640);

    // A saved size is the opening size.
    registry.write("", "{333, 208}");
    pick(numbers, 0, [](QTableView *, QWidget *) { press(kelvora::gui::key::Esc); });
    EXPECT_EQ(seen.size, QSize(333, 208));
}

// A saved size is forced into the limits: 100 rises to the computed 270, while 900 by 500 falls to
// 640 by 208. A text that can't be read counts as no saved size.
TEST_F(GuiPselect, SavedSizesOutsideTheLimitsOrUnreadable)
{
    auto res = query(kThreeRows);
    const std::pair<const char *, QSize> cases[] = {
        {"{100, 208}", QSize(270, 208)}, // never narrower than the minimum
        {"{900, 500}", QSize(640, 208)},
        {"{abc}", QSize(270, 208)},
        {"500", QSize(270, 208)},
    };
    for (const auto &[text, opened] : cases) {
        // Written anew for each case, because the list stores its own size on closing and would
        // overwrite the text.
        registry.write("", text);
        pick(res, 0, [](QTableView *, QWidget *) { press(kelvora::gui::key::Esc); });
        EXPECT_EQ(seen.size, opened) << text;
    }
}

// The 70 characters at 10 pixels make 700, and the 20 given for that column doesn't lower it. The
// price is padded to the 10 characters of its picture: two blanks and "1,234.50".
TEST_F(GuiPselect, PicturesAndWideComputedWidth)
{
    auto res = query("select repeat('x', 70) as naziv, 1234.5::numeric(12,2) as cena;");
    pick(
        res, 0, [](QTableView *, QWidget *) { press(kelvora::gui::key::Esc); }, {Value(20), Value("999,999.99")});
    EXPECT_EQ(seen.size, QSize(700, 208)) << "more than 640: the list keeps its computed width";
    EXPECT_EQ(seen.firstRow[1], QStringLiteral("  1,234.50"));
}

TEST_F(GuiPselect, OpensAboveTheAnchorAtTheBottomOfTheScreen)
{
    const QRect screen = owner.screen()->geometry();
    // The anchor ends 80 pixels below the top of the owner's content, which leaves at most 40 of
    // the 120 pixels for a list 208 high.
    owner.move(50, screen.height() - 120);
    // The window system may carry out the move later; until then the anchor's global position
    // would be the old one.
    EXPECT_TRUE(QTest::qWaitFor([&] { return owner.pos().y() == screen.height() - 120; }, 15000));
    auto res = query(kThreeRows);
    pick(res, 0, [](QTableView *, QWidget *) { press(kelvora::gui::key::Esc); });
    EXPECT_LE(seen.frame.bottom(), screen.bottom());
    EXPECT_LE(seen.frame.bottom(), anchor->mapToGlobal(QPoint(0, 0)).y()) << "above the anchor";
}

// The query succeeds but returns no rows, and the outcome is that of a missing result: one message
// and Ok false. No list opens, so there is no size to save.
TEST_F(GuiPselect, EmptyResultLeavesTheRegistryAlone)
{
    ScriptedPrompt answers;
    ScopedPrompt use(answers);
    auto res = query("select 1 as a where false;");
    TTypePtr row = PSELECT(&owner, anchor, res);
    EXPECT_EQ(row->get("Ok"), Value(false));
    EXPECT_EQ(answers.calls().size(), 1u);
    // Opens the key itself, since reading a value would give an empty text for a missing key and
    // an empty one alike.
    kelvora::TRegistry key(pselectRegistryKey());
    EXPECT_FALSE(key.Status()) << "the key was not even made";
}

TEST_F(GuiPselect, DoubleClickChoosesARow)
{
    auto res = query(kThreeRows);
    TTypePtr row = pick(res, 0, [](QTableView *view, QWidget *) {
        // The rectangle is in viewport coordinates, so the clicks go to the viewport and not to
        // the view. Row index 1 is the second row, whose sifra is 2.
        const QRect second = view->visualRect(view->model()->index(1, 1));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, second.center());
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, second.center());
    });
    EXPECT_EQ(row->get("Ok"), Value(true));
    EXPECT_EQ(row->get("sifra"), Value(2));
}
