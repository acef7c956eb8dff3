#pragma once

// TFpSmart: the driver of the Smart fiscal device on a serial port, speaking
// short text commands in the frames of smart_frame.h. Every operation begins
// with the greeting (05h, then "*SZZZi"). The device prints no header and has no
// state or turnover to ask: the receipt's amount is the driver's own sum of its
// lines, and the device learns an article when it answers a sale line with "I".
// A subtotal reply that states another amount, or a payment the device refuses
// (15h) or does not answer, leaves the receipt for checking. A command of a
// receipt the device refuses or answers with its paper out (the status field,
// smart_frame.h) waits for paper: the device's state is asked with 05h, the user
// while the paper is out, and the command goes again once it is in. Port
// errors, refusals and a device that does not answer are shown titled
// "Greska !".

#include "drivers/framed/device_port.h"
#include "fiscal/fp_driver.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace kelvora::drivers {

// The port and its line settings are the SerialLine members; the modem lines
// are not used.
class TFpSmart : public fiscal::TFpDriver, protected framed::SerialLine
{
public:
    TFpSmart();

    std::string className() const override { return "TFpSmart"; }

    // nPort (1 when not given), nSpeed (9600).
    fiscal::TFpDriver &Init(const fiscal::FpArgs &args) override;
    fiscal::TFpDriver &Create(const fiscal::FpArgs &args = {}) override;
    bool Open() override;
    bool Close() override;
    // The two values given (the computer's date and time for those not given).
    std::optional<fiscal::FpClock> Vreme(const dravlink::Date &dDate, const std::string &cTime) override;
    // "D" daily, "P" interim; "R" and "A" are not offered (a notice).
    dravlink::Value Izvestaj(QWidget *oWin, const std::string &cType, const dravlink::Date &dFrom = {},
                             const dravlink::Date &dTo = {}) override;
    dravlink::Value Fioka() override;
    // Not offered by the device: nothing is sent, true.
    dravlink::Value Papir(int nLines) override;
    dravlink::Value Poruka(const std::string &cLine1, const std::string &cLine2) override;
    dravlink::Value Depozit(const dravlink::Decimal &nAmount) override;
    dravlink::Value Letnje() override;
    dravlink::Value Zimsko() override;
    dravlink::Value Status(const std::vector<dravlink::Value> &args = {}) override;
    bool ArtikalTest() override;
    bool ArtikalBrisi(int64_t nPlu) override;
    dravlink::Value ArtikleCitaj(fiscal::FpArticleWindow *oWin) override;
    // fp_artikli is left as it is.
    dravlink::Value ArtikleBrisi() override;

    dravlink::Value Racun(QWidget *oWin, const std::string &cDokId, const TTypePtr &oPay) override;
    // {false, 0}: the device cannot tell.
    std::optional<fiscal::FpReceiptState> RacunInfo() override;
    // Nothing asks the device whether it holds an open receipt.
    bool CanTellOpenReceipt() const override { return false; }
    // Cash, cheque, card: TrsEnd's order.
    std::vector<fiscal::FpPayKind> PayOrder() const override;
    // Sends nothing.
    dravlink::Value RacunPlati(const dravlink::Decimal &nAmount) override;
    // The greeting, then the payments.
    bool RacunZatvori(const dravlink::Decimal &nGot, const dravlink::Decimal &nCek,
                      const dravlink::Decimal &nKre) override;

    int nError = 0;
    // nError of an exchange the device did not answer.
    static constexpr int NoReply = 31;
    // nError of a command the device refused (15h in place of its reply).
    static constexpr int Refused = 33;
    // nError of a command not done for want of paper, given up by the user.
    static constexpr int PaperGivenUp = 34;
    // nError of bytes the port did not send.
    static constexpr int NotSent = 35;

    // How long a reply may keep the device silent, and how long it may take in all
    // (a device that keeps sending fill bytes is given up too).
    long long silenceMs = 30'000;
    long long replyMs = 300'000;
    // After a reply the driver gave up on, how long the line must stay quiet
    // before the next operation's greeting goes on.
    long long settleMs = 1'000;

protected:
    int SEQ = 0;
    std::string Sys;
    std::string Dat;

    // Each true when the device's reply came; a silent device or a refusal has
    // been shown.
    bool Hello();
    bool Message(const std::string &cText);
    // False when the bytes did not go (nError 21 on a port not open, NotSent).
    bool Send(const std::string &bytes);
    bool Receive();
    bool Capture();
    void ErrDisplay();
    // Reads what comes until the line is quiet, the last reply giving the sequence.
    void Settle();

    // One sale line; an article the device does not know ("I") is defined with
    // its name, price and tax group. The unit is not used.
    bool TrsLine(int64_t nPlu, const std::string &cNaziv, const std::string &cJm, int64_t nTarifa,
                 const dravlink::Decimal &nCena, const dravlink::Decimal &nKol);
    bool TrsSub();
    // Cash "K", cheque "L", card "M", each only when above 0.
    bool TrsEnd(const dravlink::Decimal &nGot, const dravlink::Decimal &nCek, const dravlink::Decimal &nKre);

private:
    // What the device's state, asked after a command that prints failed, says.
    enum class Paper {
        In,        // paper was out and is in again: the command goes again
        InUnasked, // the command's reply said paper out, the state says it is in
        NotOut,    // the command failed for another reason
        GivenUp,   // the user gave the receipt up (PaperGivenUp)
        NoAnswer,
    };

    // The exchanges without a box; Message and the receipt's commands show
    // their failure (shown) unless the user gave the receipt up.
    bool exchange(const std::string &cText);
    bool shown(bool ok);
    // 05h: the device's state in Sys.
    bool enquire();
    // A command of a receipt, which prints: refused, or answered with the paper
    // out (the status field), it was not done; the device's state is asked and,
    // while its paper is out, the user (askForPaper); once paper is in the
    // command goes again. A refusal for another reason stays one (Refused).
    bool print(const std::string &cText);
    // saidOut: the command's own reply said the paper is out.
    Paper waitForPaper(bool saidOut);
    // The greeting; printing: that of a receipt, asking for paper as print does.
    bool greet(bool printing);
    bool payments(const dravlink::Decimal &nGot, const dravlink::Decimal &nCek, const dravlink::Decimal &nKre);

    struct Article
    {
        std::string naziv;
        std::string jm;
        int64_t tarifa = 0;
        dravlink::Decimal cena;
    };
    // The receipt under way.
    struct Receipt
    {
        std::map<int64_t, Article> articles; // by PLU, from the mirror
        bool linesSent = false;
        bool subtotal = false;
        dravlink::Decimal total; // the driver's own sum of the lines
        dravlink::Decimal paid;
        std::string dokId;
        // The device's own amount, from its subtotal reply.
        std::optional<dravlink::Decimal> deviceTotal;
        // The device's subtotal was not the bill's, or it refused or did not
        // answer a payment: the receipt was left for checking.
        bool leftForChecking = false;
        bool paying = false;
        bool payAnswered = false;
        bool closed = false;
    };

    bool readArticles(const std::string &cDokId);
    bool sendLine(int64_t nPlu, const dravlink::Decimal &nKol);
    std::optional<fiscal::FpReceiptState> receiptState();
    bool pay(const dravlink::Decimal &nGot, const dravlink::Decimal &nCek, const dravlink::Decimal &nKre);
    enum class Doubt { Subtotal, PaymentRefused, PaymentUnanswered };
    // Marks the receipt Incomplete with the device's amount where it gave one, and
    // says so.
    void leaveForChecking(Doubt doubt);

    Receipt m_receipt;
    // A reply the driver gave up on may still come.
    bool m_replyOwed = false;
};

// Offers "TFpSmart" in the program's driver table.
void registerSmartDrivers();

} // namespace kelvora::drivers
