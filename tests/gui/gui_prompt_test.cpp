/*
 * Checks the service that shows message boxes, questions and file choosers, in its two forms.
 * ScriptedPrompt shows nothing: it hands out answers queued beforehand and records the calls, so
 * that code asking through prompt() can be tested. QtPrompt opens real boxes, which the tests
 * drive by key, click or reject. ScopedPrompt installs a service for prompt() and puts the former
 * one back at the end of its scope. A question returns the button's number counted from 1, or 0
 * when closed without one; a file chooser returns a path or nullopt.
 */
#include "gui_harness.h"

#include "core/codepage.h"
#include "gui/alert_box.h"
#include "gui/prompt.h"
#include "gui/scripted_prompt.h"
#include "gui/widget_language.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QWidget>

#include <gtest/gtest.h>

using namespace kelvora;
using namespace kelvora::gui;
using kelvora::test::ModalWatchdog;
using kelvora::test::whenModal;

namespace {

const std::vector<std::string> kNeDa = {"Ne", "Da"};

} // namespace

TEST(GuiPrompt, ScriptedAnswersAreGivenInOrderAndEveryBoxIsRecorded)
{
    // The service is declared before the ScopedPrompt that installs it, so it is destroyed after
    // it and prompt() is not left with a dead object.
    ScriptedPrompt answers;
    ScopedPrompt use(answers);
    QWidget owner;

    // An answer is queued as a button number or as a caption, and questions take them in order. A
    // caption is looked up among the buttons of the question: Nefiskalni is the second of three,
    // so 2 comes back.
    answers.answer(2);
    answers.answer(cp852("Nefiskalni"));
    answers.answer(std::string("Ok")); // the caption "~Ok" without its mark

    // A message takes no answer from the queue, yet it is recorded: three answers serve four
    // calls.
    prompt().message(&owner, "Greska", cp852("Nema veze sa bazom !"));
    EXPECT_EQ(prompt().question(&owner, cp852("Pažnja"), "Obrisati artikal ?", kNeDa, 12), 2);
    EXPECT_EQ(prompt().question(nullptr, "Paznja", "Dnevni izvestaj ?", {"Ne", "Nefiskalni", "Fiskalni"}, 12), 2);
    EXPECT_EQ(prompt().question(nullptr, " ", "", {"~Ok"}, 12), 1);

    ASSERT_EQ(answers.calls().size(), 4u);
    const ScriptedPrompt::Call &notice = answers.calls()[0];
    EXPECT_EQ(notice.kind, ScriptedPrompt::Kind::Message);
    EXPECT_EQ(notice.owner, &owner);
    EXPECT_EQ(notice.title, "Greska");
    EXPECT_EQ(notice.text, cp852("Nema veze sa bazom !"));

    const ScriptedPrompt::Call &question = answers.calls()[1];
    EXPECT_EQ(question.kind, ScriptedPrompt::Kind::Question);
    // 0xA7 is ž in CP852; the title is recorded in the bytes it was given, without conversion.
    EXPECT_EQ(question.title, "Pa\xA7nja");
    EXPECT_EQ(question.text, "Obrisati artikal ?");
    EXPECT_EQ(question.buttons, kNeDa);
    EXPECT_EQ(question.sysIcon, 12);
    EXPECT_EQ(question.answer, 2);

    EXPECT_EQ(answers.unanswered(), 0);
    EXPECT_EQ(answers.mismatches(), 0);
    EXPECT_EQ(answers.pendingAnswers(), 0u);
}

TEST(GuiPrompt, QuestionsWithoutAScriptedAnswerCountAsClosed)
{
    ScriptedPrompt answers;
    ScopedPrompt use(answers);

    // Nothing is queued here, so this question counts as unanswered. The next one takes Mozda,
    // which is none of its captions, and counts as a mismatch. Both return 0, so only the counters
    // tell them apart.
    EXPECT_EQ(prompt().question(nullptr, "Paznja", "Obrisati stavku ?", kNeDa, 12), 0);
    answers.answer(std::string("Mozda"));
    EXPECT_EQ(prompt().question(nullptr, "Paznja", "Obrisati stavku ?", kNeDa, 12), 0);
    EXPECT_EQ(answers.unanswered(), 1);
    EXPECT_EQ(answers.mismatches(), 1);
}

TEST(GuiPrompt, FileChoosersAndObservers)
{
    ScriptedPrompt answers;
    ScopedPrompt use(answers);
    int seen = 0;
    answers.onCall([&seen](const ScriptedPrompt::Call &call) {
        ++seen;
        EXPECT_EQ(call.title, "Ucitaj sliku");
    });

    answers.chooseFile(std::string("/tmp/logo.png"));
    // A queued nullopt plays the user cancelling and counts as an answer. The third call finds the
    // queue empty and also returns nullopt, but raises unanswered to 1.
    answers.chooseFile(std::nullopt);
    const std::vector<FileFilter> filters = {{"BMP - Bitmap image", "*.bmp"},
                                             {"PNG - Portable Network Graphics", "*.png"}};
    EXPECT_EQ(prompt().openFileName(nullptr, "Ucitaj sliku", filters), std::optional<std::string>("/tmp/logo.png"));
    EXPECT_EQ(prompt().openFileName(nullptr, "Ucitaj sliku", filters), std::nullopt);
    EXPECT_EQ(prompt().openFileName(nullptr, "Ucitaj sliku", filters), std::nullopt);
    EXPECT_EQ(answers.unanswered(), 1);
    EXPECT_EQ(seen, 3);
    ASSERT_EQ(answers.last().filters.size(), 2u);
    EXPECT_EQ(answers.last().filters[1].pattern, "*.png");
}

TEST(GuiPrompt, ScopesRestoreThePreviousService)
{
    // Nothing installed: nothing is shown, a question counts as closed. The test
    // program's own service comes back when the test ends.
    struct Reinstall
    {
        // setPrompt returns the service it replaces, which is kept here. Being declared first,
        // reinstall is destroyed last, after the scopes below have put back what they found.
        Prompt *service;
        ~Reinstall() { setPrompt(service); }
    } reinstall{setPrompt(nullptr)};
    Prompt *none = &prompt();
    EXPECT_EQ(dynamic_cast<QtPrompt *>(none), nullptr);
    EXPECT_EQ(prompt().question(nullptr, "Paznja", "Obrisati stavku ?", kNeDa, 12), 0);
    EXPECT_EQ(prompt().openFileName(nullptr, "Ucitaj sliku", {}), std::nullopt);

    QtPrompt qtBoxes;
    ScopedPrompt useQt(qtBoxes);
    {
        ScriptedPrompt outer;
        ScopedPrompt useOuter(outer);
        {
            ScriptedPrompt inner;
            ScopedPrompt useInner(inner);
            EXPECT_EQ(&prompt(), &inner);
        }
        EXPECT_EQ(&prompt(), &outer);
    }
    EXPECT_EQ(&prompt(), &qtBoxes);
}

TEST(GuiPrompt, CaptionsAndQuestionText)
{
    // A tilde marks the shortcut letter, which Qt marks with &. An & of the text itself is
    // doubled, or Qt would take it for a shortcut mark.
    EXPECT_EQ(captionMnemonic("~Ok"), "&Ok");
    EXPECT_EQ(captionMnemonic("Ne"), "Ne");
    EXPECT_EQ(captionMnemonic("Izvoz & uvoz"), "Izvoz && uvoz");

    using Lines = std::vector<std::string>;
    // A semicolon separates lines, and empty ones in front or between are kept. A final semicolon
    // adds no line, and an empty text has none at all.
    EXPECT_EQ(splitQuestionText("a;b;c"), (Lines{"a", "b", "c"}));
    EXPECT_EQ(splitQuestionText("a;;b"), (Lines{"a", "", "b"}));
    EXPECT_EQ(splitQuestionText("a;"), (Lines{"a"}));
    EXPECT_EQ(splitQuestionText(";a"), (Lines{"", "a"}));
    EXPECT_EQ(splitQuestionText(""), Lines{});
}

// The Qt boxes, answered through the keyboard and the mouse.
TEST(GuiPrompt, QtQuestionBoxAnswers)
{
    QtPrompt boxes;
    // question blocks until its box closes, so the reaction is handed to whenModal beforehand; in
    // the other order the box would wait for an answer that is not yet arranged.
    ModalWatchdog watchdog(15);

    // Enter answers with the first button, which has the focus.
    whenModal([](QWidget *box) { kelvora::test::pressKey(box->focusWidget(), 13); });
    EXPECT_EQ(boxes.question(nullptr, "Paznja", "Obrisati artikal ?", kNeDa, 12), 1);

    whenModal([](QWidget *box) { kelvora::test::clickButton(box, QStringLiteral("Da")); });
    EXPECT_EQ(boxes.question(nullptr, "Paznja", "Obrisati artikal ?", kNeDa, 12), 2);

    // Esc closes without a button, also when there is only one.
    whenModal([](QWidget *box) { kelvora::test::pressKey(box->focusWidget(), 27); });
    EXPECT_EQ(boxes.question(nullptr, " ", "", {"~Ok"}, 12), 0);

    whenModal([](QWidget *box) {
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Pažnja"));
        auto *alert = qobject_cast<TAlert *>(box);
        ASSERT_NE(alert, nullptr);
        std::vector<std::string> lines;
        for (const TAlert::Line &line : alert->lines())
            lines.push_back(line.text);
        // The doubled semicolon leaves an empty line, which the box holds as one space, and the
        // last semicolon adds nothing.
        EXPECT_EQ(lines, (std::vector<std::string>{"Prva linija", " ", cp852("Treća")}));
        kelvora::test::clickButton(box, QStringLiteral("Fiskalni"));
    });
    EXPECT_EQ(boxes.question(nullptr, cp852("Pažnja"), cp852("Prva linija;;Treća;"),
                             {"Ne", "Nefiskalni", "Fiskalni"}, 12),
              3);
    EXPECT_FALSE(watchdog.fired());
}

TEST(GuiPrompt, QtMessageBoxShowsTitleAndLines)
{
    QtPrompt boxes;
    ModalWatchdog watchdog(15);
    whenModal([](QWidget *box) {
        auto *messageBox = qobject_cast<QMessageBox *>(box);
        ASSERT_NE(messageBox, nullptr);
        EXPECT_EQ(messageBox->windowTitle(), QStringLiteral("Exec"));
        // The CR LF of the text has become a single line feed, and the CP852 bytes Unicode.
        EXPECT_EQ(messageBox->text(), QStringLiteral("greška\nQUERY: select 1"));
        kelvora::test::pressKey(box->focusWidget() ? box->focusWidget() : box, 13);
    });
    boxes.message(nullptr, "Exec", cp852("greška\r\nQUERY: select 1"));
    EXPECT_FALSE(watchdog.fired());
}

// A box given neither owner nor title (a driver's) stands over the window in use and
// takes its title, not the program's name.
TEST(GuiPrompt, QtMessageBoxWithoutOwnerOrTitleBelongsToTheActiveWindow)
{
    QWidget screen;
    screen.setWindowTitle(QStringLiteral("Prodaja"));
    screen.show();
    screen.activateWindow();
    // The box takes its parent and title from the active window, so it may open only once the
    // screen is really active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&screen));
    QtPrompt boxes;
    ModalWatchdog watchdog(5);
    whenModal([&screen](QWidget *box) {
        EXPECT_EQ(box->parentWidget(), &screen);
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Prodaja"));
        kelvora::test::pressKey(box->focusWidget() ? box->focusWidget() : box, 13);
    });
    boxes.message(nullptr, "", "Fioka otvorena.");
    EXPECT_FALSE(watchdog.fired());
}

// The file chooser is Qt's own dialog in the widgets' language, with the
// program's title and type list; cancelling it gives no file. Its captions are
// Serbian, from the program's own translation of Qt's texts, and never
// Croatian, which Debian ships.
TEST(GuiPrompt, QtFileChooserSpeaksSerbian)
{
    // Installed before the chooser is built, so that its widgets find the Serbian texts when they
    // are made.
    ASSERT_TRUE(installWidgetTranslations());
    QtPrompt boxes;
    ModalWatchdog watchdog(10);
    whenModal([](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Učitaj sliku"));
        // Qt's own dialog has child widgets whose texts can be read below; a native one would be
        // drawn by the platform.
        EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
        EXPECT_EQ(dialog->locale().language(), QLocale::Serbian);
        EXPECT_EQ(dialog->nameFilters(),
                  (QStringList{QStringLiteral("BMP - Bitmap image (*.bmp)"), QStringLiteral("PNG - Portable Network Graphics (*.png)")}));
        QStringList captions;
        for (const QAbstractButton *button : dialog->findChildren<QAbstractButton *>())
            captions << button->text();
        for (const QLabel *label : dialog->findChildren<QLabel *>())
            captions << label->text();
        // The entries of the side list are rows of a model, not buttons or labels, so their names
        // are read from there.
        if (const QAbstractItemView *places = dialog->findChild<QAbstractItemView *>(QStringLiteral("sidebar")))
            for (int row = 0; row < places->model()->rowCount(); ++row)
                captions << places->model()->index(row, 0).data().toString();
        const std::string all = captions.join(QLatin1Char('|')).toStdString();
        for (const char *serbian : {"Odustani", "&Otvori", "Traži u:", "&Ime fajla:", "Vrsta fajlova:"})
            EXPECT_TRUE(captions.contains(QString::fromUtf8(serbian))) << serbian << " not in " << all;
        for (const char *english : {"Cancel", "&Open", "Look in:", "File &name:", "Files of type:"})
            EXPECT_FALSE(captions.contains(QString::fromUtf8(english))) << english << " in " << all;
        for (const char *croatian : {"Računalo", "Spremi", "Mapa", "Naziv datoteke:"})
            EXPECT_FALSE(captions.contains(QString::fromUtf8(croatian))) << croatian << " in " << all;
        dialog->reject();
    });
    EXPECT_EQ(boxes.openFileName(nullptr, cp852("Učitaj sliku"),
                                 {{"BMP - Bitmap image", "*.bmp"}, {"PNG - Portable Network Graphics", "*.png"}}),
              std::nullopt);
    EXPECT_FALSE(watchdog.fired());
}
