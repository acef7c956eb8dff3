#pragma once

// TFpTest: the fiscal driver of a till without a fiscal device (the setting
// Pos_Driver holds FpTest). Every operation that would talk to a device makes a
// simulated exchange (the send and receive indicators around two short pauses)
// and most then say in a message box what a device would have done. Its clock
// is the computer's and it never reports an open receipt, so a fiscal session
// with it always reaches its work. Its receipt keeps table fp_artikli, the
// mirror of the device's article memory, in step as a real driver's does, but
// prints nothing and sends, checks and corrects no payment.

#include "fiscal/fp_artsync.h"
#include "fiscal/fp_driver.h"

#include <string>

namespace kelvora::fiscal {

class TFpTest : public TFpDriver
{
public:
    std::string className() const override { return "TFpTest"; }

    // The arguments are ignored.
    TFpDriver &Init(const FpArgs &args) override;
    // The indicators become blocks that do nothing.
    TFpDriver &Create(const FpArgs &args = {}) override;
    bool Open() override;
    bool Close() override;
    // The arguments themselves; an empty date or time is the computer's.
    std::optional<FpClock> Vreme(const dravlink::Date &dDate, const std::string &cTime) override;
    dravlink::Value Papir(int nLines) override;
    dravlink::Value Poruka(const std::string &cLine1, const std::string &cLine2) override;
    dravlink::Value Depozit(const dravlink::Decimal &nAmount) override;
    // "D" also offers to empty fp_artikli.
    dravlink::Value Izvestaj(QWidget *oWin, const std::string &cType, const dravlink::Date &dFrom = {},
                             const dravlink::Date &dTo = {}) override;
    dravlink::Value Letnje() override;
    dravlink::Value Zimsko() override;
    dravlink::Value Fioka() override;
    dravlink::Value Status(const std::vector<dravlink::Value> &args = {}) override;
    bool ArtikalTest() override;
    // Nothing: the device article list keeps what it shows.
    dravlink::Value ArtikleCitaj(FpArticleWindow *oWin) override;
    // Empties fp_artikli.
    dravlink::Value ArtikleBrisi() override;
    // Brings fp_artikli in step with the receipt's articles and walks its sale
    // lines; the receipt counts as printed once every line could be sent. Gives
    // back oPay's pairs unchanged.
    dravlink::Value Racun(QWidget *oWin, const std::string &cDokId, const TTypePtr &oPay) override;
    std::optional<FpReceiptState> RacunInfo() override;
    dravlink::Value RacunPlati(const dravlink::Decimal &nAmount) override;
    // One message with every line, when there are any.
    dravlink::Value Tekst(const std::vector<std::string> &aLines) override;

    // The tax groups the simulated device knows (0 .. 9).
    static constexpr int TaxGroups = 10;

    // The pause of each half of a simulated exchange, in milliseconds.
    static constexpr int PauseMs = 30;

protected:
    // A simulated exchange: Send, then Receive.
    void Message();
    // The send (receive) indicator on, a pause, off.
    void Send();
    void Receive();
};

} // namespace kelvora::fiscal
