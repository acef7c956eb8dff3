/*
 * Runs KASAINIT sessions with a recording driver and checks which operations the driver gets, in
 * what order, and which boxes the user sees. A test scripts the device's behaviour, calls
 * runSession and compares the recorded calls with the path it expects. A session makes the driver,
 * opens the device, checks its clock, then its receipt, and only then runs the work. When a check
 * fails after the device was opened, it is still closed and released.
 */
#include "fake_fp_driver.h"

#include "core/codepage.h"
#include "fiscal/kasainit.h"
#include "gui/scripted_prompt.h"
#include "platform/clock.h"
#include "app/appsys.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <ctime>

using namespace kelvora;
using namespace kelvora::fiscal;
using kelvora::test::FakeFpClass;
using dravlink::Date;
using dravlink::Decimal;
using Calls = std::vector<std::string>;

namespace {

// Builds a point in time from local calendar fields, so that it reads back as the same local hour
// in whatever time zone the tests run.
platform::Clock::WallTime localWallTime(int year, int month, int day, int hour, int minute, int second)
{
    std::tm local{};
    // The tm fields count years from 1900 and months from 0, so March 2024 is stored as 124 and 2.
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // A negative value lets mktime find out whether daylight saving applies. The zero left by the
    // initialiser would say that it does not, and a summer time would come out an hour off.
    local.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&local));
}

// Sets up a till whose settings name the recording driver, with the computer's clock at noon.
// SetUp writes the settings afresh, so a test that changes Pos_Driver does not affect the next
// one.
class GuiKasaInit : public ::testing::Test
{
protected:
    void SetUp() override
    {
        APPSYS();
        TTypePtr pos = SysPos();
        // The blanks and the small "f" are deliberate: the name has to be trimmed and matched
        // without regard to case.
        pos->set("Pos_Driver", " fpRecording  ");
        pos->set("Pos_File", "C:\\FPRINT");
        pos->set("Pos_Ip", "192.168.1.20");
        pos->set("Pos_Port", 3);
        pos->set("Pos_Speed", 9600);
        pos->set("Pos_Cp_Latin", false);
        clock.setWallTime(localWallTime(2024, 3, 15, 12, 0, 0));
    }

    // Runs a session and reports whether the work ran (with which parent and driver).
    bool runSession()
    {
        // Stays false when the session ends before the work, which is how the tests recognise a
        // stopped session.
        bool ran = false;
        KASAINIT(&parent, [&](QWidget *oParent, TFpDriver &oFp) {
            ran = true;
            EXPECT_EQ(oParent, &parent);
            EXPECT_EQ(oFp.className(), "TFpRecording");
            EXPECT_TRUE(oFp.lConnected);
            // The work enters itself in the driver's own call list, so its place between the
            // checks and Close can be compared.
            fake.script->calls.emplace_back("work");
        });
        return ran;
    }

    std::vector<std::string> messageTexts() const
    {
        std::vector<std::string> texts;
        for (const auto &call : boxes.calls())
            texts.push_back(call.text);
        return texts;
    }

    QWidget parent;
    FakeFpClass fake;
    platform::FakeClock clock;
    platform::ScopedClock useClock{clock};
    gui::ScriptedPrompt boxes;
    gui::ScopedPrompt useBoxes{boxes};
};

// The usual paths of a session. The clock is checked before the receipt, so a stop at the clock
// never reaches RacunInfo, yet both stops still go through Close and Destroy.
const Calls FullSession = {"Init", "Create", "Open", "Vreme", "RacunInfo", "work", "Close", "Destroy"};
const Calls StoppedAfterClock = {"Init", "Create", "Open", "Vreme", "Close", "Destroy"};
const Calls StoppedAfterReceipt = {"Init", "Create", "Open", "Vreme", "RacunInfo", "Close", "Destroy"};

} // namespace

TEST_F(GuiKasaInit, TrimmedCaseInsensitiveNameMakesTheDriverAndRunsTheWork)
{
    EXPECT_EQ(fpDriverClassName(SysPos()->get("Pos_Driver")), "TfpRecording");
    EXPECT_TRUE(runSession());
    EXPECT_EQ(fake.script->calls, FullSession);
    EXPECT_TRUE(boxes.empty());

    const FpArgs &args = fake.script->initArgs;
    EXPECT_EQ(args.cFile.toText(), "C:\\FPRINT");
    EXPECT_EQ(args.cIp.toText(), "192.168.1.20");
    EXPECT_EQ(args.nPort.toInt(), 3);
    EXPECT_EQ(args.nSpeed.toInt(), 9600);
    EXPECT_TRUE(args.lCyrillic.isLogical());
    EXPECT_TRUE(args.lCyrillic.toBool()); // Pos_Cp_Latin off: the device prints Cyrillic

    // The session hands the computer's date and time to Vreme, here the noon set by the fixture.
    EXPECT_EQ(fake.script->vremeDate, Date::fromYmd(2024, 3, 15));
    EXPECT_EQ(fake.script->vremeTime, "12:00:00");
}

TEST_F(GuiKasaInit, UnknownOrEmptyNameShowsTheErrorAndSendsNothing)
{
    for (const char *setting : {"FpNepostojeci", "", "   "}) {
        SCOPED_TRACE(setting);
        boxes.clear();
        SysPos()->set("Pos_Driver", setting);
        // The box names the class that was looked for: "T" and the trimmed setting, so blanks
        // leave only "T". One side of the comparison is a std::string because two char pointers
        // would be compared by address.
        const std::string className = "T" + std::string(setting == std::string("FpNepostojeci") ? setting : "");
        EXPECT_FALSE(runSession());
        ASSERT_EQ(boxes.calls().size(), 1u);
        EXPECT_EQ(boxes.last().title, "");
        EXPECT_EQ(boxes.last().text, cp852("Nepostojeća klasa fiskalnog uređaja\r\n") + className);
    }
    // Checked after the loop, as none of the three settings may lead to a driver being made.
    EXPECT_EQ(fake.script->made, 0);
    EXPECT_TRUE(fake.script->calls.empty());
}

TEST_F(GuiKasaInit, ErrorWhileTheDriverIsMadeIsShownWithItsOperation)
{
    fake.script->throwIn = "Create";
    EXPECT_FALSE(runSession());
    // An error in Create ends the session there: no Open, Close or Destroy follows.
    EXPECT_EQ(fake.script->calls, (Calls{"Init", "Create"}));
    EXPECT_EQ(messageTexts(), (std::vector<std::string>{"Nepoznata brzina porta\r\nTfpRecording:Create"}));

    boxes.clear();
    fake.script->calls.clear();
    // An error in Init is reported under the operation New, and Create is not reached.
    fake.script->throwIn = "Init";
    EXPECT_FALSE(runSession());
    EXPECT_EQ(fake.script->calls, (Calls{"Init"}));
    EXPECT_EQ(messageTexts(), (std::vector<std::string>{"Port nije dostupan\r\nTfpRecording:New"}));
}

TEST_F(GuiKasaInit, DeviceThatDoesNotOpenIsOnlyReleased)
{
    fake.script->openResult = false;
    EXPECT_FALSE(runSession());
    // The device never opened, so there is no Close, but the driver still gets its Destroy.
    EXPECT_EQ(fake.script->calls, (Calls{"Init", "Create", "Open", "Destroy"}));
    ASSERT_EQ(boxes.calls().size(), 1u);
    EXPECT_EQ(boxes.last().title, "Paznja !");
    EXPECT_EQ(boxes.last().text, "Komunikacija sa uredjajem nije moguca !");
}

TEST_F(GuiKasaInit, ClockUpTo600SecondsAwayPassesSilentlyAndMoreOnlyWarns)
{
    const struct
    {
        int offset;
        // The limit of 600 seconds is itself allowed, in both directions. One second more is 10
        // minutes and 1 second, which from noon gives 12:10:01 or 11:49:59.
        const char *deviceTime; // nullptr: no warning
    } cases[] = {{-600, nullptr}, {600, nullptr}, {-601, "11:49:59"}, {601, "12:10:01"}};

    for (const auto &c : cases) {
        SCOPED_TRACE(c.offset);
        boxes.clear();
        fake.script->calls.clear();
        fake.script->clockOffsetSeconds = c.offset;
        // The work runs in all four cases, since a difference in time alone only adds a warning.
        EXPECT_TRUE(runSession());
        EXPECT_EQ(fake.script->calls, FullSession);
        if (!c.deviceTime) {
            EXPECT_TRUE(boxes.empty());
            continue;
        }
        ASSERT_EQ(boxes.calls().size(), 1u);
        EXPECT_EQ(boxes.last().title, "Paznja !");
        EXPECT_EQ(boxes.last().text, "Sistemsko vreme Vaseg fiskalnog uredjaja i racunara se ne uklapaju !\r\n"
                                     "Vreme u Vasem FP-u "
                                         + std::string(c.deviceTime)
                                         + "\r\n"
                                           "Vreme u Vasem PC-u 12:00:00\r\n\r\n"
                                           "Program nastalja rad na Vasu odgovornost.");
    }
}

TEST_F(GuiKasaInit, DeviceOnAnotherDayStopsTheWorkButClosesTheDevice)
{
    // Shortly after midnight, the device still on the day before, seconds apart.
    clock.setWallTime(localWallTime(2024, 3, 15, 0, 0, 5));
    fake.script->clockDate = Date::fromYmd(2024, 3, 14);
    // Ten seconds before 00:00:05 is 23:59:55 of the day before. The gap is far below 600 seconds,
    // so it is the date alone that stops this session.
    fake.script->clockOffsetSeconds = -10;

    EXPECT_FALSE(runSession());
    EXPECT_EQ(fake.script->calls, StoppedAfterClock);
    ASSERT_EQ(boxes.calls().size(), 1u);
    EXPECT_EQ(boxes.last().title, "Paznja !");
    EXPECT_EQ(boxes.last().text, "Sistemski datum Vaseg fiskalnog uredjaja i racunara se ne uklapaju !\r\n\r\n"
                                 "Datum u Vasem FP-u 14.03.2024 23:59:55\r\n"
                                 "Datum u Vasem PC-u 15.03.2024 00:00:05\r\n\r\n"
                                 "Program obustavlja dalji rad dok se ne u usaglase vremena.");
}

TEST_F(GuiKasaInit, OpenReceiptPaidOnDaBeforeTheWork)
{
    fake.script->receipt = FpReceiptState{true, Decimal::parse("1250.50"), std::nullopt};
    // The answer is picked by the button's caption here, not by its number.
    boxes.answer(std::string("Da"));

    EXPECT_TRUE(runSession());
    // After RacunPlati the session asks for the receipt's state again before it lets the work run.
    EXPECT_EQ(fake.script->calls,
              (Calls{"Init", "Create", "Open", "Vreme", "RacunInfo", "RacunPlati", "RacunInfo", "work", "Close",
                     "Destroy"}));
    EXPECT_EQ(fake.script->paidAmount, Decimal::parse("1250.50"));

    ASSERT_EQ(boxes.calls().size(), 1u);
    const gui::ScriptedPrompt::Call &question = boxes.last();
    EXPECT_EQ(question.kind, gui::ScriptedPrompt::Kind::Question);
    EXPECT_EQ(question.owner, nullptr);
    EXPECT_EQ(question.title, "Paznja !");
    // The text holds letters outside ASCII, so the expected string goes through cp852 to match the
    // bytes in the box.
    EXPECT_EQ(question.text, cp852("Postoji otvoren fiskalni isečak !;NEZATVOREN IZNOS 1250.50;IZVRŠITI ZATVARANJE ?"));
    EXPECT_EQ(question.buttons, (std::vector<std::string>{"Ne", "Da"}));
    EXPECT_EQ(question.sysIcon, 12);
}

TEST_F(GuiKasaInit, OpenReceiptDeclinedOrClosedEndsTheSessionWithoutTheWork)
{
    fake.script->receipt = FpReceiptState{true, Decimal::parse("80.00"), std::nullopt};
    for (int answer : {1, 0}) { // "Ne", closed without a choice
        SCOPED_TRACE(answer);
        boxes.clear();
        fake.script->calls.clear();
        boxes.answer(answer);

        EXPECT_FALSE(runSession());
        // Without "Da" nothing is paid: RacunPlati is missing from the calls, but the device is
        // still closed and released.
        EXPECT_EQ(fake.script->calls, StoppedAfterReceipt);
        // First the question, then the message that the work is stopped.
        ASSERT_EQ(boxes.calls().size(), 2u);
        EXPECT_EQ(boxes.last().kind, gui::ScriptedPrompt::Kind::Message);
        EXPECT_EQ(boxes.last().title, "Paznja !");
        EXPECT_EQ(boxes.last().text, "Zbog nezatvorenog fiskalnog isecka, dalji rad sa programom se obustavlja !");
    }
}

TEST_F(GuiKasaInit, DeviceGivingNoClockOrReceiptStateStopsTheWork)
{
    fake.script->noClock = true;
    EXPECT_FALSE(runSession());
    EXPECT_EQ(fake.script->calls, StoppedAfterClock);
    EXPECT_EQ(messageTexts(), (std::vector<std::string>{"Komunikacija sa uredjajem nije moguca !"}));

    boxes.clear();
    fake.script->calls.clear();
    fake.script->noClock = false;
    // No state at all is not the same as a state saying that no receipt is open: the session
    // cannot go on without knowing.
    fake.script->receipt.reset();
    EXPECT_FALSE(runSession());
    // The receipt's state is asked once more before the session gives up.
    EXPECT_EQ(fake.script->calls, (Calls{"Init", "Create", "Open", "Vreme", "RacunInfo", "RacunInfo", "Close",
                                         "Destroy"}));
    EXPECT_EQ(messageTexts(), (std::vector<std::string>{"Komunikacija sa uredjajem nije moguca !"}));

    // A device that did not answer at all: it is not asked again, and the
    // session adds nothing to what its driver said. This fake driver shows no box
    // of its own, so the clock that gave nothing is still reported once.
    fake.script->noAnswer = true;
    // The receipt state is still empty from the step above. With noClock false, it is therefore
    // RacunInfo that gives nothing; it is asked once, not twice, and no box is shown.
    for (bool noClock : {true, false}) {
        SCOPED_TRACE(noClock);
        boxes.clear();
        fake.script->calls.clear();
        fake.script->noClock = noClock;
        EXPECT_FALSE(runSession());
        EXPECT_EQ(fake.script->calls, noClock ? StoppedAfterClock : StoppedAfterReceipt);
        EXPECT_EQ(messageTexts(), noClock ? std::vector<std::string>{"Komunikacija sa uredjajem nije moguca !"}
                                          : std::vector<std::string>{});
    }
}
