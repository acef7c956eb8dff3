/*
 * Drives the register by handing it files, and judges success by whether the copy arrived. A
 * receipt runs from Racun() through FpReceiptHandOver(), which is given callbacks: receiptText()
 * turns the sale lines into records, and the hand-over step stages and copies the file. Commands
 * take the same last step, stageAndSend(). These paths depend on cPath, set in Init() or Create(),
 * and on the staging folder that Create() makes. Tasks done on the register itself show a notice
 * or return a fixed answer.
 */
#include "drivers/colibri/tfpcolibri.h"

#include "app/appsys.h"
#include "core/codepage.h"
#include "core/file_utils.h"
#include "drivers/receipt/file_handover.h"
#include "core/text_utils.h"
#include "dravlink/statements.h"
#include "drivers/colibri/colibri_files.h"
#include "fiscal/screen_hook.h"
#include "platform/prompt.h"
#include "platform/clock.h"

#include <cctype>
#include <cstdio>
#include <ctime>
#include <memory>

namespace kelvora::drivers {

using dravlink::Decimal;
using dravlink::Value;
using fiscal::FpClock;
using fiscal::FpReceiptState;

namespace {

const char *const Paznja = "Paznja";
const char *const NotSupported = "Nije podrzano od strane Fp-a.";

void notice(const std::string &text)
{
    platform::prompt().message(nullptr, Paznja, text);
}

std::tm localNow()
{
    // Takes the time from the platform's clock object, not straight from the system, so the
    // receipt header and Vreme() share one source.
    const std::time_t now = std::chrono::system_clock::to_time_t(platform::currentClock().wallNow());
    std::tm local {};
    ::localtime_r(&now, &local);
    return local;
}

} // namespace

fiscal::TFpDriver &TFpColibri::Init(const fiscal::FpArgs &args)
{
    TFpDriver::Init(args);
    cPath = std::string(trimBlanks(args.cFile.toText()));
    return *this;
}

fiscal::TFpDriver &TFpColibri::Create(const fiscal::FpArgs &args)
{
    TFpDriver::Create(args);
    // A Nil cFile skips the assignment, so calling Create() without arguments does not blank the
    // path here.
    if (!args.cFile.isNil())
        cPath = args.cFile.toText();
    MAKEDIR(fpStagingFolder());
    return *this;
}

bool TFpColibri::Open()
{
    // There is no connection to make: only the flag changes, and the sending methods here do not
    // look at it.
    lConnected = true;
    return true;
}

bool TFpColibri::Close()
{
    lConnected = false;
    return true;
}

std::string TFpColibri::inboxFile(const std::string &cName) const
{
    // With cPath C:\Kasa, the name 45678.bon gives C:\Kasa\Bon\45678.bon and of.sys gives
    // C:\Kasa\UKasu\of.sys, before osPath() is applied.
    return osPath(cPath + "\\" + colibri::inboxOf(cName) + "\\" + cName);
}

bool TFpColibri::Send(const std::string &cName)
{
    LedSend(true);
    // The result is kept so that LedSend(false) runs after a failed copy too.
    const bool copied = fpSendStaged(cName, inboxFile(cName));
    LedSend(false);
    return copied;
}

bool TFpColibri::stageAndSend(const std::string &cName, const std::string &cText)
{
    // The && keeps Send() from running when staging failed, when there may be no complete file to
    // copy.
    return fpStage(cName, cText) && Send(cName);
}

std::optional<FpClock> TFpColibri::Vreme(const dravlink::Date &dDate, const std::string &cTime)
{
    FpClock clock{dDate, cTime};
    if (dDate.isEmpty() || cTime.empty()) {
        // Read once for both fields, so a missing date and time come from the same moment even
        // around midnight. tm_year counts from 1900 and tm_mon from 0, hence the additions.
        const std::tm now = localNow();
        if (dDate.isEmpty())
            clock.date = dravlink::Date::fromYmd(now.tm_year + 1900, now.tm_mon + 1, now.tm_mday);
        if (cTime.empty()) {
            char buf[16];
            std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", now.tm_hour, now.tm_min, now.tm_sec);
            clock.time = buf;
        }
    }
    return clock;
}

Value TFpColibri::Papir(int)
{
    return Value(true);
}

Value TFpColibri::Poruka(const std::string &, const std::string &)
{
    return Value(true);
}

Value TFpColibri::Depozit(const Decimal &)
{
    notice(NotSupported);
    return Value(true);
}

Value TFpColibri::Izvestaj(QWidget *, const std::string &cType, const dravlink::Date &, const dravlink::Date &)
{
    Message();
    if (cType == "D")
        notice("Izvodjenje 'Dnevnog izvestaja' se vrsi na kasi.");
    else if (cType == "P")
        notice("Izvodjenje 'Preseka stanja' se vrsi na kasi.");
    else if (cType == "R")
        notice("Izvodjenje 'Periodicnog izvestaja' se vrsi na kasi.");
    else if (cType == "A")
        notice("Izvodjenje 'Izvestaja pordatih artikala' se vrsi na kasi.");
    // True comes back for every cType, a letter without a notice included; it does not mean that a
    // report was run.
    return Value(true);
}

Value TFpColibri::Letnje()
{
    notice("Postavka 'Letnje vreme +1h' se vrsi na kasi.");
    return Value(true);
}

Value TFpColibri::Zimsko()
{
    notice("Postavka 'Zimsko vreme -1h' se vrsi na kasi.");
    return Value(true);
}

Value TFpColibri::Fioka()
{
    return Value(stageAndSend("of.sys", std::string()));
}

Value TFpColibri::Status(const std::vector<Value> &)
{
    return Value(true);
}

bool TFpColibri::ArtikalTest()
{
    notice(NotSupported);
    return true;
}

Value TFpColibri::ArtikleCitaj(fiscal::FpArticleWindow *)
{
    notice(NotSupported);
    return Value();
}

Value TFpColibri::ArtikleBrisi()
{
    if (!stageAndSend("ik.sys", std::string()))
        return Value(false);
    dravlink::PGEXEC(Value("delete from fp_artikli;"));
    return Value(true);
}

std::optional<FpReceiptState> TFpColibri::RacunInfo()
{
    // A constant, not a reading; CanTellOpenReceipt() returns false to mark that.
    return FpReceiptState{false, Decimal(0), std::nullopt};
}

Value TFpColibri::RacunPlati(const Decimal &)
{
    return Value(true);
}

Value TFpColibri::Tekst(const std::vector<std::string> &)
{
    return Value();
}

std::string TFpColibri::receiptText(const std::string &cDokId, const TTypePtr &oPay,
                                    const std::vector<fiscal::FpSaleLine> &aLines, fiscal::SaleProgress &window) const
{
    const std::tm now = localNow();
    // Racun() derives the file name by the same rule; change both together, or the header's number
    // and the name would differ.
    const std::string shortNumber = cDokId.size() >= 5 ? cDokId.substr(cDokId.size() - 5) : cDokId;
    std::string text = colibri::headerRecord(now.tm_year + 1900, now.tm_mon + 1, now.tm_mday, now.tm_hour,
                                             now.tm_min, now.tm_sec, shortNumber);
    if (!aLines.empty()) {
        window.setRange(fiscal::SaleProgress::Lines, static_cast<int>(aLines.size()));
    }
    int row = 0;
    for (const fiscal::FpSaleLine &line : aLines) {
        window.step(fiscal::SaleProgress::Lines, ++row);
        const std::optional<std::string> record = colibri::saleRecord(line.naziv, line.cena, line.kol, line.plu,
                                                                      line.tarifa);
        // One line that does not fit discards the whole receipt. The empty text is a clear signal,
        // since a finished one starts with the header's "100".
        if (!record)
            return std::string();
        text += *record;
    }
    // Cek and Rac share one cheque record, so it is their sum that must fit: 100 and 50 give the
    // field 00015000.
    const std::optional<std::string> tenders =
        colibri::tenderRecords(oPay->get("Got").toNumber(), oPay->get("Cek").toNumber() + oPay->get("Rac").toNumber(),
                               oPay->get("Kre").toNumber());
    if (!tenders)
        return std::string();
    return text + *tenders;
}

Value TFpColibri::Racun(QWidget *oWin, const std::string &cDokId, const TTypePtr &oPay)
{
    const TTypePtr pay = oPay ? oPay : TType::New();
    const std::string shortNumber = cDokId.size() >= 5 ? cDokId.substr(cDokId.size() - 5) : cDokId;
    FpReceiptFile device;
    device.driver = this;
    // Nothing goes to the register but the receipt file: the mirror numbers and prices.
    device.articles.add = [](int64_t, const std::string &, const std::string &, int64_t, const Decimal &) {
        return true;
    };
    device.articles.price = [](int64_t, const Decimal &) { return true; };
    device.taxGroups = 10;
    // This callback and handOver capture locals by reference, so they must not be called after
    // Racun() returns.
    device.text = [&](const std::vector<fiscal::FpSaleLine> &lines, fiscal::SaleProgress &window) {
        return receiptText(cDokId, pay, lines, window);
    };
    device.handOver = [&](const std::string &text) {
        const std::string name = shortNumber + ".bon";
        if (text.empty()) {
            platform::prompt().message(oWin, Paznja, cp852("Iznos ili količina računa ne staje u zapis kase."));
            return FpHandOver::NotPrinted;
        }
        // The name must be five characters that std::isalnum accepts. That keeps separators and
        // dots out of the path, and a key shorter than five characters is refused here.
        bool valid = shortNumber.size() == 5;
        for (unsigned char c : shortNumber)
            valid = valid && std::isalnum(c);
        // A file of that name still waiting is another receipt the register has not taken.
        if (valid && FILEEXISTS(inboxFile(name))) {
            platform::prompt().message(oWin, Paznja, cp852("Kasa još nije preuzela račun ") + inboxFile(name) + ".");
            return FpHandOver::NotPrinted;
        }
        if (!valid || !stageAndSend(name, text)) {
            platform::prompt().message(oWin, Paznja, cp852("Račun nije predat kasi: datoteka ") + inboxFile(name)
                                                    + cp852(" se ne može zapisati."));
            return FpHandOver::NotPrinted;
        }
        return FpHandOver::Printed;
    };
    return FpReceiptHandOver(oWin, cDokId, pay, device);
}

void registerColibriDrivers()
{
    fiscal::fpDriverRegistry().add("TFpColibri", [] { return std::make_unique<TFpColibri>(); });
}

} // namespace kelvora::drivers
