// The Link receipt against the folder peer and a real database: the one receipt
// file, the mirror fp_artikli, the receipt's fiscal state, and the question when
// the device program does not confirm it (refused, no reply, late, stale reply).

#include "core/codepage.h"
#include "fiscal/fp_recovery.h"
#include "fiscal/fp_state.h"
#include "link_colibri_receipt_fixture.h"
#include "link_folder_peer.h"

#include "drivers/link/tfplink.h"
#include "fiscal/placanje.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kelvora;
using dravlink::Decimal;
using dravlink::Value;
using Lines = std::vector<std::string>;
using Reply = kelvora::sim::LinkFolderPeer::Reply;

namespace {

fiscal::FpArgs folderArgs(const std::filesystem::path &folder)
{
    fiscal::FpArgs args;
    args.cFile = Value(folder.string());
    return args;
}

const std::string Again = "\r\n;Otkloniti gresku i ponoviti slanje racuna ?";
// The question after a file the device program took without a reply.
const std::string WaitAgain =
    cp852("\r\n;Fiskalni uređaj je preuzeo račun; račun se ne šalje ponovo.;Sačekati njegov odgovor još jednom ?");

class DeviceLinkReceipt : public test::FileReceiptTest
{
protected:
    void SetUp() override
    {
        KELVORA_REQUIRE_DB();
        openTill();
        SysUsr()->set("Ime", Value(" Pera "));
        SysUsr()->set("Prezime", Value("Peric "));
        fp.Init({Value(peer.folder().string()), Value(), Value(), Value(), Value(true)});
        fp.Create();
        ASSERT_TRUE(fp.Open());
    }

    // The receipt files the device program took; before each receipt the driver
    // asks it ("FTS") whether a receipt is left open.
    Lines receiptFiles() const
    {
        Lines files;
        for (const std::string &file : peer.received())
            if (file.starts_with("PF"))
                files.push_back(file);
        return files;
    }

    test::LinkFolderPeer peer{root.path() / "Link"};
    test::LinkPeerClock clock{peer};
    platform::ScopedClock useClock{clock};
    drivers::TFpLink fp;
};

} // namespace

TEST_F(DeviceLinkReceipt, TheReceiptIsOneFileAndEachLineCarriesItsOwnPrice)
{
    // Espresso is known at an older price; the burger and the tea are new. Two espresso
    // lines at different prices each keep their own.
    ASSERT_TRUE(till.exec("insert into fp_artikli (naziv, sifra, jm, tarifa, plu, cena, stt) "
                          "values ('Espresso', '000001', 'KOM', 3, 4, 140.00, true);"));
    const std::string dokId = receipt("000042", {{"000001", "1.000", "150.00"},
                                                 {"000015", "2.000", "750.00"},
                                                 {"000001", "0.500", "120.00"},
                                                 {"000004", "1.000", "19.99"}});
    ASSERT_TRUE(till.exec("update artikli set orgsifra='A1;2' where sifra='000015';"
                          "update artikli set naziv='Caj; zeleni' where sifra='000004';"));
    fp.Racun(&panel, dokId,
             fiscal::newPlacanje(Decimal::parse("1829.99"), Decimal::parse("1000.00"), Decimal::parse("300.00"),
                                 Decimal::parse("429.99"), Decimal::parse("100.00")));

    ASSERT_EQ(peer.received().size(), 2u);
    EXPECT_TRUE(peer.received()[0].ends_with(".DAT FTS")) << peer.received()[0];
    EXPECT_EQ(receiptFiles(), (Lines{"PF000042.DAT INF;Pera Peric;001.255.000042\r\n"
                                      "PRO;000001;Espresso;3;1.000;150.00\r\n"
                                      "PRO;A1,2  ;Pljeskavica;3;2.000;750.00\r\n"
                                      "PRO;000001;Espresso;3;0.500;120.00\r\n"
                                      "PRO;000004;Caj, zeleni;3;1.000;19.99\r\n"
                                      "UPL;1000.00;400.00;429.99"}));
    // New articles numbered above the highest in use, the device never marked as told.
    EXPECT_EQ(till.query("select rtrim(naziv), plu, cena, stt from fp_artikli order by plu"),
              "Espresso|4|150.00|t\nCaj; zeleni|5|19.99|f\nPljeskavica|6|750.00|f");
    EXPECT_EQ(state(dokId), "S");
    EXPECT_TRUE(peer.bad().empty()) << testing::PrintToString(peer.bad());
    EXPECT_TRUE(boxes.empty()) << testing::PrintToString(shown());
    EXPECT_TRUE(std::filesystem::is_empty(root.path() / "Temp"));
}

TEST_F(DeviceLinkReceipt, ARefusalAsksWhetherToSendAgain)
{
    struct Case
    {
        std::string refusal;
        std::vector<int> answers; // 1 Da, 2 Ne, 0 closed
        std::string question;
        int files;
        std::string state;
        Lines buttons = {"Da", "Ne"};
    };
    const std::vector<Case> cases = {
        {"x;F;Nema papira", {2}, "Nema papira" + Again, 1, "G"},
        {"x;F;Nema papira;Zamenite rolnu\r\n", {1}, "Nema papira;Zamenite rolnu" + Again, 2, "S"},
        // No message: not a whole refusal, the device program may have printed it;
        // it took the file, which is not sent again.
        {"x;F", {0, 2}, cp852("Neispravan odgovor fiskalnog uređaja.") + WaitAgain, 1, "O",
         {cp852("Sačekaj"), "Odustani"}},
    };
    int broj = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.refusal);
        peer.clear();
        boxes.clear();
        peer.setRefusal(c.refusal);
        peer.script("F", {Reply::Refusal});
        for (int a : c.answers)
            boxes.answer(a);
        const std::string dokId = receipt("00000" + std::to_string(broj++), {{"000001", "1.000", "150.00"}});
        fp.Racun(&panel, dokId, fiscal::newPlacanje(Decimal(150), Decimal(150), Decimal(0), Decimal(0)));
        ASSERT_GE(boxes.calls().size(), c.answers.size());
        for (size_t i = 0; i < c.answers.size(); ++i) {
            EXPECT_EQ(boxes.calls()[i].title, "Paznja");
            EXPECT_EQ(boxes.calls()[i].text, c.question);
            EXPECT_EQ(boxes.calls()[i].buttons, c.buttons);
        }
        // Sent again: the same file under the same name.
        const Lines files = receiptFiles();
        ASSERT_EQ(static_cast<int>(files.size()), c.files);
        if (files.size() == 2) {
            EXPECT_EQ(files[0], files[1]);
        }
        EXPECT_EQ(state(dokId), c.state);
        if (c.state == "G") {
            EXPECT_EQ(boxes.last().text, cp852("Fiskalni račun ") + dokId + " nije izdat.");
        } else if (c.state == "S") {
            EXPECT_EQ(boxes.calls().size(), c.answers.size());
        }
    }
    EXPECT_TRUE(peer.bad().empty()) << testing::PrintToString(peer.bad());
}

TEST_F(DeviceLinkReceipt, AReceiptIsNeverPrintedTwice)
{
    // A success reply of the same name left from before is not taken for this one's.
    peer.plantReply("VF000001.DAT", "x;T");
    peer.script("F", {Reply::Refusal});
    boxes.answer(2);
    const std::string stale = receipt("000001", {{"000001", "1.000", "150.00"}});
    fp.Racun(&panel, stale, fiscal::newPlacanje(Decimal(150), Decimal(150), Decimal(0), Decimal(0)));
    EXPECT_EQ(state(stale), "G");
    EXPECT_EQ(boxes.calls().at(0).text, "Nema papira" + Again);

    // A late reply that comes while the question is shown ends the receipt as printed,
    // whatever the answer, and nothing is sent again.
    for (int answer : {1, 2}) {
        SCOPED_TRACE(answer);
        boxes.clear();
        peer.clear();
        peer.script("F", {Reply::Late});
        boxes.answer(answer);
        boxes.onCall([&](const gui::ScriptedPrompt::Call &) { peer.deliverLate(); });
        const std::string late = receipt("00000" + std::to_string(answer + 1), {{"000001", "1.000", "150.00"}});
        fp.Racun(&panel, late, fiscal::newPlacanje(Decimal(150), Decimal(150), Decimal(0), Decimal(0)));
        boxes.onCall({});
        EXPECT_EQ(state(late), "S");
        EXPECT_EQ(receiptFiles().size(), 1u);
        ASSERT_EQ(boxes.calls().size(), 1u);
        EXPECT_EQ(boxes.calls()[0].text, cp852("Fiskalni uređaj nije odgovorio.") + WaitAgain);
    }

    // No reply while the file still waits: "Da" withdraws it and hands it over
    // anew, "Ne" withdraws it, so nothing of it can print.
    boxes.clear();
    peer.clear();
    peer.script("F", {Reply::None});
    boxes.answer(1);
    boxes.answer(2);
    const std::string none = receipt("000004", {{"000001", "1.000", "150.00"}});
    const long long before = clock.advancedMs();
    fp.Racun(&panel, none, fiscal::newPlacanje(Decimal(150), Decimal(150), Decimal(0), Decimal(0)));
    // The question whether a receipt is open is answered at the first wait.
    EXPECT_EQ(clock.advancedMs() - before, 2 * 121 * 250 + 250);
    // Left alone each time: the device program is not running, and the panel's
    // recovery is not run to wait for it once more.
    EXPECT_TRUE(fp.NoAnswer());
    EXPECT_EQ(receiptFiles().size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(peer.folder() / "PF000004.DAT"));
    EXPECT_EQ(state(none), "G");

    // Taken without a reply, then "Ne": it may have printed, so it is never said
    // not to be issued, only that it waits to be checked (the device program did
    // not answer: no recovery now); the next recovery then says what is known, in
    // one message naming the bill, and its reply, come at last, makes it printed.
    boxes.clear();
    peer.clear();
    peer.script("F", {Reply::Late});
    boxes.answer(2);
    const std::string unknown = receipt("000005", {{"000001", "1.000", "150.00"}});
    fp.Racun(&panel, unknown, fiscal::newPlacanje(Decimal(150), Decimal(150), Decimal(0), Decimal(0)));
    EXPECT_EQ(state(unknown), "O");
    ASSERT_EQ(boxes.calls().size(), 2u);
    EXPECT_EQ(boxes.calls()[0].kind, gui::ScriptedPrompt::Kind::Question);
    EXPECT_EQ(shown().back(), cp852("Paznja ! Nije poznato da li je fiskalni uređaj odštampao račun ") + unknown
                                  + cp852("; račun čeka proveru."));
    EXPECT_TRUE(fp.NoAnswer());
    boxes.clear();
    fiscal::fpRecover(&panel, fp);
    EXPECT_EQ(state(unknown), "N");
    Lines naming;
    for (const auto &call : boxes.calls())
        if (call.kind == gui::ScriptedPrompt::Kind::Message && call.text.find(unknown) != std::string::npos)
            naming.push_back(call.text);
    ASSERT_EQ(naming.size(), 1u);
    EXPECT_NE(naming[0].find(cp852("možda nije odštampan: uređaj to ne može da potvrdi.")), std::string::npos);
    peer.deliverLate();
    fiscal::fpRecover(&panel, fp);
    EXPECT_EQ(state(unknown), "S");
    EXPECT_EQ(receiptFiles().size(), 1u);

    // The device program refuses and does not say whether it left the receipt
    // open: the one message that follows its silence names the bill as unknown.
    boxes.clear();
    peer.clear();
    peer.script("F", {Reply::Refusal});
    peer.script("FTS", {Reply::Success, Reply::None});
    const std::string silent = receipt("000006", {{"000001", "1.000", "150.00"}});
    fp.Racun(&panel, silent, fiscal::newPlacanje(Decimal(150), Decimal(150), Decimal(0), Decimal(0)));
    EXPECT_EQ(state(silent), "O");
    EXPECT_TRUE(fp.NoAnswer());
    EXPECT_EQ(shown(), (Lines{cp852("Paznja Fiskalni uređaj se ne odaziva."),
                              cp852("Paznja ! Nije poznato da li je fiskalni uređaj odštampao račun ") + silent
                                  + cp852("; račun čeka proveru.")}));
    EXPECT_TRUE(peer.bad().empty()) << testing::PrintToString(peer.bad());
}

TEST_F(DeviceLinkReceipt, NothingIsSentThatCannotBeAndTheMirrorFollowsTheDevice)
{
    // No exchange folder: the device cannot be asked whether it is free, so the
    // receipt is not claimed and stays printable.
    fp.Create(folderArgs(root.path() / "missing"));
    const std::string lost = receipt("000001", {{"000001", "1.000", "150.00"}});
    fp.Racun(&panel, lost, fiscal::newPlacanje(Decimal(150), Decimal(150), Decimal(0), Decimal(0)));
    EXPECT_EQ(state(lost), "C");
    EXPECT_EQ(shown(), (Lines{cp852("Paznja ! Stanje fiskalnog uređaja nije poznato.\r\nFiskalni račun ") + lost
                              + " nije izdat."}));
    EXPECT_TRUE(std::filesystem::is_empty(root.path() / "Temp"));
    fp.Create(folderArgs(peer.folder()));

    // A negative or missing payment goes nowhere.
    boxes.clear();
    const std::string unpaid = receipt("000002", {{"000001", "1.000", "150.00"}});
    fp.Racun(&panel, unpaid, fiscal::newPlacanje(Decimal(150), Decimal(0), Decimal(0), Decimal(0)));
    EXPECT_EQ(state(unpaid), "G");
    EXPECT_TRUE(receiptFiles().empty());

    // Another receipt of the same number still waits for the device program: left alone.
    boxes.clear();
    const std::string other = "INF;Mika Mikic;001.255.000003\r\nUPL;0;0;0";
    peer.script("F", {Reply::None});
    std::ofstream(peer.folder() / "PF000003.DAT") << other;
    const std::string waiting = receipt("000003", {{"000001", "1.000", "150.00"}});
    fp.Racun(&panel, waiting, fiscal::newPlacanje(Decimal(150), Decimal(150), Decimal(0), Decimal(0)));
    EXPECT_EQ(state(waiting), "G");
    EXPECT_EQ(boxes.calls().at(0).text,
              cp852("Fiskalni uređaj još nije preuzeo račun ") + (peer.folder() / "PF000003.DAT").string() + ".");
    EXPECT_EQ(read(peer.folder() / "PF000003.DAT"), other);
    std::filesystem::remove(peer.folder() / "PF000003.DAT");

    // The device's articles are deleted from the mirror only when it confirms.
    peer.script("ABS", {Reply::Refusal});
    fp.ArtikleBrisi();
    EXPECT_NE(till.query("select count(*) from fp_artikli"), "0");
    fp.ArtikleBrisi();
    EXPECT_EQ(till.query("select count(*) from fp_artikli"), "0");
}

// What the device program does with a receipt it does not answer is not known;
// against each reading the receipt is written once, a second copy only of a
// file withdrawn unread, and only a whole refusal or a withdrawn file counts as
// not printed. A file the device program took is never offered again: its reply
// is waited for once more on request, and the receipt then ends, left unknown.
TEST_F(DeviceLinkReceipt, AFileTakenWithoutAWholeAnswerIsNeverWrittenAgain)
{
    struct Case
    {
        std::string name;
        Reply reply;
        std::vector<int> answers; // 1 Da (Sačekaj), 2 Ne (Odustani)
        std::string state;
        size_t printed;
        bool askedToWait; // the question offering to wait again, not to send again
    };
    const Case cases[] = {
        {"taken, wait again", Reply::Taken, {1}, "O", 1, true},
        {"taken, give up", Reply::Taken, {2}, "O", 1, true},
        {"dropped, wait again", Reply::Dropped, {1}, "O", 0, true},
        {"damaged reply, give up", Reply::Damaged, {2}, "O", 1, true},
        {"damaged reply, wait again", Reply::Damaged, {1}, "O", 1, true},
        {"whole refusal, Ne", Reply::Refusal, {2}, "G", 0, false},
        {"left waiting, Ne", Reply::None, {2}, "G", 0, false},
    };
    int broj = 10;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        peer.clear();
        boxes.clear();
        peer.setRefusal("x;F;Nema papira");
        peer.script("F", {c.reply});
        for (int a : c.answers)
            boxes.answer(a);
        const size_t printedBefore = peer.printed().size();
        const std::string dokId = receipt("0000" + std::to_string(broj++), {{"000001", "1.000", "150.00"}});
        fp.Racun(&panel, dokId, fiscal::newPlacanje(Decimal(150), Decimal(150), Decimal(0), Decimal(0)));
        EXPECT_EQ(boxes.pendingAnswers(), 0u);
        EXPECT_EQ(receiptFiles().size(), 1u) << testing::PrintToString(peer.received());
        EXPECT_EQ(peer.printed().size() - printedBefore, c.printed);
        EXPECT_EQ(state(dokId), c.state);
        int questions = 0;
        bool askedToWait = false;
        for (const auto &call : boxes.calls()) {
            questions += call.kind == gui::ScriptedPrompt::Kind::Question ? 1 : 0;
            askedToWait = askedToWait || call.text.find(WaitAgain) != std::string::npos;
        }
        EXPECT_EQ(askedToWait, c.askedToWait) << testing::PrintToString(shown());
        // One question, whatever was answered: the receipt ends.
        EXPECT_EQ(questions, 1) << testing::PrintToString(shown());
        EXPECT_FALSE(std::filesystem::exists(peer.folder() / ("PF0000" + std::to_string(broj - 1) + ".DAT")));
        // The administrator takes over what is left unknown, so that the next receipt can start.
        for (const fiscal::FpUnconfirmed &r : fiscal::fpInFlight())
            fiscal::fpMarkIncomplete(r.dokId);
    }
    EXPECT_TRUE(peer.bad().empty()) << testing::PrintToString(peer.bad());
}

// A line of no quantity is left off the receipt; a negative line has no form in
// the receipt file, so the receipt stops before anything is handed over, naming it.
TEST_F(DeviceLinkReceipt, ALineOfNoQuantityIsLeftOffAndANegativeOneStopsTheReceipt)
{
    const std::string zero =
        receipt("000001", {{"000001", "1.000", "150.00"}, {"000015", "0.000", "750.00"}, {"000001", "2.000", "150.00"}});
    fp.Racun(&panel, zero, fiscal::newPlacanje(Decimal(450), Decimal(450), Decimal(0), Decimal(0)));
    EXPECT_EQ(receiptFiles(), (Lines{"PF000001.DAT INF;Pera Peric;001.255.000001\r\n"
                                     "PRO;000001;Espresso;3;1.000;150.00\r\n"
                                     "PRO;000001;Espresso;3;2.000;150.00\r\n"
                                     "UPL;450;0;0"}));
    EXPECT_EQ(state(zero), "S");

    peer.clear();
    const std::string negative = receipt("000002", {{"000001", "2.000", "150.00"}, {"000015", "-1.000", "50.00"}});
    fp.Racun(&panel, negative, fiscal::newPlacanje(Decimal(250), Decimal(250), Decimal(0), Decimal(0)));
    EXPECT_TRUE(receiptFiles().empty()) << testing::PrintToString(peer.received());
    // Left for the administrator: every try would be refused alike.
    EXPECT_EQ(state(negative), "N");
    EXPECT_EQ(shown(), (Lines{cp852("Paznja ! Stavka Pljeskavica ima negativnu količinu; fiskalni uređaj je ne prima.\r\n"
                              "Fiskalni račun ") + negative + " nije izdat.\r\n"
                              + cp852("Račun je označen za proveru. Obavestite administratora.")}));
    EXPECT_TRUE(peer.bad().empty()) << testing::PrintToString(peer.bad());
}

// Out of paper halfway: the device program refuses the receipt but leaves it open
// on the device. That refusal is no proof that nothing printed: the receipt is
// not offered again, and the recovery closes the open receipt with the recorded
// payment.
TEST_F(DeviceLinkReceipt, ARefusalThatLeavesTheReceiptOpenIsNotSentAgain)
{
    peer.script("F", {Reply::PaperHalfway});
    const std::string dokId = receipt("000001", {{"000001", "1.000", "150.00"}});
    ASSERT_TRUE(till.exec("update kasa_dok set iznos=150, pl_got=100, pl_cek=0, pl_ost=0, pl_kre=50 where dokid='"
                          + dokId + "';"));
    fp.Racun(&panel, dokId, fiscal::newPlacanje(Decimal(150), Decimal(100), Decimal(0), Decimal(50)));
    EXPECT_EQ(receiptFiles().size(), 1u);
    EXPECT_EQ(state(dokId), "O");
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.calls()[0].text, cp852("Na fiskalnom uređaju je ostao otvoren račun; račun se ne šalje ponovo."));
    for (const auto &call : boxes.calls())
        EXPECT_NE(call.kind, gui::ScriptedPrompt::Kind::Question) << call.text;

    fiscal::fpRecover(&panel, fp);
    const std::vector<sim::LinkFolderPeer::Receipt> printed = peer.receipts();
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0].total, 15000);
    EXPECT_EQ(printed[0].cash, 10000);
    EXPECT_EQ(printed[0].card, 5000);
    // The device program cannot tell whether the receipt printed whole.
    EXPECT_EQ(state(dokId), "N");
    EXPECT_TRUE(peer.bad().empty()) << testing::PrintToString(peer.bad());
}

// A reply that comes after the receipt was left is read by the recovery for what
// it says: a success prints the bill, a whole refusal (with nothing open on the
// device) offers it again, anything else leaves it for checking. The receipt
// ends at once when the device program gave no reply: the panel's recovery
// would only wait again.
TEST_F(DeviceLinkReceipt, ALateReplyIsReadForWhatItSays)
{
    struct Case
    {
        const char *name;
        const char *reply;
        const char *state;
    };
    const Case cases[] = {
        {"success", "x;T", "S"},
        {"refusal", "x;F;Nema papira", "G"},
        {"refusal without its message", "x;F", "N"},
        {"damaged", "x;", "N"},
    };
    int broj = 30;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        peer.clear();
        peer.script("F", {Reply::Taken});
        // Not waited for once more.
        boxes.answer(2);
        const std::string id = "0000" + std::to_string(broj++);
        const std::string dokId = receipt(id, {{"000001", "1.000", "150.00"}});
        const long long before = clock.advancedMs();
        fp.Racun(&panel, dokId, fiscal::newPlacanje(Decimal(150), Decimal(150), Decimal(0), Decimal(0)));
        EXPECT_TRUE(fp.NoAnswer());
        // The question before the claim, then one wait.
        EXPECT_GE(clock.advancedMs() - before, 121 * 250);
        EXPECT_LE(clock.advancedMs() - before, 121 * 250 + 1'000);
        EXPECT_EQ(state(dokId), "O");
        EXPECT_EQ(shown().back(), cp852("Paznja ! Nije poznato da li je fiskalni uređaj odštampao račun ") + dokId
                                      + cp852("; račun čeka proveru."));
        fiscal::fpRecover(&panel, fp);
        EXPECT_EQ(state(dokId), "N");

        peer.plantReply("VF" + id + ".DAT", c.reply);
        // The bill offered again is not issued now.
        boxes.answer(1);
        fiscal::fpRecover(&panel, fp);
        EXPECT_EQ(state(dokId), c.state);
        // Read once: a refusal or a success is taken away, anything else stays.
        EXPECT_EQ(std::filesystem::exists(peer.replyFolder() / ("VF" + id + ".DAT")), std::string(c.state) == "N");
        EXPECT_EQ(boxes.pendingAnswers(), std::string(c.state) == "G" ? 0u : 1u);
        boxes.clear();
        // The administrator takes over what is left, so that the next receipt can start.
        ASSERT_TRUE(till.exec("update kasa_dok set fp_stanje='S' where dokid='" + dokId + "';"));
    }
    EXPECT_TRUE(peer.bad().empty()) << testing::PrintToString(peer.bad());
}

// A refusal read while the device holds a receipt open proves nothing (the open
// receipt may be this one's, printed halfway): it is taken away unheeded.
TEST_F(DeviceLinkReceipt, ALateRefusalWithAReceiptOpenProvesNothing)
{
    peer.script("F", {Reply::Taken});
    boxes.answer(2);
    const std::string dokId = receipt("000040", {{"000001", "1.000", "150.00"}});
    fp.Racun(&panel, dokId, fiscal::newPlacanje(Decimal(150), Decimal(150), Decimal(0), Decimal(0)));
    ASSERT_EQ(state(dokId), "O");
    peer.plantReply("VF000040.DAT", "x;F;Nema papira");
    peer.setOpenReceipt(true, "150.00");
    fiscal::fpRecover(&panel, fp);
    EXPECT_NE(state(dokId), "G");
    EXPECT_FALSE(std::filesystem::exists(peer.replyFolder() / "VF000040.DAT"));
}

// The receipt goes whole, with its payment: only once that is recorded.
TEST_F(DeviceLinkReceipt, NothingIsHandedOverThatCannotBeRecorded)
{
    ASSERT_TRUE(till.refusePayingRecord());
    const std::string dokId = receipt("000050", {{"000001", "1.000", "150.00"}});
    fp.Racun(&panel, dokId, fiscal::newPlacanje(Decimal(150), Decimal(150), Decimal(0), Decimal(0)));
    EXPECT_TRUE(receiptFiles().empty()) << testing::PrintToString(peer.received());
    EXPECT_TRUE(peer.printed().empty());
    EXPECT_EQ(state(dokId), "O");
    EXPECT_NE(shown().back().find(cp852("Stanje računa se ne može upisati; račun nije poslat fiskalnom uređaju.")),
              std::string::npos)
        << testing::PrintToString(shown());
}
