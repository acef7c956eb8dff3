// The Colibri files: fixed records of the receipt file, the inbox of each file,
// and the operations that write command files or only tell the user.

#include "app/appsys.h"
#include "core/core_test_support.h"
#include "drivers/colibri/colibri_files.h"
#include "drivers/colibri/tfpcolibri.h"
#include "gui/scripted_prompt.h"
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace kelvora;
using dravlink::Decimal;
using dravlink::Value;
using Lines = std::vector<std::string>;
namespace colibri = kelvora::drivers::colibri;

// Each case multiplies the value by the scale, drops what is left of the fraction and pads with
// zeros to the width. 0.29 at scale 100 must give 29, where binary floating point would cut
// 28.999... to 28. A result wider than the field is refused, not shortened: 1000000.00 becomes
// 100000000, nine digits for a field of eight. A negative value has no field either.
TEST(ColibriFiles, NumberFieldsAreScaledExactlyAndCut)
{
    struct Case
    {
        const char *value;
        int scale;
        int width;
        std::optional<std::string> field;
    };
    for (const Case &c : {
             Case{"2.5", 100, 8, "00000250"},
             Case{"0.5", 1000, 8, "00000500"},
             Case{"19.99", 100, 8, "00001999"},
             Case{"0.29", 100, 8, "00000029"},
             Case{"1.2345", 1000, 8, "00001234"}, // the fraction left over is cut
             Case{"999999.99", 100, 8, "99999999"},
             Case{"1000000.00", 100, 8, std::nullopt},
             Case{"-1", 100, 8, std::nullopt},
             Case{"7", 1, 13, "0000000000007"},
             Case{"0", 100, 8, "00000000"},
         }) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(colibri::numberField(Decimal::parse(c.value), c.scale, c.width), c.field);
    }
}

TEST(ColibriFiles, RecordsAndInboxes)
{
    // The date goes in day first: "100", 05032024, 090703, the number 00042 and a closing "01".
    EXPECT_EQ(colibri::headerRecord(2024, 3, 5, 9, 7, 3, "00042"), "100050320240907030004201\r\n");
    // The blanks that pad the name are trimmed. Then follow the price in hundredths (00015000),
    // the quantity in thousandths (00002000), "00", thirteen digits for the 1 and two digits for
    // the 2.
    EXPECT_EQ(colibri::saleRecord("Espresso              ", Decimal::parse("150.00"), Decimal::parse("2.000"), 1, 2),
              "200Espresso000150000000200000000000000000102\r\n");
    const std::string longName(40, 'A');
    const std::string thirty = *colibri::saleRecord(longName, Decimal(1), Decimal(1), 1, 0);
    const std::string twelve = *colibri::saleRecord(longName.substr(0, 12), Decimal(1), Decimal(1), 1, 0);
    // The name of 40 letters is cut to 30. The 33 are the fields after it, 8 + 8 + 2 + 13 + 2, and
    // the last 2 are the line end.
    EXPECT_EQ(thirty.size(), 3u + 30 + 33 + 2);
    // Names are cut but not padded, so a record's length follows its name: 30 - 12 = 18.
    EXPECT_EQ(thirty.size() - twelve.size(), 18u);
    // 100000 in thousandths is 100000000, one digit too many for the quantity field, so there is
    // no record at all.
    EXPECT_FALSE(colibri::saleRecord("X", Decimal(1), Decimal::parse("100000"), 1, 0).has_value());
    EXPECT_FALSE(colibri::saleRecord("X", Decimal(1), Decimal(1), 1, 100).has_value());

    // Tenders of zero get no record. The result is an empty text, which differs from the missing
    // value of a refusal.
    EXPECT_EQ(*colibri::tenderRecords(Decimal(0), Decimal(0), Decimal(0)), "");
    // The records run against the order of the arguments: 19.99 ends in 02, then 30.50 in 01, then
    // 100.00 in 00.
    EXPECT_EQ(*colibri::tenderRecords(Decimal::parse("100.00"), Decimal::parse("30.50"), Decimal::parse("19.99")),
              "3000000199902\r\n3000000305001\r\n3000001000000\r\n");

    // Only the last three letters decide, in either case. "bon.txt" therefore belongs to the
    // commands, and "on" shows that a name shorter than three letters is handled too.
    for (const char *bon : {"00042.bon", "00042.BON", "x.bOn", "bon"})
        EXPECT_EQ(colibri::inboxOf(bon), "Bon") << bon;
    for (const char *other : {"of.sys", "ik.sys", "bon.txt", "on"})
        EXPECT_EQ(colibri::inboxOf(other), "UKasu") << other;
}

namespace {

class Colibri : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SysApp()->set("Path", Value(root.path().string()));
        std::filesystem::create_directories(root.path() / "Kasa" / "UKasu");
        std::filesystem::create_directories(root.path() / "Kasa" / "Bon");
        // The blanks around the root are deliberate: the tests find their files under Kasa only if
        // the driver trims them.
        fp.Init({Value(" " + (root.path() / "Kasa").string() + " "), Value(), Value(), Value(), Value(true)});
        fp.Create();
    }

    // Joins title and text with one blank, in the order the boxes came up, so one comparison
    // checks wording, count and order.
    Lines shown() const
    {
        Lines out;
        for (const auto &call : boxes.calls())
            out.push_back(call.title + " " + call.text);
        return out;
    }

    test::ScratchFolder root;
    gui::ScriptedPrompt boxes;
    // Declared after the boxes it refers to and before the driver. Members are destroyed in
    // reverse, so the boxes outlive both.
    gui::ScopedPrompt usePrompt{boxes};
    drivers::TFpColibri fp;
};

} // namespace

TEST_F(Colibri, TheDrawerIsAnEmptyFileInTheCommandInbox)
{
    Lines indicator;
    // Records each switch of the indicator, so the test sees that it goes on once and off again
    // after the command.
    fp.SetTx = [&](const std::vector<Value> &args) {
        indicator.push_back(args.at(0).toBool() ? "on" : "off");
        return Value();
    };
    EXPECT_TRUE(fp.Fioka().toBool());
    const auto drawer = root.path() / "Kasa" / "UKasu" / "of.sys";
    // Stops the test here if the file is missing, because file_size would throw.
    ASSERT_TRUE(std::filesystem::exists(drawer));
    EXPECT_EQ(std::filesystem::file_size(drawer), 0u);
    EXPECT_EQ(indicator, (Lines{"on", "off"}));
    EXPECT_TRUE(std::filesystem::is_empty(root.path() / "Temp"));
    EXPECT_TRUE(boxes.empty());

    // A root given with a trailing backslash (and created again) is no error.
    std::filesystem::remove(drawer);
    fiscal::FpArgs moved;
    // The root reaches Create through cFile this time, not through Init.
    moved.cFile = Value((root.path() / "Kasa").string() + "\\");
    fp.Create(moved);
    fp.Create(moved);
    EXPECT_TRUE(fp.Fioka().toBool());
    EXPECT_TRUE(std::filesystem::exists(drawer));

    // Without the exchange root nothing arrives, and nothing stays staged.
    std::filesystem::remove_all(root.path() / "Kasa");
    EXPECT_FALSE(fp.Fioka().toBool());
    EXPECT_TRUE(std::filesystem::is_empty(root.path() / "Temp"));
}

TEST_F(Colibri, WhatTheRegisterDoesItselfIsOnlyTold)
{
    EXPECT_TRUE(fp.Open());
    EXPECT_TRUE(fp.lConnected);
    const auto d = [](int day) { return dravlink::Date::fromYmd(2024, 3, day); };
    // Eleven calls up to ArtikleCitaj give nine boxes. The letter's case counts: "d" and "X"
    // return true without telling anything, while "D" names the daily report.
    EXPECT_TRUE(fp.Izvestaj(nullptr, "A", d(1), d(5)).toBool());
    EXPECT_TRUE(fp.Izvestaj(nullptr, "D").toBool());
    EXPECT_TRUE(fp.Izvestaj(nullptr, "P").toBool());
    EXPECT_TRUE(fp.Izvestaj(nullptr, "R", d(1), d(5)).toBool());
    EXPECT_TRUE(fp.Izvestaj(nullptr, "d").toBool());
    EXPECT_TRUE(fp.Izvestaj(nullptr, "X").toBool());
    EXPECT_TRUE(fp.Letnje().toBool());
    EXPECT_TRUE(fp.Zimsko().toBool());
    EXPECT_TRUE(fp.Depozit(Decimal(100)).toBool());
    EXPECT_TRUE(fp.ArtikalTest());
    EXPECT_TRUE(fp.ArtikleCitaj(nullptr).isNil());
    const std::string np = "Paznja Nije podrzano od strane Fp-a.";
    EXPECT_EQ(shown(), (Lines{
                           "Paznja Izvodjenje 'Izvestaja pordatih artikala' se vrsi na kasi.",
                           "Paznja Izvodjenje 'Dnevnog izvestaja' se vrsi na kasi.",
                           "Paznja Izvodjenje 'Preseka stanja' se vrsi na kasi.",
                           "Paznja Izvodjenje 'Periodicnog izvestaja' se vrsi na kasi.",
                           "Paznja Postavka 'Letnje vreme +1h' se vrsi na kasi.",
                           "Paznja Postavka 'Zimsko vreme -1h' se vrsi na kasi.",
                           np,
                           np,
                           np,
                       }));
    // Emptied so that the check at the end covers only the calls below, which have to stay silent.
    boxes.clear();

    EXPECT_TRUE(fp.Papir(3).toBool());
    EXPECT_TRUE(fp.Poruka("a", "b").toBool());
    EXPECT_TRUE(fp.Status().toBool());
    EXPECT_TRUE(fp.RacunPlati(Decimal(5)).toBool());
    const auto state = fp.RacunInfo();
    ASSERT_TRUE(state.has_value());
    EXPECT_FALSE(state->lOpen);
    EXPECT_TRUE(state->nAmount.isZero());

    // The clock answers with what it is given; what is missing comes from the computer.
    platform::FakeClock clock;
    platform::ScopedClock useClock(clock);
    const auto given = fp.Vreme(d(5), "10:11:12");
    EXPECT_EQ(given->date, d(5));
    EXPECT_EQ(given->time, "10:11:12");
    const auto dateOnly = fp.Vreme(d(5), "");
    EXPECT_EQ(dateOnly->date, d(5));
    // Eight characters are the length of a time written as HH:MM:SS.
    EXPECT_EQ(dateOnly->time.size(), 8u);
    EXPECT_FALSE(fp.Vreme(dravlink::Date(), "").value().date.isEmpty());
    EXPECT_TRUE(fp.Close());
    EXPECT_FALSE(fp.lConnected);
    EXPECT_TRUE(boxes.empty());
    // None of the calls above may have left a command file.
    EXPECT_TRUE(std::filesystem::is_empty(root.path() / "Kasa" / "UKasu"));
}
