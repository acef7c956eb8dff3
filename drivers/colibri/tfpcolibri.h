#pragma once

// TFpColibri: the fiscal driver for a cash register run by its own PC software,
// which takes its work as files and answers nothing. Each file is written whole
// into the staging folder (program folder + "/Temp"), then copied into an inbox
// under the exchange root (the setting Pos_File): receipts ("<last five
// characters of the key>.bon") into "Bon", commands ("of.sys", "ik.sys") into
// "UKasu". The reports and the clock are run on the register itself. A receipt
// counts as issued once its file is in the inbox; one that cannot be written or
// copied is not issued and stays so marked. File names carry no till code: tills
// sharing one database need exchange roots of their own.

#include "drivers/receipt/fp_receipt_flow.h"
#include "fiscal/fp_driver.h"

#include <optional>
#include <string>
#include <vector>

namespace kelvora::drivers {

class TFpColibri : public fiscal::TFpDriver
{
public:
    std::string className() const override { return "TFpColibri"; }

    // cPath: the exchange root (cFile) without blanks before and after.
    fiscal::TFpDriver &Init(const fiscal::FpArgs &args) override;
    // A folder given replaces cPath as it stands; the staging folder is made.
    fiscal::TFpDriver &Create(const fiscal::FpArgs &args = {}) override;
    bool Open() override;
    bool Close() override;
    // The arguments back (the computer's date or time for one not given).
    std::optional<fiscal::FpClock> Vreme(const dravlink::Date &dDate, const std::string &cTime) override;
    dravlink::Value Papir(int nLines) override;
    dravlink::Value Poruka(const std::string &cLine1, const std::string &cLine2) override;
    dravlink::Value Depozit(const dravlink::Decimal &nAmount) override;
    dravlink::Value Izvestaj(QWidget *oWin, const std::string &cType, const dravlink::Date &dFrom = {},
                             const dravlink::Date &dTo = {}) override;
    dravlink::Value Letnje() override;
    dravlink::Value Zimsko() override;
    // "of.sys"; true when it reached the inbox.
    dravlink::Value Fioka() override;
    dravlink::Value Status(const std::vector<dravlink::Value> &args = {}) override;
    bool ArtikalTest() override;
    dravlink::Value ArtikleCitaj(fiscal::FpArticleWindow *oWin) override;
    // "ik.sys"; the mirror fp_artikli is emptied only when it reached the inbox.
    dravlink::Value ArtikleBrisi() override;
    dravlink::Value Racun(QWidget *oWin, const std::string &cDokId, const TTypePtr &oPay) override;
    std::optional<fiscal::FpReceiptState> RacunInfo() override;
    // The register is never asked: whether it holds an open receipt is not known.
    bool CanTellOpenReceipt() const override { return false; }
    dravlink::Value RacunPlati(const dravlink::Decimal &nAmount) override;
    dravlink::Value Tekst(const std::vector<std::string> &aLines) override;

protected:
    // Nothing is asked of the register.
    void Message() {}
    void Receive() {}
    // Copies the staged file into its inbox, then deletes the staged file; true when
    // the copy arrived.
    bool Send(const std::string &cName);
    // Writes a file into the staging folder and hands it over.
    bool stageAndSend(const std::string &cName, const std::string &cText);
    // The receipt file's records; "" when a value does not fit its field.
    std::string receiptText(const std::string &cDokId, const TTypePtr &oPay,
                            const std::vector<fiscal::FpSaleLine> &aLines, fiscal::SaleProgress &window) const;

    std::string inboxFile(const std::string &cName) const;

    std::string cPath;
};

// Offers "TFpColibri" in the program's driver table.
void registerColibriDrivers();

} // namespace kelvora::drivers
