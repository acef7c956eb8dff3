#pragma once

// TFpSmart: the driver of the Smart fiscal device on a serial port, speaking
// short text commands in the frames of smart_frame.h. Every operation begins
// with the greeting (05h, then "*SZZZi"). The device prints no header and has no
// state or turnover to ask: the receipt's amount is the driver's own sum of its
// lines, checked against the device's subtotal, and the device learns an
// article when it answers a sale line with "I".
//
// A receipt's command counts as done only on a reply of its own whose status
// is plainly well. Refused (15h), it was not done: the device's state is asked
// with 05h, the user while the paper is out, and the command goes again once
// the paper is in. Answered with any other status, it may have been done (the
// paper may have run out while it printed): the paper is waited for, then a
// sale line is settled by the device's subtotal, and a payment is never sent
// again; what cannot be told leaves the receipt for checking, saying what was
// sent. A reply that cannot be the request's own (another frame with it or
// before the next request, or the sequence value the request went with from a
// device that moves it) stops the receipt as out of step. Port errors,
// refusals and a device that does not answer are shown titled "Greska !".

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
    // nError of a reply that was not the request's own.
    static constexpr int OutOfStep = 36;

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
    // How a command of a receipt ended.
    enum class Sent {
        Done,         // answered, the status plainly well
        Refused,      // refused, not for want of paper: not done
        GivenUp,      // refused for want of paper, the receipt given up: not done
        StateUnknown, // refused, then the state not answered: not done
        Doubt,        // answered with another status: maybe done
        NoAnswer,     // no reply: maybe done
        OutOfStep,    // the reply was not its own: maybe done
    };
    // What the device's state, asked after a command that was not plainly done,
    // says.
    enum class Paper { In, NotOut, GivenUp, NoAnswer, OutOfStep };

    bool exchange(const std::string &cText);
    bool shown(bool ok);
    // 05h: the device's state in Sys.
    bool enquire();
    // A frame waiting unread within a receipt: the device answered something twice.
    bool outOfStep();
    bool framePending();
    // A command of a receipt; Sys and Dat hold its own reply.
    Sent print(const std::string &cText);
    // The same for a command that may go again whatever it did (the greeting,
    // the subtotal): sent again after a reply in doubt.
    Sent printAgain(const std::string &cText);
    // Asks the state (05h) and, while the paper is out, the user.
    Paper waitForPaper();
    void showFailure(Sent sent);
    // The greeting; printing: that of a receipt.
    bool greet(bool printing);
    Sent line(int64_t nPlu, const std::string &cNaziv, int64_t nTarifa, const dravlink::Decimal &nCena,
              const dravlink::Decimal &nKol);
    bool payments(const dravlink::Decimal &nGot, const dravlink::Decimal &nCek, const dravlink::Decimal &nKre);
    Sent paymentsSent(const dravlink::Decimal &nGot, const dravlink::Decimal &nCek, const dravlink::Decimal &nKre);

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
        // A command of the receipt may have been done: something may stand on the device.
        bool mayStand = false;
        bool subtotal = false;
        dravlink::Decimal total; // the driver's own sum of the lines sent
        dravlink::Decimal paid;
        std::string dokId;
        // The device's own amount, from its subtotal reply.
        std::optional<dravlink::Decimal> deviceTotal;
        // The payments sent, as the messages name them.
        std::string paymentsSent;
        // The receipt was left for checking and the user told.
        bool leftForChecking = false;
        bool paying = false;
        bool payAnswered = false;
        bool closed = false;
    };

    bool readArticles(const std::string &cDokId);
    bool sendLine(int64_t nPlu, const dravlink::Decimal &nKol);
    // The subtotal's command, its reply's data in Dat.
    Sent subtotal();
    // The device's subtotal after a command in doubt: no value when it gave no
    // readable amount.
    std::optional<dravlink::Decimal> askSubtotal();
    std::optional<fiscal::FpReceiptState> receiptState();
    bool pay(const dravlink::Decimal &nGot, const dravlink::Decimal &nCek, const dravlink::Decimal &nKre);
    // Marks the receipt Incomplete with what the device is known to hold
    // (device) and says why.
    void leaveForChecking(const std::string &device, const std::string &why);

    Receipt m_receipt;
    // A reply the driver gave up on may still come.
    bool m_replyOwed = false;
    // A receipt's commands are under way: a frame waiting unread is out of step.
    bool m_inReceipt = false;
    // The device moves its sequence value with every frame it answers; its
    // subtotal answers with data.
    bool m_seqMoves = false;
    bool m_subtotalHasData = false;
    // Of the last command: the device said its paper was out; the user gave the
    // receipt up at the paper question.
    bool m_paperSaid = false;
    bool m_gaveUp = false;
};

// Offers "TFpSmart" in the program's driver table.
void registerSmartDrivers();

} // namespace kelvora::drivers
