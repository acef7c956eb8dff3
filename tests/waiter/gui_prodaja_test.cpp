// The order screen, offscreen, on a copy of the demo database: opening with a
// fresh key, taking articles by quick panel, by barcode and from the pick list,
// the order loop's keys, the alarm, cancelling, closing with the ticket and the
// table's counters, and the clock.

#include "waiter/prodaja.h"

#include "core/codepage.h"
#include "gui/edit_string.h"
#include "gui/frames.h"
#include "gui/geometry.h"
#include "gui/gui_harness.h"
#include "gui/icon.h"
#include "gui/img_button.h"
#include "gui/keys.h"
#include "gui/quit_request.h"
#include "gui/scripted_prompt.h"
#include "gui/text.h"
#include "platform/clock.h"
#include "platform/tone.h"
#include "waiter/alarm.h"
#include "waiter/kasa_browse.h"
#include "waiter/order_lines.h"
#include "waiter/order_ticket.h"

#include "order_test_session.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>

using namespace kelvora;
using dravlink::Decimal;
using dravlink::Value;
using kelvora::test::pressKeyOnFocus;

namespace {

std::string shown(const QLabel *label)
{
    return gui::qStringToCp852(label->text().trimmed());
}

// Keys typed one by one at the control that has the focus, each handled
// before the next, as a waiter or a barcode reader types them.
// Lets what a key or click posted (Enter, the grid's move, the focus) happen.
void settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

void type(const std::string &cp852Text)
{
    for (char c : cp852Text) {
        pressKeyOnFocus(static_cast<unsigned char>(c));
        settle();
    }
}

void press(int code)
{
    pressKeyOnFocus(code);
    settle();
}

void click(QWidget *widget)
{
    QTest::mouseClick(widget, Qt::LeftButton);
    settle();
}

std::string searchText(const TProdaja &s)
{
    return gui::qStringToCp852(s.EdtPretraga->text().trimmed());
}

gui::TImgButton *button(const std::vector<gui::TImgButton *> &buttons, const std::string &caption)
{
    for (gui::TImgButton *b : buttons) {
        if (b->Caption == caption)
            return b;
    }
    return nullptr;
}

// Runs `action` once a modal window other than `beside` is up (the alarm, a
// box, the pick list), within the screen's own loop.
void whenOtherModal(QWidget *beside, std::function<void(QWidget *)> action)
{
    auto *timer = new QTimer;
    const auto started = std::chrono::steady_clock::now();
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, beside, action = std::move(action), started] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal != beside && modal->isVisible()) {
            timer->stop();
            timer->deleteLater();
            action(modal);
            return;
        }
        if (std::chrono::steady_clock::now() - started > std::chrono::seconds(15)) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "no second modal window was shown";
        }
    });
    timer->start();
}

// Ends whatever a failed test left open: the alarm by its key, the screen by
// its result.
void endEverything()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *alarm = dynamic_cast<TProdajaStop *>(w); alarm && alarm->isVisible())
            test::pressKey(alarm, gui::key::ShiftF10);
        if (auto *screen = dynamic_cast<TProdaja *>(w); screen && screen->isVisible())
            screen->setModalResult(2);
    }
}

class GuiProdaja : public OrderSession
{
protected:
    void SetUp() override
    {
        OrderSession::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(registry.isValid());
        setenv("KELVORA_REGISTRY_DIR", registry.path().toLocal8Bit().constData(), 1);
        platform::setTone(&tone);
    }

    void TearDown() override
    {
        platform::setTone(nullptr);
        unsetenv("KELVORA_REGISTRY_DIR");
        OrderSession::TearDown();
    }

    // Opens the screen for table 3 of area 1 the way the waiter panel does and
    // runs `steps` in it; a screen the steps leave open is ended with 2.
    ProdajaResult run(std::function<void(TProdaja &)> steps, OrderTable table = {1, 3, 0, Decimal(0)})
    {
        test::ModalWatchdog watchdog(30, [](const QString &what) {
            ADD_FAILURE() << "the order screen still ran: " << what.toStdString();
            endEverything();
        });
        test::whenModal([steps](QWidget *modal) {
            auto *screen = dynamic_cast<TProdaja *>(modal);
            if (!screen) {
                ADD_FAILURE() << "the modal window is no order screen";
                endEverything();
                return;
            }
            EXPECT_TRUE(QTest::qWaitForWindowActive(screen, 15000));
            steps(*screen);
            if (screen->ModalResult() == 0)
                screen->setModalResult(2);
        });
        return runProdaja(nullptr, table);
    }

    // The order's stored lines: "rbr sifra kol iznos" per line.
    std::string stored(const std::string &dokId) const
    {
        return query("select s.dokstav||' '||a.orgsifra||' '||s.kol||' '||s.iznos from kasa_stav s"
                     " join artikli a on a.sifra=s.sifra where s.dokid='" + dokId + "' order by s.dokstav;");
    }
    std::string table3() const
    {
        return query("select porudzbina||' '||iznos||' '||konobar from stolovi where reon=1 and sifra=3;");
    }

    QTemporaryDir registry;
    platform::RecordingTone tone;
    gui::ScriptedPrompt boxes;
    gui::ScopedPrompt useBoxes{boxes};
};

} // namespace

TEST(OrderLoopKeys, WhatEachKeyDoes)
{
    struct Case
    {
        int code;
        OrderKey action;
    };
    const Case cases[] = {
        {gui::key::End, OrderKey::Close},
        {gui::key::Delete, OrderKey::Cancel},
        {'+', OrderKey::Plus},
        {'-', OrderKey::Minus},
        {'a', OrderKey::Search},
        {'Z', OrderKey::Search},
        {'0', OrderKey::Search},
        {'9', OrderKey::Search},
        {'@', OrderKey::Search},
        {'*', OrderKey::Search},
        {'.', OrderKey::Search},
        {' ', OrderKey::Search},
        {static_cast<unsigned char>(cp852("Š")[0]), OrderKey::Search},
        {static_cast<unsigned char>(cp852("ć")[0]), OrderKey::Search},
        {static_cast<unsigned char>(cp852("Đ")[0]), OrderKey::Search},
        {gui::key::Enter, OrderKey::None},
        {gui::key::Esc, OrderKey::None},
        {gui::key::Backspace, OrderKey::None},
        {gui::key::F10, OrderKey::None},
        {gui::key::Left, OrderKey::None},
        {gui::key::CtrlPgDn, OrderKey::None},
        {',', OrderKey::None},
        {'#', OrderKey::None},
        {static_cast<unsigned char>(cp852("ä")[0]), OrderKey::None},
    };
    for (const Case &c : cases)
        EXPECT_EQ(orderKeyAction(c.code), c.action) << c.code;
}

TEST_F(GuiProdaja, OpensWithAFreshKeyAndTheTableAndRenders)
{
    // Orders of another till and another kind do not count.
    ASSERT_TRUE(exec("insert into kasa_dok (kid, objekat, vd, broj, magacin, tip, kasir, reon, sto, iznos, stt)"
                     " values ('001', '001', '258', '000041', '001', 'S', '02', 2, 1, 100, true),"
                     " ('001', '002', '258', '000077', '001', 'S', '02', 2, 1, 100, true),"
                     " ('001', '001', '255', '000090', '001', 'S', '02', 2, 1, 100, true);"));

    const ProdajaResult result = run(
        [this](TProdaja &s) {
            EXPECT_EQ(s.DokId, "001258000042");
            EXPECT_EQ(s.windowTitle(), QStringLiteral("Prodaja"));
            EXPECT_EQ(shown(s.LblRacun), "001-258-000042");
            EXPECT_EQ(shown(s.LblReon), "1");
            EXPECT_EQ(shown(s.LblSto), "3");
            EXPECT_EQ(shown(s.LblStoIznos), "1,250.50");
            EXPECT_EQ(shown(s.LblKonobar), cp852("Marko Petrović"));
            EXPECT_EQ(shown(s.LblIznos), "0.00");
            EXPECT_EQ(QApplication::focusWidget(), s.EdtPretraga);

            // Drinks in front, no group chosen.
            EXPECT_TRUE(s.TabPice->isVisible());
            EXPECT_FALSE(s.TabHrana->isVisible());
            EXPECT_FALSE(s.SpeedPan->isVisible());
            EXPECT_EQ(shown(s.SpeedGrp), "");
            ASSERT_EQ(s.GroupButtons.size(), 8u);
            EXPECT_EQ(s.GroupButtons[0]->Caption, "Topli napici");
            EXPECT_EQ(s.GroupButtons[0]->parentWidget(), s.TabPice);
            EXPECT_EQ(s.GroupButtons[4]->Caption, cp852("Roštilj"));
            EXPECT_EQ(s.GroupButtons[4]->parentWidget(), s.TabHrana);
            EXPECT_EQ(s.ArticleButtons.size(), 36u);

            // The grid's columns and headings.
            ASSERT_EQ(s.Brw->columns().size(), 5u);
            EXPECT_EQ(s.Brw->columns()[1].heading, "Naziv");
            EXPECT_EQ(s.Brw->ColRows, 45);
            EXPECT_EQ(s.Brw->model()->rowCount(), 0);

            // For the lead's screenshots: what the waiter sees.
            const QString png = QCoreApplication::applicationDirPath() + QStringLiteral("/prodaja_screen.png");
            EXPECT_TRUE(s.grab().save(png));

            // A larger window: the quick panel and its buttons grow, the grid
            // only in height, the total stays at the bottom left.
            const QSize button = s.GroupButtons[0]->size();
            const QPoint total = gui::bottomLeftPos(s.LblIznos);
            const QPoint grid = gui::bottomLeftPos(s.Brw);
            s.resize(s.width() + 200, s.height() + 150);
            settle();
            EXPECT_EQ(s.Panel->size(), QSize(536 + 200, 512 + 150));
            EXPECT_GT(s.GroupButtons[0]->width(), button.width());
            EXPECT_GT(s.GroupButtons[0]->height(), button.height());
            EXPECT_EQ(s.Brw->size(), QSize(240, 424 + 150));
            EXPECT_EQ(gui::bottomLeftPos(s.Brw), grid);
            EXPECT_EQ(gui::bottomLeftPos(s.LblIznos), total);
            EXPECT_EQ(gui::bottomLeftPos(s.EdtPretraga), QPoint(4, 520 + 150));
            EXPECT_EQ(s.GrpKonobar->width(), 168 + 200);

            // Esc does not end the screen; closing an empty order does, writing nothing.
            press(gui::key::Esc);
            EXPECT_EQ(s.ModalResult(), 0);
            EXPECT_TRUE(s.isVisible());
            s.close();
        },
        {1, 3, 2, Decimal::parse("1250.50")});

    EXPECT_EQ(result.ModalResult, 2);
    EXPECT_EQ(query("select count(*) from kasa_dok where broj='000042';"), "0");
    EXPECT_EQ(table3(), "0 0.00 ");
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(QFile::exists(QCoreApplication::applicationDirPath() + QStringLiteral("/prodaja_screen.png")));
}

TEST_F(GuiProdaja, QuickPanelsBarcodeKeysAndClosingTheOrder)
{
    QTemporaryDir port;
    ASSERT_TRUE(port.isValid());
    const QString lpt = port.filePath(QStringLiteral("lpt1"));
    setenv("KELVORA_LPT1", lpt.toLocal8Bit().constData(), 1);
    SysPos()->set("Nfp_Driver", "NFEPSON");
    SysPos()->set("Nfp_Type", "LPT");

    const ProdajaResult result = run([this](TProdaja &s) {
        const std::string key = s.DokId;

        // A group: its caption and its articles.
        click(button(s.GroupButtons, "Sokovi"));
        EXPECT_EQ(shown(s.SpeedGrp), "Grupa:\"Pice\" PodGrupa:\"Sokovi\"");
        EXPECT_TRUE(s.SpeedPan->isVisible());
        gui::TImgButton *cola = button(s.ArticleButtons, "Coca-Cola 0,25");
        gui::TImgButton *water = button(s.ArticleButtons, "Kisela voda 0,25");
        ASSERT_NE(cola, nullptr);
        ASSERT_NE(water, nullptr);
        EXPECT_EQ(cola, s.ArticleButtons[0]);  // S11
        EXPECT_EQ(water, s.ArticleButtons[6]); // S21
        EXPECT_FALSE(s.ArticleButtons[1]->isVisible());

        click(cola);
        EXPECT_EQ(stored(key), "1 000005 1.000 220.00");

        // A number typed first (the button has the focus: it goes to the
        // search line) is the quantity.
        type("2");
        EXPECT_EQ(searchText(s), "2");
        click(water);
        EXPECT_EQ(stored(key), "1 000005 1.000 220.00\n2 000006 2.000 300.00");
        EXPECT_EQ(shown(s.LblIznos), "520.00");
        EXPECT_EQ(searchText(s), "");
        EXPECT_EQ(QApplication::focusWidget(), s.EdtPretraga);

        // The other tab hides the articles.
        QTest::mouseClick(s.Tabs, Qt::LeftButton, {}, s.Tabs->tabRect(1).center());
        EXPECT_TRUE(s.TabHrana->isVisible());
        EXPECT_FALSE(s.TabPice->isVisible());
        EXPECT_FALSE(s.SpeedPan->isVisible());
        EXPECT_EQ(shown(s.SpeedGrp), "");

        // A barcode typed while the grid has the focus goes to the search line.
        s.Brw->setFocus();
        type("8600000000009");
        EXPECT_EQ(QApplication::focusWidget(), s.EdtPretraga);
        EXPECT_EQ(searchText(s), "8600000000009");
        press(gui::key::Enter);
        EXPECT_EQ(stored(key), "1 000005 1.000 220.00\n2 000006 2.000 300.00\n3 000009 1.000 280.00");
        EXPECT_EQ(s.Brw->model()->rowCount(), 3);
        EXPECT_EQ(s.Brw->cursorRow(), 3);
        EXPECT_EQ(QApplication::focusWidget(), s.EdtPretraga);
        EXPECT_EQ(shown(s.LblIznos), "800.00");

        // "+" in the search line: taken back out of it, the current line grows.
        type("5");
        press('+');
        EXPECT_EQ(searchText(s), "5");
        EXPECT_EQ(QApplication::focusWidget(), s.Brw);
        EXPECT_EQ(stored(key), "1 000005 1.000 220.00\n2 000006 2.000 300.00\n3 000009 2.000 560.00");

        // "-" on the grid; a line of 1 stays.
        press('-');
        press('-');
        EXPECT_EQ(stored(key), "1 000005 1.000 220.00\n2 000006 2.000 300.00\n3 000009 1.000 280.00");

        // The cursor moved up by the waiter: the keys act on that line.
        press(gui::key::Up);
        EXPECT_EQ(s.Brw->cursorRow(), 2);
        press('-');
        EXPECT_EQ(stored(key), "1 000005 1.000 220.00\n2 000006 1.000 150.00\n3 000009 1.000 280.00");

        // Delete cancels the current line.
        press(gui::key::Delete);
        EXPECT_EQ(stored(key), "1 000005 1.000 220.00\n3 000009 1.000 280.00");
        EXPECT_EQ(s.Brw->model()->rowCount(), 2);
        EXPECT_EQ(shown(s.LblIznos), "500.00");

        // End closes the order.
        press(gui::key::End);
        EXPECT_EQ(s.ModalResult(), 1);
    });

    unsetenv("KELVORA_LPT1");
    EXPECT_EQ(result.ModalResult, 1);
    EXPECT_EQ(result.Iznos, Decimal::parse("500.00"));
    EXPECT_EQ(query("select dokid||' '||kasir||' '||reon||' '||sto||' '||iznos||' '||pl_ost||' '||stt"
                    " from kasa_dok where vd='258';"),
              "001258000001 01 1 3 500.00 500.00 false");
    EXPECT_EQ(table3(), "1 500.00 01");
    EXPECT_TRUE(boxes.empty());

    QFile ticket(lpt);
    ASSERT_TRUE(ticket.open(QIODevice::ReadOnly));
    const std::string printed = ticket.readAll().toStdString();
    EXPECT_NE(printed.find("  Porudzbina 001-258-000001   \r\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("   SVEGA:               500.00"), std::string::npos) << printed;
}

TEST_F(GuiProdaja, UnknownArticleRaisesTheAlarmUntilShiftF10)
{
    platform::FakeClock clock;
    platform::ScopedClock useClock(clock);

    bool blocked = false;
    const ProdajaResult result = run([&](TProdaja &s) {
        type("777777");
        whenOtherModal(&s, [&](QWidget *alarm) {
            blocked = dynamic_cast<TProdajaStop *>(alarm) && !s.isEnabled();
            clock.advance(1000);
            EXPECT_TRUE(QTest::qWaitFor([this] { return !tone.notes.empty(); }, 15000));
            test::pressKey(alarm, gui::key::ShiftF10);
        });
        press(gui::key::Enter);
        QApplication::processEvents();

        EXPECT_TRUE(s.isEnabled());
        EXPECT_TRUE(s.Ds()->Empty());
        EXPECT_EQ(searchText(s), "");
        EXPECT_EQ(QApplication::focusWidget(), s.EdtPretraga);
        s.close();
    });

    EXPECT_TRUE(blocked);
    EXPECT_EQ(result.ModalResult, 2);
    ASSERT_EQ(tone.notes.size(), 1u);
    EXPECT_EQ(tone.notes[0].frequencyHz, 1000);
    EXPECT_EQ(query("select count(*) from kasa_stav;"), "0");
}

TEST_F(GuiProdaja, QuantityTypedBeforeAnArticleButton)
{
    platform::FakeClock clock;
    platform::ScopedClock useClock(clock);
    // S12 of "Sokovi" names an article the catalogue does not hold.
    ASSERT_TRUE(exec("insert into subgrupa (podgrupa, sifra, artikal) values ('P21', 'S12', '999999');"));

    int alarms = 0;
    const ProdajaResult result = run([&](TProdaja &s) {
        const std::string key = s.DokId;
        click(button(s.GroupButtons, "Sokovi"));
        gui::TImgButton *cola = button(s.ArticleButtons, "Coca-Cola 0,25");
        ASSERT_NE(cola, nullptr);

        type("2*");
        click(cola);
        type(" 1,5 ");
        click(cola);
        EXPECT_EQ(stored(key), "1 000005 2.000 440.00\n2 000005 1.500 330.00");

        // What is no quantity, and a button without an article, raise the alarm.
        const auto alarmed = [&](const std::function<void()> &steps) {
            whenOtherModal(&s, [&](QWidget *alarm) {
                alarms += dynamic_cast<TProdajaStop *>(alarm) ? 1 : 0;
                test::pressKey(alarm, gui::key::ShiftF10);
            });
            steps();
            QApplication::processEvents();
            EXPECT_EQ(searchText(s), "");
            EXPECT_EQ(QApplication::focusWidget(), s.EdtPretraga);
        };
        alarmed([&] {
            type("COLA");
            click(cola);
        });
        alarmed([&] {
            type("1e3*");
            click(cola);
        });
        // Quantities no line may carry: nothing, or more than a fiscal device takes.
        for (const char *quantity : {"0", "0*", "0,0*", "0.0004*", "1234567890", "12345678901234567890*"}) {
            alarmed([&] {
                type(quantity);
                click(cola);
            });
        }
        alarmed([&] {
            type("0*coca");
            press(gui::key::Enter);
        });
        ASSERT_TRUE(s.ArticleButtons[1]->isVisible());
        alarmed([&] { click(s.ArticleButtons[1]); });
        EXPECT_EQ(stored(key), "1 000005 2.000 440.00\n2 000005 1.500 330.00");
        EXPECT_EQ(shown(s.LblIznos), "770.00");
    });
    EXPECT_EQ(alarms, 10);
    EXPECT_EQ(result.ModalResult, 2);
    EXPECT_TRUE(boxes.empty());
}

// A scale label carries the weight sold: a quantity typed before it is refused with
// the alarm, never dropped in favour of the weight nor multiplied with it.
TEST_F(GuiProdaja, AQuantityTypedBeforeAScaleLabelRaisesTheAlarm)
{
    platform::FakeClock clock;
    platform::ScopedClock useClock(clock);
    int alarms = 0;
    const ProdajaResult result = run([&](TProdaja &s) {
        const std::string key = s.DokId;
        // 500 g of the cheese at 1400.00 a kilogram.
        type("2000021005005");
        press(gui::key::Enter);
        EXPECT_EQ(stored(key), "1 000021 0.500 700.00");

        for (const char *typed : {"3*2000021005005", "0*2000021005005", "1*2000021005005"}) {
            SCOPED_TRACE(typed);
            whenOtherModal(&s, [&](QWidget *alarm) {
                alarms += dynamic_cast<TProdajaStop *>(alarm) ? 1 : 0;
                test::pressKey(alarm, gui::key::ShiftF10);
            });
            type(typed);
            press(gui::key::Enter);
            QApplication::processEvents();
            EXPECT_EQ(searchText(s), "");
            EXPECT_EQ(QApplication::focusWidget(), s.EdtPretraga);
        }
        EXPECT_EQ(stored(key), "1 000021 0.500 700.00");
        EXPECT_EQ(shown(s.LblIznos), "700.00");
    });
    EXPECT_EQ(alarms, 3);
    EXPECT_EQ(result.ModalResult, 2);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(GuiProdaja, PickListCancellingAndLeaving)
{
    const ProdajaResult result = run([this](TProdaja &s) {
        const std::string key = s.DokId;

        // Two beers: the pick list; its second row is taken.
        type("3*pivo");
        whenOtherModal(&s, [](QWidget *list) {
            EXPECT_TRUE(QTest::qWaitFor([list] {
                return QApplication::focusWidget() && QApplication::focusWidget()->window() == list;
            }, 15000));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
        press(gui::key::Enter);
        EXPECT_EQ(stored(key), "1 000009 3.000 840.00");

        // A quantity of 0 raises the alarm and makes no line.
        bool alarmed = false;
        whenOtherModal(&s, [&](QWidget *alarm) {
            alarmed = dynamic_cast<TProdajaStop *>(alarm) != nullptr;
            test::pressKey(alarm, gui::key::ShiftF10);
        });
        type("0*coca");
        press(gui::key::Enter);
        QApplication::processEvents();
        EXPECT_TRUE(alarmed);
        EXPECT_EQ(stored(key), "1 000009 3.000 840.00");

        s.close();
        ASSERT_EQ(boxes.calls().size(), 1u);
        EXPECT_EQ(boxes.last().title, KrajTitle);
        EXPECT_EQ(boxes.last().text, KrajText);
        EXPECT_EQ(s.ModalResult(), 0);

        // Cancelling everything asks first.
        boxes.answer("Ne");
        s.IcoStornoSve->Activate(QPoint(1, 1), *s.IcoStornoSve);
        EXPECT_EQ(stored(key), "1 000009 3.000 840.00");
        EXPECT_EQ(boxes.last().text, StornoSveText);
        boxes.answer("Da");
        s.IcoStornoSve->Activate(QPoint(1, 1), *s.IcoStornoSve);
        EXPECT_EQ(stored(key), "");
        EXPECT_EQ(shown(s.LblIznos), "0.00");
        EXPECT_EQ(s.Brw->model()->rowCount(), 0);

        press(gui::key::End);
        EXPECT_EQ(s.ModalResult(), 0);
        s.close();
    });

    EXPECT_EQ(result.ModalResult, 2);
    EXPECT_EQ(boxes.unanswered(), 0);
    EXPECT_EQ(query("select count(*) from kasa_dok;"), "0");
    EXPECT_EQ(table3(), "0 0.00 ");
}

TEST_F(GuiProdaja, StoredLinesShowAtOnceAndCount)
{
    // Lines of an order of this table whose station stopped before the header was written.
    ASSERT_TRUE(exec("insert into kasa_stav (kid, dokid, magacin, datum, sifra, tarifa, stopa, kol, cena, iznos,"
                     " stt_rob) values ('001', '001258000001', '001', current_date, '000001', 1, 20, 2, 150, 300,"
                     " true);"
                     "insert into porudzbine_u_radu (kid, dokid, reon, sto) values ('001', '001258000001', 1, 3);"));
    const ProdajaResult result = run([](TProdaja &s) {
        EXPECT_EQ(s.Brw->model()->rowCount(), 1);
        EXPECT_EQ(shown(s.LblIznos), "300.00");
        s.close();
        EXPECT_EQ(s.ModalResult(), 0);
        s.IcoNaplati->Activate(QPoint(1, 1), *s.IcoNaplati);
    });
    EXPECT_EQ(result.ModalResult, 1);
    EXPECT_EQ(result.Iznos, Decimal::parse("300.00"));
    EXPECT_EQ(table3(), "1 300.00 01");
}

TEST_F(GuiProdaja, ClockWritesDateAndTimeEverySecond)
{
    platform::FakeClock clock;
    platform::ScopedClock useClock(clock);
    std::tm local{};
    local.tm_year = 2024 - 1900;
    local.tm_mon = 2;
    local.tm_mday = 5;
    local.tm_hour = 14;
    local.tm_min = 7;
    local.tm_sec = 9;
    local.tm_isdst = -1;
    clock.setWallTime(std::chrono::system_clock::from_time_t(std::mktime(&local)));

    const ProdajaResult result = run([&clock](TProdaja &s) {
        const auto waitFor = [&s](const char *time) {
            (void)QTest::qWaitFor([&] { return shown(s.LblVreme) == time; }, 15000);
            return shown(s.LblVreme);
        };
        EXPECT_EQ(waitFor("14:07:09"), "14:07:09");
        EXPECT_EQ(shown(s.LblDatum), "05.03.2024");
        clock.advance(1000);
        EXPECT_EQ(waitFor("14:07:10"), "14:07:10");
        s.close();
    });
    EXPECT_EQ(result.ModalResult, 2);
}

TEST_F(GuiProdaja, NoKeyNoScreen)
{
    // Every number of the kind is used up.
    ASSERT_TRUE(exec("insert into kasa_dok (kid, objekat, vd, broj, magacin, tip, kasir, reon, sto, iznos, stt)"
                     " values ('001', '001', '258', '999999', '001', 'S', '02', 2, 1, 100, true);"));
    const ProdajaResult result = runProdaja(nullptr, {1, 3, 0, Decimal(0)});
    EXPECT_EQ(result.ModalResult, 0);
    ASSERT_EQ(boxes.calls().size(), 1u);
    EXPECT_EQ(boxes.last().title, "Greska");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// A quit request (the kiosk going down, SIGTERM or the quit event) while the order
// screen is open ends its loop wherever it arrives: on the screen, in the pick list, in
// the alarm. Nothing of the order is half-written: the lines stored before it stay as
// they were, the line being chosen is not written, no header is written, and the order
// stays on its table as an interrupted one that the next opening of the table takes up
// whole and closes.
TEST_F(GuiProdaja, QuitRequestLeavesTheOrderWholeForTheNextOpening)
{
    struct Case
    {
        const char *where;
        int sto;
        // Runs on the screen; ends by asking the program to end.
        std::function<void(TProdaja &)> steps;
        const char *lines;
        const char *total;
    };
    const auto sigterm = [] { ::raise(SIGTERM); };
    const auto quitEvent = [] {
        QCoreApplication::postEvent(QCoreApplication::instance(), new QEvent(QEvent::Quit));
    };
    const Case cases[] = {
        {"on the screen", 3,
         [&](TProdaja &) {
             type("2*1");
             press(gui::key::Enter);
             type("8600000000009");
             press(gui::key::Enter);
             sigterm();
         },
         "1 000001 2.000 300.00\n2 000009 1.000 280.00", "580.00"},
        {"in the pick list", 4,
         [&](TProdaja &s) {
             type("2*1");
             press(gui::key::Enter);
             type("3*pivo");
             whenOtherModal(&s, [&](QWidget *) { quitEvent(); });
             press(gui::key::Enter);
         },
         "1 000001 2.000 300.00", "300.00"},
        {"in the alarm", 5,
         [&](TProdaja &s) {
             type("2*1");
             press(gui::key::Enter);
             type("777777");
             whenOtherModal(&s, [&](QWidget *) { sigterm(); });
             press(gui::key::Enter);
         },
         "1 000001 2.000 300.00", "300.00"},
    };

    gui::QuitWatch watch;
    // A failed step must not leave the request to the tests that follow.
    struct Forget
    {
        ~Forget() { gui::clearQuitRequest(); }
    } forget;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.where);
        const std::string sto = std::to_string(c.sto);
        std::string key;
        {
            test::ModalWatchdog watchdog(30, [](const QString &what) {
                ADD_FAILURE() << "the order screen still ran: " << what.toStdString();
                endEverything();
            });
            test::whenModal([&key, &c](QWidget *modal) {
                auto *screen = dynamic_cast<TProdaja *>(modal);
                if (!screen) {
                    ADD_FAILURE() << "the modal window is no order screen";
                    return;
                }
                EXPECT_TRUE(QTest::qWaitForWindowActive(screen, 15000));
                key = screen->DokId;
                c.steps(*screen);
            });
            const ProdajaResult result = runProdaja(nullptr, {1, c.sto, 0, Decimal(0)});
            EXPECT_TRUE(gui::quitRequested());
            EXPECT_EQ(result.ModalResult, 0);
        }
        ASSERT_FALSE(key.empty());
        EXPECT_EQ(stored(key), c.lines);
        EXPECT_EQ(query("select count(*) from kasa_dok where dokid='" + key + "';"), "0");
        EXPECT_EQ(query("select reon||' '||sto from porudzbine_u_radu where dokid='" + key + "';"), "1 " + sto);
        EXPECT_EQ(query("select porudzbina||' '||iznos from stolovi where reon=1 and sifra=" + sto + ";"),
                  "0 0.00");
        gui::clearQuitRequest();

        // The next opening of the table: the same order, its lines and total; End closes it.
        const ProdajaResult closed = run(
            [&](TProdaja &s) {
                EXPECT_EQ(s.DokId, key);
                EXPECT_EQ(shown(s.LblIznos), c.total);
                press(gui::key::End);
            },
            {1, c.sto, 0, Decimal(0)});
        EXPECT_EQ(closed.ModalResult, 1);
        EXPECT_EQ(stored(key), c.lines);
        EXPECT_EQ(query("select iznos from kasa_dok where dokid='" + key + "';"), c.total);
        EXPECT_EQ(query("select count(*) from porudzbine_u_radu where dokid='" + key + "';"), "0");
        EXPECT_EQ(query("select porudzbina||' '||iznos from stolovi where reon=1 and sifra=" + sto + ";"),
                  std::string("1 ") + c.total);
    }
    EXPECT_TRUE(boxes.empty());
}
