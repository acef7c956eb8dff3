#pragma once

// TFpLink: the fiscal driver for a device run by its own program through a shared
// exchange folder. Every operation is one command file written into the staging
// folder (program folder + "/Temp"), copied into the exchange folder (the setting
// Pos_File) and answered by a reply file in its "Odgovor" folder, looked for 121
// times at 0.25 s. The file names carry no till code: tills sharing one database
// need exchange folders of their own.
//
// A receipt goes through the shared hand-over (drivers/receipt/fp_receipt_flow.h)
// as one "F" file. A reply of the same name left from before is removed before the
// file is written. When the device program does not confirm it the user is asked
// whether to send it again; before anything is sent again a late reply is looked
// for, and the file is not copied again while it still waits in the exchange
// folder. "Ne" withdraws a file the device program has not taken. A file it took
// without a whole reply is never sent again: its reply is waited for once more
// on request, then the receipt ends unknown, and a reply that comes later (or
// is completed later: one not whole is never deleted) is read by the recovery.
// A refusal counts as nothing printed only while the device holds no open
// receipt.

#include "drivers/link/link_files.h"
#include "drivers/receipt/fp_receipt_flow.h"
#include "fiscal/fp_driver.h"

#include <optional>
#include <string>
#include <vector>

namespace kelvora::drivers {

class TFpLink : public fiscal::TFpDriver
{
public:
    std::string className() const override { return "TFpLink"; }

    // cPath: the exchange folder (cFile) without blanks before and after.
    fiscal::TFpDriver &Init(const fiscal::FpArgs &args) override;
    // A folder given replaces cPath; the staging folder is made.
    fiscal::TFpDriver &Create(const fiscal::FpArgs &args = {}) override;
    bool Open() override;
    bool Close() override;
    std::optional<fiscal::FpClock> Vreme(const dravlink::Date &dDate, const std::string &cTime) override;
    dravlink::Value Papir(int nLines) override;
    dravlink::Value Poruka(const std::string &cLine1, const std::string &cLine2) override;
    dravlink::Value Depozit(const dravlink::Decimal &nAmount) override;
    dravlink::Value Izvestaj(QWidget *oWin, const std::string &cType, const dravlink::Date &dFrom = {},
                             const dravlink::Date &dTo = {}) override;
    dravlink::Value Letnje() override;
    dravlink::Value Zimsko() override;
    dravlink::Value Fioka() override;
    dravlink::Value Status(const std::vector<dravlink::Value> &args = {}) override;
    bool ArtikalTest() override;
    bool ArtikalBrisi(int64_t nPlu) override;
    dravlink::Value ArtikleCitaj(fiscal::FpArticleWindow *oWin) override;
    // The mirror fp_artikli is emptied only when the device program confirms.
    dravlink::Value ArtikleBrisi() override;
    dravlink::Value Racun(QWidget *oWin, const std::string &cDokId, const TTypePtr &oPay) override;
    // No value when the device program did not answer.
    std::optional<fiscal::FpReceiptState> RacunInfo() override;
    dravlink::Value RacunPlati(const dravlink::Decimal &nAmount) override;
    // True after a state question the device program did not answer, or a
    // receipt whose last file it did not answer (said then): the device program
    // is not running, and nothing more is sent that would only wait again.
    bool NoAnswer() const override;
    // A success reply of the receipt's name waiting in the reply folder (removed
    // when read): stale ones are removed before every hand-over, so it is this
    // receipt's.
    bool ConfirmedLate(const std::string &dokId) override;
    // The same for a whole refusal.
    bool RefusedLate(const std::string &dokId) override;
    dravlink::Value Tekst(const std::vector<std::string> &aLines) override;
    // The open receipt paid with these amounts (cash, cheque, card) by "FTP".
    bool RacunZatvori(const dravlink::Decimal &nGot, const dravlink::Decimal &nCek,
                      const dravlink::Decimal &nKre) override;

    // Looks at the reply folder this many times, waiting this long between looks.
    static constexpr int Looks = 121;
    static constexpr int LookMs = 250;

protected:
    // Writes the command file, hands it over and waits for the reply; no value when
    // nothing came (or nothing could be handed over). The identifier, when not
    // given, is taken from the time of day.
    std::optional<std::string> Message(char cType, const std::string &cCommand = {},
                                       const std::string &cData = {}, std::string cId = {},
                                       link::ReplyShape shape = link::ReplyShape::Plain);
    // Copies the staged file into the exchange folder, then deletes the staged
    // file; true when the copy arrived.
    bool Send(const std::string &cName);
    // Waits for the reply file until it is whole (then deleted) or the looks run
    // out; a reply still not whole then is given as it stands and left in place
    // (m_partial), for a later look. No value when no reply file came.
    std::optional<std::string> Receive(const std::string &cFile, link::ReplyShape shape = link::ReplyShape::Plain);
    // One look: the reply's text when it is there and whole (the file deleted).
    std::optional<std::string> takeWhole(const std::string &cFile, link::ReplyShape shape = link::ReplyShape::Plain);

    // The reply text of a device command, "" when none came.
    std::string command(const std::string &cCommand, const std::string &cData = {},
                        link::ReplyShape shape = link::ReplyShape::Plain);
    // Hands the receipt text over under the receipt's identifier, asking as above.
    FpHandOver handOverReceipt(QWidget *oWin, const std::string &cId, const std::string &cText);
    // The receipt's text: "INF;", one "PRO;" per line, "UPL;".
    std::string receiptText(const std::string &cDokId, const TTypePtr &oPay,
                            const std::vector<fiscal::FpSaleLine> &aLines, fiscal::SaleProgress &window) const;

    std::string exchangeFile(const std::string &cName) const;
    std::string replyFile(const std::string &cName) const;
    // Writes a file into the staging folder and hands it over.
    bool stageAndSend(const std::string &cName, const std::string &cText);

    std::string cPath;

private:
    // The last exchange was handed over and got no whole reply.
    bool m_unanswered = false;
    // ... and a reply file was there, not whole.
    bool m_partial = false;
    // ... and it was the state question, or the receipt's last file (NoAnswer).
    bool m_noAnswer = false;

    // A late reply of the receipt's name that is a success (done) or a whole
    // refusal, taken away when it is.
    bool lateReply(const std::string &dokId, bool done);
};

// Offers "TFpLink" in the program's driver table.
void registerLinkDrivers();

} // namespace kelvora::drivers
