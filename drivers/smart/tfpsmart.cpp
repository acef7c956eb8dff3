#include "drivers/smart/tfpsmart.h"

#include "app/appsys.h"
#include "core/codepage.h"
#include "core/number_utils.h"
#include "core/text_utils.h"
#include "core/tquery.h"
#include "dravlink/statements.h"
#include "dravlink/tresult.h"
#include "drivers/receipt/fp_receipt_flow.h"
#include "drivers/receipt/paper_wait.h"
#include "drivers/smart/smart_frame.h"
#include "fiscal/fp_artsync.h"
#include "fiscal/fp_state.h"
#include "platform/prompt.h"
#include "platform/clock.h"
#include "platform/device_wait.h"
#include "platform/serial_port.h"

#include <memory>

namespace kelvora::drivers {

using dravlink::Decimal;
using dravlink::Value;
using fiscal::FpArgs;
using fiscal::FpClock;
using fiscal::FpReceiptState;
using fiscal::TFpDriver;
namespace com = kelvora::platform;

namespace {

const char *const Paznja = "Paznja";

// What the device sends in place of a reply to a command it refuses, and how
// long the line must stay quiet after it before it counts as the refusal.
constexpr char RefusalByte = '\x15';
constexpr long long RefusalQuietMs = 300;

// The device's tax groups are 0 .. 9.
constexpr int TaxGroups = 10;

// A mirror row whose price the bill changed takes the next free number, so that
// the device learns the article anew with the bill's price when it is sold
// (the device is never told a new price of a number it knows).
bool renumber(int64_t plu)
{
    TQueryPtr update = TQuery::New();
    update->Query = "update fp_artikli set plu=(select max(plu) from fp_artikli where plu is not null)+1 "
                    "where plu=$PLU;";
    update->set("PLU", Value(plu));
    return dravlink::PGEXEC(Value(update));
}

} // namespace

// Construction and port ---------------------------------------------------------

namespace {

// The line until the arguments say otherwise.
constexpr framed::SerialLine SmartLine{.nBaud = 9600};

} // namespace

TFpSmart::TFpSmart()
    : SerialLine(SmartLine)
{
}

TFpDriver &TFpSmart::Init(const FpArgs &args)
{
    TFpDriver::Init(args);
    framed::resetLine(*this, SmartLine, args);
    lConnected = false;
    nError = 0;
    SEQ = 0;
    Sys.clear();
    Dat.clear();
    return *this;
}

TFpDriver &TFpSmart::Create(const FpArgs &args)
{
    TFpDriver::Create(args);
    framed::takePortArgs(*this, args);
    return *this;
}

bool TFpSmart::Open()
{
    // Nothing is flushed here: each request flushes the input before it is sent.
    return framed::openPort(*this, {.readWaitMs = 500, .flush = false}, lConnected, nError, [this] { ErrDisplay(); });
}

bool TFpSmart::Close()
{
    return framed::closePort(nCom, lConnected, nError, [this] { ErrDisplay(); });
}

void TFpSmart::ErrDisplay()
{
    std::string text;
    switch (nError) {
    case 11: text = cp852("COM port je već otvoren."); break;
    case 12: text = cp852("COM port se nemože otvoriti."); break;
    case 13: text = cp852("COM port se nemože inicirati."); break;
    case 21: text = "COM port nije otvoren."; break;
    case 22: text = cp852("COM port se nemože zatvoriti."); break;
    case NoReply: text = cp852("Uređaj se ne odaziva."); break;
    case 32: text = cp852("Poruka za uređaj je preduga."); break;
    case Refused: text = cp852("Uređaj je odbio komandu."); break;
    case NotSent: text = cp852("Podaci nisu poslati uređaju."); break;
    default: return;
    }
    platform::prompt().message(nullptr, "Greska !", text);
}

// Exchange ---------------------------------------------------------------------------

bool TFpSmart::Send(const std::string &bytes)
{
    // A late reply to an earlier command must never pass for this one's.
    com::COM_FLUSH(nCom);
    LedSend(true);
    const bool sent = com::COM_SEND(nCom, bytes);
    LedSend(false);
    // Bytes that never left are no reason to wait for the device, nor to say it
    // does not answer.
    if (!sent)
        nError = lConnected ? NotSent : framed::PortNotOpen;
    return sent;
}

bool TFpSmart::Receive()
{
    LedReceive(true);
    const bool ok = Capture();
    LedReceive(false);
    return ok;
}

bool TFpSmart::Capture()
{
    platform::Clock &clock = platform::currentClock();
    const platform::DeviceWait wait(platform::FiscalReplyWaitText);
    const auto started = clock.now();
    auto lastByte = started;
    std::string collected;
    for (;;) {
        const std::string bytes = framed::readPort(nCom);
        if (!bytes.empty()) {
            collected += bytes;
            lastByte = clock.now();
        }
        // 15h in place of a reply: the device refused the command, unless a frame
        // follows soon (then the 15h was an earlier command's, come after the flush).
        if (const size_t first = collected.find_first_not_of(std::string{smart::Bell, smart::Sync});
            first != std::string::npos && collected[first] == RefusalByte) {
            if (const size_t frame = collected.find(smart::FrameStart, first); frame != std::string::npos) {
                collected.erase(0, frame);
            } else if (clock.elapsedMs(lastByte) >= RefusalQuietMs) {
                Sys.clear();
                Dat.clear();
                nError = Refused;
                return false;
            } else {
                continue;
            }
        }
        if (!bytes.empty()) {
            if (const std::optional<smart::Reply> reply = smart::readReply(collected)) {
                if (reply->seq)
                    SEQ = *reply->seq;
                Sys = reply->status;
                Dat = reply->data;
                return true;
            }
        }
        if (clock.elapsedMs(lastByte) >= silenceMs || clock.elapsedMs(started) >= replyMs) {
            Sys.clear();
            Dat.clear();
            nError = NoReply;
            m_replyOwed = true;
            return false;
        }
    }
}

bool TFpSmart::Message(const std::string &cText)
{
    return shown(exchange(cText));
}

bool TFpSmart::exchange(const std::string &cText)
{
    nError = 0;
    const std::optional<std::string> frame = smart::packFrame(SEQ, cText);
    if (!frame) {
        nError = 32;
        return false;
    }
    return Send(*frame) && Receive();
}

bool TFpSmart::shown(bool ok)
{
    if (!ok && nError != PaperGivenUp)
        ErrDisplay();
    return ok;
}

bool TFpSmart::enquire()
{
    nError = 0;
    return Send(std::string(1, smart::Enquiry)) && Receive();
}

bool TFpSmart::print(const std::string &cText)
{
    // A reply that said the paper was out although the device's state then said
    // it was in: the command goes again once without a question, then the user
    // is asked.
    bool resentUnasked = false;
    for (;;) {
        const bool answered = exchange(cText);
        if (answered && !smart::paperOut(Sys))
            return true;
        if (!answered && nError != Refused)
            return false;
        // Refused, or not done for want of paper: the device's state says why.
        const Paper paper = waitForPaper(answered && !resentUnasked);
        if (paper == Paper::In) {
            resentUnasked = false;
            continue;
        }
        if (paper == Paper::InUnasked) {
            resentUnasked = true;
            continue;
        }
        if (paper == Paper::NotOut)
            nError = Refused;
        return false;
    }
}

TFpSmart::Paper TFpSmart::waitForPaper(bool saidOut)
{
    for (bool asked = false;; asked = true) {
        if (!enquire())
            return Paper::NoAnswer;
        if (!smart::paperOut(Sys))
            return asked ? Paper::In : saidOut ? Paper::InUnasked : Paper::NotOut;
        if (!askForPaper()) {
            nError = PaperGivenUp;
            return Paper::GivenUp;
        }
    }
}

void TFpSmart::Settle()
{
    platform::Clock &clock = platform::currentClock();
    const auto started = clock.now();
    auto lastByte = started;
    std::string collected;
    while (clock.elapsedMs(lastByte) < settleMs && clock.elapsedMs(started) < replyMs) {
        const std::string bytes = framed::readPort(nCom);
        if (bytes.empty())
            continue;
        collected += bytes;
        lastByte = clock.now();
        for (size_t end = collected.find(smart::FrameEnd); end != std::string::npos;
             end = collected.find(smart::FrameEnd)) {
            if (const std::optional<smart::Reply> reply = smart::readReply(collected); reply && reply->seq)
                SEQ = *reply->seq;
            collected.erase(0, end + 1);
        }
    }
}

bool TFpSmart::Hello()
{
    return greet(false);
}

bool TFpSmart::greet(bool printing)
{
    if (!enquire())
        return shown(false);
    // A reply given up on earlier may come now, around the greeting's: were it
    // taken for the answer to the next command, every later one would be out of
    // step and a command the device refused would pass for taken.
    if (m_replyOwed) {
        Settle();
        m_replyOwed = false;
    }
    return printing ? shown(print("*SZZZi")) : Message("*SZZZi");
}

// Operations the device does not offer -------------------------------------------------

Value TFpSmart::Papir(int)
{
    return true;
}

Value TFpSmart::Poruka(const std::string &, const std::string &)
{
    return true;
}

Value TFpSmart::Depozit(const Decimal &)
{
    return true;
}

Value TFpSmart::Letnje()
{
    return true;
}

Value TFpSmart::Zimsko()
{
    return true;
}

Value TFpSmart::Status(const std::vector<Value> &)
{
    return true;
}

bool TFpSmart::ArtikalTest()
{
    return true;
}

bool TFpSmart::ArtikalBrisi(int64_t)
{
    return true;
}

Value TFpSmart::ArtikleCitaj(fiscal::FpArticleWindow *)
{
    return Value();
}

Value TFpSmart::ArtikleBrisi()
{
    return true;
}

// Clock, reports, drawer -------------------------------------------------------------

std::optional<FpClock> TFpSmart::Vreme(const dravlink::Date &dDate, const std::string &cTime)
{
    const ComputerTime now = computerTime();
    return FpClock{dDate.isEmpty() ? now.date : dDate, cTime.empty() ? now.time : cTime};
}

Value TFpSmart::Izvestaj(QWidget *, const std::string &cType, const dravlink::Date &, const dravlink::Date &)
{
    if (cType == "D")
        return Hello() && Message("*SkKi");
    if (cType == "P")
        return Hello() && Message("*SjKi");
    if (cType == "R")
        platform::prompt().message(nullptr, Paznja, "Nije podrzano.");
    else if (cType == "A")
        platform::prompt().message(nullptr, Paznja, "Izvestaj artikala nije podrzan.");
    return true;
}

Value TFpSmart::Fioka()
{
    return Hello() && Message("*SK");
}

// Receipt -----------------------------------------------------------------------------

bool TFpSmart::TrsLine(int64_t nPlu, const std::string &cNaziv, const std::string &, int64_t nTarifa,
                       const Decimal &nCena, const Decimal &nKol)
{
    // Checked before the line goes: the device may ask for the definition.
    const std::optional<std::string> price = smart::priceField(nCena);
    if (!price || nTarifa < 0 || nTarifa >= TaxGroups)
        return false;
    if (!print("*S" + smart::quantityField(nKol) + "A" + std::to_string(nPlu) + "R"))
        return shown(false);
    if (Dat.starts_with('I'))
        return shown(print(smart::nameField(cNaziv) + *price + "A" + std::to_string(nTarifa) + "0000"));
    return true;
}

bool TFpSmart::TrsSub()
{
    return shown(print("*SQ"));
}

bool TFpSmart::TrsEnd(const Decimal &nGot, const Decimal &nCek, const Decimal &nKre)
{
    return shown(payments(nGot, nCek, nKre));
}

bool TFpSmart::payments(const Decimal &nGot, const Decimal &nCek, const Decimal &nKre)
{
    const std::pair<const Decimal *, char> kinds[] = {{&nGot, 'K'}, {&nCek, 'L'}, {&nKre, 'M'}};
    for (const auto &[amount, letter] : kinds)
        if (*amount > 0 && !print("*S" + smart::amountField(*amount) + letter))
            return false;
    return true;
}

bool TFpSmart::readArticles(const std::string &cDokId)
{
    m_receipt.articles.clear();
    dravlink::TResultPtr rows =
        dravlink::PGUSE(Value(fiscal::fpArtSyncQuery(fiscal::FpArtSyncStatement::SaleLines, cDokId)));
    if (!rows)
        return false;
    const bool ok = rows->resultStatus() == 2;
    std::string unpriced;
    for (rows->GoTop(); ok && !rows->Eof(); rows->Skip()) {
        const int64_t plu = rows->Get(Value("plu")).toInt();
        if (plu <= 0)
            continue;
        const Article article{rows->Get(Value("naziv")).toText(), rows->Get(Value("jm")).toText(),
                              rows->Get(Value("tarifa")).toInt(), rows->Get(Value("cena")).toNumber()};
        // The device may ask for any article's price: one it cannot take stops the
        // receipt before anything of it is sent.
        if (unpriced.empty() && !smart::priceField(article.cena))
            unpriced = smart::nameField(article.naziv);
        m_receipt.articles[plu] = article;
    }
    dravlink::PGCLOSE(rows);
    if (ok && !unpriced.empty()) {
        platform::prompt().message(nullptr, "Paznja !", "Cena artikla " + unpriced + cp852(" se ne može poslati fiskalnom uređaju."));
        return false;
    }
    return ok;
}

bool TFpSmart::sendLine(int64_t nPlu, const Decimal &nKol)
{
    const auto it = m_receipt.articles.find(nPlu);
    if (it == m_receipt.articles.end())
        return false;
    const Article &article = it->second;
    const Decimal kol = nKol.round(3);
    m_receipt.linesSent = true;
    m_receipt.total += (kol * article.cena).round(2);
    return TrsLine(nPlu, article.naziv, article.jm, article.tarifa, article.cena, kol);
}

std::optional<FpReceiptState> TFpSmart::receiptState()
{
    Receipt &r = m_receipt;
    if (!r.linesSent)
        return FpReceiptState{false, Decimal(0), std::nullopt};
    if (r.leftForChecking)
        return std::nullopt;
    if (r.paying) {
        // The device closes the receipt once its payments cover it; a payment it
        // did not answer leaves that unknown.
        if (!r.payAnswered)
            return std::nullopt;
        return FpReceiptState{!r.closed, r.closed ? Decimal(0) : r.total - r.paid, r.total};
    }
    // The subtotal is the last word before the payments: a device that does not
    // answer it gets none.
    if (!r.subtotal) {
        if (!TrsSub())
            return std::nullopt;
        r.subtotal = true;
        // A device that counts another amount than the bill's (a line it did not
        // sell, a receipt closed with its own key in between) holds no receipt of
        // this bill: it is not paid, and is left for the administrator.
        r.deviceTotal = smart::subtotalAmount(Dat);
        if (r.deviceTotal && *r.deviceTotal != r.total)
            leaveForChecking(Doubt::Subtotal);
    }
    if (r.leftForChecking)
        return std::nullopt;
    return FpReceiptState{true, r.total, r.total};
}

void TFpSmart::leaveForChecking(Doubt doubt)
{
    Receipt &r = m_receipt;
    r.leftForChecking = true;
    const std::string counted = r.deviceTotal ? cp852("obračunao ") + NUMTOSTR(*r.deviceTotal, 2) : std::string();
    std::string device;
    std::string why;
    switch (doubt) {
    case Doubt::Subtotal:
        device = cp852("uređaj ") + counted;
        why = cp852(" nije odštampan kako je naplaćen: fiskalni uređaj je ") + counted + ".";
        break;
    case Doubt::PaymentRefused:
        device = cp852("plaćanje odbijeno") + (counted.empty() ? std::string() : cp852(", uređaj ") + counted);
        why = cp852(" nije odštampan kako je naplaćen: fiskalni uređaj je odbio plaćanje")
              + (counted.empty() ? std::string() : " (" + counted + ")") + ".";
        break;
    case Doubt::PaymentUnanswered:
        device = cp852("plaćanje bez odgovora uređaja");
        why = cp852(": fiskalni uređaj nije odgovorio na plaćanje; nije poznato da li je plaćanje primio i "
                    "isečak odštampao.");
        break;
    }
    const std::string text = cp852("Fiskalni račun za račun ") + r.dokId + " (" + NUMTOSTR(r.total, 2) + ")" + why
                             + text::CrLf + cp852("Račun je označen za proveru. Obavestite administratora.");
    fiscal::fpMarkIncomplete(r.dokId, device, text);
    platform::prompt().message(nullptr, "Paznja !", text);
}

bool TFpSmart::pay(const Decimal &nGot, const Decimal &nCek, const Decimal &nKre)
{
    m_receipt.paying = true;
    if (payments(nGot, nCek, nKre)) {
        m_receipt.payAnswered = true;
        m_receipt.paid = nGot + nCek + nKre;
        m_receipt.closed = m_receipt.paid > 0 && m_receipt.paid >= m_receipt.total;
        return true;
    }
    // A payment the device did not answer may have been taken, one it refused
    // (or that waited for paper in vain) was not: either way the receipt is not
    // as billed, and one message says what is known.
    if (nError == NoReply) {
        leaveForChecking(Doubt::PaymentUnanswered);
        return false;
    }
    shown(false);
    if (nError == Refused || nError == PaperGivenUp)
        leaveForChecking(Doubt::PaymentRefused);
    return false;
}

Value TFpSmart::Racun(QWidget *oWin, const std::string &cDokId, const TTypePtr &oPay)
{
    m_receipt = Receipt();
    m_receipt.dokId = cDokId;
    FpReceiptDevice device;
    device.driver = this;
    // New articles are numbered in the mirror only: the device asks for each when
    // it is first sold.
    device.articles.add = [](int64_t, const std::string &, const std::string &, int64_t, const Decimal &) {
        return true;
    };
    device.articles.price = [](int64_t plu, const Decimal &) { return renumber(plu); };
    device.taxGroups = TaxGroups;
    // No turnover: a receipt cut short is never taken for one that did not print.
    device.header = [] {};
    device.open = [this, cDokId] { return readArticles(cDokId) && greet(true); };
    device.line = [this](int64_t plu, const Decimal &kol) { return sendLine(plu, kol); };
    device.state = [this] { return receiptState(); };
    device.pay = [this](const Decimal &got, const Decimal &cek, const Decimal &kre) { return pay(got, cek, kre); };
    // A receipt left for checking has been said all about: the receipt stops
    // without a message of its own and without asking the device again.
    device.noAnswer = [this] { return m_receipt.leftForChecking; };
    const Value result = FpReceiptFlow(oWin, cDokId, oPay, device);
    m_receipt = Receipt();
    return result;
}

std::optional<FpReceiptState> TFpSmart::RacunInfo()
{
    return FpReceiptState{false, Decimal(0), std::nullopt};
}

std::vector<fiscal::FpPayKind> TFpSmart::PayOrder() const
{
    return {fiscal::FpPayKind::Cash, fiscal::FpPayKind::Cheque, fiscal::FpPayKind::Card};
}

Value TFpSmart::RacunPlati(const Decimal &)
{
    return Value();
}

bool TFpSmart::RacunZatvori(const Decimal &nGot, const Decimal &nCek, const Decimal &nKre)
{
    return greet(true) && TrsEnd(nGot, nCek, nKre);
}

void registerSmartDrivers()
{
    fiscal::fpDriverRegistry().add("TFpSmart", [] { return std::make_unique<TFpSmart>(); });
}

} // namespace kelvora::drivers
