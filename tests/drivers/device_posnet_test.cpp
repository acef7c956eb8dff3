// TFpPosNet against the simulated PosNet printer on a pseudo-terminal: the
// frames it sends, byte for byte, the answers it reads, the 30-second question
// on the injectable clock, and the box of each fault.

#include "posnet_sim_peer.h"
#include "sim_device_test.h"

#include "app/appsys.h"
#include "core/codepage.h"
#include "fiscal/fp_driver.h"
#include "fiscal/fp_drivers_registry.h"
#include "gui/scripted_prompt.h"
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace kelvora;
using dravlink::Decimal;
using dravlink::Value;
using Lines = std::vector<std::string>;

namespace {

const std::string CrLf = "\r\n";
// The semicolons are part of the text handed to the prompt, and the tests compare it exactly as it
// stands.
const std::string PaperOut = "Paznja ! Nema papira !;;Zamenite papir kako bi prodaja bila moguca !";
const std::string Question = "Uradjaj se nije odazvao zadnjih 30 sekundi !;Sacekati jos 30 sekundi ?";

// Stands in for the article window: it draws nothing and records what the driver reports. window()
// gives a null widget, so whatever takes it as a parent has to accept null.
class ArticleList : public fiscal::FpArticleWindow
{
public:
    QWidget *window() override { return nullptr; }
    void clearRows() override { rows.clear(); }
    void appendRow(const dravlink::NamedValues &row) override
    {
        std::string line;
        // Values are joined in the order the driver names them. Text keeps its padding and numbers
        // their decimals, so a lost blank or a price of 1 instead of 1.00 shows up in the
        // comparison.
        for (const auto &[name, value] : row)
            line += (line.empty() ? "" : "|") + (value.isNumber() ? value.toNumber().toString() : value.toText());
        rows.push_back(line);
    }
    void showProgress(int count) override { progress.push_back(count); }
    void setProgress(int done) override { progress.push_back(done); }
    // Count, steps and hiding share one list, with -1 for hiding, so a single comparison also
    // proves their order.
    void hideProgress() override { progress.push_back(-1); }
    Lines rows;
    std::vector<int> progress;
};

// Gives an expected frame in the same hex text that sim.frames() returns, so the two can be
// compared as strings.
std::string frame(const std::string &code, const std::vector<drivers::posnet::Field> &fields = {})
{
    return test::hexFrame(code, fields);
}

drivers::posnet::Field s(const std::string &text)
{
    return {text, drivers::posnet::SmallField};
}

// Takes the digits as they go on the line, already scaled: the caller writes 120.00 as "12000".
drivers::posnet::Field n(const std::string &text)
{
    return {text, drivers::posnet::NumberField};
}

// The text is taken as given. Padding, cutting and plain Latin letters must already be in the
// expected value.
drivers::posnet::Field t(const std::string &text)
{
    return {text, drivers::posnet::TextField};
}

class DevicePosNet : public test::SimDeviceTest<test::PosNetSimPeer, test::PosNetProbe>
{
protected:
    // A read finding nothing within 2 ms of real time counts as a whole empty read of 100 ms.
    DevicePosNet() : SimDeviceTest(2) {}

    // The port is not opened here: each test calls open() itself, because the printer's faults are
    // chosen at its start.
    void SetUp() override { APPSYS(); }
};

} // namespace

TEST_F(DevicePosNet, ConstructionPortAndRegistration)
{
    test::PosNetProbe d;
    d.Init({});
    EXPECT_EQ(d.nCom, 1);
    EXPECT_EQ(d.nBaud, 19200);
    EXPECT_FALSE(d.CpCyr);
    EXPECT_TRUE(d.lSs);
    EXPECT_FALSE(d.lHs);
    // Only the third value, the port, is given. The empty ones leave what Init set, so nCom goes
    // from 1 to 3 and nBaud stays 19200.
    d.Create({Value(), Value(), Value(3), Value(), Value()});
    EXPECT_EQ(d.nCom, 3);
    EXPECT_EQ(d.nBaud, 19200);
    EXPECT_EQ(d.aMap.size(), 30u);

    drivers::registerPosNetDrivers();
    EXPECT_EQ(fiscal::fpDriverRegistry().make("TFpPosNet")->className(), "TFpPosNet");

    // Closing what was never opened, opening twice.
    EXPECT_FALSE(d.Close());
    EXPECT_EQ(d.nError, 21);
    open();
    EXPECT_FALSE(fp.Open());
    EXPECT_EQ(fp.nError, 11);
    // The refused second Open leaves the first connection standing.
    EXPECT_TRUE(fp.lConnected);
    // Both drivers report to the same prompt, so the box of d's Close comes before the one of fp's
    // second Open.
    EXPECT_EQ(shown(), (Lines{"Greska ! COM port nije otvoren.", "Greska ! " + cp852("COM port je već otvoren.")}));
}

TEST_F(DevicePosNet, AReceiptsCommandsByteForByte)
{
    open();
    EXPECT_TRUE(fp.TrsHdr().toBool());
    EXPECT_TRUE(fp.TrsLine("Kafa", Decimal::parse("120.00"), Decimal(1), 2, "kom").toBool());
    EXPECT_TRUE(fp.TrsLine(cp852("Čaj od nane sa medom i limunom, veliki"), Decimal::parse("99.5"),
                           Decimal::parse("0.25"), 1, "Kg")
                    .toBool());
    const Value sub = fp.TrsSub();
    ASSERT_TRUE(sub.isArray());
    // The subtotal comes in hundredths: 120.00 x 1 is 120.00, 99.5 x 0.25 is 24.875, rounded to
    // 24.88, together 144.88 or 14488.
    EXPECT_EQ(sub.toArray()->at(0).toNumber(), Decimal(14488));
    EXPECT_TRUE(fp.TrsEnd(Decimal(150), Decimal(0), Decimal(0)).toBool());
    // TrsHdr alone sends the first three entries: the status query, *w and *t. Those two frames
    // are spelled out in bytes, so a mistake in the frame() helper cannot hide in them. In the
    // sale lines prices carry two decimals and quantities three, so 99.5 goes as 9950 and 0.25 as
    // 250. The last field follows the unit, 0 for "kom" and 2 for "Kg", and "Kafa" is filled to 30
    // characters.
    EXPECT_EQ(sim.frames(), (Lines{
                                "ST",
                                "1B 50 2A 77 41 32 1B 5C",
                                "1B 50 2A 74 41 31 1B 5C",
                                frame("*l", {t("Kafa" + std::string(26, ' ')), n("12000"), n("1000"), s("2"), s("0")}),
                                // The name in plain Latin letters, first letter capital, cut to 30.
                                frame("*l", {t("Caj od nane sa medom i limunom"), n("9950"), n("250"), s("1"), s("2")}),
                                frame("*u"),
                                frame("*e", {n("15000"), n("0"), n("0")}),
                            }));
    EXPECT_TRUE(boxes.empty()) << testing::PrintToString(shown());
}

TEST_F(DevicePosNet, SilenceAsksTheThirtySecondQuestion)
{
    open({"--fault", "silent:*t"});
    // Answers are used up in the order they are queued, and must be there before the command,
    // which asks while it is still running.
    boxes.answer("Da");
    boxes.answer("Ne");
    const Value result = fp.TrsHdr();
    // No usable reply gives an empty array, while a refusal by the printer gives a logical false.
    // Callers can tell the two apart only by the type.
    EXPECT_TRUE(result.isArray() && result.toArray()->empty());
    EXPECT_EQ(fp.nError, 31);
    // Asked after 30 seconds, once more 30 seconds after "Da"; "Ne" gives up.
    EXPECT_EQ(shown(),
              (Lines{"Paznja " + Question, "Paznja " + Question, "Greska ! " + cp852("Uređaj se ne odaziva.")}));
    // Two waits of 30 seconds make at least 60,000 ms. The upper limit leaves room for the reads
    // around them but not for a third wait. The time passes on the test clock, not in reality.
    EXPECT_GE(clock.advancedMs(), 60'000);
    EXPECT_LT(clock.advancedMs(), 70'000);
    EXPECT_EQ(boxes.calls()[0].buttons, (Lines{"Da", "Ne"}));

    // A daily report is waited for the same way: nothing waits without a bound.
    boxes.clear();
    // The first driver lets go of its connection before a second printer and driver are started.
    fp.Close();
    test::PosNetSimPeer quiet;
    ASSERT_TRUE(quiet.start({"--fault", "silent:#z"}));
    test::PosNetProbe d;
    d.Init({Value(), Value(), Value(test::PosNetSimPeer::Port), Value(), Value()});
    d.Create();
    ASSERT_TRUE(d.Open());
    boxes.answer("Ne");
    EXPECT_FALSE(d.DayRep(dravlink::Date::fromYmd(2026, 12, 17), "10:00:00").toBool());
    EXPECT_EQ(d.nError, 31);
    EXPECT_EQ(boxes.calls().front().text, Question);
    d.Close();
}

TEST_F(DevicePosNet, AnErrorThePrinterReportsIsShownWithItsText)
{
    open({"--fault", "error:*l:3"});
    ASSERT_TRUE(fp.TrsHdr().toBool());
    const Value result = fp.TrsLine("Kafa", Decimal(120), Decimal(1), 2, "kom");
    EXPECT_TRUE(result.isLogical());
    EXPECT_FALSE(result.toBool());
    // The exchange itself went well, so nError stays 0: an error the printer reports is seen only
    // in the false result and the box.
    EXPECT_EQ(fp.nError, 0);
    EXPECT_EQ(shown(), (Lines{"Paznja Komanda    :*l" + CrLf + "Kod greske :         3" + CrLf
                              + "Opis greske:Pogresan broj parametara"}));
}

TEST_F(DevicePosNet, PaperOutHoldsTheReceiptUntilThePaperIsBack)
{
    open({"--fault", "status:st:72@1", "--fault", "status:st:72@2"});
    const std::optional<std::array<bool, 8>> bits = fp.QrySts();
    ASSERT_TRUE(bits.has_value());
    // The bits stand highest first: 72h is 0111 0010, so index 0 is bit 7 and index 6 is bit 1.
    // Bit 1 is the one that tells of missing paper, being set in 72h and clear in 70h.
    EXPECT_EQ(*bits, (std::array<bool, 8>{false, true, true, true, false, false, true, false}));
    // QrySts only reads the state. The question about paper belongs to the commands that need it,
    // such as TrsHdr below.
    EXPECT_TRUE(boxes.empty());
    // The second query still reports no paper, the third paper.
    boxes.answer(cp852("Papir je zamenjen"));
    EXPECT_TRUE(fp.TrsHdr().toBool());
    EXPECT_EQ(shown(), (Lines{PaperOut}));
    // The first ST is from QrySts, the other two from TrsHdr, before and after the operator's
    // answer. *w and *t go out only once the status shows paper, so nothing of the receipt is sent
    // while it is out.
    EXPECT_EQ(sim.codes(), (Lines{"ST", "ST", "ST", "*w", "*t"}));
}

TEST_F(DevicePosNet, StatusBytesOfFlowControlReachTheDriver)
{
    // 13h is XOFF, 11h XON: with software flow control on the line, the status
    // query must still read them (13h: no paper; 11h: paper).
    open({"--fault", "status:st:13@1", "--fault", "status:st:11@2"});
    // ProvPapir is true when the paper is out. 13h and 11h differ in bit 1 alone.
    EXPECT_TRUE(fp.ProvPapir());
    EXPECT_FALSE(fp.ProvPapir());
    // A lost 11h would also give false, since a silent status counts as paper present. Only the
    // time gives it away: waiting for a byte that never comes takes about two seconds.
    EXPECT_LT(clock.advancedMs(), 2'000);
    // The line still sends and receives frames afterwards.
    EXPECT_TRUE(fp.Fioka().toBool());
    EXPECT_TRUE(boxes.empty()) << testing::PrintToString(shown());
}

TEST_F(DevicePosNet, TheStatusByteIsTheFirstThatIsNoBlankOrLineEnd)
{
    // 72h: no paper, 70h: paper.
    open({"--fault", "status:st:0D72@1", "--fault", "status:st:200D0A70@2"});
    // The 0Dh in front has bit 1 clear, so taking it for the status would report paper. The second
    // answer has a blank, 0Dh and 0Ah to pass over before its 70h.
    EXPECT_TRUE(fp.ProvPapir());
    EXPECT_FALSE(fp.ProvPapir());
    EXPECT_TRUE(boxes.empty()) << testing::PrintToString(shown());
}

TEST_F(DevicePosNet, ASilentStatusIsWaitedForAboutTwoSeconds)
{
    open({"--fault", "silent:st"});
    // No answer is not taken for missing paper: the result is false and the operator is not asked.
    EXPECT_FALSE(fp.ProvPapir());
    EXPECT_GE(clock.advancedMs(), 2'000);
    EXPECT_LT(clock.advancedMs(), 3'000);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(DevicePosNet, DamagedLateAndTrailingReplies)
{
    // Each fault hits one *w reply by its count, so the order of the Fioka calls below decides
    // which one meets which fault. The TrsInfo calls between them send *i and do not move that
    // count.
    open({"--fault", "garble:*w@1", "--fault", "trailing:*w@2", "--fault", "split:*w@3", "--fault", "late:*w@4"});
    // A wrong check sum: shown, and no value of it is used.
    const Value garbled = fp.Fioka();
    // A damaged reply gives the same empty array as silence; nError 41 instead of 31 tells them
    // apart.
    EXPECT_TRUE(garbled.isArray() && garbled.toArray()->empty());
    EXPECT_EQ(fp.nError, 41);
    // Bytes after the end marker belong to no reply; a reply in two pieces is whole.
    EXPECT_TRUE(fp.Fioka().toBool());
    EXPECT_TRUE(fp.TrsInfo().isArray());
    EXPECT_TRUE(fp.Fioka().toBool());
    // A reply that comes after the operator gave up is not taken for the next command's.
    boxes.answer("Ne");
    EXPECT_FALSE(fp.Fioka().isLogical());
    EXPECT_EQ(fp.nError, 31);
    // The late *w reply may be waiting on the line by now. Three values show that TrsInfo got its
    // own answer and not that one.
    const Value info = fp.TrsInfo();
    ASSERT_TRUE(info.isArray());
    EXPECT_EQ(info.toArray()->size(), 3u);
    EXPECT_EQ(shown(), (Lines{"Greska ! " + cp852("Čeksum primljene poruke nije ispravan."), "Paznja " + Question,
                              "Greska ! " + cp852("Uređaj se ne odaziva.")}));
}

TEST_F(DevicePosNet, ALateDataReplyIsNotTakenForTheClock)
{
    // The receipt question gets no answer in time; its data reply comes just
    // before the clock's and is dropped by its command code.
    open({"--fault", "late:*i@1", "--fault", "stray:$c:0D0A"});
    boxes.answer("Ne");
    const Value unanswered = fp.TrsInfo();
    EXPECT_TRUE(unanswered.isArray() && unanswered.toArray()->empty());
    EXPECT_EQ(fp.nError, 31);
    // The boxes of the unanswered question are cleared, so the last check proves that the stale
    // reply is dropped without telling the operator.
    boxes.clear();
    // The date and time passed in differ from the printer's, so the values checked below can only
    // have come from its reply.
    const std::optional<fiscal::FpClock> clockNow = fp.Vreme(dravlink::Date(), "23:59:59");
    ASSERT_TRUE(clockNow.has_value());
    EXPECT_EQ(clockNow->date, dravlink::Date::fromYmd(2026, 12, 17));
    EXPECT_EQ(clockNow->time, "10:00:00");
    EXPECT_TRUE(boxes.empty()) << testing::PrintToString(shown());
}

TEST_F(DevicePosNet, ReportsByLetter)
{
    open();
    struct Case
    {
        std::string letter;
        Lines frames;
    };
    // Izvestaj asks for the status before every report, and for "X" sends nothing more. Dates go
    // as two-digit year, month and day, so 2024-01-31 becomes 24, 01, 31.
    const std::vector<Case> cases = {
        {"P", {"ST", frame("#w")}},
        {"R", {"ST", frame("#o", {s("1"), s("24"), s("01"), s("01"), s("24"), s("01"), s("31")})}},
        {"A", {"ST", frame("#p", {s("1"), s("0"), s("1"), s("9")})}},
        {"X", {"ST"}},
        // The printer's own date and time; declining keeps its articles.
        {"D", {"ST", frame("$c"), frame("#z", {s("26"), s("12"), s("17"), s("10"), s("00")})}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.letter);
        sim.clearLog();
        // Only "D" asks a question, so an answer is queued for it alone; queued for another letter
        // it would be left over for a later question.
        if (c.letter == "D")
            boxes.answer("Ne");
        fp.Izvestaj(nullptr, c.letter, dravlink::Date::fromYmd(2024, 1, 1), dravlink::Date::fromYmd(2024, 1, 31));
        // The simulator logs on its own side, so the last frame may not be listed yet when
        // Izvestaj returns. The exact comparison follows once enough frames are there.
        EXPECT_TRUE(sim.waitFor([&](const Lines &) { return sim.frames().size() >= c.frames.size(); }));
        EXPECT_EQ(sim.frames(), c.frames);
    }
    ASSERT_EQ(boxes.calls().size(), 1u);
    EXPECT_EQ(boxes.last().title, "Paznja");
    EXPECT_EQ(boxes.last().text, "Obrisati artikle iz FP-a ?");
    // "Ne" stands first, so the choice that keeps the articles comes before the one that deletes
    // them.
    EXPECT_EQ(boxes.last().buttons, (Lines{"Ne", "Da"}));

    // Periodic report kinds: nonfiscal is 0, a word that is not one of the two sends nothing.
    sim.clearLog();
    EXPECT_TRUE(fp.PerRep("nonfiscal", dravlink::Date::fromYmd(2024, 1, 1), dravlink::Date::fromYmd(2024, 1, 31))
                    .toBool());
    EXPECT_FALSE(fp.PerRep("weekly", dravlink::Date(), dravlink::Date()).toBool());
    // Called directly, PerRep sends no status query, unlike the "R" report that goes through
    // Izvestaj. The single frame also proves that "weekly" sent nothing.
    EXPECT_EQ(sim.frames(), (Lines{frame("#o", {s("0"), s("24"), s("01"), s("01"), s("24"), s("01"), s("31")})}));
}

TEST_F(DevicePosNet, TheArticleListOfThreeAndTheTestArticle)
{
    open();
    SysPos()->set("Kli_Obveznik", true);
    ASSERT_TRUE(fp.ArtikalTest());
    ASSERT_TRUE(fp.PluAdd("PIVO", "l", 2, Decimal::parse("180")).toBool());
    ASSERT_TRUE(fp.PluAdd("Kafa", "KOM", 2, Decimal::parse("123.45")).toBool());
    // A definition carries the name without filling, unlike a sale line, which is filled to 30
    // characters.
    EXPECT_EQ(sim.frames().front(), frame("#r", {t("**** TEST ARTIKAL ****"), n("100"), s("3"), s("0")}));
    sim.clearLog();

    ArticleList window;
    const Value list = fp.ArtikleCitaj(&window);
    ASSERT_TRUE(list.isArray());
    ASSERT_EQ(list.toArray()->size(), 3u);
    const dravlink::Array &first = *list.toArray()->at(0).toArray();
    EXPECT_EQ(first.at(0).toNumber(), Decimal(1));
    EXPECT_EQ(first.at(1).toText(), "**** TEST ARTIKAL ****");
    EXPECT_EQ(first.at(2).toText(), "KOM");
    EXPECT_EQ(list.toArray()->at(1).toArray()->at(4).toNumber(), Decimal::parse("123.45"));
    // PIVO was added before Kafa but is listed after it, so the rows follow the printer's order,
    // not that of adding. The unit comes back in capitals, filled to three characters.
    EXPECT_EQ(list.toArray()->at(2).toArray()->at(2).toText(), "L  ");
    // The window gets the name filled to 30 characters, while the returned list holds it without
    // the blanks.
    EXPECT_EQ(window.rows, (Lines{"1|**** TEST ARTIKAL ****        |3|1.00",
                                  "2|KAFA                          |2|123.45",
                                  "3|PIVO                          |2|180.00"}));
    // The total of 3 first, one step per article, then the hiding.
    EXPECT_EQ(window.progress, (std::vector<int>{3, 1, 2, 3, -1}));
    // The list is read as a chain: an empty name asks for the first article, and each answer's
    // name asks for the next. Three articles take three $o, and none is sent after the last.
    EXPECT_EQ(sim.frames(), (Lines{frame("$d"), frame("$o", {t(""), s("4")}),
                                   frame("$o", {t("**** TEST ARTIKAL ****"), s("4")}),
                                   frame("$o", {t("Kafa"), s("4")})}));

    // Asked by name with its first letter capital, given back in capitals.
    const Value found = fp.PluGet("KAFA");
    ASSERT_TRUE(found.isArray());
    EXPECT_EQ(found.toArray()->at(0).toText(), "KAFA");
    EXPECT_TRUE(boxes.empty()) << testing::PrintToString(shown());
}

TEST_F(DevicePosNet, ClockDisplayHeaderAndSmallOperations)
{
    open();
    const std::optional<fiscal::FpClock> clockNow = fp.Vreme(dravlink::Date(), "23:59:59");
    ASSERT_TRUE(clockNow.has_value());
    EXPECT_EQ(clockNow->date, dravlink::Date::fromYmd(2026, 12, 17));
    EXPECT_EQ(clockNow->time, "10:00:00");

    std::vector<std::pair<std::string, std::string>> header = {{cp852("Žarko Đurić"), "normal"},
                                                               {"001.255.000001", "normal"}};
    EXPECT_TRUE(fp.SetAdv(header).toBool());
    // SetAdv fills the caller's own list up to the seven lines the printer takes, so the two given
    // lines have become seven.
    EXPECT_EQ(header.size(), 7u);
    fp.Poruka("", "");
    fp.Poruka("", "Hvala");
    // An empty list sends nothing at all; the two lines of the next call go as two #l frames and a
    // closing #e.
    fp.Tekst({});
    fp.Tekst({cp852("Račun"), "kraj"});
    EXPECT_TRUE(fp.Letnje().toBool());
    EXPECT_TRUE(fp.Zimsko().toBool());
    // Returns true although no frame goes out for it, so the result does not tell whether the
    // printer did anything.
    EXPECT_TRUE(fp.Depozit(Decimal(100)).toBool());
    std::vector<drivers::posnet::Field> adv;
    // Filling comes after the change to plain letters: Đ becomes Dj, so 11 letters grow to 12, and
    // 28 blanks make 40.
    adv.push_back(t("Zarko Djuric" + std::string(28, ' ')));
    adv.push_back(t("001.255.000001" + std::string(26, ' ')));
    for (int i = 0; i < 5; ++i)
        adv.push_back(t(std::string(40, ' ')));
    // The texts of all seven lines come first, then one width flag for each, 0 for normal.
    for (int i = 0; i < 7; ++i)
        adv.push_back(s("0"));
    EXPECT_EQ(sim.frames(), (Lines{
                                frame("$c"),
                                frame("#i", adv),
                                frame("#q", {s("2"), t("")}),
                                // The display always in the Cyrillic page, without the blanks.
                                frame("#q", {s("1"), t("\xD5\xE2\xE0\xEB\xE0")}),
                                frame("#l", {s("0"), t("Racun")}),
                                frame("#l", {s("0"), t("kraj")}),
                                frame("#e"),
                                frame("#t", {s("1")}),
                                frame("#t", {s("0")}),
                            }));
    EXPECT_EQ(shown(), (Lines{"Paznja Komanda nije podrzana od strane FP-a !"}));
}

TEST_F(DevicePosNet, AReceiptFoundOpenIsReportedCancelledOrClosed)
{
    open();
    // Open and empty: cancelled, nothing open.
    ASSERT_TRUE(fp.TrsHdr().toBool());
    // RacunInfo is more than a question: a receipt found open without lines is cancelled with *x,
    // and the state returned is the one after that.
    std::optional<fiscal::FpReceiptState> state = fp.RacunInfo();
    ASSERT_TRUE(state.has_value());
    EXPECT_FALSE(state->lOpen);
    EXPECT_EQ(sim.codes().back(), "*x");

    // Open with a line: its amount; closed with zero payments on request.
    ASSERT_TRUE(fp.TrsHdr().toBool());
    ASSERT_TRUE(fp.TrsLine("Sok", Decimal::parse("99.90"), Decimal(2), 2, "kom").toBool());
    state = fp.RacunInfo();
    ASSERT_TRUE(state.has_value());
    EXPECT_TRUE(state->lOpen);
    EXPECT_EQ(state->nAmount, Decimal::parse("199.80"));
    // The amount handed in does not reach the printer: the closing frame carries three zero
    // payments.
    fp.RacunPlati(state->nAmount);
    EXPECT_EQ(sim.frames().back(), frame("*e", {n("0"), n("0"), n("0")}));
    EXPECT_FALSE(fp.RacunInfo()->lOpen);
    // Only the closed receipt counts, 2 x 99.90; the cancelled one adds nothing.
    EXPECT_EQ(test::simTurnover(fp), Decimal::parse("199.80"));
    EXPECT_TRUE(boxes.empty()) << testing::PrintToString(shown());
}

TEST_F(DevicePosNet, SettingsWordsAndDocumentLinesByteForByte)
{
    open();
    // Longer than a document line takes, so the cutting shows: 18 characters are left in double
    // width and 36 in normal.
    const std::string text(40, 'x');
    fp.DocLine("center", "double", text);
    fp.DocLine("right", "normal", text);
    // Blanks around the words and their capitals make no difference: this is sent as left and
    // normal, flag 0.
    fp.DocLine(" left", "NORMAL", "kratko");
    fp.DstSet("Summer");
    // A word that is not known sends nothing and gives false, so no second #t stands in the frames
    // below.
    EXPECT_FALSE(fp.DstSet("autumn").toBool());
    // Nine rates go in one frame with two decimals each, so 20 is sent as 2000; the rates left at
    // zero are sent too.
    std::vector<Decimal> rates(9, Decimal(0));
    rates[0] = Decimal(20);
    rates[1] = Decimal(10);
    fp.SetVat(dravlink::Date::fromYmd(2024, 5, 7), "13:45:00", rates);
    fp.LineFeed(1, 5);
    std::vector<std::pair<std::string, std::string>> lines = {{"A", "double"}, {"B", "Normal"}};
    fp.SetAdv(lines);
    // Unlike the advertising lines, header lines are neither filled nor cut: the first goes with
    // all 42 characters, and the three not given go as empty texts.
    fp.SetHdr({{text + "yz", "normal"}, {"Dva", " Double "}});
    // "NEXT " with its blank and capitals is understood and gives 4 in the second field; the other
    // word tried, "sve", gives 1.
    fp.PluFind("NEXT ", "X");
    fp.PluFind("sve", "X");
    // "full" sends 1; the other word, "brzo", is not refused but sends 0.
    fp.PluDefrag("full");
    fp.PluDefrag("brzo");
    fp.AdvBmp();

    std::vector<drivers::posnet::Field> adv = {t("A" + std::string(19, ' ')), t("B" + std::string(19, ' '))};
    for (int i = 0; i < 5; ++i)
        adv.push_back(t(std::string(40, ' ')));
    for (const char *flag : {"1", "0", "0", "0", "0", "0", "0"})
        adv.push_back(s(flag));
    EXPECT_EQ(sim.frames(), (Lines{
                                frame("#l", {s("5"), t(std::string(18, 'x'))}),
                                frame("#l", {s("2"), t(std::string(36, 'x'))}),
                                frame("#l", {s("0"), t("kratko")}),
                                frame("#t", {s("1")}),
                                frame("#v", {s("24"), s("05"), s("07"), s("13"), s("45"), n("2000"), n("1000"), n("0"),
                                             n("0"), n("0"), n("0"), n("0"), n("0"), n("0")}),
                                frame("#a", {s("1"), s("5")}),
                                frame("#i", adv),
                                // The header goes as given, also longer than the printer takes.
                                frame("#h", {t(text + "yz"), t("Dva"), t(""), t(""), t(""), s("0"), s("1"), s("0"),
                                             s("0"), s("0")}),
                                frame("$o", {t("X"), s("4")}),
                                frame("$o", {t("X"), s("1")}),
                                frame("#j", {s("1")}),
                                frame("#j", {s("0")}),
                                frame("#b"),
                            }));
}
