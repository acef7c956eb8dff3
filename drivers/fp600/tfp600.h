#pragma once

// The drivers of the FP-600 family on a serial port: TFp600 and TGpGaleb (the
// FP-600 printers), TFpGaleb (the FP-550 printer) and TFpDp25 (the DP-25 cash
// register). Every command is one exchange of the framed protocol (see
// drivers/framed/framed_device.h); device errors are shown in the model's box
// ("Greska [Fp600:" + command number + "]" ...) and the operation answers false
// or an empty value. What sets the models apart is data (fp600_tables.h); the
// few operations a model does differently are overridden in its class.

#include "drivers/fp600/fp600_tables.h"
#include "drivers/framed/framed_device.h"
#include "drivers/framed/letter_map.h"
#include "fiscal/fp_driver.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kelvora::drivers {

class TFp600 : public fiscal::TFpDriver
{
public:
    TFp600();

    std::string className() const override { return "TFp600"; }

    // nPort (1 when not given), nSpeed (19200), lCyrillic (false); the folder
    // and the address are not used. Talks to no device.
    fiscal::TFpDriver &Init(const fiscal::FpArgs &args) override;
    // Fills the letter table and the tax letters; SysApp:MaxKusurCek becomes 0
    // and MaxLength 30.
    fiscal::TFpDriver &Create(const fiscal::FpArgs &args = {}) override;
    void Destroy() override;
    bool Open() override;
    bool Close() override;
    // The device clock; the arguments are not used. A failed read gives the
    // empty date and "__:__:__".
    std::optional<fiscal::FpClock> Vreme(const dravlink::Date &dDate, const std::string &cTime) override;
    dravlink::Value Papir(int nLines) override;
    dravlink::Value Poruka(const std::string &cLine1, const std::string &cLine2) override;
    // {cash in, cash out, ...} of the device in dinars (fields 2 .. 4 of its reply).
    dravlink::Value Depozit(const dravlink::Decimal &nAmount) override;
    dravlink::Value Izvestaj(QWidget *oWin, const std::string &cType, const dravlink::Date &dFrom = {},
                             const dravlink::Date &dTo = {}) override;
    dravlink::Value Letnje() override;
    dravlink::Value Zimsko() override;
    dravlink::Value Fioka() override;
    // Status({nByte, nBit}): the bit of the last reply's status bytes.
    dravlink::Value Status(const std::vector<dravlink::Value> &args = {}) override;
    bool ArtikalTest() override;
    bool ArtikalBrisi(int64_t nPlu) override;
    dravlink::Value ArtikleCitaj(fiscal::FpArticleWindow *oWin) override;
    dravlink::Value ArtikleBrisi() override;
    dravlink::Value Racun(QWidget *oWin, const std::string &cDokId, const TTypePtr &oPay) override;
    std::optional<fiscal::FpReceiptState> RacunInfo() override;
    dravlink::Value RacunPlati(const dravlink::Decimal &nAmount) override;
    dravlink::Value Tekst(const std::vector<std::string> &aLines) override;
    // The sum of the three daily payment totals (command 110).
    std::optional<dravlink::Decimal> Promet() override;
    bool RacunZatvori(const dravlink::Decimal &nGot, const dravlink::Decimal &nCek,
                      const dravlink::Decimal &nKre) override;
    bool NoAnswer() const override;

    // The operator password of the receipt opening: the setting Pos_Lozinka as
    // Create found it, else the model's default ("5826" on the FP-600).
    std::string operatorPassword;

    // True when the device prints Cyrillic.
    bool CpCyr = false;

    // The device layer (port, last exchange).
    framed::FramedDevice &device() { return m_dev; }
    const framed::FramedDevice &device() const { return m_dev; }

protected:
    explicit TFp600(const fp600::FamilyModel &model);

    const fp600::FamilyModel &model() const { return m_model; }
    virtual fiscal::FpClock GetClk();
    void SetAdv(const std::vector<std::string> &aLines);
    bool DstSet(const std::string &cMode);
    bool OpnDrw();
    void DspOut(const std::string &cLine1, const std::string &cLine2);
    bool LineFeed(int nLines = 1);
    bool PluAdd(int64_t nPlu, const std::string &cNaziv, const std::string &cJm, int64_t nTarifa,
                const dravlink::Decimal &nCena);
    bool PluPrc(int64_t nPlu, const dravlink::Decimal &nCena);
    bool PluDel(int64_t nPlu);
    void PluDelAll();
    // {PLU, name, tax group, price}; empty when there is no such article.
    std::vector<dravlink::Value> PluGet(int64_t nPlu);
    // True only when the device answered that it holds no article under nPlu.
    bool articleMissing(int64_t nPlu);
    bool TrsHdr();
    bool TrsLine(int64_t nPlu, const dravlink::Decimal &nKol = 1);
    // The data of the sale line(s) of one quantity, in the model's form.
    std::vector<std::string> saleLines(int64_t nPlu, const dravlink::Decimal &nKol) const;
    // No value when the device did not answer (the error has been shown).
    std::optional<fiscal::FpReceiptState> TrsInfo();
    dravlink::Decimal TrsSub();
    bool TrsEnd(const dravlink::Decimal &nGot = 0, const dravlink::Decimal &nCek = 0,
                const dravlink::Decimal &nKre = 0);
    bool InterSec();
    virtual bool DayRep();
    // The daily report: clock, 110, 69 "0A", and the report number from 64
    // or, with numberFromClosing, from the first field of the reply to 69.
    bool dailyReport(bool numberFromClosing);
    bool PerRep(const dravlink::Date &dFrom, const dravlink::Date &dTo);
    void DocLine() {}
    void DocEnd() {}
    bool ProvDisplej();
    bool ProvPapir();
    // The paper test of the last status reply.
    bool paperOut() const;
    // Asks the status until the paper is in, the user putting paper in meanwhile;
    // false when the status could not be read (the error has been shown once) or
    // the user gave the receipt up.
    bool waitForPaper();
    // The user asked to put paper in; true when it is in again.
    bool paperAsked();
    // The last command was not done because the paper is out.
    bool refusedForPaper() const;
    // Sends command again, once paper is in, for as long as the device refuses it
    // for want of paper; false when it refuses it otherwise or the user gives
    // the receipt up.
    bool untilPaper(const std::function<bool()> &command);
    // One sale line, each of its parts sent again once paper is back when the
    // device refused it for paper; waits before each part when waits.
    bool sellLine(int64_t nPlu, const dravlink::Decimal &nKol, bool waits);
    // A command whose reply data count also when the reply reports paper out.
    bool dataMessage(const std::string &cmd, const std::string &data = std::string());
    // The day's payment totals {cash, card, cheque} in dinars; none when unread.
    std::optional<std::array<dravlink::Decimal, 3>> paymentTotals();
    std::string FormatTxt(const std::string &cText, std::string_view cFrom, std::string_view cTo,
                          std::string_view cCase = "*") const;

    // The device page of receipt texts: Cyrillic or Latin by CpCyr.
    std::string deviceText(const std::string &cText, std::string_view cCase = "*") const;
    bool Message(const std::string &cmd, const std::string &data = std::string());
    // An article record of the last reply: {found, PLU, tax group, price, name}.
    struct Article
    {
        bool found = false;
        int64_t plu = 0;
        int tarifa = -1;
        dravlink::Decimal cena;
        std::string naziv;
    };
    Article readArticle();
    // Fields of the last reply read as an article record.
    size_t articleFieldCount();
    // Reads the three daily totals (command 110) into the record.
    void readPayments(const TTypePtr &record);
    // After a daily closing without a sound reply: whether the device closed the
    // day all the same, by its report counter (then the record takes the new
    // number) or by its day totals.
    bool closedAfterAll(const std::optional<dravlink::Decimal> &reportsBefore, const TTypePtr &record);

    std::vector<framed::LetterRow> aMap;
    std::vector<std::string> aTar;

private:
    const fp600::FamilyModel &m_model;
    framed::FramedDevice m_dev;
};

// The same printers under the second class name: the daily report takes the
// report number from the closing report's own reply.
class TGpGaleb : public TFp600
{
public:
    std::string className() const override { return "TGpGaleb"; }

protected:
    bool DayRep() override;
};

// The FP-550 printer: hardware handshake, quantities of 10 and more in two
// lines, signed payments, its own status test (cover open) and box title.
class TFpGaleb : public TFp600
{
public:
    TFpGaleb();
    std::string className() const override { return "TFpGaleb"; }
};

// The DP-25 cash register: no clock, drawer, paper feed, header or text of its
// own; waits for paper through the receipt; its own link texts and box.
class TFpDp25 : public TFp600
{
public:
    TFpDp25();
    std::string className() const override { return "TFpDp25"; }

    // The computer's clock: the arguments as they came.
    std::optional<fiscal::FpClock> Vreme(const dravlink::Date &dDate, const std::string &cTime) override;
    dravlink::Value Papir(int nLines) override;
    dravlink::Value Poruka(const std::string &cLine1, const std::string &cLine2) override;
    // {accepted, three amounts of the device in dinars}.
    dravlink::Value Depozit(const dravlink::Decimal &nAmount) override;
    dravlink::Value Letnje() override;
    dravlink::Value Zimsko() override;
    dravlink::Value Fioka() override;
    // All articles at once ("107" "DA"); the mirror fp_artikli is emptied.
    dravlink::Value ArtikleBrisi() override;
    dravlink::Value Tekst(const std::vector<std::string> &aLines) override;

protected:
    fiscal::FpClock GetClk() override;
    // {PLU, name, "KOM", tax group, price}; empty without a whole record.
    std::vector<dravlink::Value> PluGet(int64_t nPlu);
};

// Offers "TFp600", "TGpGaleb", "TFpGaleb" and "TFpDp25" in the program's driver
// table; the program calls it at start-up, next to fiscal::registerFiscalDrivers.
void registerFp600Drivers();

} // namespace kelvora::drivers
