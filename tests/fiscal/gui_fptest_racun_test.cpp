// The simulated device's receipt and daily report against a real database:
// the mirror fp_artikli brought in step, the progress window, the sale lines.

#include "fiscal/fptest.h"

#include "core/codepage.h"
#include "fiscal/screens/fiscal_screens.h"
#include "fiscal/screens/fpprodaja.h"
#include "fiscal/placanje.h"
#include "fiscal_db_session.h"
#include "gui/progbar.h"
#include "gui/scripted_prompt.h"
#include "platform/clock.h"

#include <QApplication>
#include <QLineEdit>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kelvora;
using namespace kelvora::fiscal;
using dravlink::Decimal;
using dravlink::Value;

namespace {

struct Line
{
    const char *sifra;
    const char *kol;
    const char *cena;
};

// The bars of the shown progress window at one exchange: "art 1/2" and so on,
// a bar at its defaults written "-".
std::string bars()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *window = dynamic_cast<TFpProdaja *>(w);
        if (!window || !window->isVisible())
            continue;
        auto bar = [](const gui::TProgBar *b) {
            if (b->GetMin() == 0 && b->GetMax() == 100 && b->EditBuffer() == 0)
                return std::string("-");
            return std::to_string(b->EditBuffer()) + "/" + std::to_string(b->GetMax());
        };
        return "art " + bar(window->PBarArt) + " cene " + bar(window->PBarCene) + " prod " + bar(window->PBarProd);
    }
    return "no window";
}

class GuiFpTestRacun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KELVORA_REQUIRE_DB();
        till.open("kelvora_demo");
        ASSERT_TRUE(till.exec("delete from fp_artikli;"));
        fp.Init({});
        fp.Create();
        // The bars as they stand at each exchange.
        fp.SetTx = [this](const std::vector<Value> &args) {
            if (args.at(0).toBool())
                seen.push_back(bars());
            return Value();
        };
    }

    // A receipt document of the demo till ("001255" and the number) with its lines.
    std::string receipt(const char *broj, const std::vector<Line> &lines)
    {
        const std::string dokId = std::string("001255") + broj;
        std::string sql = std::string("insert into kasa_dok (kid, objekat, vd, broj) values ('001', '001', '255', '")
                          + broj + "');";
        for (const Line &l : lines)
            sql += std::string("insert into kasa_stav (kid, dokid, sifra, kol, cena) values ('001', '") + dokId
                   + "', '" + l.sifra + "', " + l.kol + ", " + l.cena + ");";
        EXPECT_TRUE(till.exec(sql));
        return dokId;
    }

    Value racun(const std::string &dokId, const TTypePtr &pay)
    {
        seen.clear();
        return fp.Racun(&panel, dokId, pay);
    }

    std::string mirror()
    {
        return till.query("select rtrim(naziv), sifra, coalesce(plu::text, 'NULL'), tarifa, jm, cena, stt"
                          " from fp_artikli order by plu, sifra");
    }

    test::FiscalDbSession till;
    TFpTest fp;
    QWidget panel;
    std::vector<std::string> seen;
    ScopedFiscalScreens screens;
    platform::FakeClock clock;
    platform::ScopedClock useClock{clock};
    gui::ScriptedPrompt boxes;
    gui::ScopedPrompt use{boxes};
};

} // namespace

TEST_F(GuiFpTestRacun, NewArticlesAreNumberedFromOneWithTheReceiptPrices)
{
    QLineEdit *search = new QLineEdit(&panel);
    panel.show();
    panel.activateWindow();
    search->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), search);

    // Espresso at a price other than the catalogue's, and Pljeskavica.
    const std::string dokId = receipt("000001", {{"000001", "2.000", "160.00"}, {"000015", "1.000", "750.00"}});
    TTypePtr pay = newPlacanje(Decimal::parse("1070.00"), Decimal::parse("1100.00"));
    pay->set("Upl", Decimal::parse("1100.00"));
    pay->set("Pov", Decimal::parse("30.00"));
    const Value result = racun(dokId, pay);

    EXPECT_EQ(till.query("select string_agg(plu::text, ',' order by plu) from fp_artikli"), "1,2");
    EXPECT_EQ(till.query("select rtrim(naziv), sifra, tarifa, jm, cena, stt from fp_artikli order by sifra"),
              "Espresso|000001|3|KOM|160.00|f\n"
              "Pljeskavica|000015|3|POR|750.00|f");
    // One exchange per new article and per sale line; the numbering already set the prices.
    EXPECT_EQ(seen, (std::vector<std::string>{"art 1/2 cene - prod -", "art 2/2 cene - prod -",
                                              "art 2/2 cene - prod 1/2", "art 2/2 cene - prod 2/2"}));
    // The payment comes back as it went in.
    EXPECT_EQ(pairsFromArray(result), pay->GetData());
    EXPECT_EQ(pay->get("Got").toNumber(), Decimal::parse("1100.00"));
    // The progress window is gone and the focus is back where it was.
    EXPECT_EQ(bars(), "no window");
    QApplication::processEvents(); // the window system activates the panel again
    EXPECT_EQ(QApplication::focusWidget(), search);
    EXPECT_EQ(till.execBoxes->count(), 0u)
        << till.execBoxes->messages().front().title << ": " << till.execBoxes->messages().front().text;
    EXPECT_TRUE(boxes.empty());
}

TEST_F(GuiFpTestRacun, ChangedPriceUpdatesThePriceAndKeepsThePlu)
{
    racun(receipt("000001", {{"000001", "1.000", "150.00"}, {"000015", "1.000", "750.00"}}), newPlacanje(900));
    const std::string before = till.query("select sifra, plu from fp_artikli order by sifra");

    racun(receipt("000002", {{"000001", "3.000", "170.00"}}), newPlacanje(510));

    EXPECT_EQ(till.query("select sifra, plu from fp_artikli order by sifra"), before);
    EXPECT_EQ(till.query("select sifra, cena from fp_artikli order by sifra"),
              "000001|170.00\n000015|750.00");
    EXPECT_EQ(seen, (std::vector<std::string>{"art - cene 1/1 prod -", "art - cene 1/1 prod 1/1"}));

    // The same prices again: only the sale line.
    racun(receipt("000003", {{"000001", "1.000", "170.00"}}), newPlacanje(170));
    EXPECT_EQ(seen, (std::vector<std::string>{"art - cene - prod 1/1"}));
    EXPECT_EQ(till.query("select sifra, cena from fp_artikli order by sifra"),
              "000001|170.00\n000015|750.00");
}

TEST_F(GuiFpTestRacun, AnArticleNameIsAddedOnceAndEachLineSoldOnce)
{
    // A second article of the same name as the demo's Espresso.
    ASSERT_TRUE(till.exec("insert into artikli (sifra, orgsifra, tip, naziv, jm, tarifa, cena)"
                          " values ('000099', '000099', 'P', 'Espresso', 'KOM', 2, 140.00);"));
    racun(receipt("000001", {{"000099", "1.000", "140.00"}, {"000001", "1.000", "150.00"}}), newPlacanje(290));

    // The first article of the name (by code) makes the row.
    EXPECT_EQ(mirror(), "Espresso|000001|1|3|KOM|150.00|f");
    EXPECT_EQ(seen.size(), 3u); // the numbering, then one exchange per sale line

    // A mirror that holds a name twice (as another device's receipt may leave
    // it) still sells each line once, under the numbered row.
    ASSERT_TRUE(till.exec("insert into fp_artikli (naziv, sifra, plu, tarifa, jm, cena) values"
                          " ('Espresso', '000099', 7, 4, 'KOM', 140.00);"));
    racun(receipt("000002", {{"000001", "2.000", "150.00"}}), newPlacanje(300));
    EXPECT_EQ(seen, (std::vector<std::string>{"art - cene - prod 1/1"}));
}

TEST_F(GuiFpTestRacun, DailyReportAnsweredDaEmptiesTheMirror)
{
    racun(receipt("000001", {{"000001", "1.000", "150.00"}, {"000015", "1.000", "750.00"}}), newPlacanje(900));

    boxes.answer(1); // "Ne"
    fp.Izvestaj(&panel, "D");
    EXPECT_EQ(till.query("select count(*) from fp_artikli"), "2");

    boxes.answer(2); // "Da"
    fp.Izvestaj(&panel, "D");
    EXPECT_EQ(till.query("select count(*) from fp_artikli"), "0");
    EXPECT_EQ(boxes.last().owner, &panel);

    // The next receipt numbers its articles from 1 again.
    racun(receipt("000002", {{"000015", "1.000", "750.00"}}), newPlacanje(750));
    EXPECT_EQ(till.query("select sifra, plu from fp_artikli"), "000015|1");
}
