// Order lines written at once to kasa_stav: taking articles, changing quantities
// and cancelling lines, with the running total always the sum of the stored lines.

#include "waiter/order_lines.h"
#include "waiter/till_documents.h"

#include "order_test_session.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace kelvora;
using dravlink::Decimal;
using dravlink::Value;

namespace {

// Each test starts with an empty order on table 3 of area 1 and one extra article at 120.00.
// Checks compare three views of the order: the rows in kasa_stav, the current row of Ds(), and the
// total last reported through IznosChanged.
class OrderLinesTest : public OrderSession
{
protected:
    void SetUp() override
    {
        OrderSession::SetUp();
        // A skip or a fatal failure in the base only returns from the base's SetUp, so it has to
        // be checked here before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The article has two codes: 000101 is the one stored with an order line, 000123 is the
        // till code that is typed and shown.
        ASSERT_TRUE(exec("insert into artikli (sifra, orgsifra, tip, naziv, jm, tarifa, cena, status) values"
                         " ('000101', '000123', 'P', 'Cola 0,33', 'KOM', 1, 120.00, true);"));
        const NewOrderKey key = openOrderKey(1, 3);
        ASSERT_TRUE(key.ok());
        lines = std::make_unique<OrderLines>(key.key);
        // Set before Create(), which reports the first total. Set later, shownTotal would still be
        // "" where the tests expect "0.00".
        lines->IznosChanged = [this](const Decimal &iznos) { shownTotal = iznos.toString(); };
        lines->Create();
    }

    // Passes no chooser, so the typed text must not match several articles. True only when a line
    // was appended; every other outcome gives false.
    bool take(const std::string &typed) { return lines->TakeSearchLine(typed, nullptr) == SearchLineResult::Appended; }

    // The order's stored lines: "rbr kol cena iznos" per line.
    std::string stored() const
    {
        // Reads the table itself, not the rows held in memory, so a line that was shown but never
        // written would be noticed. An order without lines gives "".
        return query("select dokstav||' '||kol||' '||cena||' '||iznos from kasa_stav"
                     " where kid='001' and dokid='" + lines->DokId() + "' order by dokstav;");
    }
    std::string storedTotal() const
    {
        // The database adds up the lines, independently of the running total. The coalesce makes
        // an order without lines "0.00" instead of null.
        return query("select coalesce(sum(iznos),0.00) from kasa_stav where kid='001' and dokid='"
                     + lines->DokId() + "';");
    }
    // A column of the row Ds() stands on, as display text. After an append that is the new line.
    std::string current(const char *column) const { return lines->Ds()->Get(Value(column)).toDisplay(); }

    std::unique_ptr<OrderLines> lines;
    std::string shownTotal;
};

} // namespace

TEST_F(OrderLinesTest, ArticlesAndQuantityKeysWriteTheLinesAtOnce)
{
    EXPECT_EQ(lines->DokId(), "001258000001");
    EXPECT_TRUE(lines->Ds()->Empty());
    EXPECT_EQ(shownTotal, "0.00");

    ASSERT_TRUE(take("3*COLA"));
    EXPECT_EQ(stored(), "1 3.000 120.00 360.00");
    EXPECT_EQ(current("rbr"), "1");
    // The grid shows the till code, while the stored row checked below carries 000101.
    EXPECT_EQ(current("sifra"), "000123");
    EXPECT_EQ(current("naziv"), "Cola 0,33      "); // cut to 15 for the grid
    EXPECT_EQ(shownTotal, "360.00");
    // The tail "000101120.00true" is the article 000101, tax class 1, rate 20.00 and true run
    // together. There is no where clause, so this has to come while the table holds a single line.
    EXPECT_EQ(query("select kid||magacin||datum::text||sifra||tarifa||stopa||stt_rob from kasa_stav"),
              "001001" + query("select current_date::text;") + "000101120.00true");

    ASSERT_TRUE(lines->IncrPlus());
    EXPECT_EQ(stored(), "1 4.000 120.00 480.00");
    EXPECT_EQ(current("kol"), "4.000");
    EXPECT_EQ(shownTotal, "480.00");

    ASSERT_TRUE(take("COLA"));
    // One less would leave 0. The 1.5 further down may drop to 0.5, so the limit is a quantity
    // above zero, not a whole unit.
    EXPECT_FALSE(lines->IncrMinus()); // quantity 1 stays
    EXPECT_EQ(stored(), "1 4.000 120.00 480.00\n2 1.000 120.00 120.00");

    ASSERT_TRUE(take("1.5*123"));
    ASSERT_TRUE(lines->IncrMinus());
    EXPECT_EQ(stored(), "1 4.000 120.00 480.00\n2 1.000 120.00 120.00\n3 0.500 120.00 60.00");
    // 480.00 + 120.00 + 60.00. The literal and the stored sum are both checked, so a wrong amount
    // in a line cannot hide behind a matching total.
    EXPECT_EQ(lines->GetIznos().toString(), "660.00");
    EXPECT_EQ(lines->GetIznos().toString(), storedTotal());
    EXPECT_EQ(boxes->count(), 0u);}

TEST_F(OrderLinesTest, ASearchLineWithoutAnArticleMakesNoLine)
{
    EXPECT_EQ(lines->TakeSearchLine("3*", nullptr), SearchLineResult::NoSearch);
    EXPECT_EQ(lines->TakeSearchLine("2*XYZ", nullptr), SearchLineResult::NotFound);
    // Answers the pick list as a waiter who closes it without choosing. "pivo" matches several
    // articles, so this chooser is really asked.
    const auto cancel = [](const dravlink::TResultPtr &) {
        TTypePtr record = TType::New();
        record->set("Ok", false);
        return record;
    };
    EXPECT_EQ(lines->TakeSearchLine("pivo", cancel), SearchLineResult::Cancelled);
    EXPECT_EQ(stored(), "");
    EXPECT_EQ(shownTotal, "0.00");
}

// Typed lines and article buttons (till code 000123, 120.00): each makes the line
// of the quantity the waiter meant, or raises the alarm; none is lost or read
// as another quantity.
TEST_F(OrderLinesTest, TypedQuantitiesAndArticleButtons)
{
    const struct
    {
        std::string line;
        SearchLineResult result;
        // Left empty where no line may be made; the loop uses that to choose which checks to run.
        std::string kolIznos; // the line made, "kol iznos"
    } cases[] = {
        {"1,5*COLA", SearchLineResult::Appended, "1.500 180.00"},
        {"0,25*123", SearchLineResult::Appended, "0.250 30.00"},
        {"2.5*cola", SearchLineResult::Appended, "2.500 300.00"},
        {articleButtonText("2*", "000123"), SearchLineResult::Appended, "2.000 240.00"},
        {articleButtonText("3", "000123"), SearchLineResult::Appended, "3.000 360.00"},
        {articleButtonText("1,5 *", "000123"), SearchLineResult::Appended, "1.500 180.00"},
        {articleButtonText("", "000123"), SearchLineResult::Appended, "1.000 120.00"},
        {"1e3*COLA", SearchLineResult::NotFound, ""},
        {"1x*COLA", SearchLineResult::NotFound, ""},
        {articleButtonText("COLA", "000123"), SearchLineResult::NotFound, ""},
        {articleButtonText("2*COLA", "000123"), SearchLineResult::NotFound, ""},
        {articleButtonText("1e3", "000123"), SearchLineResult::NotFound, ""},
        // Quantities no line may carry raise the alarm and store nothing.
        {"0*COLA", SearchLineResult::NotFound, ""},
        {"0,0*COLA", SearchLineResult::NotFound, ""},
        {"0.0004*COLA", SearchLineResult::NotFound, ""},
        {"1234567890*COLA", SearchLineResult::NotFound, ""},
        {"12345678901234567890*COLA", SearchLineResult::NotFound, ""},
        {articleButtonText("0", "000123"), SearchLineResult::NotFound, ""},
        {articleButtonText("0*", "000123"), SearchLineResult::NotFound, ""},
        {articleButtonText("0,0*", "000123"), SearchLineResult::NotFound, ""},
        {articleButtonText("0.0004*", "000123"), SearchLineResult::NotFound, ""},
        {articleButtonText("1234567890", "000123"), SearchLineResult::NotFound, ""},
        {articleButtonText("12345678901234567890*", "000123"), SearchLineResult::NotFound, ""},
        {"99999*COLA", SearchLineResult::Appended, "99999.000 11999880.00"},
        {articleButtonText("99999,999*", "000123"), SearchLineResult::Appended, "99999.999 11999999.88"},
    };
    std::string expected;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        // Lines pile up on one order across the cases, so each case is measured against the count
        // before it.
        const int before = lines->Ds()->RowCount();
        EXPECT_EQ(lines->TakeSearchLine(c.line, nullptr), c.result);
        if (c.kolIznos.empty()) {
            EXPECT_EQ(lines->Ds()->RowCount(), before);
            continue;
        }
        ASSERT_EQ(lines->Ds()->RowCount(), before + 1);
        EXPECT_EQ(current("kol") + " " + current("iznos"), c.kolIznos);
        // Line numbers follow the row count because a refused entry uses up no number and nothing
        // is cancelled here.
        expected += (expected.empty() ? "" : "\n") + std::to_string(before + 1) + " " + c.kolIznos;
    }
    // Compares the whole order at the end, which also catches a later entry that altered an
    // earlier line.
    EXPECT_EQ(query("select dokstav||' '||kol||' '||iznos from kasa_stav where dokid='" + lines->DokId()
                    + "' order by dokstav;"),
              expected);
    EXPECT_EQ(lines->GetIznos().toString(), storedTotal());
    EXPECT_EQ(boxes->count(), 0u);

    // The largest line takes no more.
    EXPECT_FALSE(lines->IncrPlus());
    // The current row is still the last one appended. One more would make it 100000.999, so it
    // stays as it was, and no box is shown.
    EXPECT_EQ(current("kol"), "99999.999");
    EXPECT_EQ(boxes->count(), 0u);
}

TEST_F(OrderLinesTest, CancellingLinesKeepsTheTotalOnTheStoredLines)
{
    ASSERT_TRUE(take("3*COLA"));
    ASSERT_TRUE(take("2*123"));
    ASSERT_TRUE(take("0,5*COLA"));
    EXPECT_EQ(stored(), "1 3.000 120.00 360.00\n2 2.000 120.00 240.00\n3 0.500 120.00 60.00");

    // Rows of Ds() count from 1 here: this is the line of 240.00.
    lines->Ds()->GoTo(2);
    ASSERT_TRUE(lines->Storno());
    // The remaining lines keep their numbers, so a gap is left at 2.
    EXPECT_EQ(stored(), "1 3.000 120.00 360.00\n3 0.500 120.00 60.00");
    EXPECT_EQ(current("rbr"), "3"); // the row that took its place
    EXPECT_EQ(shownTotal, "420.00");

    // The callback is the question to the waiter; a false answer leaves lines and total untouched.
    EXPECT_FALSE(lines->StornoSve([] { return false; })); // "Ne"
    EXPECT_EQ(lines->Ds()->RowCount(), 2);
    EXPECT_EQ(shownTotal, "420.00");

    ASSERT_TRUE(lines->StornoSve([] { return true; })); // "Da"
    EXPECT_EQ(stored(), "");
    EXPECT_TRUE(lines->Ds()->Empty());
    EXPECT_EQ(shownTotal, "0.00");

    // On an order without lines nothing acts, and nothing is asked.
    bool asked = false;
    EXPECT_FALSE(lines->IncrPlus());
    EXPECT_FALSE(lines->IncrMinus());
    EXPECT_FALSE(lines->Storno());
    // Would confirm if it were called, and records the call, so both a needless question and a
    // needless cancel show up.
    EXPECT_FALSE(lines->StornoSve([&] { return asked = true; }));
    EXPECT_FALSE(asked);
    EXPECT_EQ(boxes->count(), 0u);
}

TEST_F(OrderLinesTest, ARefusedWriteChangesNeitherTheLineNorTheTotal)
{
    ASSERT_TRUE(take("3*COLA"));
    // Takes away only insert and update, so the stored lines can still be read for the checks
    // below.
    ASSERT_TRUE(db->exec("revoke insert, update on kasa_stav from tovik;"));

    // Refused is kept apart from NotFound: the article was found, but its line could not be
    // written.
    EXPECT_EQ(lines->TakeSearchLine("COLA", nullptr), SearchLineResult::Refused);
    EXPECT_FALSE(lines->IncrPlus());
    EXPECT_EQ(stored(), "1 3.000 120.00 360.00");
    EXPECT_EQ(lines->Ds()->RowCount(), 1);
    EXPECT_EQ(current("kol"), "3.000");
    EXPECT_EQ(shownTotal, "360.00");
    // One box for each of the two refused writes.
    EXPECT_EQ(boxes->count(), 2u);
}

TEST_F(OrderLinesTest, AnInterruptedOrderIsTakenUpOnItsTableOnly)
{
    ASSERT_TRUE(take("3*COLA"));
    ASSERT_TRUE(take("2*123"));
    // Copied now because lines is destroyed before the key is compared.
    const std::string key = lines->DokId();

    // While this session holds the order, a second station on the table gets its own.
    auto other = dravlink::TDravlink::New();
    ASSERT_TRUE(other->connect(db->conninfo()));
    // Role and search path belong to a connection, so the second station has to set them for
    // itself.
    ASSERT_TRUE(other->exec("set role tovik; set search_path to public, root, funkcije;"));
    const std::string held = "select open_order('001','001',1,3,'02');";
    ASSERT_TRUE(other->exec(held));
    // The order numbered 000001 has lines and belongs to this table, but it is held, so a new
    // number is given out.
    EXPECT_EQ(other->Result->Get(1).toText(), "001258000002");

    // The station stops without a header: its lock goes with its connection.
    lines.reset();
    // Ending the connection is what releases the order; destroying lines alone would leave the
    // session open.
    pg->disconnect();
    ASSERT_TRUE(pg->connect(db->conninfo()));
    // The new session starts without the earlier role and search path.
    ASSERT_TRUE(pg->exec("set role tovik; set search_path to public, root, funkcije;"));
    ASSERT_TRUE(dravlink::PGTYPES(pg));
    ASSERT_TRUE(dravlink::PGSCHEMAADD(pg, "public"));

    // Another table never gets its lines; its own table does.
    EXPECT_EQ(openOrderKey(1, 4).key, "001258000003");
    // The other station still holds 000002 for this same table, so the call has to return the
    // released order and not that one.
    const NewOrderKey again = openOrderKey(1, 3);
    ASSERT_EQ(again.key, key);
    OrderLines resumed(again.key);
    resumed.Create();
    // Create() loads the lines already stored: 360.00 + 240.00 = 600.00.
    EXPECT_EQ(resumed.Ds()->RowCount(), 2);
    EXPECT_EQ(resumed.GetIznos().toString(), "600.00");
    // Kept connected until here so that 000002 stays held while the first order is taken up again.
    other->disconnect();
}
