#pragma once

// TFpPosNet: the driver of the PosNet fiscal printers on a serial port, which
// take ESC-framed commands (posnet_codec.h) and know their articles by name.
// Port and exchange errors are shown titled "Greska !", errors the printer
// reports titled "Paznja"; the operation then answers false or an empty value.
//
// Every wait is bounded: a reply is waited for 30 seconds at a time, after
// which the operator is asked whether to wait 30 more (also for the reports),
// and the status byte about 2 seconds.

#include "drivers/framed/device_port.h"
#include "drivers/framed/letter_map.h"
#include "drivers/posnet/posnet_codec.h"
#include "fiscal/fp_artsync.h"
#include "fiscal/fp_driver.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kelvora::drivers {

// The port and its line settings are the SerialLine members.
class TFpPosNet : public fiscal::TFpDriver, public framed::SerialLine
{
public:
    TFpPosNet();

    std::string className() const override { return "TFpPosNet"; }

    // nPort (1 when not given), nSpeed (19200), lCyrillic (false).
    fiscal::TFpDriver &Init(const fiscal::FpArgs &args) override;
    // Fills the letter table.
    fiscal::TFpDriver &Create(const fiscal::FpArgs &args = {}) override;
    void Destroy() override;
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
    // The device's articles as {position, name, unit, tax group, price} rows; the
    // window's rows get the same articles.
    dravlink::Value ArtikleCitaj(fiscal::FpArticleWindow *oWin) override;
    dravlink::Value ArtikleBrisi() override;
    dravlink::Value Racun(QWidget *oWin, const std::string &cDokId, const TTypePtr &oPay) override;
    std::optional<fiscal::FpReceiptState> RacunInfo() override;
    dravlink::Value RacunPlati(const dravlink::Decimal &nAmount) override;
    dravlink::Value Tekst(const std::vector<std::string> &aLines) override;
    bool RacunZatvori(const dravlink::Decimal &nGot, const dravlink::Decimal &nCek,
                      const dravlink::Decimal &nKre) override;
    // The last exchange got no reply (error 31), or went nowhere: the port did
    // not open (error 12).
    bool NoAnswer() const override;

    // True when the printer reports that its paper is out; false also when the
    // status byte did not come (the next command then meets the silence).
    bool ProvPapir();

    bool CpCyr = false;

    // The last exchange: 0, 31 no reply, 41 a damaged reply; 11 .. 22 from Open and
    // Close, 12 also for an exchange on a port that did not open.
    int nError = 0;
    static constexpr int PortNotOpened = 12;

    std::vector<framed::LetterRow> aMap;

    // How long a reply is waited for before the operator is asked, and how long
    // the status byte.
    static constexpr long long ReplyWaitMs = 30'000;
    static constexpr long long StatusWaitMs = 2'000;

    // The number of sale lines (and their quantities) one bill line becomes:
    // above 10 units, the whole units and the fraction apart.
    static std::vector<dravlink::Decimal> quantityParts(const dravlink::Decimal &kol);

protected:
    using Fields = std::vector<posnet::Field>;

    // Exchange.
    std::string MsgPack(const std::string &cCode, const Fields &aFields) const;
    // True or false for the printer's verdict ("#Z"), otherwise the reply's
    // values (an array; numbers and texts), empty when nothing came.
    dravlink::Value MsgSndRcv(const std::string &cFrame);
    dravlink::Value command(const std::string &cCode, const Fields &aFields = {});
    void Send(const std::string &cBytes);
    std::string Receive();
    std::string Capture();
    void Check(const std::string &cReply);
    static std::vector<dravlink::Value> MsgUnPack(const std::string &cReply);

    // Number formats.
    static std::string ToPriceFormat(const dravlink::Decimal &nValue);
    static std::string ToQuantFormat(const dravlink::Decimal &nValue);
    static std::string ToByteFormat(const dravlink::Decimal &nValue);

    // Texts.
    std::string FormatTxt(const std::string &cText, std::string_view cFrom, std::string_view cTo,
                          std::string_view cCase = "") const;
    std::string deviceText(const std::string &cText, std::string_view cCase = "") const;
    static std::string ErrMsg(long long nCode);
    void ErrDisplay() const;

    // Receipt commands. TrsHdr: the paper check and the drawer (receiptDrawer),
    // then the opening.
    dravlink::Value TrsHdr();
    // False when the user gave up waiting for paper or the printer did not
    // answer the drawer.
    bool receiptDrawer();
    // Sends a printing command again once the paper is in when the printer
    // refused it for lack of paper; false when it was not taken (refused
    // otherwise, unanswered, or the user gave up waiting for paper).
    bool printed(const std::function<dravlink::Value()> &send);
    dravlink::Value TrsLine(const std::string &cNaziv, const dravlink::Decimal &nCena, const dravlink::Decimal &nKol,
                            int64_t nTarifa, const std::string &cJm);
    dravlink::Value TrsLineVoid(const std::string &cNaziv, const dravlink::Decimal &nCena,
                                const dravlink::Decimal &nKol);
    dravlink::Value TrsInfo();
    dravlink::Value TrsLineGet(int64_t nLine);
    dravlink::Value TrsExit();
    dravlink::Value TrsSub();
    dravlink::Value TrsEnd(const dravlink::Decimal &nGot, const dravlink::Decimal &nCek,
                           const dravlink::Decimal &nKre);

    // Article memory.
    dravlink::Value PluAdd(const std::string &cNaziv, const std::string &cJm, int64_t nTarifa,
                           const dravlink::Decimal &nCena);
    dravlink::Value PluDel(const std::string &cNaziv);
    dravlink::Value PluDelAll();
    dravlink::Value PluGet(const std::string &cNaziv);
    dravlink::Value PluFind(const std::string &cMode, const std::string &cNaziv);
    dravlink::Value PluInfo();
    dravlink::Value PluReport(const std::string &cType, const std::string &cMode, const std::string &cSelect,
                              int64_t nNumber);
    dravlink::Value PluRepLine(const std::string &cType, const std::string &cMode, const std::string &cNaziv);
    dravlink::Value PluDefrag(const std::string &cMode);

    // Reports and documents.
    dravlink::Value InterSec();
    dravlink::Value DayRep(const dravlink::Date &dDate, const std::string &cTime);
    dravlink::Value PerRep(const std::string &cKind, const dravlink::Date &dFrom, const dravlink::Date &dTo);
    dravlink::Value DocLine(const std::string &cAlign, const std::string &cStyle, const std::string &cText);
    dravlink::Value DocEnd();

    // Settings and queries.
    fiscal::FpClock GetClk();
    // The status byte's bits, most significant first; no value when none came.
    std::optional<std::array<bool, 8>> QrySts();
    dravlink::Value GetTot();
    dravlink::Value DstSet(const std::string &cMode);
    dravlink::Value SetOpt(int64_t nFirst, int64_t nSecond);
    dravlink::Value SetVat(const dravlink::Date &dDate, const std::string &cTime,
                           const std::vector<dravlink::Decimal> &aRates);
    dravlink::Value SetHdr(const std::vector<std::pair<std::string, std::string>> &aLines);
    dravlink::Value SetAdv(std::vector<std::pair<std::string, std::string>> &aLines);
    dravlink::Value GetAdv();
    dravlink::Value AdvBmp();

    // Drawer, display, paper.
    dravlink::Value OpnDrw();
    dravlink::Value LineFeed(int64_t nFirst, int64_t nSecond);
    dravlink::Value DspOut(int64_t nLine, const std::string &cText);

    // The open receipt: {open, amount still to pay, its subtotal}; no value
    // when the printer did not answer.
    std::optional<fiscal::FpReceiptState> receiptState();
    // The paper check of receipts and reports: until the paper is back; false
    // when the user gave up.
    bool waitForPaper();
    void receiptHeader(const std::string &cDokId);
    bool saleLine(const fiscal::FpSaleLine &line);

private:
    // The code of the command whose reply is awaited.
    std::string m_code;
    // The printer's error code in its refusal of the last command; 0 when it did not refuse.
    long long m_refusal = 0;
    bool acknowledged(const dravlink::Value &result) const { return result.isLogical() && result.toBool(); }
};

// The printer's letter table: code page 852, its Cyrillic and its Latin page.
const std::vector<framed::LetterRow> &posNetLetterMap();

// Offers "TFpPosNet" in the program's driver table.
void registerPosNetDrivers();

} // namespace kelvora::drivers
