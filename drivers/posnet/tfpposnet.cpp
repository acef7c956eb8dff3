/*
 * Drives a fiscal printer on a serial line: receipts, article memory, reports, free text, settings
 * and display. Commands are packed by command() and go through MsgSndRcv, which flushes the port,
 * sends the frame, captures the matching reply and turns it into a Value: an array for data, true
 * or false for the printer's verdict. Each such exchange leaves its outcome in nError and
 * m_refusal, which the receipt code reads straight afterwards to tell a silent printer from one
 * that refused or ran out of paper. The status query sends a bare byte outside this path and
 * leaves both untouched. Create must have loaded aMap before texts are converted, and Open must
 * have succeeded before anything is sent.
 */
#include "drivers/posnet/tfpposnet.h"

#include "app/appsys.h"
#include "core/codepage.h"
#include "dravlink/statements.h"
#include "drivers/receipt/fp_receipt_flow.h"
#include "drivers/receipt/paper_wait.h"
#include "fiscal/screen_hook.h"
#include "platform/prompt.h"
#include "platform/clock.h"
#include "platform/device_wait.h"
#include "platform/serial_port.h"
#include "core/text_utils.h"

#include <QWidget>

#include <cstdio>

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
using posnet::NumberField;
using posnet::SmallField;
using posnet::TextField;
namespace com = kelvora::platform;

namespace {

using text::CrLf;
// A payment the printer refuses goes back to the correction dialog this many
// times at most; then the receipt is left to the recovery.
constexpr int PaymentAttempts = 3;
// The printer's refusal of a printing command for lack of paper.
constexpr long long PaperUsedUp = 12;

std::string trimmed(const std::string &text)
{
    return std::string(trimBlanks(text));
}

// Only ASCII A to Z change; bytes above 127 are left alone, so letters of a code page are not
// corrupted. The command words compared with the result are plain ASCII.
std::string lower(std::string text)
{
    for (char &c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    return text;
}

using WordTable = std::initializer_list<std::pair<const char *, int>>;

// The code of the first entry the word begins with; fallback when none.
int wordCode(const std::string &word, WordTable table, int fallback = 0)
{
    // The first match wins, so an entry that begins with another entry has to stand before it.
    // "readings" matches "reading"; an empty word matches nothing.
    for (const auto &[entry, code] : table)
        if (word.starts_with(entry))
            return code;
    return fallback;
}

// An unknown word gets code 0 through the default fallback, so a mistyped report mode reads and
// does not clear. The list initialises the constant directly, which keeps the array behind it
// alive as long as the constant itself; a copy of a temporary list would dangle.
const WordTable ReportTypes = {{"short", 0}, {"full", 1}};
const WordTable ReportModes = {{"reading", 0}, {"clearing", 1}};
const WordTable ReportSelections = {{"all", 0}, {"sold", 1}};

// A word of a command turned into its code: trimmed, in lower case, the first
// entry it begins with.
posnet::Field wordField(const std::string &word, WordTable table, int fallback = 0)
{
    return {std::to_string(wordCode(lower(trimmed(word)), table, fallback)), SmallField};
}

// At least two digits: 7 gives "07", while 123 stays "123", so callers reduce larger numbers
// first, as dateFields does with the year.
std::string two(long long value)
{
    char buf[24];
    std::snprintf(buf, sizeof buf, "%02lld", value);
    return buf;
}

// Year (last two digits), month and day of a date, each two digits.
std::vector<posnet::Field> dateFields(const dravlink::Date &date)
{
    // 5 March 2024 becomes "24", "03", "05". The century is lost here; GetClk adds 2000 when it
    // reads a date back.
    return {{two(date.year() % 100), SmallField}, {two(date.month()), SmallField}, {two(date.day()), SmallField}};
}

// Hour and minute of an "HH:MM:SS" text.
std::vector<posnet::Field> timeFields(const std::string &time)
{
    // The five added blanks keep both cuts inside the text: substr(3, 2) on an empty time would
    // throw, and now yields blanks. "09:41:30" gives "09" and "41".
    const std::string t = time + "     ";
    return {{t.substr(0, 2), SmallField}, {t.substr(3, 2), SmallField}};
}

// Checks position and type together, so that a short or unexpected reply is rejected before a
// value is read from it.
bool numberAt(const dravlink::Array &values, size_t i)
{
    return i < values.size() && values[i].isNumber();
}

Decimal hundredths(const Value &value)
{
    // The way back from ToPriceFormat: the printer's 1250 becomes 12.50.
    return Decimal::fromMantissa(value.toNumber().toInt64(), 2);
}

// The Latin page has no letters beyond ASCII: Đ Ž Ć Č Š are written with plain ones first.
void plainLatin(std::string &text)
{
    static const std::pair<unsigned char, const char *> plain[] = {
        {209, "Dj"}, {208, "dj"}, {166, "Z"}, {167, "z"}, {143, "C"},
        {134, "c"},  {172, "C"},  {159, "c"}, {230, "S"}, {231, "s"},
    };
    // Each code is searched through the whole text, and the search resumes behind the replacement,
    // so inserted letters are not looked at again.
    for (const auto &[letter, with] : plain) {
        const std::string what(1, static_cast<char>(letter));
        for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += std::char_traits<char>::length(with))
            text.replace(at, 1, with);
    }
}

} // namespace

// Built on the first call and shared by later ones. The codes that plainLatin replaces all sit in
// rows ending in 0, 0.
const std::vector<framed::LetterRow> &posNetLetterMap()
{
    static const std::vector<framed::LetterRow> rows = {
        {65, 97, 192, 224, 65, 97},     {66, 98, 193, 225, 66, 98},     {86, 118, 194, 226, 86, 118},
        {71, 103, 195, 227, 71, 103},   {68, 100, 196, 228, 68, 100},   {209, 208, 128, 144, 0, 0},
        {69, 101, 197, 229, 69, 101},   {166, 167, 198, 230, 0, 0},     {90, 122, 199, 231, 90, 122},
        {73, 105, 200, 232, 73, 105},   {74, 106, 163, 188, 74, 106},   {75, 107, 202, 234, 75, 107},
        {76, 108, 203, 235, 76, 108},   {250, 253, 138, 154, 0, 0},     {77, 109, 204, 236, 77, 109},
        {78, 110, 205, 237, 78, 110},   {251, 254, 140, 156, 0, 0},     {79, 111, 206, 238, 79, 111},
        {80, 112, 207, 239, 80, 112},   {82, 114, 208, 240, 82, 114},   {83, 115, 209, 241, 83, 115},
        {84, 116, 210, 242, 84, 116},   {143, 134, 142, 158, 0, 0},     {85, 117, 211, 243, 85, 117},
        {70, 102, 212, 244, 70, 102},   {72, 104, 213, 245, 72, 104},   {67, 99, 214, 246, 67, 99},
        {172, 159, 215, 247, 0, 0},     {252, 255, 143, 159, 0, 0},     {230, 231, 216, 248, 0, 0},
    };
    return rows;
}

// Construction ---------------------------------------------------------------

namespace {

// The line until the arguments say otherwise.
constexpr framed::SerialLine PosNetLine{.lSs = true};

} // namespace

TFpPosNet::TFpPosNet()
    : SerialLine(PosNetLine)
{
}

// Brings a reused object back to its starting state: default line settings overlaid with the
// arguments, no letter map, not connected, no error. A missing lCyrillic means false here, whereas
// Create leaves the earlier choice in place.
TFpDriver &TFpPosNet::Init(const FpArgs &args)
{
    TFpDriver::Init(args);
    framed::resetLine(*this, PosNetLine, args);
    CpCyr = args.lCyrillic.isNil() ? false : args.lCyrillic.toBool();
    aMap.clear();
    lConnected = false;
    nError = 0;
    return *this;
}

TFpDriver &TFpPosNet::Create(const FpArgs &args)
{
    TFpDriver::Create(args);
    framed::takePortArgs(*this, args);
    // Only a given value overrides; nil keeps what Init or an earlier call decided.
    if (!args.lCyrillic.isNil())
        CpCyr = args.lCyrillic.toBool();
    // FormatTxt works from this map, and Init leaves it empty, so text conversion belongs after
    // Create.
    aMap = posNetLetterMap();
    return *this;
}

void TFpPosNet::Destroy()
{
    TFpDriver::Destroy();
    aMap.clear();
    // From here on MsgSndRcv answers with PortNotOpened and QrySts with no status, until Open
    // connects again.
    lConnected = false;
}

bool TFpPosNet::Open()
{
    // The callback shows whatever nError holds at the moment it is called, so the error has to be
    // set before it runs.
    return framed::openPort(*this, {}, lConnected, nError, [this] { ErrDisplay(); });
}

bool TFpPosNet::Close()
{
    return framed::closePort(nCom, lConnected, nError, [this] { ErrDisplay(); });
}

// Exchange -------------------------------------------------------------------

std::string TFpPosNet::MsgPack(const std::string &cCode, const Fields &aFields) const
{
    return posnet::packFrame(cCode, aFields);
}

Value TFpPosNet::command(const std::string &cCode, const Fields &aFields)
{
    return MsgSndRcv(MsgPack(cCode, aFields));
}

// One complete exchange. The result is an array of values for a data reply, true for a verdict of
// zero or less, and false for a refusal or a verdict without a readable code. An empty array means
// the port is closed or the reply was missing or damaged; nError then tells which.
Value TFpPosNet::MsgSndRcv(const std::string &cFrame)
{
    // The two characters after the frame's first two are the command code, such as "*t". Capture
    // compares replies with it, so it must be set before anything is received.
    m_code = cFrame.size() >= 4 ? cFrame.substr(2, 2) : std::string();
    // Cleared first, so that printed() and the payment step never act on the refusal of an earlier
    // command.
    m_refusal = 0;
    // A port that did not open is no printer to wait for.
    if (!lConnected) {
        nError = PortNotOpened;
        ErrDisplay();
        return Value::array();
    }
    // A late reply to an earlier command must never pass for this one's.
    com::COM_FLUSH(nCom);
    Send(cFrame);
    const std::string reply = Receive();
    // What arrived of a missing or damaged reply is never taken for data.
    if (nError != 0)
        return Value::array();
    const std::vector<Value> values = MsgUnPack(reply);
    // "#Z" marks the printer's verdict on a command; a reply with another code carries data and is
    // handed over as it is.
    if (posnet::replyCode(reply) != "#Z")
        return Value::array(values);
    // The second value of a verdict is its error code. Without a number there the outcome is
    // unknown, so it is reported like a damaged reply, with nError 41.
    if (values.size() < 2 || !values[1].isNumber()) {
        nError = 41;
        ErrDisplay();
        return false;
    }
    const long long code = values[1].toNumber().toInt64();
    if (code <= 0)
        return true;
    // Kept for the callers: printed() retries on PaperUsedUp, and the payment step stops on it.
    // nError stays 0, because the printer did answer.
    m_refusal = code;
    char number[32];
    std::snprintf(number, sizeof number, "%10lld", code);
    platform::prompt().message(nullptr, "Paznja",
                          "Komanda    :" + reply.substr(4, 2) + CrLf + "Kod greske :" + number + CrLf
                              + "Opis greske:" + ErrMsg(code));
    return false;
}

void TFpPosNet::Send(const std::string &cBytes)
{
    LedSend(true);
    com::COM_SEND(nCom, cBytes);
    LedSend(false);
}

// Ends with nError at 0 for a sound reply, 31 for none and 41 for a wrong checksum, and shows the
// message for the last two. The text comes back even when it is damaged, so the caller has to look
// at nError before using it.
std::string TFpPosNet::Receive()
{
    // An error of the previous exchange would otherwise survive and make a good reply look bad.
    nError = 0;
    LedReceive(true);
    std::string reply = Capture();
    if (reply.empty() && nError == 0)
        nError = 31;
    LedReceive(false);
    if (nError == 0) {
        // The reader cuts at the first end marker: what follows is not this reply.
        reply = posnet::cutReply(reply).value_or(reply);
        Check(reply);
    }
    if (nError != 0)
        ErrDisplay();
    return reply;
}

// Collects bytes until a reply to the current command is complete or the user stops waiting.
// Foreign replies are dropped on the way without restarting the waiting time.
std::string TFpPosNet::Capture()
{
    platform::Clock &clock = platform::currentClock();
    // Ended while the 30-second question is open: the question speaks for itself.
    std::optional<platform::DeviceWait> wait(std::in_place, platform::FiscalReplyWaitText);
    std::string collected;
    auto start = clock.now();
    for (;;) {
        // A reply may arrive in pieces, even with the end marker split between two reads, so the
        // search always runs over everything collected so far.
        collected += framed::readPort(nCom);
        const size_t end = collected.find(posnet::FrameEnd);
        if (end != std::string::npos) {
            // A sound reply to another command (data, or the printer's verdict on
            // it) came late for an earlier one: not this one's.
            const std::string reply = posnet::cutReply(collected).value_or(std::string());
            const std::string code = posnet::replyCode(reply);
            // A data reply bears the code of the command it answers, while a "#Z" verdict names
            // that command at position 4. While "*l" is waited for, a verdict naming "*t" belongs
            // to an earlier command. A verdict too short to name one is taken as this command's.
            const std::string answered = code != "#Z" ? code : reply.size() >= 6 ? reply.substr(4, 2) : m_code;
            // Only a foreign reply with a correct checksum is skipped. In a damaged one the code
            // itself may be wrong, so it is accepted here and Receive turns it into error 41
            // instead of waiting for a reply that may already have come.
            if (answered != m_code && posnet::replyCheckSumOk(reply)) {
                // Cuts just past the end marker, so the beginning of the right reply, if already
                // read, is kept for the next round.
                collected.erase(0, end + posnet::FrameEnd.size());
                continue;
            }
            nError = 0;
            break;
        }
        if (clock.elapsedMs(start) >= ReplyWaitMs) {
            wait.reset();
            const int answer = platform::prompt().question(
                nullptr, "Paznja", "Uradjaj se nije odazvao zadnjih 30 sekundi !;Sacekati jos 30 sekundi ?",
                {"Da", "Ne"}, 12);
            // Only the first button, "Da", goes on waiting; any other answer ends the exchange as
            // unanswered.
            if (answer != 1) {
                nError = 31;
                break;
            }
            wait.emplace(platform::FiscalReplyWaitText);
            // Without a new start the elapsed time would still be over the limit and the question
            // would return at once.
            start = clock.now();
        }
    }
    return collected;
}

// Only ever sets the error and does not clear it; Receive calls it while nError is still 0.
void TFpPosNet::Check(const std::string &cReply)
{
    if (!posnet::replyCheckSumOk(cReply))
        nError = 41;
}

// Keeps the order of the reply's values, because callers pick them by position.
std::vector<Value> TFpPosNet::MsgUnPack(const std::string &cReply)
{
    std::vector<Value> values;
    for (const posnet::ReplyValue &v : posnet::unpackReply(cReply))
        values.push_back(v.isNumber ? Value(v.number) : Value(v.text));
    return values;
}

// Number formats and texts ----------------------------------------------------------

std::string TFpPosNet::ToPriceFormat(const Decimal &nValue)
{
    // Prices travel as whole hundredths: 12.34 becomes 1234 before it is fitted to 8 places.
    return posnet::fitted((nValue * 100).round(0).toInt64(), 8);
}

// Quantities travel as whole thousandths: 1.5 becomes 1500. quantityParts relies on this scale
// when it splits the digits.
std::string TFpPosNet::ToQuantFormat(const Decimal &nValue)
{
    return posnet::fitted((nValue * 1000).round(0).toInt64(), 8);
}

// For codes and small counts: rounded to a whole number and fitted to 3 places, with no scaling.
std::string TFpPosNet::ToByteFormat(const Decimal &nValue)
{
    return posnet::fitted(nValue.round(0).toInt64(), 3);
}

std::string TFpPosNet::FormatTxt(const std::string &cText, std::string_view cFrom, std::string_view cTo,
                                 std::string_view cCase) const
{
    // The case is applied while the letters still have the codes aMap knows, then plainLatin
    // replaces them. In the other order the "j" of an inserted "Dj" would be open to the case
    // change as well. The final conversion gets an empty case because that work is already done.
    if (cFrom == CP_852 && cTo == CP_FPR_LAT) {
        std::string work = cText;
        framed::applyCase(work, cCase, aMap);
        plainLatin(work);
        return framed::formatText(work, cFrom, cTo, "", aMap);
    }
    return framed::formatText(cText, cFrom, cTo, cCase, aMap);
}

// Text meant for paper goes through here, so that CpCyr alone decides between the printer's
// Cyrillic and Latin pages.
std::string TFpPosNet::deviceText(const std::string &cText, std::string_view cCase) const
{
    return FormatTxt(cText, CP_852, CpCyr ? CP_FPR_CYR : CP_FPR_LAT, cCase);
}

std::string TFpPosNet::ErrMsg(long long nCode)
{
    return posnet::errorText(nCode);
}

// Shows the message for the current nError and does nothing when it is 0. It changes no state, so
// the code is still there for NoAnswer afterwards.
void TFpPosNet::ErrDisplay() const
{
    std::string text;
    switch (nError) {
    case 0: return;
    case 11: text = cp852("COM port je već otvoren."); break;
    case PortNotOpened: text = cp852("COM port se ne može otvoriti."); break;
    case 13: text = cp852("COM port se ne može inicirati."); break;
    case 21: text = "COM port nije otvoren."; break;
    case 22: text = cp852("COM port se ne može zatvoriti."); break;
    case 31: text = cp852("Uređaj se ne odaziva."); break;
    case 41: text = cp852("Čeksum primljene poruke nije ispravan."); break;
    default: text = cp852("Nepoznata greška"); break;
    }
    platform::prompt().message(nullptr, "Greska !", text);
}

// Receipt commands --------------------------------------------------------------

bool TFpPosNet::waitForPaper()
{
    // Asks again until the status shows paper or the user gives up. A printer that returns no
    // status does not hold things up here: ProvPapir is then false, and the next command shows
    // whether it answers.
    while (ProvPapir())
        if (!askForPaper())
            return false;
    return true;
}

// Sends a printing command until it is accepted, the user gives up on paper, or it fails for
// another reason. The callable may run several times, so it must build the same command on each
// call.
bool TFpPosNet::printed(const std::function<Value()> &send)
{
    // A printer that refuses again with paper in is asked about before each further try.
    bool askFirst = false;
    for (;;) {
        if (acknowledged(send()))
            return true;
        // Covers silence too, as m_refusal is then 0. When the user gives up on paper below,
        // m_refusal stays at 12, since the status query does not touch it, and the payment step
        // depends on that.
        if (m_refusal != PaperUsedUp)
            return false;
        if (askFirst && !askForPaper())
            return false;
        if (!waitForPaper())
            return false;
        // The first refusal leads straight to the paper check. If the status shows paper and the
        // command is still refused, the question comes first from now on; otherwise the loop could
        // spin without the user.
        askFirst = true;
    }
}

bool TFpPosNet::receiptDrawer()
{
    if (!waitForPaper())
        return false;
    OpnDrw();
    // A drawer that the printer refuses to open does not stop the receipt; only a missing answer
    // does. NoAnswer must be read before another exchange overwrites nError.
    return !NoAnswer();
}

Value TFpPosNet::TrsHdr()
{
    receiptDrawer();
    return command("*t");
}

Value TFpPosNet::TrsLine(const std::string &cNaziv, const Decimal &nCena, const Decimal &nKol, int64_t nTarifa,
                         const std::string &cJm)
{
    // The name is converted before it is padded, because plainLatin can make it longer: one letter
    // may become "Dj".
    return command("*l", {{framed::padText(deviceText(cNaziv, "F"), 30), TextField},
                          {ToPriceFormat(nCena), NumberField},
                          {ToQuantFormat(nKol), NumberField},
                          {ToByteFormat(Decimal(static_cast<long long>(nTarifa))), SmallField},
                          {ToByteFormat(Decimal(posnet::saleUnitCode(cJm))), SmallField}});
}

Value TFpPosNet::TrsLineVoid(const std::string &cNaziv, const Decimal &nCena, const Decimal &nKol)
{
    return command("*s",
                   {{cNaziv, TextField}, {ToPriceFormat(nCena), NumberField}, {ToQuantFormat(nKol), NumberField}});
}

Value TFpPosNet::TrsInfo()
{
    return command("*i");
}

Value TFpPosNet::TrsLineGet(int64_t nLine)
{
    return command("*g", {{ToByteFormat(Decimal(static_cast<long long>(nLine))), NumberField}});
}

Value TFpPosNet::TrsExit()
{
    return command("*x");
}

Value TFpPosNet::TrsSub()
{
    return command("*u");
}

Value TFpPosNet::TrsEnd(const Decimal &nGot, const Decimal &nCek, const Decimal &nKre)
{
    return command("*e", {{ToPriceFormat(nGot), NumberField},
                          {ToPriceFormat(nCek), NumberField},
                          {ToPriceFormat(nKre), NumberField}});
}

// Splits a quantity above 10 that has a fraction into a whole part and a rest, each sold on its
// own line. 12.5 is 12500 thousandths, "00012500", and gives 12 and 0.500; 25 gives just 25; 10
// and less stay in one piece.
std::vector<Decimal> TFpPosNet::quantityParts(const Decimal &kol)
{
    std::string text = ToQuantFormat(kol);
    // The comparison and both cuts below need exactly eight digits, so shorter text is filled with
    // leading zeros.
    if (text.size() < 8)
        text.insert(0, 8 - text.size(), '0');
    // Comparing texts works like comparing numbers only because both sides have the same width;
    // the bound is 10.000.
    if (text <= "00010000")
        return {kol};
    const Decimal whole(posnet::leadingNumber(text.substr(0, 5)));
    const long long fraction = posnet::leadingNumber(text.substr(5, 3));
    // Without this a whole quantity such as 25 would also print a line with quantity zero.
    if (fraction == 0)
        return {whole};
    return {whole, Decimal::fromMantissa(fraction, 3)};
}

// The lambda is run within the same turn of the loop, so capturing the part by reference holds. If
// the second part fails, the first is already on the receipt, and false is returned.
bool TFpPosNet::saleLine(const fiscal::FpSaleLine &line)
{
    for (const Decimal &part : quantityParts(line.kol))
        if (!printed([&] { return TrsLine(line.naziv, line.cena, part, line.tarifa, line.jm); }))
            return false;
    return true;
}

// Reads the open receipt without changing it. No value means the printer's state is unknown, which
// callers must keep apart from a state that says no receipt is open.
std::optional<FpReceiptState> TFpPosNet::receiptState()
{
    const Value info = TrsInfo();
    if (!info.isArray() || !numberAt(*info.toArray(), 2))
        return std::nullopt;
    // The first value is 1 while a receipt is open. Otherwise the subtotal is not asked for, as
    // there is nothing to add up.
    if (info.toArray()->at(0).toNumber() != Decimal(1))
        return FpReceiptState{false, Decimal(0), std::nullopt};
    const Value sub = TrsSub();
    if (!sub.isArray() || !numberAt(*sub.toArray(), 0))
        return std::nullopt;
    const Decimal subtotal = hundredths(sub.toArray()->at(0));
    return FpReceiptState{true, subtotal, subtotal};
}

void TFpPosNet::receiptHeader(const std::string &cDokId)
{
    // Padding to 12 keeps the cuts below in range for a short number: substr starting past the end
    // would throw. "123456789012" is printed as "123.456.789012".
    const std::string key = framed::padText(cDokId, 12);
    std::vector<std::pair<std::string, std::string>> lines = {
        {trimmed(SysUsr()->get("Ime").toText()) + " " + trimmed(SysUsr()->get("Prezime").toText()), "normal"},
        {key.substr(0, 3) + "." + key.substr(3, 3) + "." + key.substr(6, 6), "normal"}};
    // SetAdv fills the list up to seven lines, so the other five are overwritten with blanks.
    SetAdv(lines);
}

// Describes this printer to the shared receipt flow through callbacks and lets the flow decide the
// order of steps. Some callbacks hold the local openSent by reference, so the device must not be
// used after this call returns.
Value TFpPosNet::Racun(QWidget *oWin, const std::string &cDokId, const TTypePtr &oPay)
{
    const TTypePtr pay = oPay ? oPay : TType::New();
    // NoAnswer speaks of this receipt's exchanges only.
    nError = 0;
    FpReceiptDevice device;
    device.driver = this;
    // The printer knows articles by name: the mirror only numbers and reprices them.
    device.articles.add = [](int64_t, const std::string &, const std::string &, int64_t, const Decimal &) {
        return true;
    };
    device.articles.price = [](int64_t, const Decimal &) { return true; };
    device.articles.marksProgrammed = false;
    device.taxGroups = 10;
    // No turnover: which field of the totals reply ("$t") holds it is not known,
    // and a wrong guess would take a printed receipt for one that did not print.
    device.header = [this, cDokId] { receiptHeader(cDokId); };
    // Only "*t" opens the receipt: a printer that left the header or the drawer
    // unanswered is sent nothing more, and holds nothing of the receipt.
    bool openSent = false;
    device.open = [this, &openSent] {
        // nError still holds the outcome of the header exchange at this point, so the header has
        // to be sent directly before the receipt is opened.
        if (NoAnswer() || !receiptDrawer())
            return false;
        // Set before the command goes out, not after success: an unanswered "*t" may still have
        // opened a receipt, and the flow must not believe that nothing was sent.
        openSent = true;
        return printed([this] { return command("*t"); });
    };
    device.openSentNothing = [&openSent] { return !openSent; };
    device.saleLine = [this](const fiscal::FpSaleLine &line) { return saleLine(line); };
    device.state = [this] { return receiptState(); };
    // A payment the printer refuses is corrected again against what is still
    // open, never replaced by cash.
    device.pay = [this, oWin, pay](const Decimal &got, const Decimal &cek, const Decimal &kre) {
        // Working copies, because each correction replaces the amounts for the next try.
        Decimal g = got, c = cek, k = kre;
        // With PaymentAttempts at 3 the amounts are tried up to three times, with a correction
        // between tries. Repeats for lack of paper happen inside printed() and do not count.
        for (int attempt = 1;; ++attempt) {
            if (printed([&] { return TrsEnd(g, c, k); }))
                return true;
            // Unanswered, or given up for lack of paper: the recovery asks the
            // printer what it holds.
            if (NoAnswer() || m_refusal == PaperUsedUp || attempt == PaymentAttempts)
                return false;
            // The printer is asked again after a refusal, so the correction starts from its own
            // figure. If the receipt is no longer open, or its state is unknown, another payment
            // could only do harm.
            const std::optional<FpReceiptState> open = receiptState();
            if (!open || !open->lOpen)
                return false;
            pay->set("Izn", open->nAmount);
            fiscal::correctPayment(oWin, *pay);
            g = pay->get("Got").toNumber();
            // The printer's command takes three amounts while the payment has four, so "Cek" and
            // "Rac" are sent as one sum.
            c = pay->get("Cek").toNumber() + pay->get("Rac").toNumber();
            k = pay->get("Kre").toNumber();
            // A negative amount, or nothing paid at all, ends the attempts instead of being sent.
            if (g.isNegative() || c.isNegative() || k.isNegative() || (g + c + k).isZero())
                return false;
        }
    };
    device.noAnswer = [this] { return NoAnswer(); };
    return FpReceiptFlow(oWin, cDokId, pay, device);
}

// Speaks of the latest framed exchange only. A damaged reply, error 41, does not count as silence,
// because something did arrive from the printer.
bool TFpPosNet::NoAnswer() const
{
    // Nothing reached the printer either way, and the message has been shown.
    return nError == 31 || nError == PortNotOpened;
}

// Unlike receiptState, this takes the amount from the "*i" reply and may change the printer: an
// open receipt with amount zero is cancelled. No value means the state is unknown.
std::optional<FpReceiptState> TFpPosNet::RacunInfo()
{
    const Value info = TrsInfo();
    if (!info.isArray() || !numberAt(*info.toArray(), 2))
        return std::nullopt;
    const dravlink::Array &f = *info.toArray();
    if (f[0].toNumber() != Decimal(1))
        return FpReceiptState{false, Decimal(0), std::nullopt};
    const Decimal amount = hundredths(f[2]);
    if (amount.isZero()) {
        // Cancelled empty, nothing of it printed; one the printer kept is not known closed.
        if (!printed([this] { return TrsExit(); }))
            return std::nullopt;
        return FpReceiptState{false, Decimal(0), std::nullopt};
    }
    // The printer takes no part payments: what is open is the whole receipt.
    return FpReceiptState{true, amount, amount};
}

// The amount only chooses the command: zero cancels the receipt with "*x", anything else closes it
// with "*e" and three zero amounts.
Value TFpPosNet::RacunPlati(const Decimal &nAmount)
{
    if (nAmount.isZero())
        printed([this] { return TrsExit(); });
    else
        printed([this] { return TrsEnd(Decimal(0), Decimal(0), Decimal(0)); });
    return Value();
}

bool TFpPosNet::RacunZatvori(const Decimal &nGot, const Decimal &nCek, const Decimal &nKre)
{
    return printed([&] { return TrsEnd(nGot, nCek, nKre); });
}

// Article memory ------------------------------------------------------------------

Value TFpPosNet::PluAdd(const std::string &cNaziv, const std::string &cJm, int64_t nTarifa, const Decimal &nCena)
{
    // The unit code comes from articleUnitCode here, while sale lines use saleUnitCode; the two
    // must not be exchanged.
    return command("#r", {{cNaziv, TextField},
                          {ToPriceFormat(nCena), NumberField},
                          {ToByteFormat(Decimal(static_cast<long long>(nTarifa))), SmallField},
                          {ToByteFormat(Decimal(posnet::articleUnitCode(cJm))), SmallField}});
}

Value TFpPosNet::PluDel(const std::string &cNaziv)
{
    return command("#d", {{cNaziv, TextField}});
}

Value TFpPosNet::PluDelAll()
{
    return command("%a");
}

// Turns the reply into program terms: the name converted back from the printer's page, the price
// from hundredths, the unit code into text. A verdict is passed on as it is, and a data reply with
// fewer than four values becomes an empty array.
Value TFpPosNet::PluGet(const std::string &cNaziv)
{
    Value result = command("$r", {{deviceText(cNaziv, "F"), TextField}});
    if (!result.isArray())
        return result;
    dravlink::Array f = *result.toArray();
    if (f.size() < 4)
        return Value::array();
    f[0] = Value(FormatTxt(f[0].toText(), CP_FPR, CP_852, "A"));
    f[1] = Value(hundredths(f[1]));
    f[3] = Value(posnet::unitText(f[3].toNumber().toInt64()));
    return Value::array(f);
}

Value TFpPosNet::PluFind(const std::string &cMode, const std::string &cNaziv)
{
    // An unknown mode falls back to 1, an exact match.
    const posnet::Field mode = wordField(cMode, {{"equal", 1}, {"previous", 2}, {"next", 4}}, 1);
    Value result = command("$o", {{cNaziv, TextField}, mode});
    if (!result.isArray())
        return result;
    dravlink::Array f = *result.toArray();
    if (f.size() < 4)
        return Value::array();
    // The name in f[0] is deliberately not converted here: ArtikleCitaj sends it back as the key
    // for the next search.
    f[1] = Value(hundredths(f[1]));
    f[3] = Value(posnet::unitText(f[3].toNumber().toInt64()));
    return Value::array(f);
}

Value TFpPosNet::PluInfo()
{
    return command("$d");
}

Value TFpPosNet::PluReport(const std::string &cType, const std::string &cMode, const std::string &cSelect,
                           int64_t nNumber)
{
    return command("#p", {wordField(cType, ReportTypes), wordField(cMode, ReportModes),
                          wordField(cSelect, ReportSelections),
                          {ToByteFormat(Decimal(static_cast<long long>(nNumber))), SmallField}});
}

Value TFpPosNet::PluRepLine(const std::string &cType, const std::string &cMode, const std::string &cNaziv)
{
    return command("#p", {wordField(cType, ReportTypes), wordField(cMode, ReportModes), {cNaziv, TextField}});
}

Value TFpPosNet::PluDefrag(const std::string &cMode)
{
    // An unknown word gives 0, the fast run.
    return command("#j", {wordField(cMode, {{"fast", 0}, {"full", 1}})});
}

bool TFpPosNet::ArtikalTest()
{
    const int64_t group = SysPos()->get("Kli_Obveznik").toBool() ? 3 : 0;
    // The test really stores an article at price 1 and reports whether the printer accepted it;
    // nothing here removes it again.
    return acknowledged(PluAdd("**** TEST ARTIKAL ****", "KOM", group, Decimal(1)));
}

// Walks the article memory by name: starting from an empty name, each search for "next" uses the
// name just found. The window is optional, so each use of it is guarded.
Value TFpPosNet::ArtikleCitaj(fiscal::FpArticleWindow *oWin)
{
    dravlink::Array articles;
    const Value info = PluInfo();
    // Without a usable count the loop does not run and the result is an empty list.
    const long long count =
        info.isArray() && numberAt(*info.toArray(), 1) ? info.toArray()->at(1).toNumber().toInt64() : 0;
    if (oWin) {
        oWin->clearRows();
        oWin->showProgress(static_cast<int>(std::max(count, 0LL)));
    }
    std::string previous;
    for (long long position = 1; position <= count; ++position) {
        const Value found = PluFind("next", previous);
        // A refusal or a missing reply ends the walk early; the articles read so far are still
        // returned.
        if (!found.isArray() || found.toArray()->size() < 4)
            break;
        const dravlink::Array &f = *found.toArray();
        // Must stay in the printer's own form. The converted name is for display, and searching
        // with it could miss the article.
        previous = f[0].toText();
        const std::string naziv = FormatTxt(previous, CP_FPR, CP_852, "A");
        // PluFind has already turned f[3] into unit text and f[1] into a decimal price, so neither
        // is converted again.
        articles.push_back(Value::array({Value(position), Value(naziv), f[3], f[2], f[1]}));
        if (oWin) {
            oWin->appendRow({{"sifra", Value(position)},
                             {"naziv", Value(framed::padText(naziv, 30))},
                             {"tarifa", f[2]},
                             {"cena", f[1]}});
            oWin->setProgress(static_cast<int>(position));
        }
    }
    if (oWin)
        oWin->hideProgress();
    return Value::array(articles);
}

Value TFpPosNet::ArtikleBrisi()
{
    return Value();
}

// Reports and documents ---------------------------------------------------------------

Value TFpPosNet::InterSec()
{
    return command("#w");
}

Value TFpPosNet::DayRep(const dravlink::Date &dDate, const std::string &cTime)
{
    Fields fields = dateFields(dDate);
    for (posnet::Field &f : timeFields(cTime))
        fields.push_back(f);
    // Five fields in all: year, month, day, hour and minute, each of two characters.
    return command("#z", fields);
}

Value TFpPosNet::PerRep(const std::string &cKind, const dravlink::Date &dFrom, const dravlink::Date &dTo)
{
    const std::string kind = lower(cKind);
    if (std::string("nonfiscal fiscal").find(kind) == std::string::npos)
        return false;
    Fields fields = {{kind == "nonfiscal" ? "0" : "1", SmallField}};
    for (const dravlink::Date &d : {dFrom, dTo})
        for (posnet::Field &f : dateFields(d))
            fields.push_back(f);
    // Seven fields: the kind, then year, month and day of the first date and of the last.
    return command("#o", fields);
}

Value TFpPosNet::DocLine(const std::string &cAlign, const std::string &cStyle, const std::string &cText)
{
    const int align = wordCode(lower(cAlign), {{"left", 0}, {"center", 1}, {"right", 2}});
    const int style = wordCode(lower(cStyle), {{"normal", 0}, {"double", 4}});
    // Alignment and style share one number: centred double text is 1 + 4 = 5. Double letters take
    // twice the room, so the text is cut at 18 characters instead of 36.
    return command("#l", {{ToByteFormat(Decimal(align + style)), SmallField},
                          {cText.substr(0, style == 4 ? 18 : 36), TextField}});
}

Value TFpPosNet::DocEnd()
{
    return command("#e");
}

// The one-letter type picks the report; an unknown one prints nothing. The result is empty in all
// cases, so callers learn of trouble only from the messages shown.
Value TFpPosNet::Izvestaj(QWidget *oWin, const std::string &cType, const dravlink::Date &dFrom,
                          const dravlink::Date &dTo)
{
    if (!waitForPaper())
        return Value();
    if (cType == "D") {
        const FpClock clock = GetClk();
        // Without the printer's own date there is no report to ask for, and
        // nothing to offer to empty after it.
        if (clock.date.isEmpty() || !acknowledged(DayRep(clock.date, clock.time)))
            return Value();
        // "Da" is the second button here, so the answer to look for is 2, unlike in Capture, where
        // it is 1.
        if (platform::prompt().question(oWin, "Paznja", "Obrisati artikle iz FP-a ?", {"Ne", "Da"}, 12) == 2) {
            PluDelAll();
            PluDefrag("full");
            // The table is emptied along with the printer's memory, so that it does not go on
            // listing articles deleted there.
            dravlink::PGEXEC(Value("delete from fp_artikli;"));
        }
    } else if (cType == "P") {
        InterSec();
    } else if (cType == "R") {
        PerRep("fiscal", dFrom, dTo);
    } else if (cType == "A") {
        PluReport("full", "reading", "sold", 9);
    }
    return Value();
}

Value TFpPosNet::Tekst(const std::vector<std::string> &aLines)
{
    // With no lines nothing is sent, not even the end of document.
    if (aLines.empty())
        return Value();
    for (const std::string &line : aLines)
        DocLine("left", "normal", deviceText(line));
    // Closes the document once its lines have been sent.
    DocEnd();
    return Value();
}

// Settings and queries ---------------------------------------------------------------

FpClock TFpPosNet::GetClk()
{
    // Five numbers are needed: year, month, day, hour and minute. 24, 3, 5, 9, 7 gives 5 March
    // 2024 and "09:07:00"; the seconds are always set to zero.
    const Value reply = command("$c");
    if (reply.isArray()) {
        const dravlink::Array &f = *reply.toArray();
        if (numberAt(f, 0) && numberAt(f, 1) && numberAt(f, 2) && numberAt(f, 3) && numberAt(f, 4)) {
            auto n = [&](size_t i) { return f[i].toNumber().toInt64(); };
            const dravlink::Date date = dravlink::Date::fromYmd(static_cast<int>(2000 + n(0)), static_cast<int>(n(1)),
                                                                static_cast<int>(n(2)));
            // A date or time out of range is treated like a missing reply. Callers recognise that
            // by the empty date, as Izvestaj does before it asks for the daily report.
            if (!date.isEmpty() && n(3) >= 0 && n(3) < 24 && n(4) >= 0 && n(4) < 60)
                return FpClock{date, two(n(3)) + ":" + two(n(4)) + ":00"};
        }
    }
    return FpClock{dravlink::Date(), "__:__:__"};
}

std::optional<FpClock> TFpPosNet::Vreme(const dravlink::Date &, const std::string &)
{
    // The date and time passed in are not used: the clock is only read.
    return GetClk();
}

// Asks for the status with a single unframed byte and waits briefly for one byte back. No value
// means a closed port or no answer within StatusWaitMs. No message is shown and nError is left
// alone, so a silent printer goes unnoticed here.
std::optional<std::array<bool, 8>> TFpPosNet::QrySts()
{
    if (!lConnected)
        return std::nullopt;
    platform::Clock &clock = platform::currentClock();
    platform::DeviceWait wait(platform::FiscalReplyWaitText);
    // Leftovers of an earlier reply would otherwise be taken for the status byte.
    com::COM_FLUSH(nCom);
    // The status byte may be 11h or 13h: the line's XON/XOFF handling must not take it.
    if (lSs)
        com::COM_SOFT(nCom, false);
    LedSend(true);
    com::COM_SEND(nCom, std::string(1, posnet::StatusQuery));
    LedSend(false);
    LedReceive(true);
    std::string collected;
    const auto start = clock.now();
    // Blanks and line ends the printer may send first are not the status byte.
    const char *const filler = " \t\r\n";
    while (collected.find_first_not_of(filler) == std::string::npos && clock.elapsedMs(start) < StatusWaitMs) {
        collected += framed::readPort(nCom);
    }
    LedReceive(false);
    // Flow control has to come back on before the result is examined, because the early return
    // below would skip it.
    if (lSs)
        com::COM_SOFT(nCom, true);
    const size_t first = collected.find_first_not_of(filler);
    if (first == std::string::npos)
        return std::nullopt;
    const unsigned char status = static_cast<unsigned char>(collected[first]);
    std::array<bool, 8> bits{};
    // Entry 0 is the highest bit and entry 7 the lowest: a status of 2 sets only entry 6, the one
    // ProvPapir reads.
    for (int i = 0; i < 8; ++i)
        bits[static_cast<size_t>(i)] = (status >> (7 - i)) & 1;
    return bits;
}

// True means that paper is missing, which is why waitForPaper loops while it holds. An absent
// status counts as false.
bool TFpPosNet::ProvPapir()
{
    const std::optional<std::array<bool, 8>> bits = QrySts();
    return bits && (*bits)[6];
}

Value TFpPosNet::GetTot()
{
    return command("$t");
}

Value TFpPosNet::DstSet(const std::string &cMode)
{
    const std::string mode = lower(cMode);
    if (std::string("winter summer").find(mode) == std::string::npos)
        return false;
    return command("#t", {{mode == "winter" ? "0" : "1", SmallField}});
}

Value TFpPosNet::SetOpt(int64_t nFirst, int64_t nSecond)
{
    return command("#y", {{ToByteFormat(Decimal(static_cast<long long>(nFirst))), SmallField},
                          {ToByteFormat(Decimal(static_cast<long long>(nSecond))), SmallField}});
}

Value TFpPosNet::SetVat(const dravlink::Date &dDate, const std::string &cTime, const std::vector<Decimal> &aRates)
{
    Fields fields = dateFields(dDate);
    for (posnet::Field &f : timeFields(cTime))
        fields.push_back(f);
    // Rates use the price format, so 20 is sent as 2000. The number of fields grows with the
    // number of rates given.
    for (const Decimal &rate : aRates)
        fields.push_back({ToPriceFormat(rate), NumberField});
    return command("#v", fields);
}

Value TFpPosNet::SetHdr(const std::vector<std::pair<std::string, std::string>> &aLines)
{
    Fields fields;
    // The command always carries ten fields, five texts and then five style flags. Missing lines
    // go out empty with style 0, and lines after the fifth are ignored.
    for (size_t i = 0; i < 5; ++i)
        fields.push_back({i < aLines.size() ? aLines[i].first : std::string(), TextField});
    for (size_t i = 0; i < 5; ++i)
        fields.push_back(
            {i < aLines.size() && lower(trimmed(aLines[i].second)) == "double" ? "1" : "0", SmallField});
    return command("#h", fields);
}

// Sends seven texts followed by seven style flags. The caller's list is changed: it is extended to
// seven entries.
Value TFpPosNet::SetAdv(std::vector<std::pair<std::string, std::string>> &aLines)
{
    // The loops below index seven entries whatever the caller gave; without the filling they would
    // read past the end.
    while (aLines.size() < 7)
        aLines.emplace_back("", "normal");
    Fields fields;
    // A line not marked "normal" gets 20 places instead of 40. The text is converted before
    // padding, since the conversion can lengthen it.
    for (size_t i = 0; i < 7; ++i)
        fields.push_back({framed::padText(deviceText(aLines[i].first), aLines[i].second == "normal" ? 40 : 20),
                          TextField});
    for (size_t i = 0; i < 7; ++i)
        fields.push_back({ToByteFormat(Decimal(lower(trimmed(aLines[i].second)) == "double" ? 1 : 0)), SmallField});
    return command("#i", fields);
}

Value TFpPosNet::GetAdv()
{
    return command("$i");
}

Value TFpPosNet::AdvBmp()
{
    return command("#b");
}

// Drawer, display, paper; small operations ------------------------------------------------

Value TFpPosNet::OpnDrw()
{
    return command("*w");
}

Value TFpPosNet::LineFeed(int64_t nFirst, int64_t nSecond)
{
    return command("#a", {{ToByteFormat(Decimal(static_cast<long long>(nFirst))), SmallField},
                          {ToByteFormat(Decimal(static_cast<long long>(nSecond))), SmallField}});
}

Value TFpPosNet::DspOut(int64_t nLine, const std::string &cText)
{
    // The display text is converted to the Cyrillic page whatever CpCyr says; that setting matters
    // only for deviceText.
    return command("#q", {{ToByteFormat(Decimal(static_cast<long long>(nLine))), SmallField},
                          {trimmed(FormatTxt(cText, CP_852, CP_FPR_CYR, "")), TextField}});
}

Value TFpPosNet::Papir(int)
{
    return Value();
}

Value TFpPosNet::Poruka(const std::string &cLine1, const std::string &cLine2)
{
    // Two empty texts send a single command with number 2 and no text. If just one is empty,
    // nothing is sent for it, so that line of the display keeps what it shows.
    if (cLine1.empty() && cLine2.empty()) {
        DspOut(2, "");
    } else {
        if (!cLine1.empty())
            DspOut(0, framed::padText(cLine1, 20));
        if (!cLine2.empty())
            DspOut(1, framed::padText(cLine2, 20));
    }
    return true;
}

Value TFpPosNet::Depozit(const Decimal &)
{
    // Nothing is sent to the printer, yet the result is true, so the caller does not see this as a
    // failure.
    platform::prompt().message(nullptr, "Paznja", "Komanda nije podrzana od strane FP-a !");
    return true;
}

Value TFpPosNet::Letnje()
{
    return DstSet("summer");
}

Value TFpPosNet::Zimsko()
{
    return DstSet("winter");
}

Value TFpPosNet::Fioka()
{
    return OpnDrw();
}

Value TFpPosNet::Status(const std::vector<Value> &)
{
    return true;
}

void registerPosNetDrivers()
{
    // Registers a factory, not an object: each request for this name builds a new driver. It has
    // to run before the registry is asked for the name.
    fiscal::fpDriverRegistry().add("TFpPosNet", [] { return std::make_unique<TFpPosNet>(); });
}

} // namespace kelvora::drivers
