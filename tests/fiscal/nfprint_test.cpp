/*
 * Checks non-fiscal printing from the text to the bytes that reach a printer. The pure parts come
 * first: splitting a ticket into lines, the bytes of each model, the port kinds and the lookup of
 * a driver by name. After that NFPRINT runs whole, against a parallel port that is a plain file
 * and against fake printer queues, so no device is needed. Message boxes are caught by a scripted
 * prompt in both fixtures.
 */
#include "fiscal/nf_drivers.h"
#include "fiscal/nfprint.h"

#include "core/codepage.h"
#include "gui/scripted_prompt.h"
#include "platform/platform_test_support.h"
#include "platform/printer_queue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace kelvora;
using kelvora::test::ScopedEnv;
using kelvora::test::TempDir;
using kelvora::test::readWholeFile;

namespace {

const std::string Esc = "\x1B";

std::string crlfTimes(int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += "\r\n";
    return out;
}

} // namespace

// A line is trimmed only if a break or semicolon ends it, so the open last line "  B  " keeps its
// blanks. If that last piece is nothing but blanks after a break it is dropped, while an empty
// text still yields one line.
TEST(NfTicketLines, SplitsAtLineBreaksAndSemicolonsTrimmingAllButAnOpenLastLine)
{
    struct Case
    {
        std::string text;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"A\r\n  B\r\nC\r\n", {"A", "B", "C"}},
        {"  A  \r\n  B  ", {"A", "  B  "}},       // the last line has no break after it
        {"", {""}},                               // an empty text is one empty line
        {"A\r\n\r\nB\r\n", {"A", "", "B"}},       // empty lines inside stay
        {"A\r\n   ", {"A"}},                      // only blanks after the last break
        {"Sto 3; Marko\r\nUkupno", {"Sto 3", "Marko", "Ukupno"}}, // a ";" of the text splits too
        {"A\rB\nC\r\n", {"A\rB\nC"}},             // only the CR LF pair breaks a line
    };
    for (const Case &c : cases)
        EXPECT_EQ(nfTicketLines(c.text), c.lines) << "text: " << c.text;
}

// The Epson, TMU200 and Partner forms pass the text through whole and only add bytes around it.
// LP50 and EP50 rebuild it from its split lines, so they also trim: "  Sok = 2 kom" comes out of
// LP50 as "=Sok - 2 kom".
TEST(NfDriverBytes, EachModelFramesTheTextWithItsOwnBytes)
{
    const std::string ticket = cp852("Kafa  1 x 120.00\r\nUkupno: 120.00\r\n");
    EXPECT_EQ(nfEpsonBytes(ticket), ticket + crlfTimes(5));
    EXPECT_EQ(nfTmu200Bytes(ticket), ticket + crlfTimes(10) + "\x1D" "V0");
    EXPECT_EQ(nfPartnerBytes(ticket), "\r\n" + ticket + crlfTimes(4) + Esc + "i");

    // NFLP50: each line framed with "=", "=" of the text printed as "-".
    EXPECT_EQ(nfLp50Bytes("Racun br. 12\r\n  Sok = 2 kom\r\n"),
              "=Racun br. 12\r\n=Sok - 2 kom\r\n" + std::string("=\r\n=\r\n=\r\n=\r\n=\r\n=\r\n"));
    // An empty text is one empty line, which gives one framed "=" before the six that close each
    // ticket.
    EXPECT_EQ(nfLp50Bytes(""), "=\r\n" + std::string("=\r\n=\r\n=\r\n=\r\n=\r\n=\r\n"));

    // NFEP50: lines ended by LF, "=" kept, then ESC "i" ESC 30.
    EXPECT_EQ(nfEp50Bytes("A\r\n  B\r\nC = D\r\n"), "A\nB\nC = D\n" + Esc + "i" + Esc + "\x1E");

    // No driver converts characters: CP852 letters and control bytes pass unchanged.
    const std::string allBytes = kelvora::test::allByteValues();
    // Only the front is compared, because the driver's line breaks follow the text.
    EXPECT_EQ(nfEpsonBytes(allBytes).substr(0, allBytes.size()), allBytes);
}

// The kind is looked for inside the port name and not the other way round: "PT" occurs in "LPT",
// but "LPT1" does not. An empty string occurs in any string, so the empty kind has to be ruled out
// separately.
TEST(NfPortKind, TheWholeKindMustOccurInsideLptOrCom)
{
    struct Case
    {
        std::string kind;
        bool parallel;
        bool serial;
    };
    const std::vector<Case> cases = {
        {"LPT", true, false}, {"COM", false, true}, {"L", true, false}, {"PT", true, false},
        {"OM", false, true},  {"LPT1", false, false}, {"COM2", false, false},
        {"lpt", false, false}, // the caller upper-cases
        {"", false, false},   // no kind, no port
        {"USB", false, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(isParallelPortKind(c.kind), c.parallel) << c.kind;
        EXPECT_EQ(isSerialPortKind(c.kind), c.serial) << c.kind;
    }
}

// The lookup returns the address of the driver function, or null. It does not trim, so "NFEPSON "
// is unknown here; NFPRINT removes the blanks before it asks.
TEST(NfDriverRegistry, KnowsTheSixDriversInAnyLetterCaseAndNothingElse)
{
    EXPECT_EQ(findNfDriver("NFTEST"), &NFTEST);
    EXPECT_EQ(findNfDriver("NfEpson"), &NFEPSON);
    EXPECT_EQ(findNfDriver("nftmu200"), &NFTMU200);
    EXPECT_EQ(findNfDriver("NfLp50"), &NFLP50);
    EXPECT_EQ(findNfDriver("NfEp50"), &NFEP50);
    EXPECT_EQ(findNfDriver("NfPartner"), &NFPARTNER);
    for (const char *name : {"", "NfNoPrinter", "NFEPSON ", "NFPRINT", "FILEDELETE", "NfEpson2"})
        EXPECT_EQ(findNfDriver(name), nullptr) << name;
}

// NFPRINT on a parallel printer that is a file, with the report file in a private
// working folder of the test.
class NfPrintTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::filesystem::create_directory(runtime.file("run"));
        std::filesystem::permissions(runtime.file("run"), std::filesystem::perms::owner_all);
        // Stops the test if the report path does not follow the environment variable, since
        // touchedAnything would then look at a file outside the test's folder.
        ASSERT_EQ(nfReportFilePath(), runtime.file("run/kelvora/report.txt"));
    }

    std::string printed() const { return readWholeFile(printer.file("lpt1")); }
    bool touchedAnything() const
    {
        return std::filesystem::exists(printer.file("lpt1")) || std::filesystem::exists(nfReportFilePath());
    }

    // Both folders are declared before the environment members, whose initialisers already ask
    // them for paths.
    TempDir runtime;
    TempDir printer;
    ScopedEnv runtimeEnv{"XDG_RUNTIME_DIR", runtime.file("run")};
    ScopedEnv lptEnv{"KELVORA_LPT1", printer.file("lpt1")};
    gui::ScriptedPrompt boxes;
    gui::ScopedPrompt useBoxes{boxes};
};

TEST_F(NfPrintTest, TrimsTheDriverNameAndHandsTheDriverAnUpperCasePortKind)
{
    NFPRINT(nullptr, "Sto 4\r\n", "  nfEpson  ", " lpt  ", 1, 9600);
    EXPECT_EQ(printed(), "Sto 4\r\n" + crlfTimes(5));
    EXPECT_TRUE(boxes.empty());
}

// A name has to match as a whole: neither "NfNoPrinter NFEPSON" nor "T NFEPSON" may reach the
// Epson driver contained in it. The cases share one printer file, so after a failure the later
// names fail as well and the first one reported is the cause.
TEST_F(NfPrintTest, NoPrinterEmptyAndUnknownNamesTouchNothing)
{
    for (const char *name : {"NfNoPrinter", "  NfNoPrinter  ", "NfNoPrinterXYZ", "NfNoPrinter NFEPSON", "",
                             "   ", "NFFOO", "NfEpson2", "T NFEPSON"}) {
        NFPRINT(nullptr, "Sto 4\r\n", name, "LPT", 1, 9600);
        EXPECT_FALSE(touchedAnything()) << "driver name: \"" << name << "\"";
    }
    EXPECT_TRUE(boxes.empty());
}

// NFPARTNER against the printer queues of the test.
class NfPartnerTest : public ::testing::Test
{
protected:
    void SetUp() override { platform::setPrinterQueues(&queues); }
    // The platform layer holds a pointer to a member of this fixture, so it must be taken back
    // before the fixture is destroyed.
    void TearDown() override { platform::setPrinterQueues(nullptr); }

    platform::FakePrinterQueues queues;
    gui::ScriptedPrompt boxes;
    gui::ScopedPrompt useBoxes{boxes};
};

// The queue is found by its description, with case and outer blanks ignored, but the job goes to
// its name, "thermal80". The port arguments are empty and zero because this driver prints through
// the queue.
TEST_F(NfPartnerTest, PrintsOneRawJobOnTheVendorQueueFoundWithoutRegardToCaseAndBlanks)
{
    queues.queues = {{"Office_Laser", "Office laser"}, {"thermal80", "  vendor Thermal printer "}};
    const std::string ticket = cp852("Račun 7\r\nUkupno: 540.00\r\n");

    NFPRINT(nullptr, ticket, "NFPARTNER", "", 0, 0);

    ASSERT_EQ(queues.jobs.size(), 1u);
    EXPECT_EQ(queues.jobs[0].queueName, "thermal80");
    EXPECT_EQ(queues.jobs[0].bytes, "\r\n" + ticket + crlfTimes(4) + Esc + "i");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(NfPartnerTest, WithoutTheQueueSaysSoAndPrintsNothing)
{
    // The description goes on with " 2" after the wanted text, so a match on the beginning alone
    // would wrongly print here.
    queues.queues = {{"Office_Laser", "Office laser"}, {"thermal80", "VENDOR THERMAL PRINTER 2"}};

    NFPARTNER(nullptr, "Racun 7\r\n", "LPT", 1, 9600);

    EXPECT_TRUE(queues.jobs.empty());
    ASSERT_EQ(boxes.calls().size(), 1u);
    EXPECT_EQ(boxes.last().kind, gui::ScriptedPrompt::Kind::Message);
    EXPECT_EQ(boxes.last().title, "Paznja");
    EXPECT_EQ(boxes.last().text, "'VENDOR THERMAL PRINTER' nije instaliran.");
}

TEST_F(NfPartnerTest, AFailedJobIsNotReported)
{
    // The queue does exist, so the message about a missing printer does not apply, and the failed
    // job opens no box of its own.
    queues.queues = {{"VENDOR_THERMAL", "VENDOR THERMAL PRINTER"}};
    queues.failPrint = true;

    NFPRINT(nullptr, "Racun 7\r\n", "NfPartner", "", 0, 0);

    EXPECT_TRUE(boxes.empty());
}
