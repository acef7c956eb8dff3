#include "drivers/link/tfplink.h"

#include "app/appsys.h"
#include "core/codepage.h"
#include "core/file_utils.h"
#include "drivers/receipt/file_handover.h"
#include "core/number_utils.h"
#include "core/text_utils.h"
#include "dravlink/statements.h"
#include "drivers/link/link_files.h"
#include "fiscal/screen_hook.h"
#include "platform/prompt.h"
#include "platform/clock.h"
#include "platform/device_wait.h"

#include <memory>
#include <utility>

namespace kelvora::drivers {

using dravlink::Decimal;
using dravlink::Value;
using fiscal::FpClock;
using fiscal::FpReceiptState;

namespace {

using text::CrLf;
const char *const Paznja = "Paznja";
constexpr int QuestionIcon = 12;

std::string trimmed(const std::string &text)
{
    return std::string(trimBlanks(text));
}

// One wait between looks at the reply folder; the window is told after each.
void pauseBetweenLooks()
{
    platform::currentClock().sleep(TFpLink::LookMs);
    platform::DeviceWait::tick();
}

} // namespace

fiscal::TFpDriver &TFpLink::Init(const fiscal::FpArgs &args)
{
    TFpDriver::Init(args);
    cPath = trimmed(args.cFile.toText());
    return *this;
}

fiscal::TFpDriver &TFpLink::Create(const fiscal::FpArgs &args)
{
    TFpDriver::Create(args);
    if (!args.cFile.isNil())
        cPath = args.cFile.toText();
    cPath = trimmed(cPath);
    MAKEDIR(fpStagingFolder());
    return *this;
}

bool TFpLink::Open()
{
    lConnected = true;
    return true;
}

bool TFpLink::Close()
{
    lConnected = false;
    return true;
}

// Exchange ---------------------------------------------------------------------------

std::string TFpLink::exchangeFile(const std::string &cName) const
{
    return osPath(cPath + "\\" + cName);
}

std::string TFpLink::replyFile(const std::string &cName) const
{
    return osPath(cPath + "\\Odgovor\\" + cName);
}

bool TFpLink::Send(const std::string &cName)
{
    LedSend(true);
    const bool copied = fpSendStaged(cName, exchangeFile(cName));
    LedSend(false);
    return copied;
}

std::optional<std::string> TFpLink::takeWhole(const std::string &cFile, link::ReplyShape shape)
{
    if (!FILEEXISTS(cFile))
        return std::nullopt;
    std::string text = FILELOAD(cFile);
    if (!link::replyWhole(text, shape))
        return std::nullopt;
    FILEDELETE(cFile);
    return text;
}

std::optional<std::string> TFpLink::Receive(const std::string &cFile, link::ReplyShape shape)
{
    std::optional<std::string> seen;
    m_partial = false;
    platform::DeviceWait wait(platform::FiscalReplyWaitText);
    LedReceive(true);
    for (int look = 0; look < Looks; ++look) {
        if (FILEEXISTS(cFile)) {
            // The device program may still be writing it: read again at each look
            // until it is whole. A list has no end of its own: whole once it stays
            // the same from one look to the next.
            std::string text = FILELOAD(cFile);
            if (link::replyWhole(text, shape) || (shape == link::ReplyShape::List && seen == text)) {
                FILEDELETE(cFile);
                LedReceive(false);
                return text;
            }
            seen = std::move(text);
        }
        pauseBetweenLooks();
    }
    LedReceive(false);
    // Never whole: it stays where it is, for the recovery to read once it is.
    m_partial = seen.has_value();
    return seen;
}

bool TFpLink::stageAndSend(const std::string &cName, const std::string &cText)
{
    return fpStage(cName, cText) && Send(cName);
}

std::optional<std::string> TFpLink::Message(char cType, const std::string &cCommand, const std::string &cData,
                                            std::string cId, link::ReplyShape shape)
{
    m_unanswered = false;
    m_noAnswer = false;
    if (cId.empty())
        cId = link::timeIdentifier(platform::currentClock().wallNow());
    if (!link::validIdentifier(cId))
        return std::nullopt;
    // A reply of the same name from before would be taken for this one's.
    const std::string reply = replyFile(link::replyFileName(cType, cId));
    FILEDELETE(reply);
    // Nothing handed over, nothing to wait for.
    if (!stageAndSend(link::commandFileName(cType, cId), link::commandFileText(cType, cCommand, cData)))
        return std::nullopt;
    std::optional<std::string> answer = Receive(reply, shape);
    m_unanswered = !answer || m_partial;
    return answer;
}

std::string TFpLink::command(const std::string &cCommand, const std::string &cData, link::ReplyShape shape)
{
    return Message(link::Command, cCommand, cData, std::string(), shape).value_or(std::string());
}

// Operations -------------------------------------------------------------------------

std::optional<FpClock> TFpLink::Vreme(const dravlink::Date &, const std::string &)
{
    const std::optional<std::string> reply = Message(link::Command, "FDT", std::string(), std::string(),
                                                     link::ReplyShape::Clock);
    if (!reply)
        return std::nullopt;
    std::string date;
    std::string time;
    FpClock clock;
    if (link::deviceClock(*reply, date, time)) {
        clock.date = dravlink::Date::fromDtos(date);
        clock.time = time;
    }
    const std::vector<std::string> fields = link::replyFields(*reply);
    if (link::replyField(fields, 2).starts_with('F'))
        platform::prompt().message(nullptr, Paznja, link::replyField(fields, 3));
    else if (clock.date.isEmpty())
        platform::prompt().message(nullptr, Paznja, cp852("Neispravan odgovor fiskalnog uređaja na upit datuma i vremena."));
    return clock;
}

Value TFpLink::Papir(int nLines)
{
    return Value(command("ROL", NTRIM(Decimal(nLines)) + ";3"));
}

Value TFpLink::Poruka(const std::string &cLine1, const std::string &cLine2)
{
    return Value(command("EKR", link::fieldText(cLine1) + ";" + link::fieldText(cLine2)));
}

Value TFpLink::Depozit(const Decimal &nAmount)
{
    return Value(command("DEP", NTRIM(nAmount)));
}

Value TFpLink::Izvestaj(QWidget *, const std::string &cType, const dravlink::Date &dFrom, const dravlink::Date &dTo)
{
    if (cType == "D")
        command("IZD");
    else if (cType == "P")
        command("IZP");
    else if (cType == "R")
        command("IZR", dFrom.toDtos() + ";" + dTo.toDtos());
    else if (cType == "A")
        command("IZA");
    return Value(true);
}

Value TFpLink::Letnje()
{
    return Value(command("VRE", "L"));
}

Value TFpLink::Zimsko()
{
    return Value(command("VRE", "Z"));
}

Value TFpLink::Fioka()
{
    return Value(command("OTF"));
}

Value TFpLink::Status(const std::vector<Value> &)
{
    return Value(true);
}

bool TFpLink::ArtikalTest()
{
    return link::replyField(link::replyFields(command("ATA")), 2) == "T";
}

bool TFpLink::ArtikalBrisi(int64_t nPlu)
{
    return link::replyField(link::replyFields(command("ABR", "#" + NTRIM(Decimal(nPlu)))), 2) == "T";
}

Value TFpLink::ArtikleCitaj(fiscal::FpArticleWindow *oWin)
{
    const std::string reply = command("ACS", std::string(), link::ReplyShape::List);
    if (!oWin)
        return Value();
    int lines = 0;
    const std::vector<link::Article> articles = link::articleList(reply, &lines);
    oWin->clearRows();
    oWin->showProgress(lines);
    int done = 0;
    for (const link::Article &article : articles) {
        oWin->setProgress(++done);
        oWin->appendRow({{"sifra", Value(article.plu)},
                         {"naziv", Value(article.naziv)},
                         {"tarifa", Value(article.tarifa)},
                         {"cena", Value(article.cena)}});
    }
    oWin->hideProgress();
    return Value();
}

Value TFpLink::ArtikleBrisi()
{
    const std::string reply = command("ABS");
    // The mirror follows the device: emptied only when the device program deleted them.
    if (link::replyField(link::replyFields(reply), 2) == "T")
        dravlink::PGEXEC(Value("delete from fp_artikli;"));
    return Value(reply);
}

std::optional<FpReceiptState> TFpLink::RacunInfo()
{
    bool open = false;
    Decimal amount;
    const std::optional<std::string> reply = Message(link::Command, "FTS", std::string(), std::string(),
                                                     link::ReplyShape::State);
    // Handed over and unanswered once is no answer: said once, and not asked
    // again by the caller. Every other exchange's silence the caller tells.
    m_noAnswer = m_unanswered;
    if (m_noAnswer)
        platform::prompt().message(nullptr, Paznja, cp852("Fiskalni uređaj se ne odaziva."));
    if (!reply || !link::receiptState(*reply, open, amount))
        return std::nullopt;
    return FpReceiptState{open, amount, std::nullopt};
}

bool TFpLink::NoAnswer() const
{
    return m_noAnswer;
}

Value TFpLink::RacunPlati(const Decimal &nAmount)
{
    return Value(link::replyField(link::replyFields(command("FTP", NTRIM(nAmount) + ";0.00;0.00")), 2));
}

bool TFpLink::RacunZatvori(const Decimal &nGot, const Decimal &nCek, const Decimal &nKre)
{
    return link::replyDone(
        link::replyFields(command("FTP", NTRIM(nGot) + ";" + NTRIM(nCek) + ";" + NTRIM(nKre))));
}

Value TFpLink::Tekst(const std::vector<std::string> &aLines)
{
    std::string text;
    for (const std::string &line : aLines) {
        std::string one = line;
        for (char &c : one) {
            if (c == '\r' || c == '\n')
                c = ' ';
        }
        text += one + CrLf;
    }
    Message(link::Text, std::string(), text);
    return Value();
}

// The receipt ------------------------------------------------------------------------

std::string TFpLink::receiptText(const std::string &cDokId, const TTypePtr &oPay,
                                 const std::vector<fiscal::FpSaleLine> &aLines, fiscal::SaleProgress &window) const
{
    const std::string cashier =
        trimmed(SysUsr()->get("Ime").toText()) + " " + trimmed(SysUsr()->get("Prezime").toText());
    std::string key = cDokId;
    key.resize(12, ' ');
    std::string text = "INF;" + link::fieldText(cashier) + ";" + key.substr(0, 3) + "." + key.substr(3, 3) + "."
                       + key.substr(6, 6) + CrLf;
    if (!aLines.empty()) {
        window.setRange(fiscal::SaleProgress::Lines, static_cast<int>(aLines.size()));
    }
    int row = 0;
    for (const fiscal::FpSaleLine &line : aLines) {
        window.step(fiscal::SaleProgress::Lines, ++row);
        text += "PRO;" + link::fieldText(line.orgsifra) + ";" + link::fieldText(line.naziv) + ";"
                + NTRIM(Decimal(line.tarifa)) + ";" + NTRIM(line.kol) + ";" + NTRIM(line.cena) + CrLf;
    }
    const Decimal cek = oPay->get("Cek").toNumber() + oPay->get("Rac").toNumber();
    text += "UPL;" + NTRIM(oPay->get("Got").toNumber()) + ";" + NTRIM(cek) + ";" + NTRIM(oPay->get("Kre").toNumber());
    return text;
}

FpHandOver TFpLink::handOverReceipt(QWidget *oWin, const std::string &cId, const std::string &cText)
{
    const std::string name = link::commandFileName(link::Receipt, cId);
    const std::string reply = replyFile(link::replyFileName(link::Receipt, cId));
    // A file of that name still waiting is another receipt the device program has not taken.
    if (link::validIdentifier(cId) && FILEEXISTS(exchangeFile(name))) {
        platform::prompt().message(oWin, Paznja, cp852("Fiskalni uređaj još nije preuzeo račun ") + exchangeFile(name) + ".");
        return FpHandOver::NotPrinted;
    }
    FILEDELETE(reply);
    auto notHandedOver = [&] {
        platform::prompt().message(oWin, Paznja, cp852("Račun nije predat fiskalnom uređaju: datoteka ") + exchangeFile(name)
                                                + cp852(" se ne može zapisati."));
        return FpHandOver::NotPrinted;
    };
    if (!link::validIdentifier(cId) || !stageAndSend(name, cText))
        return notHandedOver();
    // A refusal tells that nothing of the receipt stands on the device only while
    // the device holds no open receipt: one left open (paper out halfway) is this
    // one's, left to the recovery, which closes it with the recorded payment.
    auto leftOpen = [&] {
        const std::optional<FpReceiptState> state = RacunInfo();
        if (state && !state->lOpen)
            return false;
        // Unanswered: said so already, and the receipt's own message follows.
        if (m_noAnswer)
            return true;
        platform::prompt().message(oWin, Paznja,
                              std::string(state ? cp852("Na fiskalnom uređaju je ostao otvoren račun")
                                                : cp852("Stanje fiskalnog uređaja nije poznato"))
                                  + cp852("; račun se ne šalje ponovo."));
        return true;
    };
    std::optional<std::string> answer = Receive(reply);
    // A receipt whose last file got no reply at all: the device program is not
    // running, and the recovery's question would only wait again.
    auto ended = [&](FpHandOver how) {
        if (!answer && !FILEEXISTS(reply))
            m_noAnswer = true;
        return how;
    };
    // Waits for the reply of a file the device program took, after the first.
    int waitedAgain = 0;
    while (true) {
        std::vector<std::string> fields = link::replyFields(answer.value_or(std::string()));
        if (answer && link::replyDone(fields))
            return FpHandOver::Printed;
        if (answer && link::replyRefused(fields) && leftOpen())
            return FpHandOver::Unknown;
        // Taken without a whole answer: it may have printed, and a second copy
        // could print it twice. Its reply may still be waited for once more.
        if (!(answer && link::replyRefused(fields)) && !FILEEXISTS(exchangeFile(name))) {
            if (waitedAgain > 0)
                return ended(FpHandOver::Unknown);
            const std::string question =
                link::replyProblem(fields, answer.has_value()) + cp852("\r\n;Fiskalni uređaj je preuzeo račun; račun se ne šalje ponovo.;Sačekati njegov odgovor još jednom ?");
            int wait = 0;
            while (wait != 1 && wait != 2)
                wait = platform::prompt().question(oWin, Paznja, question,
                                                   {cp852("Sačekaj"), cp852("Odustani")}, QuestionIcon);
            ++waitedAgain;
            // A reply that came whole while the question was shown is read whatever the answer.
            if (std::optional<std::string> whole = takeWhole(reply))
                answer = std::move(whole);
            else if (wait == 2)
                return ended(FpHandOver::Unknown);
            else
                answer = Receive(reply);
            continue;
        }
        int choice = 0;
        // Closing the box is no answer: it asks again.
        while (choice != 1 && choice != 2)
            choice = platform::prompt().question(oWin, Paznja, link::resendQuestion(fields, answer.has_value()),
                                            {"Da", "Ne"}, QuestionIcon);
        // A reply may have come whole while the question was shown.
        if (std::optional<std::string> whole = takeWhole(reply)) {
            answer = std::move(whole);
            fields = link::replyFields(*answer);
            if (link::replyDone(fields))
                return FpHandOver::Printed;
            if (link::replyRefused(fields) && leftOpen())
                return FpHandOver::Unknown;
        }
        const bool refused = answer && link::replyRefused(fields);
        // Withdrawn while it still waited: the device program never had it.
        const bool withdrawn = !refused && FILEEXISTS(exchangeFile(name)) && FILEDELETE(exchangeFile(name));
        if (choice == 2) {
            // Only a stated refusal or a withdrawn file tells that nothing printed.
            if (refused || withdrawn)
                return ended(FpHandOver::NotPrinted);
            return ended(FpHandOver::Unknown);
        }
        if (refused || withdrawn) {
            if (!stageAndSend(name, cText))
                return notHandedOver();
        } else if (!FILEEXISTS(exchangeFile(name))) {
            // Taken without a whole answer: it may have printed, and a second copy
            // could print it twice. Only its reply is awaited again.
            platform::prompt().message(oWin, Paznja,
                                  cp852("Fiskalni uređaj je preuzeo račun bez ispravnog odgovora; račun se ne šalje "
                                        "ponovo."));
        }
        answer = Receive(reply);
    }
}

namespace {

// The identifier of a receipt's files: the last six characters of its key.
std::string receiptId(const std::string &cDokId)
{
    return cDokId.size() >= 6 ? cDokId.substr(cDokId.size() - 6) : cDokId;
}

} // namespace

bool TFpLink::lateReply(const std::string &dokId, bool done)
{
    const std::string id = receiptId(dokId);
    const std::string reply = replyFile(link::replyFileName(link::Receipt, id));
    if (!link::validIdentifier(id) || !FILEEXISTS(reply))
        return false;
    const std::vector<std::string> fields = link::replyFields(FILELOAD(reply));
    if (done ? !link::replyDone(fields) : !link::replyRefused(fields))
        return false;
    FILEDELETE(reply);
    return true;
}

bool TFpLink::ConfirmedLate(const std::string &dokId)
{
    return lateReply(dokId, true);
}

bool TFpLink::RefusedLate(const std::string &dokId)
{
    return lateReply(dokId, false);
}

Value TFpLink::Racun(QWidget *oWin, const std::string &cDokId, const TTypePtr &oPay)
{
    const TTypePtr pay = oPay ? oPay : TType::New();
    const std::string id = receiptId(cDokId);
    FpReceiptFile device;
    device.driver = this;
    // No article goes to the device: the mirror only numbers and prices them.
    device.articles.add = [](int64_t, const std::string &, const std::string &, int64_t, const Decimal &) {
        return true;
    };
    device.articles.price = [](int64_t, const Decimal &) { return true; };
    device.articles.marksProgrammed = false;
    device.taxGroups = 10;
    device.text = [&](const std::vector<fiscal::FpSaleLine> &lines, fiscal::SaleProgress &window) {
        return receiptText(cDokId, pay, lines, window);
    };
    device.handOver = [&](const std::string &text) { return handOverReceipt(oWin, id, text); };
    return FpReceiptHandOver(oWin, cDokId, pay, device);
}

void registerLinkDrivers()
{
    fiscal::fpDriverRegistry().add("TFpLink", [] { return std::make_unique<TFpLink>(); });
}

} // namespace kelvora::drivers
