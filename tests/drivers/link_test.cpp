// The Link exchange: names and contents of command files, replies read as the
// device program writes them, and every operation but the receipt against the
// folder peer, with the wait on a test clock.

#include "core/codepage.h"
#include "link_folder_peer.h"

#include "app/appsys.h"
#include "core/core_test_support.h"
#include "drivers/link/link_files.h"
#include "drivers/link/tfplink.h"
#include "gui/scripted_prompt.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

using namespace kelvora;
using dravlink::Decimal;
using dravlink::Value;
using Lines = std::vector<std::string>;

namespace {

using namespace std::chrono;

// A moment on 5 March 2024 in local time: tm counts years from 1900 and months from 0.
system_clock::time_point localMoment(int hour, int minute, int second, int millis)
{
    std::tm t {};
    t.tm_year = 124;
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // Lets mktime find out whether summer time applies. It works in whole seconds, so the
    // milliseconds are added afterwards.
    t.tm_isdst = -1;
    return system_clock::from_time_t(std::mktime(&t)) + milliseconds(millis);
}

} // namespace

// A command and its reply share one identifier, the hundredths of a second since local midnight as
// six hex digits.
TEST(LinkFiles, NamesAndContents)
{
    EXPECT_EQ(drivers::link::timeIdentifier(localMoment(0, 0, 0, 0)), "000000");
    // 1.005 seconds are 100 whole hundredths, which is 64h. Two moments within the same hundredth
    // therefore give the same name.
    EXPECT_EQ(drivers::link::timeIdentifier(localMoment(0, 0, 1, 5)), "000064");
    // The last hundredth of the day, 8,639,999, still fits in six digits.
    EXPECT_EQ(drivers::link::timeIdentifier(localMoment(23, 59, 59, 999)), "83D5FF");
    // A command's name starts with P and its reply's with V; the kind letter and the identifier
    // follow in both.
    EXPECT_EQ(drivers::link::commandFileName('K', "1A2B3C"), "PK1A2B3C.DAT");
    EXPECT_EQ(drivers::link::replyFileName('F', "000042"), "VF000042.DAT");
    EXPECT_TRUE(drivers::link::validIdentifier("000042"));
    // The last two texts have the right length of six and fail on their characters alone. A slash
    // or dot let through here would end up in a file name.
    for (const char *id : {"", "00042", "0000420", "../a/b", "00 042"})
        EXPECT_FALSE(drivers::link::validIdentifier(id)) << id;

    // Without data there is no semicolon after the command. Kind N may be empty, and kind F is its
    // data alone.
    EXPECT_EQ(drivers::link::commandFileText('K', "FDT", ""), "FDT");
    EXPECT_EQ(drivers::link::commandFileText('K', "ROL", "3;3"), "ROL;3;3");
    EXPECT_EQ(drivers::link::commandFileText('N', "", ""), "");
    EXPECT_EQ(drivers::link::commandFileText('F', "", "INF;a;b"), "INF;a;b");
    // A semicolon separates fields, so inside a text it becomes a comma. CR and LF become one
    // space each, which is why two spaces stand before the x.
    EXPECT_EQ(drivers::link::fieldText("Kafa; mala\r\nx"), "Kafa, mala  x");
}

// Success is decided by field two alone, and it is enough that it starts with T, as in "Tacno". A
// lone "T" is field one, so it does not count.
TEST(LinkFiles, RepliesAreTrimmedAndNeverSucceedWithoutFieldTwo)
{
    struct Case
    {
        std::string reply;
        Lines fields;
        bool done;
    };
    for (const Case &c : {
             // An empty reply still gives one empty field. A semicolon at the very end adds none,
             // while an empty field in the middle keeps its place, so in "x;;T" the T is field
             // three.
             Case{"", {""}, false},
             Case{"T", {"T"}, false},
             Case{"x;T", {"x", "T"}, true},
             Case{"x; T \r\n", {"x", "T"}, true},
             Case{"x;Tacno;", {"x", "Tacno"}, true},
             Case{"x;F;Nema papira\r\n", {"x", "F", "Nema papira"}, false},
             Case{"x;;T", {"x", "", "T"}, false},
             Case{"x;F;Greska;druga linija", {"x", "F", "Greska", "druga linija"}, false},
         }) {
        SCOPED_TRACE(c.reply);
        const Lines fields = drivers::link::replyFields(c.reply);
        EXPECT_EQ(fields, c.fields);
        EXPECT_EQ(drivers::link::replyDone(fields), c.done);
    }

    using drivers::link::resendQuestion;
    using drivers::link::replyFields;
    // Each question ends with this text. The part in front of it is what the cases below decide.
    const std::string again = "\r\n;Otkloniti gresku i ponoviti slanje racuna ?";
    EXPECT_EQ(resendQuestion(replyFields("x;F;Nema papira"), true), "Nema papira" + again);
    // With four fields the message is taken to have held a semicolon, and fields three and four
    // are joined again. With five, as in the next case, field three alone is shown.
    EXPECT_EQ(resendQuestion(replyFields("x;F;Nema papira;Zamenite rolnu"), true), "Nema papira;Zamenite rolnu" + again);
    EXPECT_EQ(resendQuestion(replyFields("x;F;Nema papira;a;b"), true), "Nema papira" + again);
    // A reply that came but carries no message gets a text of its own, different from the one for
    // no reply at all, which the second argument tells apart.
    EXPECT_EQ(resendQuestion(replyFields("x;F"), true), cp852("Neispravan odgovor fiskalnog uređaja.") + again);
    EXPECT_EQ(resendQuestion(replyFields(""), false), cp852("Fiskalni uređaj nije odgovorio.") + again);
}

TEST(LinkFiles, ArticleListAndReceiptStateReplies)
{
    int lines = 0;
    const auto articles = drivers::link::articleList(
        "x;T;1;a;Espresso;2;150.00\r\nkratka;linija\r\nx;T;12;a;Vrlo dugacak naziv artikla za listu;0;1234.5", &lines);
    // The count takes in the short line that gives no article, so it can be larger than the list.
    EXPECT_EQ(lines, 3);
    ASSERT_EQ(articles.size(), 2u);
    EXPECT_EQ(articles[0].plu, 1);
    // Names are brought to exactly 30 characters: "Espresso" has 8 and gets 22 spaces, and the
    // long name below is cut after the 30th, which is a space.
    EXPECT_EQ(articles[0].naziv, "Espresso" + std::string(22, ' '));
    EXPECT_EQ(articles[0].tarifa, 2);
    EXPECT_EQ(articles[0].cena, Decimal::parse("150.00"));
    EXPECT_EQ(articles[1].naziv, "Vrlo dugacak naziv artikla za ");
    // The line count is set to 0 for an empty reply too and does not keep the 3 from before.
    EXPECT_TRUE(drivers::link::articleList("", &lines).empty());
    EXPECT_EQ(lines, 0);

    bool open = false;
    Decimal amount;
    // The result tells whether the reply could be read. Whether a receipt is open comes back
    // through the second argument, so "F;0" is a true result with open false.
    EXPECT_TRUE(drivers::link::receiptState("T;250.50", open, amount));
    EXPECT_TRUE(open);
    EXPECT_EQ(amount, Decimal::parse("250.5"));
    EXPECT_TRUE(drivers::link::receiptState("F;0", open, amount));
    EXPECT_FALSE(open);
    // Without an amount the reply is not a receipt state, even though its T is there.
    EXPECT_FALSE(drivers::link::receiptState("T", open, amount));
    // A refusal or a damaged amount tells nothing about the receipt.
    for (const char *reply : {"x;F;Greska", "T;25x", "T;", "T;-", "T;1."})
        EXPECT_FALSE(drivers::link::receiptState(reply, open, amount)) << reply;
    // Only a refusal of the layout's own form counts as one.
    EXPECT_TRUE(drivers::link::replyRefused(drivers::link::replyFields("x;F;Nema papira")));
    // A refusal needs exactly F in field two and a message that is not empty in field three.
    for (const char *reply : {"x;F", "x;F;", "x;FX;Nema papira", "x;", "Nema papira"})
        EXPECT_FALSE(drivers::link::replyRefused(drivers::link::replyFields(reply))) << reply;
}

namespace {

// The using declarations make these inherited members public, so that the tests can reach them on
// a driver that is otherwise unchanged.
class LinkProbe : public drivers::TFpLink
{
public:
    using TFpLink::cPath;
    using TFpLink::Message;
};

// Runs the driver against a peer in a scratch folder. No real time passes: each wait of the driver
// moves the test clock and lets the peer do one round.
class Link : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The driver keeps its staging folder Temp under this path, so it has to be set before the
        // driver is opened.
        SysApp()->set("Path", Value(root.path().string()));
        // The spaces around the folder are on purpose: the driver must trim them, and the first
        // test compares cPath with the bare folder.
        fp.Init({Value("  " + peer.folder().string() + "  "), Value(), Value(), Value(), Value(true)});
        fp.Create();
        ASSERT_TRUE(fp.Open());
        // Records the changes of the receive indicator, so that a test can check that it goes off
        // again after a wait without a reply.
        fp.SetRx = [this](const std::vector<Value> &args) {
            indicator.push_back(args.at(0).toBool() ? "rx on" : "rx off");
            return Value();
        };
    }

    // The one file the peer took since the last look, as "<name> <content>".
    std::string taken()
    {
        // The list is emptied after reading, so the next call sees the next command alone. If
        // there is not exactly one file, the whole list is returned as text; it matches no
        // expected content and shows in the failure.
        const Lines files = peer.received();
        peer.clear();
        return files.size() == 1 ? files[0] : testing::PrintToString(files);
    }

    // Title and text of each box in the order shown, joined by a space.
    Lines shown() const
    {
        Lines out;
        for (const auto &call : boxes.calls())
            out.push_back(call.title + " " + call.text);
        return out;
    }

    // The order of the members matters: the peer takes its folder from root, the clock takes the
    // peer, and the scoped clock and prompt refer to the objects declared right before them.
    test::ScratchFolder root;
    test::LinkFolderPeer peer{root.path() / "Razmena"};
    test::LinkPeerClock clock{peer};
    platform::ScopedClock useClock{clock};
    gui::ScriptedPrompt boxes;
    gui::ScopedPrompt usePrompt{boxes};
    LinkProbe fp;
    Lines indicator;
};

} // namespace

TEST_F(Link, EachCommandFileHoldsExactlyItsCommandAndData)
{
    EXPECT_EQ(fp.cPath, peer.folder().string());
    // The name must have six capital hex digits. A dot does not match a line end, so a command
    // with a stray CR or LF fails to match as well.
    const std::regex command("PK[0-9A-F]{6}\\.DAT (.*)");
    // Returns the content without the name. A file that does not match comes back with a question
    // mark in front, so the comparison fails and shows it.
    auto content = [&](const std::string &file) {
        std::smatch m;
        return std::regex_match(file, m, command) ? m[1].str() : "?" + file;
    };

    // With the time fixed, the whole file name can be predicted. The cases further down check the
    // content alone.
    clock.setWallTime(localMoment(10, 0, 0, 120));
    EXPECT_TRUE(fp.Izvestaj(nullptr, "R", dravlink::Date::fromYmd(2024, 3, 5), dravlink::Date::fromYmd(2024, 3, 31))
                    .toBool());
    const std::string first = taken();
    EXPECT_EQ(first, "PK" + drivers::link::timeIdentifier(localMoment(10, 0, 0, 120)) + ".DAT IZR;20240305;20240331");

    struct Case
    {
        std::function<void()> call;
        std::string content;
    };
    // The amounts go out with the decimals they were given: 100, 0 and 50.00 stay as they are,
    // while RacunPlati adds two amounts of 0.00 by itself. Papir writes its number twice, and
    // Poruka keeps both semicolons even when its texts are empty. Vreme sends FDT without the date
    // and time passed to it.
    const std::vector<Case> cases = {
        {[&] { fp.Izvestaj(nullptr, "D"); }, "IZD"},
        {[&] { fp.Izvestaj(nullptr, "P"); }, "IZP"},
        {[&] { fp.Izvestaj(nullptr, "A"); }, "IZA"},
        {[&] { fp.Papir(3); }, "ROL;3;3"},
        {[&] { fp.Poruka("", ""); }, "EKR;;"},
        {[&] { fp.Poruka("Dobar dan", ""); }, "EKR;Dobar dan;"},
        {[&] { fp.Poruka("Kafa; 1", "Hvala\r\n"); }, "EKR;Kafa, 1;Hvala  "},
        {[&] { fp.Depozit(Decimal::parse("1250.50")); }, "DEP;1250.50"},
        {[&] { fp.Letnje(); }, "VRE;L"},
        {[&] { fp.Zimsko(); }, "VRE;Z"},
        {[&] { fp.Fioka(); }, "OTF"},
        {[&] { fp.ArtikalTest(); }, "ATA"},
        {[&] { fp.ArtikalBrisi(7); }, "ABR;#7"},
        {[&] { fp.RacunInfo(); }, "FTS"},
        {[&] { fp.RacunPlati(Decimal::parse("250.5")); }, "FTP;250.5;0.00;0.00"},
        {[&] { fp.RacunZatvori(Decimal(100), Decimal(0), Decimal::parse("50.00")); }, "FTP;100;0;50.00"},
        {[&] { fp.Vreme(dravlink::Date::today(), "10:00:00"); }, "FDT"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.content);
        c.call();
        // taken() also empties the peer's list, so a case that sent nothing or two files fails
        // here and does not spill over into the next one.
        EXPECT_EQ(content(taken()), c.content);
    }
    // Letters other than the four send nothing.
    EXPECT_TRUE(fp.Izvestaj(nullptr, "d").toBool());
    // The small "d" gives a true result although no command went out, so success alone does not
    // show that a report was printed.
    EXPECT_TRUE(peer.received().empty());

    // Free text keeps its semicolons, unlike the fields of a command. Line ends inside a line
    // still become spaces, because CR LF closes each line of the file.
    fp.Tekst({"Prva; linija", "Druga\r\nlinija"});
    const std::string text = taken();
    EXPECT_TRUE(std::regex_match(text, std::regex("PN[0-9A-F]{6}\\.DAT Prva; linija\r\nDruga  linija\r\n"))) << text;
    // The peer checks the form of what it takes. This shows that it found no fault in any of the
    // commands above.
    EXPECT_TRUE(peer.bad().empty()) << testing::PrintToString(peer.bad());
    EXPECT_TRUE(boxes.empty()) << testing::PrintToString(shown());
    // Nothing stays in the staging folder or the reply folder.
    EXPECT_TRUE(std::filesystem::is_empty(root.path() / "Temp"));
    EXPECT_TRUE(std::filesystem::is_empty(peer.replyFolder()));
}

TEST_F(Link, RepliesDecideTheResults)
{
    EXPECT_TRUE(fp.ArtikalTest());
    // The script is tied to the command ATA, so the ABR sent after it is answered as usual.
    peer.script("ATA", {sim::LinkFolderPeer::Reply::Refusal});
    EXPECT_FALSE(fp.ArtikalTest());
    EXPECT_TRUE(fp.ArtikalBrisi(7));

    peer.setOpenReceipt(true, "250.50");
    const auto open = fp.RacunInfo();
    // An empty optional would mean that the state is unknown, and the lines below could not read
    // it.
    ASSERT_TRUE(open.has_value());
    EXPECT_TRUE(open->lOpen);
    EXPECT_EQ(open->nAmount, Decimal::parse("250.5"));
    EXPECT_EQ(fp.RacunPlati(Decimal(10)).toText(), "T");

    // An empty date and time ask for the device's clock; the answer has the time as eight
    // characters.
    const auto now = fp.Vreme(dravlink::Date(), "");
    ASSERT_TRUE(now.has_value());
    EXPECT_EQ(now->date, dravlink::Date::today());
    EXPECT_EQ(now->time.size(), 8u);
    EXPECT_TRUE(boxes.empty());

    // A refused clock shows the device program's message and gives no date.
    peer.setRefusal("x;F;Sat nije podesen");
    peer.script("FDT", {sim::LinkFolderPeer::Reply::Refusal});
    const auto refused = fp.Vreme(dravlink::Date(), "");
    // A refusal still gives a value, with an empty date and time in it. A caller has to test the
    // date and not just whether there is a value.
    ASSERT_TRUE(refused.has_value());
    EXPECT_TRUE(refused->date.isEmpty());
    EXPECT_EQ(refused->time, "");
    // The box shows field three of the refusal under the driver's own title.
    EXPECT_EQ(shown(), (Lines{"Paznja Sat nije podesen"}));
}

TEST_F(Link, AStaleReplyIsRemovedAndNoReplyIsGivenUpAfter121Looks)
{
    // A reply of the same name from before is not taken for this command's.
    clock.setWallTime(localMoment(9, 0, 0, 0));
    // The driver forms its name from the same fixed time, so the test knows beforehand which reply
    // it will look for.
    const std::string id = drivers::link::timeIdentifier(localMoment(9, 0, 0, 0));
    // The old reply says T and the peer will answer F. If the driver took the old one for its own,
    // the result below would be true.
    peer.plantReply("VK" + id + ".DAT", "x;T");
    peer.script("ATA", {sim::LinkFolderPeer::Reply::Refusal});
    EXPECT_FALSE(fp.ArtikalTest());

    // No reply: 121 looks and 121 waits of 0.25 s, the indicator off again, and the
    // command file left in the exchange folder.
    peer.script("OTF", {sim::LinkFolderPeer::Reply::None});
    // Half a second later is 50 hundredths further on, so the drawer command gets a name of its
    // own.
    clock.setWallTime(localMoment(9, 0, 0, 500));
    const std::string drawer = drivers::link::timeIdentifier(localMoment(9, 0, 0, 500));
    indicator.clear();
    // The advanced time is compared as a difference, because the command before has already moved
    // the clock.
    const long long before = clock.advancedMs();
    clock.sleeps = 0;
    // No answer gives an empty text, which differs from the T of a success.
    EXPECT_EQ(fp.Fioka().toText(), "");
    EXPECT_EQ(clock.sleeps, 121);
    // 121 waits of 250 ms make 30,250 ms, all of it on the test clock.
    EXPECT_EQ(clock.advancedMs() - before, 121 * 250);
    EXPECT_EQ(indicator, (Lines{"rx on", "rx off"}));
    EXPECT_TRUE(std::filesystem::exists(peer.folder() / ("PK" + drawer + ".DAT")));

    // An answer on the first wait is read after one sleep.
    peer.clear();
    // The unanswered command is taken out by hand, so that the peer finds just the next command in
    // its folder.
    std::filesystem::remove(peer.folder() / ("PK" + drawer + ".DAT"));
    clock.setWallTime(localMoment(9, 0, 1, 0));
    clock.sleeps = 0;
    EXPECT_TRUE(fp.ArtikalTest());
    // The first look comes before the first wait and finds nothing. The peer answers during that
    // wait, and the second look reads the reply.
    EXPECT_EQ(clock.sleeps, 1);
}

TEST_F(Link, WithoutAnAnswerTheStateIsUnknownAndTheListStaysEmpty)
{
    peer.script("FTS", {sim::LinkFolderPeer::Reply::None});
    EXPECT_FALSE(fp.RacunInfo().has_value());
    // Clears away the command that got no answer, so that it does not mix with the list request
    // below. Subfolders are left standing.
    for (const auto &entry : std::filesystem::directory_iterator(peer.folder()))
        if (entry.is_regular_file())
            std::filesystem::remove(entry.path());
    peer.pump();

    // Stands in for the article window and records what the driver does to it; no widget is
    // needed.
    struct Window : fiscal::FpArticleWindow
    {
        QWidget *window() override { return nullptr; }
        void clearRows() override { rows.clear(); }
        void appendRow(const dravlink::NamedValues &row) override { rows.push_back(row); }
        void showProgress(int count) override { max = count; }
        void setProgress(int) override {}
        void hideProgress() override { hidden = true; }
        std::vector<dravlink::NamedValues> rows;
        // Starts at -1, so that a progress bar never shown can be told from one shown for 0 lines.
        int max = -1;
        bool hidden = false;
    } list;
    peer.setArticles("x;T;1;a;Espresso;2;150.00\r\nx;T;2;a;Caj;2;120.00\r\nx;T;3;a;Sok;1;200.00\r\n");
    fp.ArtikleCitaj(&list);
    EXPECT_EQ(list.rows.size(), 3u);
    // The end of the progress bar is the number of lines in the reply.
    EXPECT_EQ(list.max, 3);
    EXPECT_TRUE(list.hidden);
    peer.setArticles("");
    fp.ArtikleCitaj(&list);
    // An empty list also clears the rows from the reading before, so no old articles stay on view.
    EXPECT_TRUE(list.rows.empty());
}

// Tests the peer itself. The tests above trust its verdict on the driver's files, so it has to be
// strict about names, fields and line ends.
TEST(LinkPeer, RefusesWhatTheDeviceProgramWouldNot)
{
    struct Case
    {
        std::string name;
        std::string content;
        bool taken;
    };
    // The refused ones are near misses: month 13, a semicolon after a command without data, a line
    // end after OTF, one field too many. A receipt file must not end in CR LF, but a text file
    // may. In PF000045 a semicolon inside the article's name splits it into two fields.
    const std::vector<Case> cases = {
        {"PK00AB12.DAT", "IZR;20240305;20240331", true},
        {"PK00AB13.DAT", "IZR;20241305;20240331", false},
        {"PK00AB14.DAT", "FDT;", false},
        {"PK00AB15.DAT", "XYZ", false},
        {"PK00AB16.DAT", "OTF\r\n", false},
        {"PK00ab17.DAT", "OTF", false},
        {"PK00AB18.DAT", "EKR;a;b;c", false},
        {"PK00AB19.DAT", "ROL;3;3", true},
        {"PF000042.DAT", "INF;A B;001.255.000042\r\nPRO;000001;Espresso;3;1.000;150.00\r\nUPL;150;0;0", true},
        {"PF000043.DAT", "INF;A B;001.255.000042\r\nUPL;150;0;0", false},
        {"PF000044.DAT", "INF;A B;001.255.000044\r\nPRO;000001;Espresso;3;1.000;150.00\r\nUPL;150;0;0\r\n", false},
        {"PF000045.DAT", "INF;A B;001.255.000045\r\nPRO;000001;Esp;resso;3;1.000;150.00\r\nUPL;150;0;0", false},
        {"PN000046.DAT", "Linija\r\n", true},
    };
    test::ScratchFolder root;
    sim::LinkFolderPeer peer(root.path() / "Link");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(peer.folder() / c.name, std::ios::binary) << c.content;
        // The peer keeps its faults from all rounds, so a case is judged by whether the list grew,
        // not by its being empty.
        const size_t bad = peer.bad().size();
        peer.pump();
        EXPECT_EQ(peer.bad().size() == bad, c.taken) << testing::PrintToString(peer.bad());
        // The reply has the name of the command with V in place of P.
        std::ifstream in(peer.replyFolder() / ("V" + c.name.substr(1)), std::ios::binary);
        // The extra brackets around the first iterator keep this from being read as the
        // declaration of a function.
        std::string reply((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The name with small hex digits counts as bad but gets no reply file at all, so reading
        // it gives an empty text.
        EXPECT_EQ(reply, c.taken ? "x;T" : (c.name == "PK00ab17.DAT" ? "" : "x;F;Neispravna komanda"));
    }
}

TEST_F(Link, AReplyStillBeingWrittenIsReadWhole)
{
    // The device program writes "x;" first and the rest a look later.
    struct SlowWriter : platform::FakeClock
    {
        void sleep(int ms) override
        {
            FakeClock::sleep(ms);
            // Opening the file again empties it first, so the second step leaves "x;T" and not
            // "x;x;T".
            if (++sleeps <= 2)
                std::ofstream(file, std::ios::binary) << (sleeps == 1 ? "x;" : "x;T");
        }
        std::filesystem::path file;
        int sleeps = 0;
    } writer;
    writer.setWallTime(localMoment(11, 0, 0, 0));
    // The reply's name follows from the time set one line above, so both must use the same moment.
    writer.file = peer.replyFolder() / ("VK" + drivers::link::timeIdentifier(localMoment(11, 0, 0, 0)) + ".DAT");
    // From here on the driver waits on this clock and the peer does no rounds, so the one reply
    // there is comes from the writer.
    platform::ScopedClock useWriter(writer);
    EXPECT_TRUE(fp.ArtikalTest());
    // After the first wait the file holds "x;", which must not be taken as a finished reply. A
    // value of 1 here would mean that it was.
    EXPECT_EQ(writer.sleeps, 2);
    // Once read whole, the reply is removed.
    EXPECT_FALSE(std::filesystem::exists(writer.file));
}

// The device program writes a reply in two steps, the second half a pause of
// two looks after the first: every reply is read whole, whatever it holds.
TEST_F(Link, AReplyWrittenInTwoStepsIsReadWhole)
{
    using Reply = sim::LinkFolderPeer::Reply;
    // Sets how many rounds pass between the two halves of a split reply.
    peer.setSplitRounds(2);

    peer.script("FDT", {Reply::Split});
    const auto now = fp.Vreme(dravlink::Date(), "");
    ASSERT_TRUE(now.has_value());
    EXPECT_EQ(now->date, dravlink::Date::today());
    EXPECT_EQ(now->time.size(), 8u);

    // "T;1800.00" cut after "T;180" would read as 180.
    peer.setOpenReceipt(true, "1800.00");
    peer.script("FTS", {Reply::Split});
    const auto open = fp.RacunInfo();
    ASSERT_TRUE(open.has_value());
    EXPECT_TRUE(open->lOpen);
    // An amount cut short is still a valid number, so the driver cannot tell from the value that a
    // part is missing. The full 1800 shows that it waited.
    EXPECT_EQ(open->nAmount, Decimal(1800));

    peer.setRefusal("x;F;Nema papira");
    peer.script("ATA", {Reply::Split});
    // The refusal text set above must not matter here: the split reply is a success and has to be
    // read as one.
    EXPECT_TRUE(fp.ArtikalTest());
    peer.script("ATA", {Reply::Refusal});
    EXPECT_FALSE(fp.ArtikalTest());
    // A refused article test is reported through its result alone, unlike a refused clock, which
    // shows a box.
    EXPECT_TRUE(boxes.empty()) << testing::PrintToString(shown());
}

// A reply that never becomes whole is given up after the 121 looks and left in
// place, for a later look: only a reply read whole is deleted.
TEST_F(Link, AReplyNeverWholeIsLeftInPlace)
{
    peer.script("FTS", {sim::LinkFolderPeer::Reply::Damaged});
    clock.setWallTime(localMoment(10, 0, 0, 0));
    const std::string id = drivers::link::timeIdentifier(localMoment(10, 0, 0, 0));
    clock.sleeps = 0;
    // A damaged reply gives the same empty result as no reply, so the state of the receipt counts
    // as unknown and not as closed.
    EXPECT_FALSE(fp.RacunInfo().has_value());
    EXPECT_EQ(clock.sleeps, 121);
    // The driver reports a reply that never became whole as no answer, although a file is there.
    EXPECT_TRUE(fp.NoAnswer());
    // The name is the one from the time set before the call, as the waits that followed do not
    // change it.
    EXPECT_TRUE(std::filesystem::exists(peer.replyFolder() / ("VK" + id + ".DAT")));
}
