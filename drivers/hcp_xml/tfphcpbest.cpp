/*
 * Carries out fiscal printer operations by building XML documents, exchanging them with the
 * printer's service and reading the replies. Message runs a whole exchange and leaves the reply in
 * cBuffer and its outcome in the error fields, so callers must read them before the next exchange.
 * Clock, report, article and receipt methods reach it directly or through helpers that wait for
 * paper and send again. Create has to run before error codes can be shown with their own texts.
 */
#include "drivers/hcp_xml/tfphcpbest.h"

#include "app/appsys.h"
#include "core/codepage.h"
#include "core/number_utils.h"
#include "core/tquery.h"
#include "drivers/hcp_xml/hcp_xml_resume.h"
#include "drivers/receipt/paper_wait.h"
#include "dravlink/statements.h"
#include "platform/prompt.h"
#include "platform/xml_tags.h"
#include "core/text_utils.h"

#include <QApplication>
#include <QPointer>
#include <QScopeGuard>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <utility>

namespace kelvora::drivers {

using dravlink::Decimal;
using dravlink::Value;
using fiscal::FpArgs;
using fiscal::FpClock;
using fiscal::FpReceiptState;
using fiscal::TFpDriver;

namespace {

using text::CrLf;
// The declaration promises UTF-8, so text placed in a document must be converted from the
// program's code page first, as articleCommand does with names.
const char *const Declaration = "<?xml version='1.0' encoding='UTF-8' standalone='yes'?>";
const char *const Paznja = "Paznja";
const char *const Greska = "Greska";

// blanks is a set of characters, not a sequence. Blanks inside the text stay, and a text of
// nothing but blanks gives an empty string.
std::string trimmed(const std::string &text, const char *blanks = " ")
{
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

// A number as the service writes it; 0 when the text is not one.
Decimal numberOf(const std::optional<std::string> &text)
{
    if (!text || !Decimal::isNumber(*text))
        return Decimal(0);
    return Decimal::parse(*text);
}

// The leading digits of a status number ("038" is 38, "12a" is 12); 0 without any.
int leadingNumber(const std::string &text)
{
    long long value = 0;
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    // The bound on value ends the loop before a long run of digits could overflow the 64-bit sum.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && value < 1000000000; ++i)
        value = value * 10 + (text[i] - '0');
    return static_cast<int>(value);
}

std::string integerValue(int64_t number)
{
    return hcpXmlValue(std::to_string(number));
}

// Writes an amount with its decimals, as payments need it. Article prices instead travel as whole
// hundredths through integerValue.
std::string amountValue(const Decimal &amount, int decimals)
{
    return hcpXmlValue(NUMTOSTR(amount.round(decimals), decimals));
}

// Returns the first match as a pointer into the table, valid only until the table is changed. Null
// means no row, which is also the result for any code while the tables are empty.
const std::string *lookUp(const hcpxml::ErrorTable &table, int code)
{
    for (const auto &[number, text] : table)
        if (number == code)
            return &text;
    return nullptr;
}

// DDMMYY of a date.
std::string sixDigits(const dravlink::Date &date)
{
    // The form is YYYYMMDD, so 20240307 is taken apart into 07, 03 and 24 and gives 070324. Any
    // other length gives an empty string.
    const std::string dtos = date.toDtos();
    if (dtos.size() != 8)
        return std::string();
    return dtos.substr(6, 2) + dtos.substr(4, 2) + dtos.substr(2, 2);
}

} // namespace

// Escapes in a single pass over the characters, so the ampersands it writes are not escaped again.
// Bytes outside the five cases pass unchanged; the caller must already have the text in UTF-8.
std::string hcpXmlValue(const std::string &text)
{
    std::string out = "'";
    for (char c : trimmed(text)) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '\'': out += "&apos;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out + "'";
}

// Construction ---------------------------------------------------------------

TFpDriver &TFpHcpBest::Init(const FpArgs &args)
{
    TFpDriver::Init(args);
    // Tabs are trimmed here as well as spaces, so a host of tabs also falls back to LocalHost. A
    // negative port falls back to DefaultPort just as 0 does.
    const std::string host = args.cIp.isNil() ? std::string() : trimmed(args.cIp.toText(), " \t");
    cHost = host.empty() ? LocalHost : host;
    const int64_t port = args.nPort.isNil() ? 0 : args.nPort.toInt();
    nPort = port > 0 ? static_cast<int>(port) : DefaultPort;
    lConnected = false;
    cBuffer.clear();
    nError = nErrSub = nErrFp = 0;
    // With the tables empty, any code but 0 is shown as an unknown error until Create fills them.
    aError.clear();
    aErrSub.clear();
    aErrFp.clear();
    return *this;
}

TFpDriver &TFpHcpBest::Create(const FpArgs &args)
{
    TFpDriver::Create(args);
    if (!args.cIp.isNil()) {
        const std::string host = trimmed(args.cIp.toText(), " \t");
        if (!host.empty())
            cHost = host;
    }
    if (!args.nPort.isNil() && args.nPort.toInt() > 0)
        nPort = static_cast<int>(args.nPort.toInt());
    // The pairing matters to ErrDisplay: aError explains nError, aErrFp explains nErrFp and
    // aErrSub explains nErrSub.
    aError = hcpxml::driverErrors();
    aErrFp = hcpxml::deviceErrors();
    aErrSub = hcpxml::socketErrors();
    return *this;
}

void TFpHcpBest::Destroy()
{
    TFpDriver::Destroy();
    // The result of close is dropped, as nothing is left to report it to. Clearing lConnected lets
    // a later iOpen start without error 11.
    m_socket.close();
    lConnected = false;
    cBuffer.clear();
    aError.clear();
    aErrSub.clear();
    aErrFp.clear();
}

bool TFpHcpBest::Open()
{
    return true;
}

bool TFpHcpBest::Close()
{
    return true;
}

// The exchange -----------------------------------------------------------------

bool TFpHcpBest::iOpen()
{
    nError = 0;
    nErrSub = 0;
    // A second open is refused and the existing connection is left as it is.
    if (lConnected) {
        nError = 11;
        return false;
    }
    // The steps run in order and the first to fail sets the code. setOobInline reports only
    // success or failure, so 13 comes without a socket error, while 12 and 14 carry one. Message
    // relies on 14 to tell that the service was not reached.
    if (const int error = m_socket.create()) {
        nError = 12;
        nErrSub = error;
    } else if (!m_socket.setOobInline()) {
        nError = 13;
    } else if (const int error = m_socket.connect(cHost, nPort, ConnectLimitMs)) {
        nError = 14;
        nErrSub = error;
    } else {
        lConnected = true;
        return true;
    }
    // A socket that never connected is of no further use.
    m_socket.close();
    return false;
}

bool TFpHcpBest::iClose()
{
    // Closing resets nError and nErrSub, so after Message returns they describe the close and not
    // the reply. nErrFp, m_refused and m_status survive, which is why paperOut and articleNumbers
    // test those.
    nError = 0;
    nErrSub = 0;
    if (!lConnected) {
        nError = 21;
        return false;
    }
    // The socket is released whatever close reports: the next command starts afresh.
    lConnected = false;
    if (const int error = m_socket.close()) {
        nError = 22;
        nErrSub = error;
        return false;
    }
    return true;
}

bool TFpHcpBest::Send(const std::string &cXml)
{
    LedSend(true);
    nError = nErrSub = nErrFp = 0;
    int error = m_socket.sendAll(cXml);
    // Ending the sending side tells the service that the document is complete while the reply can
    // still be read. It is tried only when the whole document went out, and its failure counts as
    // a failed send.
    if (error == 0)
        error = m_socket.shutdownSend();
    if (error) {
        nError = 30;
        nErrSub = error;
    }
    LedSend(false);
    return nError == 0;
}

bool TFpHcpBest::Receive()
{
    LedReceive(true);
    nError = nErrSub = nErrFp = 0;
    // Reset before reading, so a refusal from an earlier reply cannot be taken for this one's.
    m_refused = false;
    m_status.clear();
    std::string reply;
    if (const int error = m_socket.readAll(reply, ReplyLimitMs)) {
        nError = 30;
        nErrSub = error;
        // A partial reply is discarded so that no caller reads it as a whole one.
        cBuffer.clear();
    } else {
        cBuffer = trimmed(reply, " \t\r\n");
        // An empty or unreadable reply, or one without a status, confirms nothing.
        const std::vector<Row> status = ReadTagAttr2(cBuffer, "ROOT", {"NUMBER", "DESCRIPTION"});
        // The first child of a ROOT element carries the status. Without it the error is 40 with
        // device code 1, but m_refused stays false, because the service did not state a refusal.
        if (status.empty() || !status.front()[0]) {
            nError = 40;
            nErrFp = 1;
        } else {
            const std::string &number = *status.front()[0];
            m_status = number;
            // The comparison is on text: 38 passes as success, while 038 is a refusal with code
            // 38. Letting 38 through leaves the reply in cBuffer for receiptState to examine.
            if (number != "0" && number != "38") {
                m_refused = true;
                nError = 40;
                nErrFp = leadingNumber(number);
                // A refusal must not carry code 0, which would look like no error, so a status
                // such as "abc" becomes 1.
                if (nErrFp == 0)
                    nErrFp = 1;
            }
        }
    }
    LedReceive(false);
    return nError == 0;
}

bool TFpHcpBest::Message(const std::string &cXml)
{
    m_noAnswer = false;
    m_refused = false;
    m_status.clear();
    if (!iOpen()) {
        // Only a failed connect counts as no answer here; an already open connection or a socket
        // that could not be set up does not. iOpen has left nothing to close, so the early return
        // skips iClose.
        m_noAnswer = nError == 14;
        ErrDisplay();
        return false;
    }
    bool ok = Send(cXml);
    if (!ok) {
        m_noAnswer = true;
        ErrDisplay();
    } else {
        ok = Receive();
        if (!ok) {
            // Error 30 means the reply did not arrive whole, while 40 means one came but was
            // unusable or a refusal, and that is an answer.
            m_noAnswer = nError == 30;
            // Paper out stays silent while m_paperBox is set, because the calling loop then asks
            // for paper itself.
            if (!(m_paperBox && paperOut()))
                ErrDisplay();
        }
    }
    // Runs after a failed send or read too, or the next iOpen would stop with error 11. A failed
    // close is shown but leaves ok alone, since the document's outcome is already known.
    if (!iClose())
        ErrDisplay();
    return ok;
}

bool TFpHcpBest::NoAnswer() const
{
    return m_noAnswer;
}

std::vector<fiscal::FpPayKind> TFpHcpBest::PayOrder() const
{
    return {fiscal::FpPayKind::Cash, fiscal::FpPayKind::Cheque, fiscal::FpPayKind::Card};
}

void TFpHcpBest::ErrDisplay()
{
    // Code 0 without a row prints just the number. A refused connection with no device error gives
    // 14 and its text, then 10061 and its text, then 0 with nothing after the bracket.
    auto line = [](const char *opening, int code, const hcpxml::ErrorTable &table) {
        std::string text;
        if (const std::string *found = lookUp(table, code))
            text = *found;
        else if (code != 0)
            text = cp852("Nepoznata greška");
        return opening + std::to_string(code) + "] " + trimmed(text);
    };
    const std::string text =
        line("Kod:[", nError, aError) + CrLf + line("Net:[", nErrSub, aErrSub) + CrLf + line("Fpp:[", nErrFp, aErrFp);
    // Shown through m_boxes so that articleNumbers can hold a box back until it knows whether the
    // failure matters.
    m_boxes.show(Greska, text);
}

namespace {

// Rows of the top-level elements named tag (depth 1) or of their children (depth
// 2). A reply that wraps its elements in one document element is read inside it.
std::vector<TFpHcpBest::Row> attributeRows(const std::string &xml, const std::string &tag,
                                           const std::vector<std::string> &names, int depth)
{
    std::vector<TFpHcpBest::Row> rows;
    std::optional<platform::XmlTag> root = platform::readXmlTags(xml);
    // Unreadable XML gives no rows, the same as a reply without the tag; in Receive that becomes
    // error 40.
    if (!root)
        return rows;
    const auto named = [&](const platform::XmlTag &element) { return element.name == tag; };
    // Unwrapping happens only for a single outer element with another name. A lone element that is
    // itself named tag stays, or its own attributes would be missed.
    if (root->children.size() == 1 && !named(root->children.front())) {
        // The child is moved out first because it lives inside root; assigning it directly would
        // overwrite the object that owns it.
        platform::XmlTag document = std::move(root->children.front());
        root = std::move(document);
    }
    // A row keeps one place per requested name, in the order asked, even for a missing attribute.
    // Callers depend on this when they index row[0], row[1] and so on.
    auto take = [&](const platform::XmlTag &element) {
        TFpHcpBest::Row row;
        for (const std::string &name : names)
            row.push_back(element.attribute(name));
        rows.push_back(std::move(row));
    };
    for (const platform::XmlTag &element : root->children) {
        if (element.name != tag)
            continue;
        if (depth == 1) {
            take(element);
        } else {
            // The children's names are not checked, so any child of a matching element gives a
            // row.
            for (const platform::XmlTag &child : element.children)
                take(child);
        }
    }
    return rows;
}

} // namespace

std::vector<TFpHcpBest::Row> TFpHcpBest::ReadTagAttr(const std::string &cXml, const std::string &cTag,
                                                     const std::vector<std::string> &aAttr) const
{
    return attributeRows(cXml, cTag, aAttr, 1);
}

std::vector<TFpHcpBest::Row> TFpHcpBest::ReadTagAttr2(const std::string &cXml, const std::string &cTag,
                                                      const std::vector<std::string> &aAttr) const
{
    return attributeRows(cXml, cTag, aAttr, 2);
}

// dataElement goes in as it stands, so values in it must already have passed through hcpXmlValue.
std::string TFpHcpBest::commandDocument(const std::string &dataElement)
{
    return std::string(Declaration) + CrLf + "<KOMANDE>" + CrLf + dataElement + CrLf + "</KOMANDE>" + CrLf;
}

std::string TFpHcpBest::articleDocument(const std::string &dataElement)
{
    return std::string(Declaration) + CrLf + "<ARTICAL>" + CrLf + dataElement + CrLf + "</ARTICAL>" + CrLf;
}

bool TFpHcpBest::command(const std::string &cmd, const std::string &failText)
{
    if (Message(commandDocument("<DATA CMD='" + cmd + "'/>")))
        return true;
    // Message has usually shown the technical error by now; this adds which operation failed. An
    // empty failText leaves out the second box.
    if (!failText.empty())
        platform::prompt().message(nullptr, Paznja, failText);
    return false;
}

// Clock ---------------------------------------------------------------------------

std::optional<FpClock> TFpHcpBest::Vreme(const dravlink::Date &, const std::string &)
{
    std::string stamp;
    if (Message(commandDocument("<DATA CMD='STANJE_KASE'/>"))) {
        const std::vector<Row> rows = ReadTagAttr(cBuffer, "STANJE_KASE", {"VREME"});
        // Anything but one clock is no clock.
        if (rows.size() == 1 && rows.front()[0])
            stamp = *rows.front()[0];
    }
    FpClock clock;
    std::string digits;
    // A stamp such as "2024-03-07 14:05:09" gives 20240307 from its first ten characters, and the
    // time 14:05:09 from position 11. An empty stamp leaves digits empty.
    for (char c : stamp.substr(0, 10))
        if (c != '-')
            digits += c;
    if (digits.size() == 8 && digits.find_first_not_of("0123456789") == std::string::npos)
        clock.date = dravlink::Date::fromDtos(digits);
    // Nineteen characters are needed for the full time, and a shorter stamp could make substr
    // throw. A time is not given without a valid date.
    if (!clock.date.isEmpty() && stamp.size() >= 19)
        clock.time = stamp.substr(11, 8);
    return clock;
}

// Paper out --------------------------------------------------------------------------

bool TFpHcpBest::paperPutIn()
{
    // Once paper has been given up, later calls return false without asking, so the loops below
    // end.
    if (m_paperGivenUp)
        return false;
    m_paperGivenUp = !askForPaper();
    return !m_paperGivenUp;
}

bool TFpHcpBest::messageUntilPaper(const std::string &cXml)
{
    // The old value is restored at the end instead of false, because sendUntilPaper reaches this
    // method through receiptState with the flag already set.
    const bool shown = std::exchange(m_paperBox, true);
    bool ok = Message(cXml);
    // paperOut is tested first, so the user is asked for paper only after that error; any other
    // failure ends the loop.
    while (!ok && paperOut() && paperPutIn())
        ok = Message(cXml);
    m_paperBox = shown;
    return ok;
}

bool TFpHcpBest::sendUntilPaper(const std::function<std::string(size_t from)> &document,
                                const std::vector<Decimal> &amounts, const std::optional<Decimal> &due)
{
    const bool shown = std::exchange(m_paperBox, true);
    bool ok = Message(document(0));
    bool seenOpen = false;
    while (!ok && paperOut() && paperPutIn()) {
        // Nothing done twice: the open receipt tells what of the document the
        // service did before the paper ran out.
        const std::optional<FpReceiptState> state = receiptState();
        // Without the receipt's state, sending again could print lines or payments twice, so the
        // method gives up and returns false.
        if (!state)
            break;
        if (!state->lOpen) {
            // Closed by the payments; lines of a receipt seen open are gone with it.
            if (due || seenOpen) {
                ok = due.has_value();
                break;
            }
            // The lines were never seen on an open receipt, so they start again from the first.
            ok = Message(document(0));
            continue;
        }
        seenOpen = true;
        // For payments the amount done is what was owed less what is still open: 100.00 due with
        // 60.00 open means 40.00 paid. For sale lines it is the receipt's amount itself.
        const std::optional<size_t> done = hcpXmlEntriesDone(amounts, due ? *due - state->nAmount : state->nAmount);
        // An amount that matches no number of whole entries leaves the resume point unknown, and
        // the method stops.
        if (!done)
            break;
        // A document without entries (a receipt of 0 closed) goes again whole.
        ok = (*done == amounts.size() && !amounts.empty()) || Message(document(*done));
    }
    m_paperBox = shown;
    return ok;
}

// Operations the device does without ------------------------------------------------

Value TFpHcpBest::Papir(int)
{
    // Reports success without any exchange, as do the other operations in this group.
    return true;
}

Value TFpHcpBest::Poruka(const std::string &, const std::string &)
{
    return true;
}

Value TFpHcpBest::Depozit(const Decimal &)
{
    return true;
}

Value TFpHcpBest::Letnje()
{
    return true;
}

Value TFpHcpBest::Zimsko()
{
    return true;
}

Value TFpHcpBest::Fioka()
{
    return true;
}

Value TFpHcpBest::Status(const std::vector<Value> &)
{
    return true;
}

// Reports ------------------------------------------------------------------------------

Value TFpHcpBest::Izvestaj(QWidget *oWin, const std::string &cType, const dravlink::Date &dFrom,
                           const dravlink::Date &dTo)
{
    if (cType == "D") {
        if (!command("DNEVNI_IZVESTAJ", "Komanda dnevnog izvestaja neuspesno izvedena."))
            return false;
        // The answers count from 1, so 2 is "Da". Anything else keeps the articles, and the report
        // still counts as done.
        if (platform::prompt().question(oWin, Paznja, "Obrisati artikle iz FP-a ?", {"Ne", "Da"}, 12) != 2)
            return true;
        // The mirror follows the device's now empty article memory.
        if (command("OBRISI_SVE_ARTIKLE", "Komanda brisanja neuspesno izvedena."))
            dravlink::PGEXEC(Value("delete from fp_artikli;"));
    } else if (cType == "P") {
        command("PRESEK_STANJA", "Komanda preseka neuspesno izvedena.");
    } else if (cType == "R") {
        // Built here because command has no place for the two dates. March 2024 goes as FROM
        // 010324 and TO 310324.
        if (!Message(commandDocument("<DATA CMD='PERIODICNI_IZVESTAJ' FROM=" + hcpXmlValue(sixDigits(dFrom))
                                     + " TO=" + hcpXmlValue(sixDigits(dTo)) + "/>")))
            platform::prompt().message(nullptr, Paznja, "Komanda periodicnog neuspesno izvedena.");
    } else if (cType == "A") {
        command("PRODATI_ARTIKLI", "Komanda prodatih artikala neuspesno izvedena.");
    }
    // False comes back only for a failed daily report. Other failures have been shown but still
    // give true, as does an unknown cType, which sends nothing.
    return true;
}

// Article memory ------------------------------------------------------------------------

bool TFpHcpBest::articleCommand(char cmd, int64_t nPlu, const std::string &naziv852, int64_t nTarifa,
                                const Decimal &nCena)
{
    // The service takes names in UTF-8; the price goes in hundredths.
    const std::string data = "<DATA PLU=" + integerValue(nPlu) + " DESC=" + hcpXmlValue(cp852ToUtf8(naziv852))
                             + " VAT=" + integerValue(nTarifa) + " BCR='-1' PRC="
                             + integerValue((nCena * 100).trunc().toInt64())
                             + " DEP='0' MES='0' AMN='0' CMD='" + std::string(1, cmd) + "'/>";
    // trunc cuts the price below a hundredth, so 12.349 goes as 1234. The document holds one
    // article, so it can be sent again whole after paper out.
    return messageUntilPaper(articleDocument(data));
}

bool TFpHcpBest::holdsArticle(int64_t nPlu, const std::string &naziv852, int64_t nTarifa, const Decimal &nCena)
{
    if (!messageUntilPaper(commandDocument("<DATA CMD='ARTIKLI'/>")))
        return false;
    // Must be formed as in articleCommand, or an article just programmed would not match itself.
    // The name is trimmed below for the same reason, and a missing attribute equals nothing.
    const std::string price = std::to_string((nCena * 100).trunc().toInt64());
    for (const Row &row : ReadTagAttr2(cBuffer, "ARTICAL", {"PLU", "DESC", "VAT", "PRC"})) {
        if (row[0] == std::to_string(nPlu))
            return row[1] == trimmed(cp852ToUtf8(naziv852)) && row[2] == std::to_string(nTarifa) && row[3] == price;
    }
    // False can also mean that the list could not be read, so it does not prove the number is
    // free; articleMissing tells that.
    return false;
}

std::optional<std::vector<std::string>> TFpHcpBest::articleNumbers()
{
    // A service may answer an empty memory with "Baza je prazna": no box for it.
    bool listed = false;
    bool empty = false;
    {
        const size_t boxes = m_boxes.hold();
        // The guard reads both flags when the block ends, so they are declared outside it. Held
        // boxes are released for showing only when the failure was not simply an empty memory.
        const auto released = qScopeGuard([&] { m_boxes.release(!listed && !empty, boxes); });
        listed = messageUntilPaper(commandDocument("<DATA CMD='ARTIKLI'/>"));
        empty = !listed && !NoAnswer() && statedRefusal() && nErrFp == EmptyBase;
    }
    if (empty)
        return std::vector<std::string>();
    // No value means the list is unknown, which callers must keep apart from an empty list, where
    // all numbers are missing.
    if (!listed)
        return std::nullopt;
    std::vector<std::string> numbers;
    for (const Row &row : ReadTagAttr2(cBuffer, "ARTICAL", {"PLU"}))
        if (row[0])
            numbers.push_back(*row[0]);
    return numbers;
}

bool TFpHcpBest::articleMissing(int64_t nPlu)
{
    const std::optional<std::vector<std::string>> numbers = articleNumbers();
    // An unread list gives false, so a failed exchange is not taken as a missing article.
    return numbers && std::find(numbers->begin(), numbers->end(), std::to_string(nPlu)) == numbers->end();
}

bool TFpHcpBest::programMissing(const std::vector<fiscal::FpSaleLine> &lines)
{
    std::optional<std::vector<std::string>> numbers = articleNumbers();
    if (!numbers)
        return false;
    bool programmed = false;
    for (const fiscal::FpSaleLine &line : lines) {
        const std::string plu = std::to_string(line.plu);
        // Lines without a positive number are passed over, as are those the service already holds.
        if (line.plu <= 0 || std::find(numbers->begin(), numbers->end(), plu) != numbers->end())
            continue;
        // The first failure ends the run with false, although earlier articles may already be
        // programmed.
        if (!articleCommand('N', line.plu, line.naziv, line.tarifa, line.cena))
            return false;
        numbers->push_back(plu);
        programmed = true;
    }
    return programmed;
}

bool TFpHcpBest::ArtikalTest()
{
    // The VAT value depends on the Kli_Obveznik setting. PRC is in hundredths, so 100 is a price
    // of 1.00.
    const char *vat = SysPos()->get("Kli_Obveznik").toBool() ? "'3'" : "'0'";
    return Message(articleDocument(std::string("<DATA PLU='32000' DESC='*** TEST ARTIKAL ***' VAT=") + vat
                                   + " BCR='-1' PRC='100' DEP='0' MES='0' AMN='0' CMD='N'/>"));
}

bool TFpHcpBest::ArtikalBrisi(int64_t nPlu)
{
    // Removes the article from the device only; the fp_artikli table is not touched here, unlike
    // in ArtikleBrisi.
    return Message(articleDocument("<DATA PLU=" + integerValue(nPlu)
                                   + " DESC='' VAT='-1' BCR='-1' PRC='-1' DEP='-1' MES='-1' AMN='-1' CMD='D'/>"));
}

Value TFpHcpBest::ArtikleBrisi()
{
    // The table is emptied only after the device accepts, so after a failure it still lists the
    // articles. The result is true either way.
    if (command("OBRISI_SVE_ARTIKLE", std::string()))
        dravlink::PGEXEC(Value("delete from fp_artikli;"));
    return true;
}

Value TFpHcpBest::ArtikleCitaj(fiscal::FpArticleWindow *oWin)
{
    if (!oWin)
        return Value();
    // Cleared before the exchange, so a failed read leaves an empty window and not old rows.
    oWin->clearRows();
    if (!command("ARTIKLI", std::string()))
        return Value();
    const std::vector<Row> rows = ReadTagAttr2(cBuffer, "ARTICAL", {"PLU", "DESC", "VAT", "PRC"});
    oWin->showProgress(static_cast<int>(rows.size()));
    int done = 0;
    for (const Row &row : rows) {
        oWin->setProgress(++done);
        // Reverses articleCommand's conversions: names return to the program's code page and a
        // price of 1234 becomes 12.34. A missing or non-numeric value shows as 0.
        oWin->appendRow({{"sifra", Value(numberOf(row[0]))},
                         {"naziv", Value(utf8ToCp852(row[1].value_or(std::string())))},
                         {"tarifa", Value(numberOf(row[2]))},
                         {"cena", Value(numberOf(row[3]) / 100)}});
    }
    oWin->hideProgress();
    return Value();
}

// The open receipt ----------------------------------------------------------------------

std::optional<FpReceiptState> TFpHcpBest::receiptState()
{
    if (messageUntilPaper(commandDocument("<DATA CMD='STANJE_RACUNA'/>"))) {
        // A receipt that was not started is a valid answer, closed with amount 0, and differs from
        // no value, which means the state is unknown.
        if (cBuffer.find("ERROR_FISCAL_BILL_NOT_STARTED") != std::string::npos)
            return FpReceiptState{false, Decimal(0), std::nullopt};
        const std::vector<Row> rows = ReadTagAttr(cBuffer, "STANJE_RACUNA", {"MEDJUZBIR"});
        // The subtotal is the sum of the lines: the payments go in one document
        // after them, so an open receipt has none of them yet.
        if (rows.size() == 1 && rows.front()[0] && Decimal::isNumber(*rows.front()[0])) {
            // The service gives hundredths, so 12550 is 125.50.
            const Decimal subtotal = Decimal::parse(*rows.front()[0]) / 100;
            return FpReceiptState{true, subtotal, subtotal};
        }
    }
    platform::prompt().message(nullptr, Paznja, "Informacija o stanju racuna nije dostupna.");
    return std::nullopt;
}

std::optional<FpReceiptState> TFpHcpBest::RacunInfo()
{
    return receiptState();
}

Value TFpHcpBest::RacunPlati(const Decimal &nAmount)
{
    const std::string document = std::string(Declaration) + CrLf + "<RACUN>" + CrLf + "<DATA PAY='G' AMN="
                                 + amountValue(nAmount, 2) + "/>" + CrLf + "</RACUN>" + CrLf;
    // There is a single entry, so the builder ignores its start index: after paper out the payment
    // is either done or sent again whole. Passing nAmount as due makes a receipt found closed
    // count as paid.
    return sendUntilPaper([&document](size_t) { return document; }, {nAmount}, nAmount);
}

void registerHcpXmlDrivers()
{
    // The name must stay equal to className(). The factory makes a new driver on each call, so
    // drivers share no connection or error state.
    fiscal::fpDriverRegistry().add("TFpHcpBest", [] { return std::make_unique<TFpHcpBest>(); });
}

} // namespace kelvora::drivers
