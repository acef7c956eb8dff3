// The receipt review, the reprint with its buyer dialog and the issued-receipt
// tree over a copy of the demo database, offscreen. Receipts are written with
// plain SQL for till 001; the clock stands at 17.05.2024 14:30:05 and waiter 01
// is logged in.

#include "documents/receipt_print.h"
#include "documents/receipt_review.h"
#include "documents/receipt_tree.h"

#include "core/codepage.h"
#include "dravlink/tpgtable.h"
#include "grid/dsbrowse.h"
#include "gui/date_edit.h"
#include "gui/date_picker.h"
#include "gui/dslistbox.h"
#include "gui/gui_harness.h"
#include "gui/keys.h"
#include "gui/text.h"
#include "gui/time_edit.h"
#include "gui/form_controls.h"
#include "waiter/settle.h"
#include "waiter/settle_test_session.h"
#include "documents_test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QLineEdit>
#include <QTimer>
#include <QHeaderView>
#include <QStyle>
#include <QTableView>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

using namespace kelvora;
using dravlink::Value;

namespace {

using test::column;
using test::footer;
using test::whenShown;

// Every test starts from the same eight documents and a viewer that records report calls instead
// of showing them. The tests drive the screens and compare rows, footers and recorded calls with
// what SetUp wrote, so changing an amount, a time or a waiter here changes expected values in
// several tests.
class GuiReceipts : public test::SettleSession
{
protected:
    void SetUp() override
    {
        test::SettleSession::SetUp();
        // A skip or a fatal failure in the base SetUp returns only from that function, so it has
        // to be asked for here; otherwise the inserts would run without a usable session.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The lambda holds this fixture's address, so TearDown must put the previous viewer back
        // before the object goes away.
        previousViewer = setReportViewer([this](QWidget *, const ReportCall &call) { reports.push_back(call); });

        // Waiter 01: two fiscal sales today, one non-fiscal, one yesterday, one unpaid
        // "N"; waiter 02: one fiscal sale today.
        r1 = addDoc("255", "000001", "S", "01", "2024-05-17 09:00:00", "150.00", "150.00", "0", "0", "0", true);
        // Receipt 2 is paid wholly through pl_kre and receipt 1 wholly in cash, so the payment
        // footers can be told apart.
        r2 = addDoc("255", "000002", "S", "01", "2024-05-17 12:00:00", "300.00", "0", "0", "300.00", "0", true);
        r3 = addDoc("255", "000003", "S", "02", "2024-05-17 13:00:00", "500.00", "500.00", "0", "0", "0", true);
        r4 = addDoc("255", "000004", "S", "01", "2024-05-17 14:00:00", "80.00", "80.00", "0", "0", "0", false);
        r5 = addDoc("255", "000005", "S", "01", "2024-05-16 23:00:00", "40.00", "40.00", "0", "0", "0", true);
        r6 = addDoc("255", "000006", "N", "01", "2024-05-17 10:00:00", "70.00", "0", "0", "0", "70.00", true);
        // Two items of 150.00 make up the 300.00 of receipt 2. It is the only receipt with items;
        // the others serve as the empty case.
        addItem(r2, "000001", "1", "150.00");
        addItem(r2, "000002", "1", "150.00");
        // The orders receipt 2 settled.
        p1 = addDoc("258", "000001", "S", "01", "2024-05-17 11:00:00", "150.00", "0", "0", "0", "0", false, r2);
        // The last argument goes to lnk_dokid and ties the order to its receipt, which is how the
        // tree finds both orders under receipt 2.
        p2 = addDoc("258", "000002", "S", "01", "2024-05-17 11:30:00", "150.00", "0", "0", "0", "0", false, r2);
        addItem(p1, "000001", "1", "150.00");
        ASSERT_TRUE(exec("insert into partneri (sifra,pib,naziv,vlasnik,adresa,mesto,mb) values "
                         "('00012','101234567','Test Firma d.o.o.','Pera Peric','Glavna 1','Beograd','12345678');"));
    }

    void TearDown() override
    {
        setReportViewer(previousViewer);
        test::SettleSession::TearDown();
    }

    // Writes one kasa_dok row and returns its key, for example 001 + 255 + 000001 =
    // "001255000001". The insert leaves dokid to the database, so the key built here must follow
    // the same pattern. Amounts go into the SQL unquoted and must be plain numbers; an empty lnk
    // becomes null.
    std::string addDoc(const std::string &vd, const std::string &broj, const std::string &tip, const std::string &kasir,
                       const std::string &datum, const std::string &iznos, const std::string &got,
                       const std::string &cek, const std::string &kre, const std::string &ost, bool fp,
                       const std::string &lnk = {})
    {
        // EXPECT is used because a function that returns a value cannot contain an ASSERT; a
        // failed insert is reported and the key is still returned.
        EXPECT_TRUE(exec("insert into kasa_dok (kid,objekat,vd,broj,magacin,tip,kasir,iznos,pl_got,pl_cek,pl_kre,"
                         "pl_ost,stt_fp,datum,lnk_dokid) values ('001','001','" + vd + "','" + broj + "','001','" + tip
                         + "','" + kasir + "'," + iznos + "," + got + "," + cek + "," + kre + "," + ost + ","
                         + (fp ? "true" : "false") + ",'" + datum + "'," + (lnk.empty() ? "null" : "'" + lnk + "'")
                         + ");"));
        return "001" + vd + broj;
    }

    // The amount is worked out by the database as quantity times price, rounded to two decimals.
    // Tax group 1, rate 20 and the date are the same for every item.
    void addItem(const std::string &dokid, const std::string &sifra, const std::string &kol, const std::string &cena)
    {
        EXPECT_TRUE(exec("insert into kasa_stav (kid,dokid,magacin,datum,sifra,tarifa,stopa,kol,cena,iznos,stt_rob)"
                         " values ('001','" + dokid + "','001','2024-05-17','" + sifra + "',1,20," + kol + "," + cena
                         + ",round(" + kol + "*" + cena + ",2),true);"));
    }

    // Calls pile up over a whole test, so a later size check also counts the earlier reports.
    std::vector<ReportCall> reports;
    ReportViewer previousViewer;
    std::string r1, r2, r3, r4, r5, r6, p1, p2;
};

TEST_F(GuiReceipts, OpeningListsTodaysFiscalSalesOfTheWaiter)
{
    TRacuni review;
    review.Create();
    EXPECT_EQ(gui::qStringToCp852(review.windowTitle()), cp852("Pregled računa"));
    // Newest first: 12:00 before 09:00. Missing are receipt 3 (waiter 02), 4 (non-fiscal), 5
    // (yesterday) and 6 (type N).
    EXPECT_EQ(column(*review.DsDok, "dokid"), (std::vector<std::string>{r2, r1}));
    // 150.00 + 300.00; the next two footers split this sum into cash and credit.
    EXPECT_EQ(footer(*review.BrwDok, "iznos"), "450.00");
    EXPECT_EQ(footer(*review.BrwDok, "got"), "150.00");
    EXPECT_EQ(footer(*review.BrwDok, "kre"), "300.00");
    // The first row is current after opening, so the item grid already holds the items of receipt
    // 2.
    EXPECT_EQ(column(*review.DsStv, "sifra"), (std::vector<std::string>{"000001", "000002"}));
    EXPECT_EQ(footer(*review.BrwStv, "iznos"), "300.00");
    EXPECT_FALSE(review.LstKasiri->isEnabled());
    EXPECT_FALSE(review.ChkTip->isEnabled());
    EXPECT_FALSE(review.EdtDatumOd->isEnabled());

    // A receipt without items: an empty item grid and zero in its footer.
    review.DsDok->GoTo(2);
    // Reloads the item grid for the row GoTo chose; row 2 is receipt 1.
    review.Detalji();
    EXPECT_EQ(review.DsStv->RowCount(), 0);
    EXPECT_EQ(footer(*review.BrwStv, "iznos"), "0.00");
    EXPECT_TRUE(boxes->messages().empty()) << shownBoxes();
}

TEST_F(GuiReceipts, FiscalFilterKeysAndTheCashierFilter)
{
    TRacuni review;
    review.Create();
    // Alt+N leaves only non-fiscal receipts, and the key's letter goes in front of the title.
    review.Key(gui::key::AltN);
    EXPECT_EQ(gui::qStringToCp852(review.windowTitle()), cp852("(N) Pregled računa"));
    EXPECT_EQ(column(*review.DsDok, "dokid"), (std::vector<std::string>{r4}));

    // The changed cashier control waits for the search; Alt+S changes only the fiscal filter.
    review.ChkMoji->setChecked(false);
    EXPECT_TRUE(review.LstKasiri->isEnabled());
    // "**" stands for all cashiers, as the search below shows by bringing in waiter 02's receipt
    // 3.
    review.LstKasiri->SetData("**", false);
    review.Key(gui::key::AltS);
    EXPECT_EQ(gui::qStringToCp852(review.windowTitle()), cp852("(S) Pregled računa"));
    // Alt+S lists fiscal and non-fiscal receipts together, so receipt 4 joins 2 and 1. Receipt 3
    // stays out because the cashier condition of the last search still holds.
    EXPECT_EQ(column(*review.DsDok, "dokid"), (std::vector<std::string>{r4, r2, r1}));

    review.Search();
    EXPECT_EQ(column(*review.DsDok, "dokid"), (std::vector<std::string>{r4, r3, r2, r1}));
    // 80.00 + 500.00 + 300.00 + 150.00.
    EXPECT_EQ(footer(*review.BrwDok, "iznos"), "1,030.00");

    // Sent as a real key event, so the window's own key handling is covered too. Receipt 4 drops
    // out again, while the cashier choice taken over by the search stays.
    QTest::keyClick(&review, Qt::Key_F, Qt::AltModifier);
    EXPECT_EQ(gui::qStringToCp852(review.windowTitle()), cp852("Pregled računa"));
    EXPECT_EQ(column(*review.DsDok, "dokid"), (std::vector<std::string>{r3, r2, r1}));
}

TEST_F(GuiReceipts, PeriodBoundsAreInclusive)
{
    TRacuni review;
    review.Create();
    // The period fields are locked while the box for today is ticked.
    review.ChkDanasnji->setChecked(false);
    EXPECT_TRUE(review.EdtDatumOd->isEnabled());
    review.EdtDatumOd->SetData(dravlink::Date::fromYmd(2024, 5, 16));
    review.EdtVremeOd->SetData("23:00:00");
    review.EdtDatumDo->SetData(dravlink::Date::fromYmd(2024, 5, 17));
    review.EdtVremeDo->SetData("09:00:00");
    review.Search();
    // Date and time come from separate fields and must reach the query joined into one timestamp.
    EXPECT_EQ(review.QryDok->GetNoIVar("StampOd").toText(), "2024-05-16 23:00:00");
    EXPECT_EQ(review.QryDok->GetNoIVar("StampDo").toText(), "2024-05-17 09:00:00");
    // Receipt 5 was written at exactly 23:00:00 and receipt 1 at exactly 09:00:00, so both
    // disappear if either comparison becomes strict.
    EXPECT_EQ(column(*review.DsDok, "dokid"), (std::vector<std::string>{r5, r1}));

    // An end before the start finds nothing and shows zero totals.
    review.EdtVremeDo->SetData("08:59:59");
    review.EdtDatumDo->SetData(dravlink::Date::fromYmd(2024, 5, 16));
    review.Search();
    EXPECT_EQ(review.DsDok->RowCount(), 0);
    EXPECT_EQ(footer(*review.BrwDok, "iznos"), "0.00");
}

TEST_F(GuiReceipts, MarksAndTheRecapitulation)
{
    TRacuni review;
    review.Create();
    review.ChkMoji->setChecked(false);
    review.LstKasiri->SetData("**", false);
    review.Search();
    ASSERT_EQ(review.DsDok->RowCount(), 3);

    review.DsDok->GoTo(3);
    // Space marks the current row. It is the last one here, so the record number must stay at 3.
    review.KeyBrw(gui::key::Space);
    EXPECT_EQ(review.DsDok->RecNo(), 3);
    EXPECT_EQ(column(*review.DsDok, "stt"), (std::vector<std::string>{".F.", ".F.", ".T."}));

    review.Rekap();
    ASSERT_EQ(reports.size(), 1u);
    // The recapitulation takes every listed receipt, not just the marked one, in the order of the
    // rows. The keys travel as one quoted, comma-separated text, and the bounds are the whole
    // current day.
    EXPECT_EQ(reports[0], (ReportCall{"PAZAR", "1",
                                      {{"DOKLISTA", "'" + r3 + "','" + r2 + "','" + r1 + "'"},
                                       {"STAMPOD", "2024-05-17 00:00:00"},
                                       {"STAMPDO", "2024-05-17 23:59:59"}}}));

    review.Search();
    // A search loads the rows afresh, so the mark on receipt 1 is gone.
    EXPECT_EQ(column(*review.DsDok, "stt"), (std::vector<std::string>{".F.", ".F.", ".F."}));

    // An empty list: no report.
    review.Key(gui::key::AltN);
    review.LstTip->SetData("D", false);
    review.Search();
    // No document of type D exists in the fixture, which gives the empty list the next two calls
    // need.
    EXPECT_EQ(review.DsDok->RowCount(), 0);
    review.Rekap();
    review.Print();
    EXPECT_EQ(reports.size(), 1u);
}

TEST_F(GuiReceipts, CashInvoiceTakesTheBuyerFromThePartners)
{
    TRacuni review;
    review.Create();
    // Print works on the current row, so this makes sure that row is receipt 2 before its key is
    // expected in the call.
    ASSERT_EQ(column(*review.DsDok, "dokid").front(), r2);

    test::ModalWatchdog watchdog(20);
    // Print does not return until the dialog closes, so the steps inside the dialog have to be
    // registered beforehand.
    whenShown<TGotovinski>([](TGotovinski &dialog) {
        EXPECT_EQ(dialog.Ds->RowCount(), 0);
        EXPECT_TRUE(dialog.GrpPodaci->isEnabled()); // usable in either mode
        // A search text of blanks must find nobody instead of listing every partner.
        dialog.EdtTrazi->setText("   ");
        dialog.Trazi();
        EXPECT_EQ(dialog.Ds->RowCount(), 0);
        // The partner's code is 00012, and its PIB 101234567 contains 12 as well, yet neither
        // counts as a match.
        dialog.EdtTrazi->setText("12");
        dialog.Trazi();
        EXPECT_EQ(dialog.Ds->RowCount(), 0); // codes are compared exactly
        // The name is found with the blanks around the text dropped, the case ignored and the text
        // in the middle of "Test Firma d.o.o.".
        dialog.EdtTrazi->setText(" firma ");
        dialog.Trazi();
        ASSERT_EQ(dialog.Ds->RowCount(), 1);
        // Copies the found partner into the buyer fields, which are then edited below.
        dialog.Detalji();
        // Unticked: the copied fields stay and can be corrected.
        dialog.ChkTip->setChecked(false);
        EXPECT_TRUE(dialog.GrpPodaci->isEnabled());
        dialog.EdtMesto->setText("Novi Sad");
        dialog.EdtIsecak->setText("0042");
        dialog.BtnPrint->click();
    });
    review.Print();
    ASSERT_EQ(reports.size(), 1u);
    // Fields copied from the partner keep their padding: 13 characters for PIB, 60 for NAZIV, 30
    // for VLASNIK and 40 for ADRESA. The town and the slip number were set in the dialog and
    // arrive as entered.
    EXPECT_EQ(reports[0], (ReportCall{"RACUN", "S",
                                      {{"DOKID", r2},
                                       {"PIB", "101234567    "},
                                       {"NAZIV", "Test Firma d.o.o." + std::string(43, ' ')},
                                       {"VLASNIK", "Pera Peric" + std::string(20, ' ')},
                                       {"ADRESA", "Glavna 1" + std::string(32, ' ')},
                                       {"MESTO", "Novi Sad"},
                                       {"ISECAK", "0042"}}}));

    // Cancelled: nothing printed.
    whenShown<TGotovinski>([](TGotovinski &dialog) { dialog.BtnCancel->click(); });
    review.Print();
    EXPECT_EQ(reports.size(), 1u);
}

TEST_F(GuiReceipts, OpenReceiptOfTypeNIsPrintedWithoutBuyer)
{
    TRacuni review;
    review.Create();
    review.LstTip->SetData("N", false);
    review.Search();
    ASSERT_EQ(column(*review.DsDok, "dokid"), (std::vector<std::string>{r6}));
    review.Print();
    ASSERT_EQ(reports.size(), 1u);
    // A type N receipt goes out as kind V with nothing but its key. No dialog handler is
    // registered here, because none may open.
    EXPECT_EQ(reports[0], (ReportCall{"RACUN", "V", {{"DOKID", r6}}}));
}

TEST_F(GuiReceipts, TreeOfDaysCashiersReceiptsAndOrders)
{
    const std::vector<ReceiptNode> days = loadReceiptTree("2024-05-16 23:30:00", "2024-05-17 23:59:59");
    ASSERT_EQ(days.size(), 1u); // receipt 5 lies before the period's start
    // 150.00 + 300.00 + 500.00 + 80.00. The non-fiscal receipt 4 counts, while the type N receipt
    // and the orders do not.
    EXPECT_EQ(days[0].text, "17.05.2024     1,030.00");
    ASSERT_EQ(days[0].children.size(), 2u);
    const ReceiptNode &marko = days[0].children[0];
    // The name is filled up to 20 characters and the amount is set right in 12, so the lines align
    // in a fixed-width font. 530.00 is receipts 1, 2 and 4.
    EXPECT_EQ(marko.text, "(MARKO) " + cp852("Marko Petrović") + std::string(6, ' ') + " " + "      530.00");
    ASSERT_EQ(marko.children.size(), 3u);
    EXPECT_EQ(marko.children[0].text, "R-000004 14:00:00        80.00");
    // Receipts run from newest to oldest, here 14:00, 12:00, 09:00, whereas the orders under a
    // receipt run from oldest to newest.
    EXPECT_EQ(marko.children[1].key, r2);
    EXPECT_TRUE(marko.children[0].children.empty());
    ASSERT_EQ(marko.children[1].children.size(), 2u);
    EXPECT_EQ(marko.children[1].children[0].text, "P-000001 11:00:00       150.00");
    EXPECT_EQ(marko.children[1].children[1].key, p2);
    EXPECT_EQ(days[0].children[1].text.substr(0, 9), "(JELENA) ");

    EXPECT_TRUE(loadReceiptTree("2024-05-18 00:00:00", "2024-05-18 23:59:59").empty());

    TAdmRacuni screen;
    screen.Create();
    // Create leaves the tree empty; it is filled only by Primeni.
    EXPECT_EQ(screen.Tree->topLevelItemCount(), 0);
    screen.EdtDateOd->SetData(dravlink::Date::fromYmd(2024, 5, 17));
    screen.EdtDateDo->SetData(dravlink::Date::fromYmd(2024, 5, 17));
    screen.Primeni();
    ASSERT_EQ(screen.Tree->topLevelItemCount(), 1);
    QTreeWidgetItem *day = screen.Tree->topLevelItem(0);

    screen.Tree->setCurrentItem(day);
    // A day is no document, so choosing it must leave the heading empty.
    screen.Odaberi();
    EXPECT_EQ(screen.LblNaslov->caption(), "");

    // The path is day, first cashier, second receipt (receipt 2), first order.
    QTreeWidgetItem *order = day->child(0)->child(1)->child(0);
    screen.Tree->setCurrentItem(order);
    screen.Odaberi();
    // The key 001258000001 is shown split into 3, 3 and 6 digits behind the P of an order.
    EXPECT_EQ(screen.LblNaslov->caption(), "P-001.258.000001");
    EXPECT_EQ(column(*screen.Ds, "sifra"), (std::vector<std::string>{"000001"}));

    screen.Primeni();
    // Applying the period again rebuilds the tree, so the heading and items of the earlier choice
    // must not remain.
    EXPECT_EQ(screen.LblNaslov->caption(), "");
    EXPECT_EQ(screen.Ds->RowCount(), 0);
    EXPECT_TRUE(boxes->messages().empty()) << shownBoxes();
}

TEST_F(GuiReceipts, TheTreesItemGridShowsEveryColumnWhole)
{
    TAdmRacuni screen;
    screen.Create();
    screen.show();
    QTableView *view = screen.Brw->view();
    // Room for the vertical scroll bar of a long receipt.
    const int room = view->width() - 2 * view->frameWidth() - view->verticalHeader()->width()
                     - view->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    int used = 0;
    for (int c = 0; c < screen.Brw->columnCount(); ++c)
        used += view->columnWidth(c);
    // Columns wider than the free space would bring up a horizontal scroll bar.
    EXPECT_LE(used, room);
    // Each column holds its heading and its largest value.
    const QFontMetrics data(view->font());
    for (int c = 1; c <= screen.Brw->columnCount(); ++c) {
        const std::string name = screen.Brw->column(c).name;
        const QString widest = name == "iznos" ? "999,999.99" : name == "cena" ? "9999.99" : name == "kol" ? "999.999" : "";
        // The grid counts its columns from 1 and the Qt view from 0.
        EXPECT_GE(view->columnWidth(c - 1), data.horizontalAdvance(widest)) << name;
    }
    screen.hide();
}

TEST_F(GuiReceipts, OpenersRunTheScreensModally)
{
    test::ModalWatchdog watchdog(20);
    std::string title;
    // An opener blocks until its screen closes, so the handler must be registered first and must
    // close the screen itself.
    whenShown<TAdmRacuni>([&](TAdmRacuni &screen) {
        title = screen.windowTitle().toStdString();
        screen.close();
    });
    openAdmRacuni(nullptr);
    EXPECT_EQ(title, "Izdati racuni");

    // The waiter panel's button goes through the opener the program hands over.
    setReceiptReviewOpener(&openRacuni);
    // Stays at -1 if the screen never appears, which an empty list could not be mistaken for.
    int rows = -1;
    whenShown<TRacuni>([&](TRacuni &review) {
        title = gui::qStringToCp852(review.windowTitle());
        rows = review.DsDok->RowCount();
        QTest::keyClick(&review, Qt::Key_Escape);
    });
    openReceiptReview(nullptr);
    // The opener is shared by the whole program, so it is cleared for the tests that follow.
    setReceiptReviewOpener({});
    EXPECT_EQ(title, cp852("Pregled računa"));
    EXPECT_EQ(rows, 2);
    EXPECT_TRUE(boxes->messages().empty()) << shownBoxes();
}

} // namespace
