#pragma once

// TFpHcp (also offered as TFpHcpD2IZ and TFpHcpSecunda): the driver of the HCP
// fiscal printers on a serial port, speaking their binary frames (see
// hcp_codec.h). Errors are shown in the box titled "Greska [FpD2IZ:" + command
// code + "]" and the operation answers false or an empty value.

#include "drivers/framed/device_port.h"
#include "drivers/framed/held_boxes.h"
#include "drivers/framed/letter_map.h"
#include "fiscal/fp_driver.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kelvora::drivers {

// The port and its line settings are the SerialLine members.
class TFpHcp : public fiscal::TFpDriver, public framed::SerialLine
{
public:
    TFpHcp();

    std::string className() const override { return "TFpHcp"; }

    // nPort (1 when not given), nSpeed (115200), lCyrillic (false).
    fiscal::TFpDriver &Init(const fiscal::FpArgs &args) override;
    // Fills the letter table; SysApp:MaxKusurCek becomes 500.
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
    // Built from the database and printed as a non-fiscal document.
    dravlink::Value IzvestajArtikala(QWidget *oWin, const std::string &stampOd, const std::string &stampDo) override;
    dravlink::Value Letnje() override;
    dravlink::Value Zimsko() override;
    dravlink::Value Fioka() override;
    dravlink::Value Status(const std::vector<dravlink::Value> &args = {}) override;
    bool ArtikalTest() override;
    bool ArtikalBrisi(int64_t nPlu) override;
    dravlink::Value ArtikleCitaj(fiscal::FpArticleWindow *oWin) override;
    dravlink::Value ArtikleBrisi() override;
    dravlink::Value Racun(QWidget *oWin, const std::string &cDokId, const TTypePtr &oPay) override;
    std::optional<fiscal::FpReceiptState> RacunInfo() override;
    dravlink::Value RacunPlati(const dravlink::Decimal &nAmount) override;
    dravlink::Value Tekst(const std::vector<std::string> &aLines) override;
    // The sum of the day's cash, card and cheque totals (command 56h).
    std::optional<dravlink::Decimal> Promet() override;
    bool RacunZatvori(const dravlink::Decimal &nGot, const dravlink::Decimal &nCek,
                      const dravlink::Decimal &nKre) override;
    bool NoAnswer() const override;
    // Cash, card, cheque: TrsEnd's order.
    std::vector<fiscal::FpPayKind> PayOrder() const override;

    // The articles sold from one moment (exclusive) to another (inclusive),
    // "yyyy-mm-dd hh:mm:ss", printed as a non-fiscal document.
    void soldArticlesReport(const std::string &stampOd, const std::string &stampDo, const std::string &title);

    bool CpCyr = false;

    // The last exchange.
    int nError = 0;
    int nErrSub = 0;
    std::string cBuffer;

    std::vector<framed::LetterRow> aMap;

    // Limits of the exchange: empty reads of an ordinary command, and the time a
    // report or closing command may take.
    static constexpr int EmptyReads = 20;
    long long slowCommandMs = 60'000;

    // One field of Extract: width in bytes, type letter ("C", "N", "D"), decimals.
    struct Field
    {
        int width;
        char type;
        int decimals = 0;
    };

protected:
    bool Message(const std::string &cmd, const std::vector<std::string> &data = {}, const std::string &kind = "S");
    // The last exchange was refused for lack of paper.
    bool paperOut() const;
    static constexpr int PaperOutCode = 218;
    bool MsgSndRcv(const std::string &cmd, const std::string &frame);
    void Send(const std::string &bytes);
    std::string Receive(int &count);
    std::vector<dravlink::Value> Extract(const std::vector<Field> &fields);
    std::string ErrMsg() const;
    void ErrDisplay(const std::string &cmd = std::string()) const;
    std::string FormatTxt(const std::string &cText, std::string_view cFrom, std::string_view cTo,
                          std::string_view cCase = "*") const;
    // The printer's page of receipt and document texts, by CpCyr.
    std::string deviceText(const std::string &cText, std::string_view cCase = "*") const;

    fiscal::FpClock GetClk();
    // {value 1, value 2, the eleven options}; empty when the exchange failed.
    std::vector<dravlink::Value> GetOpt();
    bool SetOpt(int64_t nValue1, int64_t nValue2, const std::vector<std::pair<int, int64_t>> &aChanges = {});
    bool SetAdv(const std::vector<std::pair<std::string, std::string>> &aLines = {});
    bool DstSet(const std::string &cMode);
    bool OpnDrw();
    bool DspOut(const std::string &cLine1 = {}, const std::string &cLine2 = {});
    void LineFeed(int nLines = 1);
    bool PluAdd(int64_t nPlu, const std::string &cNaziv, const std::string &cJm, int64_t nTarifa,
                const dravlink::Decimal &nCena);
    bool PluPrc(int64_t nPlu, const dravlink::Decimal &nCena);
    bool PluDel(int64_t nPlu);
    bool PluDelAll();
    // {PLU, name, tax group, price}; empty when the first record is another article.
    std::vector<dravlink::Value> PluGet(int64_t nPlu = 0);
    // True only when the printer answered that it holds no article under nPlu.
    bool articleMissing(int64_t nPlu);
    void TrsHdr();
    bool TrsLine(int64_t nPlu, const dravlink::Decimal &nKol);
    bool TrsLineVoid(int64_t nPlu, const dravlink::Decimal &nKol);
    // {false, 0} when the exchange failed.
    fiscal::FpReceiptState TrsInfo();
    // No value when the exchange failed.
    std::optional<fiscal::FpReceiptState> receiptState();
    dravlink::Decimal TrsSub();
    bool TrsEnd(const dravlink::Decimal &nGot = 0, const dravlink::Decimal &nCek = 0,
                const dravlink::Decimal &nKre = 0);
    bool InterSec();
    bool DayRep();
    bool PerRep(const dravlink::Date &dFrom, const dravlink::Date &dTo);
    bool DocLine(const std::string &cText, const std::string &cStyle = "normal");
    bool DocEnd(const std::string &cText, const std::string &cStyle = "normal");

    // The receipt's header lines: cashier and receipt key.
    void receiptHeader(const std::string &cDokId);
    // The device's turnover of the day (cash + card + cheque of "56").
    std::optional<dravlink::Decimal> turnover();

private:
    // While the article list is read: its end and an empty memory are no errors.
    bool m_readingList = false;
    // The last exchange got no answer: the line is let fall quiet before the next.
    bool m_unanswered = false;
    // Held while a refused sale line is decided.
    mutable framed::HeldBoxes m_boxes;
    bool docLine(bool last, const std::string &cText, const std::string &cStyle);
    bool slowCommand(const std::string &cmd) const;
};

class TFpHcpD2IZ : public TFpHcp
{
public:
    std::string className() const override { return "TFpHcpD2IZ"; }
};

class TFpHcpSecunda : public TFpHcp
{
public:
    std::string className() const override { return "TFpHcpSecunda"; }
};

// The printer's letter table: code page 852, its Cyrillic and its Latin page.
const std::vector<framed::LetterRow> &hcpLetterMap();

// Offers "TFpHcp", "TFpHcpD2IZ" and "TFpHcpSecunda" in the program's driver table.
void registerHcpDrivers();

} // namespace kelvora::drivers
