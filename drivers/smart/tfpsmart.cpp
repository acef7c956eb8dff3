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

// The port's read waits this long for the first byte (Open).
constexpr int ReadWaitMs = 500;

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
    return framed::openPort(*this, {.readWaitMs = ReadWaitMs, .flush = false}, lConnected, nError, [this] { ErrDisplay(); });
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
    case OutOfStep: text = cp852("Odgovor uređaja ne pripada poslatoj komandi."); break;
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
                // A second frame with it: the device answered twice, and which
                // of the two is this request's cannot be told.
                if (m_inReceipt
                    && collected.find_first_of(std::string{smart::FrameStart, smart::FrameEnd},
                                            collected.find(smart::FrameEnd) + 1)
                           != std::string::npos) {
                    nError = OutOfStep;
                    m_replyOwed = true;
                    return false;
                }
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
    if (outOfStep())
        return false;
    const int sentSeq = SEQ;
    if (!Send(*frame) || !Receive())
        return false;
    // A device that moves its sequence value with each frame it answers never
    // answers a request with the value it went with: that reply is an earlier one's.
    if (SEQ == sentSeq && m_seqMoves) {
        nError = OutOfStep;
        m_replyOwed = true;
        return false;
    }
    m_seqMoves = m_seqMoves || SEQ != sentSeq;
    return true;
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
    return !outOfStep() && Send(std::string(1, smart::Enquiry)) && Receive();
}

bool TFpSmart::outOfStep()
{
    if (!m_inReceipt || !framePending())
        return false;
    nError = OutOfStep;
    m_replyOwed = true;
    return true;
}

bool TFpSmart::framePending()
{
    // Only what has come by now: the port's wait is left out of this read.
    com::COM_READMODE(nCom, 2, 0);
    const std::string waiting = com::COM_READ(nCom);
    com::COM_READMODE(nCom, 2, ReadWaitMs);
    return waiting.find(smart::FrameEnd) != std::string::npos;
}

TFpSmart::Sent TFpSmart::print(const std::string &cText)
{
    m_paperSaid = false;
    m_gaveUp = false;
    for (;;) {
        if (exchange(cText)) {
            if (smart::statusWell(Sys))
                return Sent::Done;
            // Not plainly well: done or not, the device's paper comes first; the
            // reply stays what the caller reads.
            m_paperSaid = smart::paperOut(Sys);
            const std::string status = Sys;
            const std::string data = Dat;
            const Paper paper = waitForPaper();
            Sys = status;
            Dat = data;
            return paper == Paper::OutOfStep ? Sent::OutOfStep : Sent::Doubt;
        }
        if (nError == OutOfStep)
            return Sent::OutOfStep;
        if (nError != Refused)
            return Sent::NoAnswer;
        // Refused: not done. For want of paper it goes again once the paper is in.
        switch (waitForPaper()) {
        case Paper::In: continue;
        case Paper::NotOut: nError = Refused; return Sent::Refused;
        case Paper::GivenUp: return Sent::GivenUp;
        case Paper::NoAnswer: return Sent::StateUnknown;
        case Paper::OutOfStep: return Sent::OutOfStep;
        }
    }
}

TFpSmart::Sent TFpSmart::printAgain(const std::string &cText)
{
    for (int tries = 1;; ++tries) {
        const Sent sent = print(cText);
        if (sent != Sent::Doubt || m_gaveUp || tries == 3)
            return sent;
    }
}

TFpSmart::Paper TFpSmart::waitForPaper()
{
    for (bool asked = false;; asked = true) {
        if (!enquire())
            return nError == OutOfStep ? Paper::OutOfStep : Paper::NoAnswer;
        if (!smart::paperOut(Sys))
            return asked ? Paper::In : Paper::NotOut;
        m_paperSaid = true;
        if (!askForPaper()) {
            m_gaveUp = true;
            nError = PaperGivenUp;
            return Paper::GivenUp;
        }
    }
}

void TFpSmart::showFailure(Sent sent)
{
    // A receipt given up by the user has been said all about; a state not
    // answered is a device that does not answer.
    if (sent == Sent::GivenUp || (sent == Sent::Doubt && m_gaveUp))
        return;
    if (sent == Sent::StateUnknown)
        nError = NoReply;
    else if (sent == Sent::Refused)
        nError = Refused;
    if (sent != Sent::Doubt)
        ErrDisplay();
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
    m_inReceipt = false;
    if (!enquire())
        return shown(false);
    // A reply given up on earlier may come now, around the greeting's: were it
    // taken for the answer to the next command, every later one would be out of
    // step and a command the device refused would pass for taken.
    if (m_replyOwed) {
        Settle();
        m_replyOwed = false;
    }
    if (!printing)
        return Message("*SZZZi");
    m_inReceipt = true;
    const Sent sent = printAgain("*SZZZi");
    if (sent != Sent::Done)
        showFailure(sent);
    return sent == Sent::Done;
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

namespace {

// The article definition answers no "I": a reply that does is a sale line's.
bool asksForArticle(const std::string &dat)
{
    return dat.starts_with('I');
}

} // namespace

bool TFpSmart::TrsLine(int64_t nPlu, const std::string &cNaziv, const std::string &, int64_t nTarifa,
                       const Decimal &nCena, const Decimal &nKol)
{
    const Sent sent = line(nPlu, cNaziv, nTarifa, nCena, nKol);
    if (sent != Sent::Done)
        showFailure(sent);
    return sent == Sent::Done;
}

TFpSmart::Sent TFpSmart::line(int64_t nPlu, const std::string &cNaziv, int64_t nTarifa, const Decimal &nCena,
                              const Decimal &nKol)
{
    // Checked before the line goes: the device may ask for the definition.
    const std::optional<std::string> price = smart::priceField(nCena);
    if (!price || nTarifa < 0 || nTarifa >= TaxGroups) {
        nError = 0;
        return Sent::Refused;
    }
    const Sent sale = print("*S" + smart::quantityField(nKol) + "A" + std::to_string(nPlu) + "R");
    // A device that asks for the article has not sold it, whatever its status
    // says: it waits for the definition.
    if ((sale != Sent::Done && sale != Sent::Doubt) || (sale == Sent::Doubt && m_gaveUp) || !asksForArticle(Dat))
        return sale;
    const Sent definition = print(smart::nameField(cNaziv) + *price + "A" + std::to_string(nTarifa) + "0000");
    if (definition == Sent::Done && asksForArticle(Dat)) {
        nError = OutOfStep;
        m_replyOwed = true;
        return Sent::OutOfStep;
    }
    return definition;
}

bool TFpSmart::TrsSub()
{
    const Sent sent = subtotal();
    if (sent != Sent::Done)
        showFailure(sent);
    return sent == Sent::Done;
}

bool TFpSmart::TrsEnd(const Decimal &nGot, const Decimal &nCek, const Decimal &nKre)
{
    return payments(nGot, nCek, nKre);
}

bool TFpSmart::payments(const Decimal &nGot, const Decimal &nCek, const Decimal &nKre)
{
    const Sent sent = paymentsSent(nGot, nCek, nKre);
    if (sent != Sent::Done)
        showFailure(sent);
    return sent == Sent::Done;
}

TFpSmart::Sent TFpSmart::paymentsSent(const Decimal &nGot, const Decimal &nCek, const Decimal &nKre)
{
    struct Kind
    {
        const Decimal *amount;
        char letter;
        const char *name;
    };
    const Kind kinds[] = {{&nGot, 'K', "gotovina"}, {&nCek, 'L', "ček"}, {&nKre, 'M', "kartica"}};
    for (const Kind &kind : kinds) {
        if (*kind.amount <= 0)
            continue;
        std::string &sent = m_receipt.paymentsSent;
        sent += (sent.empty() ? "" : ", ") + cp852(kind.name) + " " + NUMTOSTR(*kind.amount, 2);
        // Sent again only after a refusal (not done); after a reply of any kind
        // never.
        const Sent outcome = print("*S" + smart::amountField(*kind.amount) + kind.letter);
        if (outcome != Sent::Done)
            return outcome;
    }
    return Sent::Done;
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

TFpSmart::Sent TFpSmart::subtotal()
{
    const Sent sent = printAgain("*SQ");
    if (sent != Sent::Done)
        return sent;
    // A device whose subtotal has given an amount gives one every time: a reply
    // without is another command's.
    const bool noData = Dat.find_first_not_of(' ') == std::string::npos;
    if (noData && m_subtotalHasData) {
        nError = OutOfStep;
        m_replyOwed = true;
        return Sent::OutOfStep;
    }
    m_subtotalHasData = !noData;
    return sent;
}

std::optional<Decimal> TFpSmart::askSubtotal()
{
    if (subtotal() != Sent::Done)
        return std::nullopt;
    return smart::subtotalAmount(Dat);
}

bool TFpSmart::sendLine(int64_t nPlu, const Decimal &nKol)
{
    Receipt &r = m_receipt;
    const auto it = r.articles.find(nPlu);
    if (it == r.articles.end())
        return false;
    const Article &article = it->second;
    const Decimal kol = nKol.round(3);
    const Decimal before = r.total;
    r.linesSent = true;
    r.total += (kol * article.cena).round(2);
    const std::string name = smart::nameField(article.naziv);
    for (int tries = 1;; ++tries) {
        const Sent sent = line(nPlu, article.naziv, article.tarifa, article.cena, kol);
        if (sent == Sent::Done) {
            r.mayStand = true;
            return true;
        }
        // Not done for certain: the receipt stops with what stood before it.
        if (sent == Sent::Refused || sent == Sent::GivenUp || sent == Sent::StateUnknown) {
            showFailure(sent);
            return false;
        }
        r.mayStand = true;
        if (sent == Sent::NoAnswer) {
            showFailure(sent);
            return false;
        }
        std::string why;
        if (sent == Sent::OutOfStep) {
            why = cp852("odgovor uređaja na stavku ") + name + cp852(" ne pripada njoj (uređaj je odgovorio van reda)");
        } else if (m_gaveUp) {
            why = cp852("uređaj je na stavku ") + name + cp852(" javio da nema papira, a prodaja je prekinuta");
        } else {
            // Maybe done: the device's subtotal tells, with or without the line.
            const bool paperSaid = m_paperSaid;
            const std::optional<Decimal> held = askSubtotal();
            if (held && *held == r.total && r.total != before) {
                r.mayStand = true;
                return true;
            }
            if (held && *held == before && r.total != before && tries < 3)
                continue;
            why = cp852("uređaj je na stavku ") + name
                  + (paperSaid ? cp852(" javio da nema papira") : cp852(" odgovorio statusom greške"))
                  + cp852(", a njegov međuzbir ne pokazuje da li ju je prodao");
        }
        leaveForChecking(cp852("stavka ") + name + " nepoznata",
                         ": " + why + cp852("; poslate stavke do nje iznose ") + NUMTOSTR(r.total, 2) + ".");
        return false;
    }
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
        const Sent sent = subtotal();
        if (sent == Sent::OutOfStep) {
            leaveForChecking(cp852("međuzbir van reda"),
                             cp852(": odgovor uređaja na međuzbir ne pripada njemu (uređaj je odgovorio van reda); "
                                   "plaćanje nije poslato."));
            return std::nullopt;
        }
        if (sent != Sent::Done) {
            showFailure(sent);
            return std::nullopt;
        }
        r.subtotal = true;
        // A device that counts another amount than the bill's (a line it did not
        // sell, a receipt closed with its own key in between) holds no receipt of
        // this bill: it is not paid, and is left for the administrator. So is one
        // whose amount cannot be read; one that gives none is taken at its word.
        r.deviceTotal = smart::subtotalAmount(Dat);
        const bool noData = Dat.find_first_not_of(' ') == std::string::npos;
        if (r.deviceTotal && *r.deviceTotal != r.total) {
            const std::string counted = cp852("obračunao ") + NUMTOSTR(*r.deviceTotal, 2);
            leaveForChecking(cp852("uređaj ") + counted,
                             cp852(" nije odštampan kako je naplaćen: fiskalni uređaj je ") + counted + ".");
        } else if (!r.deviceTotal && !noData) {
            leaveForChecking(cp852("međuzbir \"") + Dat + "\"",
                             cp852(": međuzbir fiskalnog uređaja \"") + Dat
                                 + cp852("\" se ne može pročitati kao iznos; plaćanje nije poslato."));
        }
    }
    if (r.leftForChecking)
        return std::nullopt;
    return FpReceiptState{true, r.total, r.total};
}

void TFpSmart::leaveForChecking(const std::string &device, const std::string &why)
{
    Receipt &r = m_receipt;
    r.leftForChecking = true;
    const std::string text = cp852("Fiskalni račun za račun ") + r.dokId + " (" + NUMTOSTR(r.total, 2) + ")" + why
                             + text::CrLf + cp852("Račun je označen za proveru. Obavestite administratora.");
    fiscal::fpMarkIncomplete(r.dokId, device, text);
    platform::prompt().message(nullptr, "Paznja !", text);
}

bool TFpSmart::pay(const Decimal &nGot, const Decimal &nCek, const Decimal &nKre)
{
    Receipt &r = m_receipt;
    r.paying = true;
    const Sent sent = paymentsSent(nGot, nCek, nKre);
    if (sent == Sent::Done) {
        r.payAnswered = true;
        r.paid = nGot + nCek + nKre;
        r.closed = r.paid > 0 && r.paid >= r.total;
        return true;
    }
    // Whatever the last payment's reply, it is not sent again: the receipt is
    // not as billed, and one message says what happened and what was sent.
    const std::string counted =
        r.deviceTotal ? cp852("uređaj obračunao ") + NUMTOSTR(*r.deviceTotal, 2) : std::string();
    const std::string sentText = cp852(" Poslato: ") + r.paymentsSent + ".";
    switch (sent) {
    case Sent::NoAnswer:
        leaveForChecking(cp852("plaćanje bez odgovora uređaja"),
                         cp852(": fiskalni uređaj nije odgovorio na plaćanje; nije poznato da li je plaćanje primio i "
                               "isečak odštampao.")
                             + sentText);
        break;
    case Sent::Refused:
        showFailure(sent);
        leaveForChecking(cp852("plaćanje odbijeno") + (counted.empty() ? std::string() : ", " + counted),
                         cp852(" nije odštampan kako je naplaćen: fiskalni uređaj je odbio plaćanje")
                             + (counted.empty() ? std::string() : " (" + counted + ")") + "." + sentText);
        break;
    case Sent::GivenUp:
        leaveForChecking(cp852("plaćanje nije primljeno, nema papira"),
                         cp852(" nije odštampan kako je naplaćen: fiskalni uređaj nema papira i nije primio "
                               "poslednje plaćanje; prodaja je prekinuta.")
                             + sentText);
        break;
    case Sent::StateUnknown:
        leaveForChecking(cp852("plaćanje odbijeno, stanje nepoznato"),
                         cp852(" nije odštampan kako je naplaćen: fiskalni uređaj je odbio poslednje plaćanje")
                             + (m_paperSaid ? cp852(" (nema papira)") : std::string())
                             + cp852(", a zatim nije odgovorio na pitanje o stanju; plaćanje nije ponovo poslato.")
                             + sentText);
        break;
    case Sent::OutOfStep:
        leaveForChecking(cp852("plaćanje van reda"),
                         cp852(": odgovor uređaja na plaćanje ne pripada njemu (uređaj je odgovorio van reda); nije "
                               "poznato da li je plaćanje primio i isečak odštampao.")
                             + sentText);
        break;
    default:
        leaveForChecking(cp852("plaćanje nepotvrđeno") + (m_paperSaid ? cp852(", nema papira") : std::string()),
                         cp852(": fiskalni uređaj je na poslednje plaćanje ")
                             + (m_paperSaid ? cp852("javio da nema papira") : cp852("odgovorio statusom greške"))
                             + cp852("; nije poznato da li je plaćanje primio, pa ono nije ponovo poslato.")
                             + sentText);
        break;
    }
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
    // A line the device refused before any other was done: nothing of the receipt stands.
    device.lineLeftNothing = [this] { return !m_receipt.mayStand && !m_receipt.leftForChecking; };
    device.state = [this] { return receiptState(); };
    device.pay = [this](const Decimal &got, const Decimal &cek, const Decimal &kre) { return pay(got, cek, kre); };
    // A receipt left for checking has been said all about: the receipt stops
    // without a message of its own and without asking the device again.
    device.noAnswer = [this] { return m_receipt.leftForChecking; };
    const Value result = FpReceiptFlow(oWin, cDokId, oPay, device);
    m_receipt = Receipt();
    m_inReceipt = false;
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
    const bool closed = greet(true) && TrsEnd(nGot, nCek, nKre);
    m_inReceipt = false;
    return closed;
}

void registerSmartDrivers()
{
    fiscal::fpDriverRegistry().add("TFpSmart", [] { return std::make_unique<TFpSmart>(); });
}

} // namespace kelvora::drivers
