/*
 * Drives the fiscal printers of the FP-600 family by turning fiscal operations into numbered
 * device commands, whose replies are split into typed fields. Commands go through Message to the
 * framed device m_dev, which keeps the last reply, status and error; the helpers read those, so
 * they must run before the next command. Model differences come from m_model. Racun hands the
 * receipt steps to FpReceiptFlow as callbacks, and untilPaper repeats a command refused for want
 * of paper. Init comes first, then Create, which fills the letter and tax tables that text
 * conversion and article commands need.
 */
#include "drivers/fp600/tfp600.h"

#include "core/codepage.h"
#include "core/number_utils.h"
#include "core/tquery.h"
#include "dravlink/statements.h"
#include "drivers/fp600/fp600_tables.h"
#include "drivers/receipt/fp_receipt_flow.h"
#include "drivers/receipt/paper_wait.h"
#include "fiscal/dbizvestaj.h"
#include "platform/prompt.h"
#include "app/appsys.h"
#include "platform/device_wait.h"
#include "platform/kill_point.h"
#include "core/text_utils.h"

#include <QWidget>

#include <algorithm>
#include <memory>

namespace kelvora::drivers {

using dravlink::Decimal;
using dravlink::Value;
using fiscal::FpArgs;
using fiscal::FpClock;
using fiscal::FpReceiptState;
using fiscal::TFpDriver;
using framed::CP_852;
using framed::CP_FPR;
using framed::CP_FPR_CYR;
using framed::CP_FPR_LAT;

namespace {

using text::CrLf;

std::string trimmed(const std::string &text)
{
    return std::string(trimBlanks(text));
}

// The device errors of paper out: the receipt roll, and the control tape.
constexpr int PaperOutCode = 30;
constexpr int ControlTapeOutCode = 32;

bool isBlank(const std::string &text)
{
    return trimmed(text).empty();
}

// Field i (0-based) of an Extract result; 0 (false, "") when the reply had fewer.
Decimal numberAt(const std::vector<Value> &fields, size_t i)
{
    return i < fields.size() ? fields[i].toNumber() : Decimal(0);
}

bool logicalAt(const std::vector<Value> &fields, size_t i)
{
    return i < fields.size() && fields[i].toBool();
}

// The device reports money in hundredths: 12345 becomes 123.45. Values that are divided by 100
// elsewhere have the same origin.
Decimal dinars(const Decimal &hundredths)
{
    return (hundredths / 100).round(2);
}

// A type list for Extract with one letter repeated: letters(3, "N") gives N, N, N.
std::vector<std::string> letters(int count, const char *letter)
{
    return std::vector<std::string>(static_cast<size_t>(count), letter);
}

// DDMMYY of a date.
std::string sixDigits(const dravlink::Date &date)
{
    // The source is YYYYMMDD, so the parts are taken from the back: 20240307 gives 070324.
    const std::string dtos = date.toDtos();
    return dtos.substr(6, 2) + dtos.substr(4, 2) + dtos.substr(2, 2);
}

} // namespace

TFp600::TFp600()
    : TFp600(fp600::fp600Model())
{
}

TFp600::TFp600(const fp600::FamilyModel &model)
    : m_model(model)
    , m_dev(model.device)
{
    // The callbacks hold this driver's address, so they are valid only for this object: a copied
    // or moved driver would still light the lamps of the old one.
    m_dev.ledSend = [this](bool on) { LedSend(on); };
    m_dev.ledReceive = [this](bool on) { LedReceive(on); };
}

TFpDriver &TFp600::Init(const FpArgs &args)
{
    TFpDriver::Init(args);
    // Settings not given fall back to port 1, 19200 baud and the Latin page. Create later replaces
    // only those it is given itself.
    m_dev.nCom = args.nPort.isNil() ? 1 : static_cast<int>(args.nPort.toInt());
    m_dev.nBaud = args.nSpeed.isNil() ? 19200 : static_cast<long>(args.nSpeed.toInt());
    CpCyr = args.lCyrillic.isNil() ? false : args.lCyrillic.toBool();
    m_dev.lConnected = false;
    m_dev.lHs = m_model.hardwareHandshake;
    lConnected = false;
    m_dev.nSEQ = 31;
    // The tables stay empty until Create fills them. Until then PluAdd refuses any tax group,
    // because its upper limit is the size of aTar.
    aMap.clear();
    aTar.clear();
    return *this;
}

TFpDriver &TFp600::Create(const FpArgs &args)
{
    TFpDriver::Create(args);
    // A nil argument keeps what Init has set, so Create can follow Init with only the settings
    // that change.
    if (!args.nPort.isNil())
        m_dev.nCom = static_cast<int>(args.nPort.toInt());
    if (!args.nSpeed.isNil())
        m_dev.nBaud = static_cast<long>(args.nSpeed.toInt());
    if (!args.lCyrillic.isNil())
        CpCyr = args.lCyrillic.toBool();
    aMap = fp600::letterMap();
    aTar = fp600::taxLetters();
    SysApp()->set("MaxKusurCek", Decimal(m_model.maxKusurCek));
    SysApp()->set("MaxLength", Decimal(m_model.maxLength));
    // The administrator's setting; blank means the device's own default.
    operatorPassword = trimmed(SysPos()->get("Pos_Lozinka").toText());
    if (operatorPassword.empty())
        operatorPassword = m_model.defaultPassword;
    return *this;
}

void TFp600::Destroy()
{
    TFpDriver::Destroy();
    aMap.clear();
    aTar.clear();
}

bool TFp600::Open()
{
    const bool ok = m_dev.Open();
    // The connection flag is kept twice, here and in m_dev. It is copied after a failed attempt
    // too, so that both tell the same state.
    lConnected = m_dev.lConnected;
    return ok;
}

bool TFp600::Close()
{
    const bool ok = m_dev.Close();
    lConnected = m_dev.lConnected;
    return ok;
}

bool TFp600::Message(const std::string &cmd, const std::string &data)
{
    return m_dev.Message(cmd, data);
}

std::string TFp600::FormatTxt(const std::string &cText, std::string_view cFrom, std::string_view cTo,
                              std::string_view cCase) const
{
    return framed::formatText(cText, cFrom, cTo, cCase, aMap);
}

std::string TFp600::deviceText(const std::string &cText, std::string_view cCase) const
{
    // The text must be in code page 852. It is converted first and made safe for the frame last,
    // since the conversion yields the bytes that are actually sent.
    return framed::frameSafe(FormatTxt(cText, CP_852, CpCyr ? CP_FPR_CYR : CP_FPR_LAT, cCase));
}

// Clock --------------------------------------------------------------------

FpClock TFp600::GetClk()
{
    // A failed read gives an empty date and a placeholder time. dailyReport tests the date to tell
    // failure, so the date must stay empty here.
    if (Message("62")) {
        const std::vector<Value> fields = m_dev.Extract({"D", "T"}, " ");
        FpClock clock;
        clock.date = fields.size() > 0 ? fields[0].toDate() : dravlink::Date();
        clock.time = fields.size() > 1 ? fields[1].toText() : std::string();
        return clock;
    }
    return FpClock{dravlink::Date(), "__:__:__"};
}

std::optional<FpClock> TFp600::Vreme(const dravlink::Date &, const std::string &)
{
    // The date and time passed in play no part: this reads the device's clock and does not set it.
    return GetClk();
}

// Display, paper, drawer, summer and winter time -------------------------------

bool TFp600::LineFeed(int nLines)
{
    return Message("44", NTRIM(nLines) + ",1");
}

void TFp600::DspOut(const std::string &cLine1, const std::string &cLine2)
{
    // The display is blanked only when both lines are blank. If just one is, it is left out below
    // and only the other is sent.
    if (isBlank(cLine1 + cLine2)) {
        Message("33");
        if (m_model.displayReset)
            Message("63");
        return;
    }
    auto line = [this](const std::string &text) {
        // Padding to the 20 columns comes after the conversion, so the width is counted in the
        // characters the display receives.
        return framed::padText(framed::frameSafe(FormatTxt(text, CP_852, m_model.displayPage, "*")), 20);
    };
    if (!isBlank(cLine1))
        Message("47", line(cLine1));
    if (!isBlank(cLine2))
        Message("35", line(cLine2));
}

bool TFp600::OpnDrw()
{
    return Message("106");
}

bool TFp600::DstSet(const std::string &cMode)
{
    if (cMode == "summer")
        return Message("60", "1");
    if (cMode == "winter")
        return Message("60", "0");
    // An unknown mode sends nothing to the device.
    return false;
}

Value TFp600::Papir(int nLines)
{
    return LineFeed(nLines);
}

Value TFp600::Poruka(const std::string &cLine1, const std::string &cLine2)
{
    DspOut(cLine1, cLine2);
    return true;
}

Value TFp600::Fioka()
{
    return OpnDrw();
}

Value TFp600::Letnje()
{
    return DstSet("summer");
}

Value TFp600::Zimsko()
{
    return DstSet("winter");
}

// Status -------------------------------------------------------------------------

Value TFp600::Status(const std::vector<Value> &args)
{
    // Missing arguments count as 0. The bit comes from the status m_dev already holds; no new
    // status is requested here.
    const int byte = args.size() > 0 ? static_cast<int>(args[0].toInt()) : 0;
    const int bit = args.size() > 1 ? static_cast<int>(args[1].toInt()) : 0;
    return m_dev.Status(byte, bit);
}

bool TFp600::ProvDisplej()
{
    // True is the bad case, a display that is not connected: TrsHdr repeats its message for as
    // long as this holds.
    m_dev.GetStatus();
    return m_dev.Status(0, 3);
}

bool TFp600::ProvPapir()
{
    m_dev.GetStatus();
    return paperOut();
}

bool TFp600::paperOut() const
{
    // Looks only at the status m_dev holds. Callers need a fresh reply first, from GetStatus or
    // from the command whose refusal they are judging.
    return m_dev.Status(2, 0) || (m_model.controlTapeTest && m_dev.Status(2, 2));
}

namespace {

// While the driver asks for paper itself, the device's paper error needs no box:
// the user gets the one paper question.
class PaperAskedHere
{
public:
    // The old list is saved whole and put back by the destructor, so these objects can nest:
    // untilPaper holds one while waitForPaper makes another, and the inner one restores the outer
    // one's list, codes included.
    PaperAskedHere(framed::FramedDevice &dev, bool controlTape) : m_dev(dev), m_before(dev.ownStatusCodes)
    {
        m_dev.ownStatusCodes.push_back(PaperOutCode);
        if (controlTape)
            m_dev.ownStatusCodes.push_back(ControlTapeOutCode);
    }
    ~PaperAskedHere() { m_dev.ownStatusCodes = m_before; }
    // A copy would restore the list a second time, possibly after someone else had changed it.
    PaperAskedHere(const PaperAskedHere &) = delete;
    PaperAskedHere &operator=(const PaperAskedHere &) = delete;

private:
    framed::FramedDevice &m_dev;
    std::vector<int> m_before;
};

} // namespace

bool TFp600::waitForPaper()
{
    // One wait as the user sees it: a long one says what the device waits for.
    platform::DeviceWait wait(cp852("Fiskalni uređaj čeka papir"));
    const PaperAskedHere asked(m_dev, m_model.controlTapeTest);
    // Each round asks the device again. A yes from the user does not end the wait by itself; only
    // a status without paper out does. With paper in from the start, the first round returns and
    // no question appears.
    for (;;) {
        // A device that does not answer ends the wait: its error has been shown.
        if (!m_dev.GetStatus() && m_dev.nError != framed::DeviceStatusError)
            return false;
        if (!paperOut())
            return true;
        if (!paperAsked())
            return false;
    }
}

bool TFp600::paperAsked()
{
    // The device's paper boxes come before the question, also while a line's are held.
    m_dev.showHeldErrors();
    return askForPaper();
}

bool TFp600::refusedForPaper() const
{
    // Paper out must be the error the device reports: one it tests before
    // (a malformed command, say) is no reason to wait for paper.
    return m_dev.nError == framed::DeviceStatusError && paperOut()
           && (m_dev.nErrSub == PaperOutCode || (m_model.controlTapeTest && m_dev.nErrSub == ControlTapeOutCode));
}

bool TFp600::dataMessage(const std::string &cmd, const std::string &data)
{
    // The reply came whole: its data hold although the device reports paper out.
    return Message(cmd, data) || refusedForPaper();
}

bool TFp600::untilPaper(const std::function<bool()> &command)
{
    // The command may run several times, so it must be one that can be repeated after a refusal.
    // Its last Message must also be the one that decides its result, because refusedForPaper reads
    // the error that message left in m_dev.
    const PaperAskedHere asked(m_dev, m_model.controlTapeTest);
    // The first refusal goes through waitForPaper, which returns at once if the new status shows
    // paper. From the second on, paperAsked puts the question directly; otherwise a device that
    // refuses while its status looks good would be sent the same command in an endless loop.
    for (bool again = false;; again = true) {
        if (command())
            return true;
        // Refused for want of paper, the command was not done: it goes again once
        // paper is in. Any other refusal, or a receipt given up, ends it. Refused
        // again although the status said paper is in: the user is asked.
        if (!refusedForPaper() || !(again ? paperAsked() : waitForPaper()))
            return false;
    }
}

bool TFp600::sellLine(int64_t nPlu, const Decimal &nKol, bool waits)
{
    // Nothing to send, as with a quantity of 0 or a PLU below 1, counts as failure and not as a
    // line sold.
    const std::vector<std::string> parts = saleLines(nPlu, nKol);
    if (parts.empty())
        return false;
    // Each part has its own wait and its own repeats. If the second part of a split quantity is
    // refused for paper, only that part goes again and the first is not sold twice.
    for (const std::string &data : parts) {
        if (waits && !waitForPaper())
            return false;
        if (!untilPaper([&] { return Message("52", data); }))
            return false;
    }
    return true;
}

// Cash in and out, non-fiscal text ---------------------------------------------------

Value TFp600::Depozit(const Decimal &nAmount)
{
    // The sign is written separately from the absolute amount: 50 goes as "+50.00" and -50 as
    // "-50.00".
    const std::string sign = nAmount > 0 ? "+" : "-";
    if (Message("70", sign + NUMTOSTR(nAmount.abs(), 2))) {
        // Field 0 is the flag and is skipped. The three amounts after it are returned in dinars; a
        // failed command gives three zeros, so the caller always gets an array of three.
        const std::vector<Value> f = m_dev.Extract({"L", "N", "N", "N"});
        return Value::array({Value(numberAt(f, 1) / 100), Value(numberAt(f, 2) / 100), Value(numberAt(f, 3) / 100)});
    }
    return Value::array({Value(Decimal(0)), Value(Decimal(0)), Value(Decimal(0))});
}

Value TFp600::Tekst(const std::vector<std::string> &aLines)
{
    // Without lines the text receipt is not even opened. Otherwise "38" must come before the lines
    // and "39" after them.
    if (aLines.empty())
        return Value();
    Message("38");
    for (const std::string &line : aLines)
        Message("42", deviceText(line));
    Message("39");
    return Value();
}

// Reports ------------------------------------------------------------------------------

Value TFp600::Izvestaj(QWidget *, const std::string &cType, const dravlink::Date &dFrom, const dravlink::Date &dTo)
{
    // The dates matter only to the period report "R". An unknown type returns false without a
    // command.
    if (cType == "D")
        return DayRep();
    if (cType == "P")
        return InterSec();
    if (cType == "R")
        return PerRep(dFrom, dTo);
    if (cType == "A")
        return Message("111", "0");
    return false;
}

bool TFp600::InterSec()
{
    return Message("69", m_model.interimData);
}

bool TFp600::PerRep(const dravlink::Date &dFrom, const dravlink::Date &dTo)
{
    return Message("79", sixDigits(dFrom) + "," + sixDigits(dTo));
}

std::optional<std::array<Decimal, 3>> TFp600::paymentTotals()
{
    // Totals that came with a paper-out report are still used. An empty result means they could
    // not be read, which callers must keep apart from a day with totals of zero.
    if (!dataMessage(m_model.paymentsCmd, m_model.paymentsData))
        return std::nullopt;
    const std::vector<Value> f = m_dev.Extract(m_model.paymentsTypes);
    return std::array<Decimal, 3>{dinars(numberAt(f, m_model.cashField)), dinars(numberAt(f, m_model.cardField)),
                                  dinars(numberAt(f, m_model.chequeField))};
}

void TFp600::readPayments(const TTypePtr &record)
{
    // When the totals cannot be read, the record keeps the values it was created with.
    const auto totals = paymentTotals();
    if (!totals)
        return;
    record->set("Gotovina", (*totals)[0]);
    record->set("Kartica", (*totals)[1]);
    record->set("Cek", (*totals)[2]);
}

bool TFp600::closedAfterAll(const std::optional<Decimal> &reportsBefore, const TTypePtr &record)
{
    if (m_model.reportCounter) {
        // Without a count from before the closing there is nothing to compare with, so the closing
        // is taken as not done. With 41 before and 42 now it has happened; with 41 both times it
        // has not.
        if (!reportsBefore || !Message("64"))
            return false;
        const Decimal after = numberAt(m_dev.Extract(letters(10, "N")), 0);
        record->set("Broj", after);
        return after != *reportsBefore;
    }
    // Without a counter the day's payment totals tell: a closing sets them to zero.
    const Decimal before = record->get("Gotovina").toNumber() + record->get("Kartica").toNumber()
                           + record->get("Cek").toNumber();
    // A day that was already at zero proves nothing, so it is reported as not closed. With 700 in
    // all before and three zeros now, the closing has happened. Totals that cannot be read do not
    // count as zeros.
    const auto now = paymentTotals();
    return before != Decimal(0) && now && (*now)[0] == Decimal(0) && (*now)[1] == Decimal(0)
           && (*now)[2] == Decimal(0);
}

bool TFp600::dailyReport(bool numberFromClosing)
{
    TTypePtr record = fiscal::newIzvestajRecord();
    const FpClock clock = GetClk();
    // The clock is read before anything else, so a device that gives no date stops here, while the
    // day is still open.
    if (clock.date.isEmpty())
        return false;
    record->set("Datum", clock.date);
    record->set("Vreme", clock.time);
    // The payments must be read before command 69, since the closing sets the day's totals to
    // zero.
    readPayments(record);
    // The report counter before the closing: a closing whose reply is lost has
    // still happened when the counter moved (or, on a model without one, when
    // the day's totals went to zero).
    std::optional<Decimal> before;
    if (m_model.reportCounter && Message("64"))
        before = numberAt(m_dev.Extract(letters(10, "N")), 0);
    if (!Message("69", m_model.closingData)) {
        if (!closedAfterAll(before, record))
            return false;
        // Closed: the record keeps what was read before it.
        record->set("Iznos", record->get("Gotovina").toNumber() + record->get("Kartica").toNumber()
                                 + record->get("Cek").toNumber());
        fiscal::DBIZVESTAJ(record->GetData());
        return true;
    }
    // Field 0 is the report number, field 1 the total and fields 2 to 10 the tax groups 0 to 8, so
    // group 3 is read from field 5. This reply must be used before command 64 below replaces it.
    const std::vector<Value> closing = m_dev.Extract(letters(11, "N"));
    record->set("Iznos", dinars(numberAt(closing, 1)));
    for (int group = 0; group <= 8; ++group)
        record->set("T" + std::to_string(group), dinars(numberAt(closing, static_cast<size_t>(group) + 2)));
    // The number comes from the closing's own reply when the caller asks for it or the model has
    // no counter. Otherwise the counter is read again, now after the closing. If that read fails,
    // the report is still stored, without setting its number here.
    if (numberFromClosing || !m_model.reportCounter) {
        record->set("Broj", numberAt(closing, 0));
    } else if (Message("64")) {
        std::vector<std::string> types = letters(10, "N");
        types.push_back("D");
        record->set("Broj", numberAt(m_dev.Extract(types), 0));
    }
    fiscal::DBIZVESTAJ(record->GetData());
    return true;
}

bool TFp600::DayRep()
{
    return dailyReport(false);
}

bool TGpGaleb::DayRep()
{
    // Differs from the base only in the source of the report number: the closing's reply instead
    // of the counter.
    return dailyReport(true);
}

// Article memory ------------------------------------------------------------------------

bool TFp600::PluAdd(int64_t nPlu, const std::string &cNaziv, const std::string &, int64_t nTarifa,
                    const Decimal &nCena)
{
    // A tax group comes from the tax table; the device knows only its letters.
    if (nTarifa < 0 || nTarifa >= static_cast<int64_t>(aTar.size())) {
        platform::prompt().message(nullptr, "Paznja",
                              "Artikal " + trimmed(cNaziv) + " ima poresku grupu " + std::to_string(nTarifa)
                                  + " koju FP ne poznaje.");
        return false;
    }
    // The order decides what the width is counted on: the source text when it is cut first, the
    // converted text otherwise. The two can differ if the conversion changes the length.
    const std::string name = m_model.nameCutFirst
                                 ? deviceText(framed::padText(trimmed(cNaziv), m_model.nameWidth))
                                 : framed::padText(deviceText(trimmed(cNaziv)), m_model.nameWidth);
    // PLU 12 at 99.5 gives "P", the letter of its tax group, then "12,99.50," and the name. The
    // range test above is what makes the index into aTar valid.
    const std::string data = "P" + aTar[static_cast<size_t>(nTarifa)] + NUMTOSTR(Decimal(nPlu), 0) + ","
                             + NUMTOSTR(nCena, 2) + "," + name;
    Message("107", data);
    // The flag in the reply decides, not the result of Message. A reply without fields counts as a
    // refusal.
    return logicalAt(m_dev.Extract({"L"}), 0);
}

bool TFp600::PluPrc(int64_t nPlu, const Decimal &nCena)
{
    Message("107", "C" + NUMTOSTR(Decimal(nPlu), 0) + "," + NUMTOSTR(nCena, 2));
    return logicalAt(m_dev.Extract({"L"}), 0);
}

bool TFp600::PluDel(int64_t nPlu)
{
    Message("107", "D" + NUMTOSTR(Decimal(nPlu), 0));
    return logicalAt(m_dev.Extract({"L"}), 0);
}

size_t TFp600::articleFieldCount()
{
    // The type list must match that of readArticle. The count is of fields really present in the
    // reply, which PluGet uses on models whose flag it does not test.
    std::vector<std::string> types = {"L", "N", "C"};
    types.resize(m_model.articleFields - 1, "N");
    types.push_back("C");
    return m_dev.Extract(types).size();
}

TFp600::Article TFp600::readArticle()
{
    // flag, PLU, tax letter, price, numbers not used, the name last
    std::vector<std::string> types = {"L", "N", "C"};
    // The list is filled with "N" up to the last place, which is the name: with 6 fields it
    // becomes L, N, C, N, N, C.
    types.resize(m_model.articleFields - 1, "N");
    types.push_back("C");
    const std::vector<Value> f = m_dev.Extract(types);
    Article article;
    article.found = logicalAt(f, 0);
    article.plu = numberAt(f, 1).toInt64();
    if (f.size() > 2) {
        // The reverse of the lookup in PluAdd: the position of the letter is the tax group, and -1
        // marks a letter that is not in the table.
        const auto it = std::find(aTar.begin(), aTar.end(), f[2].toText());
        article.tarifa = it == aTar.end() ? -1 : static_cast<int>(it - aTar.begin());
    }
    article.cena = numberAt(f, 3);
    const size_t last = m_model.articleFields - 1;
    const std::string name = f.size() > last ? f[last].toText() : std::string();
    // The name comes back in code page 852 and always 30 wide, whatever name width the model uses
    // for writing.
    article.naziv = framed::padText(FormatTxt(name, CP_FPR, CP_852, "*"), 30);
    return article;
}

std::vector<Value> TFp600::PluGet(int64_t nPlu)
{
    if (!Message("107", "R" + NUMTOSTR(Decimal(nPlu), 0)))
        return {};
    // These models show a missing article by a shorter reply. Counting the fields sends no
    // command, so readArticle below still works on the same record.
    if (!m_model.pluGetTestsFlag && articleFieldCount() < m_model.articleFields)
        return {};
    const Article article = readArticle();
    if (m_model.pluGetTestsFlag && !article.found)
        return {};
    // The order is number, name, tax group, price. An empty list stands both for a failed read and
    // for an article not found.
    return {Value(article.plu), Value(article.naziv), Value(article.tarifa), Value(article.cena)};
}

bool TFp600::articleMissing(int64_t nPlu)
{
    // A refusal for paper has had its wait already.
    if (nPlu <= 0 || refusedForPaper() || !Message("107", "R" + NUMTOSTR(Decimal(nPlu), 0)))
        return false;
    // The record's flag "F" is no article under that number; anything else tells nothing.
    const std::string &record = m_dev.cRet;
    // The raw reply is tested because logicalAt also gives false for an empty one, which must not
    // pass for a missing article. "F" alone and "F,..." count as missing; "F12" does not.
    return record.starts_with('F') && (record.size() == 1 || record[1] == ',');
}

bool TFp600::ArtikalTest()
{
    const int64_t group = SysPos()->get("Kli_Obveznik").toBool() ? 3 : 0;
    // The number is the first of those PluDelAll leaves alone, so the test article survives a
    // deletion of all the others.
    return PluAdd(m_model.testPlu, "**** TEST ARTIKAL ****", "KOM", group, Decimal(1));
}

bool TFp600::ArtikalBrisi(int64_t nPlu)
{
    return PluDel(nPlu);
}

Value TFp600::ArtikleCitaj(fiscal::FpArticleWindow *oWin)
{
    if (!oWin)
        return Value();
    oWin->clearRows();
    if (!Message("107", "I"))
        return Value();
    // The third field sets the length of the progress bar only. The loop below ends by the flag of
    // the record, not by this number.
    const int maximum = static_cast<int>(numberAt(m_dev.Extract({"N", "N", "N"}), 2).toInt64());
    oWin->showProgress(maximum);
    int counter = 0;
    auto take = [&](const Article &article) {
        ++counter;
        oWin->setProgress(counter);
        oWin->appendRow({{"sifra", Value(article.plu)},
                         {"naziv", Value(article.naziv)},
                         {"tarifa", Value(article.tarifa)},
                         {"cena", Value(article.cena)}});
    };
    // "F" asks for the first article and "N" for the next. Each record must be parsed before the
    // next command replaces the reply. If a read fails midway, the rows taken so far stay in the
    // window.
    if (Message("107", "F")) {
        Article article = readArticle();
        while (article.found) {
            take(article);
            if (!Message("107", "N"))
                break;
            article = readArticle();
        }
    }
    oWin->hideProgress();
    return Value();
}

void TFp600::PluDelAll()
{
    // The numbers are collected first and deleted afterwards, so the device's walk from article to
    // article is not disturbed by deletions.
    std::vector<int64_t> plus;
    bool complete = false;
    if (Message("107", "I") && Message("107", "F")) {
        Article article = readArticle();
        for (;;) {
            if (!article.found) {
                // Only a record flagged as not found proves the end of the list. A command that
                // fails midway leaves the list incomplete, and the operation then cannot count as
                // a success.
                complete = true;
                break;
            }
            plus.push_back(article.plu);
            if (!Message("107", "N"))
                break;
            article = readArticle();
        }
    }
    bool allDeleted = complete;
    TQueryPtr remove = TQuery::New();
    remove->Query = std::string("delete from fp_artikli") + CrLf + "where plu=$PLU;\t" + CrLf;
    for (int64_t plu : plus) {
        // Numbers from the test article up are kept in the device. Skipping them does not make the
        // operation a failure.
        if (plu >= m_model.testPlu)
            continue;
        // The table row goes only after the device has deleted the article, so the table does not
        // lose one the device still holds.
        if (PluDel(plu)) {
            remove->set("PLU", Value(plu));
            dravlink::PGEXEC(Value(remove));
        } else {
            allDeleted = false;
        }
    }
    dravlink::PGEXEC(Value("delete from fp_artikli where plu is null;"));
    // The table is emptied only when the whole list was read and each deletion succeeded. A device
    // without articles also comes here: its first record ends the walk and there is nothing to
    // delete.
    if (allDeleted) {
        dravlink::PGEXEC(Value("delete from fp_artikli;"));
        platform::prompt().message(nullptr, "Obavestenje", "Svi artikli iz FP-a su obrisani.");
    } else {
        platform::prompt().message(nullptr, "Upozorenje",
                              std::string("Operacija brisanja artikala nije uspela.") + CrLf
                                  + "Postoji mogucnost kolizije artikala izmedju racunara i printera." + CrLf
                                  + "Odaberite iz Opcija (FP-artikli) i pokusajte da sredite problem.");
    }
}

Value TFp600::ArtikleBrisi()
{
    PluDelAll();
    return Value();
}

// Receipt commands ----------------------------------------------------------------------

void TFp600::SetAdv(const std::vector<std::string> &aLines)
{
    // Four lines at most, sent under the numbers 6 to 9: the first line goes as "6" followed by
    // its text. The lines must already be in the device's page, since only the frame is guarded
    // here.
    const size_t count = std::min<size_t>(aLines.size(), 4);
    for (size_t i = 0; i < count; ++i)
        Message("43", std::to_string(i + 6) + framed::frameSafe(aLines[i]));
}

bool TFp600::TrsHdr()
{
    // The password goes into the frame as it stands: digits only, of the device's length.
    if (operatorPassword.size() != m_model.passwordLength
        || operatorPassword.find_first_not_of("0123456789") != std::string::npos) {
        platform::prompt().message(nullptr, "Paznja !",
                              cp852("Lozinka operatera fiskalnog uređaja (postavka pos_lozinka) mora imati ")
                                  + std::to_string(m_model.passwordLength)
                                  + (m_model.passwordLength == 1 ? " cifru." : " cifre."));
        return false;
    }
    auto open = [this] { return Message("48", "1;" + operatorPassword + ",1"); };
    // Such a model goes straight to the opening command, but a refusal for paper is still waited
    // out and the command repeated.
    if (!m_model.openingChecks)
        return untilPaper(open);
    // There is no way out of this loop except a status that shows the display connected.
    while (ProvDisplej())
        platform::prompt().message(nullptr, "Paznja !",
                              std::string("Displej nije povezan !") + CrLf + CrLf
                                  + "Povezite displej kako bi prodaja bila moguca !");
    if (!waitForPaper())
        return false;
    // The result is not used: a drawer that does not open does not stop the sale.
    OpnDrw();
    return untilPaper(open);
}

std::vector<std::string> TFp600::saleLines(int64_t nPlu, const Decimal &nKol) const
{
    if (nPlu <= 0 || nKol.isZero())
        return {};
    std::string head = "S";
    // The minus belongs to all three forms; the plus is written only by Signed. The quantity that
    // follows is therefore always absolute.
    if (nKol.isNegative())
        head += "-";
    else if (m_model.quantity == fp600::QuantityForm::Signed)
        head += "+";
    head += NTRIM(Decimal(nPlu));
    if (m_model.quantity != fp600::QuantityForm::SplitAtTen) {
        // Only plus 1 goes without a quantity. For PLU 12, Plain gives "S12" for 1, "S12*2.500"
        // for 2.5 and "S-12*1.000" for -1; Signed gives "S+12" for 1.
        if (nKol == Decimal(1))
            return {head};
        return {head + "*" + NUMTOSTR(nKol.abs(), 3)};
    }
    // Whole thousandths: the units from 10 on go in one line, the rest in a second.
    const int64_t thousandths = (nKol.abs() * 1000).round(0).toInt64();
    if (thousandths == 1000)
        return {head};
    if (thousandths < 10000)
        return {head + "*" + NUMTOSTR(Decimal(thousandths) / 1000, 3)};
    std::vector<std::string> lines = {head + "*" + std::to_string(thousandths / 1000)};
    if (thousandths % 1000 > 0)
        lines.push_back(head + "*" + NUMTOSTR(Decimal(thousandths % 1000) / 1000, 3));
    return lines;
}

bool TFp600::TrsLine(int64_t nPlu, const Decimal &nKol)
{
    // Starts as false so that an item without sale lines reports failure. Unlike sellLine, this
    // sends each part once and does not wait for paper.
    bool ok = false;
    for (const std::string &data : saleLines(nPlu, nKol)) {
        ok = Message("52", data);
        // A refused first part is not followed by the rest.
        if (!ok)
            break;
    }
    return ok;
}

std::optional<FpReceiptState> TFp600::TrsInfo()
{
    // A reply that reports paper out without its data did not answer the
    // question: it is asked again once paper is in.
    if (!untilPaper([this] { return Message("76", "T") || (refusedForPaper() && !m_dev.cRet.empty()); }))
        return std::nullopt;
    const std::vector<Value> f = m_dev.Extract({"L", "N", "N", "N"});
    // Field 3 is taken off field 2 for the first amount, and the second is field 2 itself: 150000
    // and 50000 give 1000 and 1500 dinars.
    return FpReceiptState{logicalAt(f, 0), (numberAt(f, 2) - numberAt(f, 3)) / 100, numberAt(f, 2) / 100};
}

Decimal TFp600::TrsSub()
{
    if (!Message("51", "1"))
        return Decimal(0);
    // A failed command also gives 0, so the caller cannot tell it from a subtotal of zero.
    return dinars(numberAt(m_dev.Extract(letters(10, "N")), 0));
}

bool TFp600::TrsEnd(const Decimal &nGot, const Decimal &nCek, const Decimal &nKre)
{
    // A payment below zero would take money back from a receipt: never sent.
    if (nGot.isNegative() || nCek.isNegative() || nKre.isNegative()) {
        platform::prompt().message(nullptr, "Paznja !", cp852("Negativno plaćanje se ne šalje fiskalnom uređaju."));
        return false;
    }
    bool ok = true;
    // An amount of 0 is not sent, and after a refusal nothing more goes out. Each payment is
    // repeated on its own when paper was missing, so those already accepted are not sent twice.
    auto pay = [&](const char *letter, const Decimal &amount) {
        if (ok && amount > 0)
            ok = untilPaper([&] { return Message("53", std::string(letter) + m_model.paymentSign + NUMTOSTR(amount, 2)); });
    };
    // The letters tie to the arguments as D for nKre, C for nCek and P for nGot, and they are sent
    // in the reverse of the argument order.
    pay("D", nKre);
    pay("C", nCek);
    pay("P", nGot);
    platform::killPoint("paid");
    // The receipt is closed only when each payment was accepted. With all three amounts at 0, this
    // is the only command sent.
    if (ok)
        ok = untilPaper([this] { return Message("56"); });
    return ok;
}

std::optional<FpReceiptState> TFp600::RacunInfo()
{
    return TrsInfo();
}

Value TFp600::RacunPlati(const Decimal &nAmount)
{
    // Closes the receipt as well, because TrsEnd follows the payment with the closing command.
    return TrsEnd(nAmount, Decimal(0), Decimal(0));
}

bool TFp600::RacunZatvori(const Decimal &nGot, const Decimal &nCek, const Decimal &nKre)
{
    return TrsEnd(nGot, nCek, nKre);
}

std::optional<Decimal> TFp600::Promet()
{
    const auto totals = paymentTotals();
    // Unreadable totals give no value rather than 0, so they are not mistaken for a day without
    // turnover.
    if (!totals)
        return std::nullopt;
    return (*totals)[0] + (*totals)[1] + (*totals)[2];
}

Value TFp600::Racun(QWidget *oWin, const std::string &cDokId, const TTypePtr &oPay)
{
    FpReceiptDevice device;
    device.driver = this;
    // The sale line's "-" form.
    device.negativeLines = true;
    device.articles.add = [this](int64_t plu, const std::string &naziv, const std::string &jm, int64_t tarifa,
                                 const Decimal &cena) { return PluAdd(plu, naziv, jm, tarifa, cena); };
    device.articles.price = [this](int64_t plu, const Decimal &cena) { return PluPrc(plu, cena); };
    // The count comes from the table that Create fills, so Create must have run before a receipt
    // is made.
    device.taxGroups = static_cast<int>(aTar.size());
    device.turnover = [this] { return Promet(); };
    device.header = [this, cDokId] {
        if (m_model.surnameCase.empty())
            return;
        // Padding to 12 keeps the cuts below inside the text even for a short id: "001002000123"
        // is printed as 001.002.000123.
        const std::string key = framed::padText(cDokId, 12);
        SetAdv({deviceText(trimmed(SysUsr()->get("Ime").toText()), "F") + " "
                    + deviceText(trimmed(SysUsr()->get("Prezime").toText()), m_model.surnameCase),
                key.substr(0, 3) + "." + key.substr(3, 3) + "." + key.substr(6, 6)});
    };
    // A model that waits for paper does so before the opening, each line and the payments.
    const bool waits = m_model.paperWaits;
    // Waiting here covers models whose TrsHdr skips its own checks. A wait that is given up stops
    // the opening before any command of TrsHdr is sent.
    device.open = [this, waits] { return (!waits || waitForPaper()) && TrsHdr(); };
    device.line = [this, waits](int64_t plu, const Decimal &kol) { return sellLine(plu, kol, waits); };
    // Models tell an article they do not hold by different status bits: the
    // device is asked instead.
    device.articleMissing = [this](int64_t plu) { return articleMissing(plu); };
    device.holdErrors = [this] { m_dev.holdErrors(); };
    device.releaseErrors = [this](bool show) { m_dev.releaseErrors(show); };
    device.state = [this] { return TrsInfo(); };
    // One wait stands before all the payments; paper that runs out between them is handled by
    // untilPaper inside TrsEnd.
    device.pay = [this, waits](const Decimal &got, const Decimal &cek, const Decimal &kre) {
        return (!waits || waitForPaper()) && TrsEnd(got, cek, kre);
    };
    device.noAnswer = [this] { return NoAnswer(); };
    return FpReceiptFlow(oWin, cDokId, oPay, device);
}

bool TFp600::NoAnswer() const
{
    // Tells silence from a refusal: after a refusal the device has replied, while without an
    // answer it is unknown whether the command was carried out.
    return m_dev.nError == framed::NoAnswer;
}

void registerFp600Drivers()
{
    // Each entry makes a new driver on demand, found by the name given here, so the names must
    // match those used to ask the registry for a driver.
    fiscal::fpDriverRegistry().add("TFp600", [] { return std::make_unique<TFp600>(); });
    fiscal::fpDriverRegistry().add("TGpGaleb", [] { return std::make_unique<TGpGaleb>(); });
    fiscal::fpDriverRegistry().add("TFpGaleb", [] { return std::make_unique<TFpGaleb>(); });
    fiscal::fpDriverRegistry().add("TFpDp25", [] { return std::make_unique<TFpDp25>(); });
}

} // namespace kelvora::drivers
