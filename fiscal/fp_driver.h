#pragma once

// The fiscal driver interface TFpDriver: the operations every fiscal device
// driver answers, and the fixed table of driver classes by name.
//
// A driver shows device errors itself and answers false or no value; no error
// crosses this interface. An operation a driver does not offer answers as the
// base class does: false, or no value.

#include "core/ttype.h"
#include "dravlink/date.h"
#include "dravlink/decimal.h"
#include "dravlink/value.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QWidget;

namespace kelvora::fiscal {

// The five construction arguments, in the order New takes them. The fiscal
// session fills them from the settings; no value means "none given", and a
// driver then uses its own default.
struct FpArgs
{
    dravlink::Value cFile;     // SysPos:Pos_File, folder of the device's own software
    dravlink::Value cIp;       // SysPos:Pos_Ip, network address
    dravlink::Value nPort;     // SysPos:Pos_Port, COM port number or TCP port
    dravlink::Value nSpeed;    // SysPos:Pos_Speed, serial speed in baud
    dravlink::Value lCyrillic; // not SysPos:Pos_Cp_Latin: the device prints Cyrillic
};

// The device's clock.
struct FpClock
{
    dravlink::Date date;
    std::string time; // "HH:MM:SS"
};

// The fiscal receipt on the device: whether one is open, and its amount so far.
struct FpReceiptState
{
    bool lOpen = false;
    dravlink::Decimal nAmount; // still to pay
    // The sum of its lines, when the device tells it.
    std::optional<dravlink::Decimal> nTotal;
};

// The kinds of payment a receipt can carry.
enum class FpPayKind { Cash, Cheque, Card };

// The window that receives the device's article memory (the device article list):
// its rows (Hs) and its progress bar (ProgBar).
class FpArticleWindow
{
public:
    virtual ~FpArticleWindow();

    // Owner of any window the driver opens meanwhile.
    virtual QWidget *window() = 0;
    // Hs: empties the rows, then one row per article with the columns
    // sifra (PLU number), naziv, tarifa (tax group number) and cena.
    virtual void clearRows() = 0;
    virtual void appendRow(const dravlink::NamedValues &row) = 0;
    // ProgBar: shown with the range 0 .. count, moved, hidden at the end.
    virtual void showProgress(int count) = 0;
    virtual void setProgress(int done) = 0;
    virtual void hideProgress() = 0;
};

// A fiscal driver. One object lives for one fiscal session: made (Init as New,
// then Create), opened, used by the session's work, closed and destroyed. The
// session owns it; the work receives it as an argument and keeps it in a member
// named Fp, never in a global.
class TFpDriver
{
public:
    TFpDriver();
    virtual ~TFpDriver();
    TFpDriver(const TFpDriver &) = delete;
    TFpDriver &operator=(const TFpDriver &) = delete;

    // The class name the driver table knows it by ("TFp600").
    virtual std::string className() const = 0;

    // Indicators, evaluated with true when a receive (send) begins and with false
    // when it ends. A do-nothing block once the driver is made, no value after Destroy.
    dravlink::Block SetRx;
    dravlink::Block SetTx;
    // True between a successful Open and the next Close.
    bool lConnected = false;

    // 1. Sent as New: stores the arguments and gives the indicators their
    //    do-nothing default. Talks to no device.
    virtual TFpDriver &Init(const FpArgs &args);
    // 2. Sent right after New, without arguments: an argument given replaces the
    //    one Init stored. Builds the driver's tables and writes its limits into
    //    SysApp (MaxKusurCek, MaxLength). Talks to no device.
    virtual TFpDriver &Create(const FpArgs &args = {});
    // 3. Releases the driver: the indicators become no value. Sent once at the end
    //    of every fiscal session, also after a failed Open.
    virtual void Destroy();
    // 4. Opens the channel; true when the device can be used.
    virtual bool Open();
    // 5. Closes the channel.
    virtual bool Close();
    // 6. The device's clock. A device without a clock answers with the two arguments.
    virtual std::optional<FpClock> Vreme(const dravlink::Date &dDate, const std::string &cTime);
    // 7. Feeds paper.
    virtual dravlink::Value Papir(int nLines);
    // 8. Shows two lines on the customer display.
    virtual dravlink::Value Poruka(const std::string &cLine1, const std::string &cLine2);
    // 9. Books cash put into (positive) or taken out of the till.
    virtual dravlink::Value Depozit(const dravlink::Decimal &nAmount);
    // 10. Runs a device report: "D" daily, "P" interim, "R" periodic from dFrom to
    //     dTo, "A" articles sold from dFrom to dTo; any other letter runs nothing.
    virtual dravlink::Value Izvestaj(QWidget *oWin, const std::string &cType,
                                     const dravlink::Date &dFrom = {}, const dravlink::Date &dTo = {});
    // The report of articles sold after the moment stampOd up to stampDo
    // ("yyyy-mm-dd hh:mm:ss"), the period between two daily closings. A driver
    // whose device keeps that report itself runs Izvestaj "A" with the two dates.
    virtual dravlink::Value IzvestajArtikala(QWidget *oWin, const std::string &stampOd, const std::string &stampDo);
    // 11., 12. Summer and winter time on the device's clock.
    virtual dravlink::Value Letnje();
    virtual dravlink::Value Zimsko();
    // 13. Opens the cash drawer.
    virtual dravlink::Value Fioka();
    // 14. Device status; used only by the drivers themselves.
    virtual dravlink::Value Status(const std::vector<dravlink::Value> &args = {});
    // 15. Programs a test article into the device; true when it was stored.
    virtual bool ArtikalTest();
    // 16. Deletes the article with this PLU number from the device; true when deleted.
    virtual bool ArtikalBrisi(int64_t nPlu);
    // 17. Reads the device's article memory into the window's rows.
    virtual dravlink::Value ArtikleCitaj(FpArticleWindow *oWin);
    // 18. Deletes all articles from the device.
    virtual dravlink::Value ArtikleBrisi();
    // 19. Issues the fiscal receipt of the receipt document cDokId, paid as oPay
    //     (Placanje); gives the record's pairs. oWin owns the driver's windows.
    virtual dravlink::Value Racun(QWidget *oWin, const std::string &cDokId, const TTypePtr &oPay);
    // 20. The receipt on the device; {false, 0} from a driver that cannot tell.
    virtual std::optional<FpReceiptState> RacunInfo();
    // 21. Pays the open receipt with nAmount in cash and closes it.
    virtual dravlink::Value RacunPlati(const dravlink::Decimal &nAmount);
    // 22. Prints the lines as a non-fiscal text.
    virtual dravlink::Value Tekst(const std::vector<std::string> &aLines);

    // Beyond the 22 operations, for the recovery of receipts (fiscal/fp_recovery.h):
    // The device's turnover: the sum of the payments it has taken since its last
    // daily closing; it moves when a receipt is paid. No value when the device
    // cannot tell or did not answer (the failure has been shown).
    virtual std::optional<dravlink::Decimal> Promet();
    // Pays the open receipt with these amounts, each only when above 0 (card,
    // cheque, cash), and closes it; true when the device took every message.
    virtual bool RacunZatvori(const dravlink::Decimal &nGot, const dravlink::Decimal &nCek,
                              const dravlink::Decimal &nKre);
    // True when the device gave no answer at all to the last exchange (switched
    // off, a broken line or connection). The driver has shown the communication
    // message then; the callers show nothing more about the same failure and
    // send nothing more that would only wait again. False from a driver that
    // cannot tell.
    virtual bool NoAnswer() const;
    // The order in which this driver sends a receipt's payments to its device;
    // what is still due on a receipt left open is paid in the same order.
    virtual std::vector<FpPayKind> PayOrder() const;
    // False for a device that cannot be asked whether it holds an open receipt.
    virtual bool CanTellOpenReceipt() const;
    // True when the device's confirmation that receipt dokId printed came after
    // the receipt was left (taken, so that it counts once). False from a driver
    // whose device gives no such word.
    virtual bool ConfirmedLate(const std::string &dokId);
    // True when the device's refusal of receipt dokId came after the receipt was
    // left (taken likewise). It tells that nothing of it printed only while the
    // device holds no open receipt. False from a driver whose device gives none.
    virtual bool RefusedLate(const std::string &dokId);

protected:
    // Evaluate SetTx and SetRx with lOn.
    void LedSend(bool lOn);
    void LedReceive(bool lOn);

    // The construction arguments as Init stored them and Create completed them.
    const FpArgs &args() const { return m_args; }

private:
    FpArgs m_args;
};

using FpDriverFactory = std::function<std::unique_ptr<TFpDriver>()>;

// The driver classes a build offers, by class name. Names are compared without
// regard to ASCII case; only the program's own code adds entries, so no name
// from the database can select anything else.
class FpDriverRegistry
{
public:
    // Offers a class under its name ("TFp600"); gives back the factory it replaces.
    FpDriverFactory add(std::string_view className, FpDriverFactory factory);
    void remove(std::string_view className);
    bool contains(std::string_view className) const;
    // A new, not yet initialised object of the class; nullptr for an unknown name.
    std::unique_ptr<TFpDriver> make(std::string_view className) const;
    // The names offered, as they were added.
    std::vector<std::string> classNames() const;

private:
    std::vector<std::pair<std::string, FpDriverFactory>> m_classes;
};

// The program's driver table, which the fiscal session makes drivers from.
FpDriverRegistry &fpDriverRegistry();

// Offers a class in the program's table for the life of the object and puts
// back what it replaced (tests).
class ScopedFpDriverClass
{
public:
    ScopedFpDriverClass(std::string className, FpDriverFactory factory);
    ~ScopedFpDriverClass();
    ScopedFpDriverClass(const ScopedFpDriverClass &) = delete;
    ScopedFpDriverClass &operator=(const ScopedFpDriverClass &) = delete;

private:
    std::string m_className;
    FpDriverFactory m_previous;
};

} // namespace kelvora::fiscal
