/*
 * Drives a serial fiscal printer: articles, receipts, reports, free text and settings become
 * framed commands, and the replies become program values. Each command passes through Message,
 * which packs it and repeats it after a paper wait, and then MsgSndRcv, which carries out one
 * exchange. The reply's data is left in cBuffer and the outcome in nError and nErrSub, so they
 * must be read before the next command overwrites them. Racun does not run the sale itself but
 * gives the shared receipt flow callbacks into these methods.
 */
#include "drivers/hcp/tfphcp.h"

#include "app/appsys.h"
#include "core/codepage.h"
#include "core/number_utils.h"
#include "core/tquery.h"
#include "dravlink/statements.h"
#include "dravlink/tresult.h"
#include "drivers/receipt/fp_receipt_flow.h"
#include "drivers/receipt/paper_wait.h"
#include "drivers/receipt/receipt_guard.h"
#include "drivers/hcp/hcp_codec.h"
#include "fiscal/dbizvestaj.h"
#include "platform/prompt.h"
#include "platform/clock.h"
#include "platform/device_wait.h"
#include "platform/serial_port.h"
#include "core/text_utils.h"

#include <QScopeGuard>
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
namespace com = kelvora::platform;

namespace {

// Number of the test article and also the upper end of the article listing, which stops rather
// than ask for a number above it.
constexpr int64_t TestPlu = 65000;
using text::CrLf;

} // namespace

const std::vector<framed::LetterRow> &hcpLetterMap()
{
    // Built once, on the first call, and then shared by reference. The columns follow LetterRow,
    // and row order counts because a lookup takes the first match.
    static const std::vector<framed::LetterRow> rows = {
        {65, 97, 65, 97, 65, 97},       {66, 98, 132, 154, 66, 98},     {86, 118, 133, 155, 86, 118},
        {71, 103, 134, 156, 71, 103},   {68, 100, 135, 157, 68, 100},   {209, 208, 136, 158, 126, 92},
        {69, 101, 69, 101, 69, 101},    {166, 167, 137, 159, 131, 123}, {90, 122, 138, 160, 90, 122},
        {73, 105, 139, 161, 73, 105},   {74, 106, 74, 106, 74, 106},    {75, 107, 75, 107, 75, 107},
        {76, 108, 140, 162, 76, 108},   {250, 253, 141, 163, 0, 0},     {77, 109, 77, 109, 77, 109},
        {78, 110, 142, 164, 78, 110},   {251, 254, 143, 165, 0, 0},     {79, 111, 79, 111, 79, 111},
        {80, 112, 144, 166, 80, 112},   {82, 114, 145, 167, 82, 114},   {83, 115, 146, 168, 83, 115},
        {84, 116, 84, 116, 84, 116},    {143, 134, 147, 169, 128, 91},  {85, 117, 148, 170, 85, 117},
        {70, 102, 149, 171, 70, 102},   {72, 104, 150, 172, 72, 104},   {67, 99, 151, 173, 67, 99},
        {172, 159, 152, 174, 129, 93},  {252, 255, 153, 175, 0, 0},     {230, 231, 127, 176, 130, 125},
    };
    return rows;
}

namespace {

std::string trimmed(const std::string &text)
{
    return std::string(trimBlanks(text));
}

// The integer part of an amount in hundredths (quantity in thousandths).
long double scaled(const Decimal &value, int factor)
{
    // Cuts and does not round: 12.349 times 100 is 1234.9 and goes out as 1234.
    return static_cast<long double>((value * factor).trunc().toInt64());
}

Decimal numberAt(const std::vector<Value> &fields, size_t i)
{
    return i < fields.size() ? fields[i].toNumber() : Decimal(0);
}

// A number in a picture like "99,999.999": thousands separated, right-aligned.
std::string pictured(const Decimal &value, int decimals, size_t width)
{
    std::string text = value.abs().toString(decimals);
    const size_t point = text.find('.');
    std::string whole = text.substr(0, point);
    const std::string fraction = point == std::string::npos ? std::string() : text.substr(point);
    // Commas go in from the right, so the positions still to come stay valid: "1234567" gets one
    // at 4, then one at 1. The sign was taken off beforehand, so it is not counted as a digit.
    for (int i = static_cast<int>(whole.size()) - 3; i > 0; i -= 3)
        whole.insert(static_cast<size_t>(i), ",");
    text = (value.isNegative() ? "-" : "") + whole + fraction;
    // A number that does not fit is shown as asterisks; cut off, it would read as a different
    // amount.
    if (text.size() > width)
        return std::string(width, '*');
    return std::string(width - text.size(), ' ') + text;
}

std::string centred(const std::string &text, size_t width)
{
    const std::string t = trimmed(text);
    if (t.size() >= width)
        return t.substr(0, width);
    // An odd blank goes to the right: two characters in a width of five get one blank before and
    // two after.
    const size_t left = (width - t.size()) / 2;
    return std::string(left, ' ') + t + std::string(width - t.size() - left, ' ');
}

} // namespace

// Construction ---------------------------------------------------------------

namespace {

// The line until the arguments say otherwise.
constexpr framed::SerialLine HcpLine{.nBaud = 115200, .lDtr = true};

} // namespace

TFpHcp::TFpHcp()
    : SerialLine(HcpLine)
{
}

TFpDriver &TFpHcp::Init(const FpArgs &args)
{
    TFpDriver::Init(args);
    framed::resetLine(*this, HcpLine, args);
    CpCyr = args.lCyrillic.isNil() ? false : args.lCyrillic.toBool();
    // The letter table stays empty from here until Create fills it, so device texts need Create to
    // have run.
    aMap.clear();
    lConnected = false;
    nError = 0;
    nErrSub = 0;
    return *this;
}

TFpDriver &TFpHcp::Create(const FpArgs &args)
{
    TFpDriver::Create(args);
    framed::takePortArgs(*this, args);
    // Without an alphabet argument the choice made in Init stands, whereas Init itself takes a
    // missing one as Latin.
    if (!args.lCyrillic.isNil())
        CpCyr = args.lCyrillic.toBool();
    aMap = hcpLetterMap();
    SysApp()->set("MaxKusurCek", Decimal(500));
    return *this;
}

void TFpHcp::Destroy()
{
    TFpDriver::Destroy();
    aMap.clear();
    lConnected = false;
}

bool TFpHcp::Open()
{
    // The shared port code receives the connection flag, the error number and a callback, so that
    // it can report through this driver's own error box.
    return framed::openPort(*this, {.modemLines = true}, lConnected, nError, [this] { ErrDisplay(); });
}

bool TFpHcp::Close()
{
    return framed::closePort(nCom, lConnected, nError, [this] { ErrDisplay(); });
}

// Exchange -------------------------------------------------------------------

bool TFpHcp::Message(const std::string &cmd, const std::vector<std::string> &data, const std::string &kind)
{
    // cmd is the command byte as hex digits, "5A" for 5Ah. Only kind "S" makes a short frame, with
    // at most 255 body bytes; any other kind makes a long one.
    const std::optional<std::string> frame =
        hcp::packFrame(static_cast<unsigned char>(hcp::HexToDec(cmd)), data, kind != "S");
    if (!frame) {
        // Never a frame whose length field cannot hold its body.
        nError = 32;
        nErrSub = 0;
        cBuffer.clear();
        ErrDisplay(cmd);
        return false;
    }
    // Paper out (218): the command was not done; it goes again once paper is in,
    // as when the status byte reports it.
    while (!MsgSndRcv(cmd, *frame)) {
        // Any failure other than missing paper ends here, with nError and nErrSub left for the
        // caller. While askForPaper agrees, the same frame is sent again, however often paper runs
        // out.
        if (!paperOut() || !askForPaper())
            return false;
    }
    return true;
}

bool TFpHcp::paperOut() const
{
    // Error 51 means the printer itself refused, with its code in nErrSub. The answer concerns the
    // latest exchange only, so ask before sending anything else.
    return nError == 51 && nErrSub == PaperOutCode;
}

bool TFpHcp::slowCommand(const std::string &cmd) const
{
    // Payments, turnover, the closing and printed reports, and document lines. These are timed by
    // how long the printer stays silent, not by a number of empty reads. The comparison is on the
    // text, so codes must be written exactly as here.
    static const char *const slow[] = {"33", "56", "58", "59", "5A", "1A"};
    return std::find(std::begin(slow), std::end(slow), cmd) != std::end(slow);
}

bool TFpHcp::MsgSndRcv(const std::string &cmd, const std::string &frame)
{
    // An exchange has two phases: the printer acknowledges the frame, then sends its reply, which
    // is acknowledged in turn. The result is 31 for no answer, 32 for a frame it kept asking to
    // have repeated, 42 for a damage report, 43 for a reply that stayed damaged and 51 for a
    // refusal. Clearing first keeps an older result from passing for this one.
    nError = 0;
    nErrSub = 0;
    cBuffer.clear();
    platform::Clock &clock = platform::currentClock();
    platform::DeviceWait wait(platform::FiscalReplyWaitText);
    const bool slow = slowCommand(cmd);
    // A device that keeps sending without ever completing a frame is given up too.
    const long long overallMs = (slow ? slowCommandMs : EmptyReads * 100LL) * 3;
    // The limit for the whole exchange counts from here and is never restarted, unlike the wait
    // below, which starts anew after a resend.
    const auto started = clock.now();
    std::string buffer;
    int count = 0;

    // Ordinary commands give up after so many empty reads; reports and closings
    // after a time without any byte.
    int tries = 1;
    auto waitStart = clock.now();
    auto restartWait = [&] {
        tries = 1;
        waitStart = clock.now();
    };
    // tries begins at 1 and grows with each empty read, so an ordinary command gives up after
    // EmptyReads of them. Arriving bytes do not set it back; for a slow command they do restart
    // the silence being measured.
    auto timedOut = [&] {
        if (clock.elapsedMs(started) > overallMs)
            return true;
        return slow ? clock.elapsedMs(waitStart) > slowCommandMs : tries > EmptyReads;
    };
    auto readMore = [&] {
        const std::string chunk = Receive(count);
        if (count == 0)
            ++tries;
        else if (slow)
            waitStart = clock.now();
        // Chunks are joined, since a frame may arrive in several pieces.
        buffer += chunk;
    };

    // A late reply to an earlier command must never pass for this one's: the
    // frames carry nothing that tells whose reply it is.
    if (m_unanswered)
        framed::drainPort(nCom);
    // Flushing has to come before sending; afterwards it could throw away the beginning of the
    // answer.
    com::COM_FLUSH(nCom);
    Send(frame);
    LedReceive(true);

    // A whole reply ahead of the acknowledgement is a late one to an earlier
    // command, sent before the printer read this frame: passed over, so that no
    // byte inside it passes for this one's acknowledgement.
    auto dropLateReply = [&buffer] {
        for (;;) {
            const size_t at = buffer.find_first_of(std::string{hcp::STX, hcp::LSTX, hcp::ACK, hcp::REPEAT, hcp::DAMAGED});
            // True means no frame stands ahead of the first control byte, so the caller may look
            // for the acknowledgement. False means a frame has begun but is not whole, and more
            // must be read first.
            if (at == std::string::npos || (buffer[at] != hcp::STX && buffer[at] != hcp::LSTX))
                return true;
            const hcp::ParsedFrame parsed = hcp::parseFrame(buffer.substr(at));
            if (parsed.size == 0 || buffer.size() - at < parsed.size)
                return false;
            // Anything before the late frame goes with it, and the search starts over because
            // several late replies may lie one behind another.
            buffer.erase(0, at + parsed.size);
        }
    };
    int repeats = 1;
    while (nError == 0) {
        readMore();
        if (!dropLateReply()) {
            if (timedOut())
                nError = 31;
            // The acknowledgement is not looked for yet: a data byte 06h in the unfinished frame
            // would be taken for it. On a timeout the loop condition ends the wait.
            continue;
        }
        const size_t ack = buffer.find_first_of(std::string{hcp::ACK, hcp::REPEAT, hcp::DAMAGED});
        if (ack != std::string::npos && buffer[ack] == hcp::ACK) {
            // Bytes behind the acknowledgement are kept, as the reply may have come in the same
            // read.
            buffer.erase(0, ack + 1);
            break;
        }
        if (ack != std::string::npos && buffer[ack] == hcp::DAMAGED) {
            // It answered: the frame reached it damaged.
            nError = 42;
            break;
        }
        if (ack != std::string::npos) {
            // The printer asks for the frame again. It is sent three times at most; a third
            // request gives error 32. The buffer is emptied so that one request is not answered
            // twice.
            if (++repeats <= 3) {
                buffer.clear();
                restartWait();
                com::COM_FLUSH(nCom);
                Send(frame);
            } else {
                nError = 32;
            }
            continue;
        }
        if (timedOut())
            nError = 31;
    }

    if (nError == 0) {
        restartWait();
        repeats = 1;
        // Holds the start byte once it is found. From then on the buffer is no longer searched for
        // marks, because bytes inside the frame may have the same values.
        char start = 0;
        bool first = true;
        while (nError == 0) {
            // What came with the acknowledgement is looked at before reading more.
            if (!first || buffer.empty())
                readMore();
            first = false;
            if (start == 0) {
                // The earliest start or status byte: a 02h inside a long reply's
                // length, data or check sum is not a start.
                static const std::string marks{hcp::STX, hcp::LSTX, hcp::STATUS, hcp::DAMAGED};
                const size_t at = buffer.find_first_of(marks);
                if (at == std::string::npos) {
                    buffer.clear();
                } else {
                    // Whatever precedes the mark is dropped, so the buffer begins with the frame
                    // or the status, as parseFrame and the code below expect.
                    buffer.erase(0, at);
                    if (buffer[0] == hcp::STX || buffer[0] == hcp::LSTX) {
                        start = buffer[0];
                    } else if (buffer[0] == hcp::DAMAGED) {
                        nError = 42;
                        break;
                    } else if (buffer.size() >= 2) {
                        // The byte after 07h is the printer's code: 07 DA is 218, out of paper,
                        // and ends the exchange as a refusal. Code 0 means the command was done
                        // but the printer needs attention, so the operator is told and the wait
                        // for the reply goes on.
                        nErrSub = static_cast<unsigned char>(buffer[1]);
                        if (nErrSub != 0) {
                            nError = 51;
                            break;
                        }
                        // What followed the status may already be the reply.
                        buffer.erase(0, 2);
                        platform::prompt().message(nullptr, "Greska [FpD2IZ:" + cmd + "]",
                                              std::string("(51) Fiskalni printer") + CrLf
                                                  + "(0) Komanda izvrsena, problem sa stampacam ili nema papira"
                                                  + CrLf
                                                  + "Zamenite papir, pritisnite OK na stampacu a zatim OK na programu");
                        restartWait();
                        // Makes the next round look at what is left in the buffer before reading,
                        // in case the reply came right behind the status.
                        first = true;
                        continue;
                    }
                    // A status byte without its code yet: wait for the code.
                }
            }
            if (start != 0) {
                const hcp::ParsedFrame parsed = hcp::parseFrame(buffer);
                // The size is 0 until the length field has arrived, so this also holds off a frame
                // of which only the start is known.
                if (parsed.size > 0 && buffer.size() == parsed.size) {
                    if (parsed.state == hcp::FrameState::Complete) {
                        const std::string &body = parsed.body;
                        // A body of 7Fh and a non-zero code is a refusal: 7F 68 carries code 104.
                        // In any other reply the first byte is left out and the rest becomes the
                        // data in cBuffer.
                        if (body.size() == 2 && static_cast<unsigned char>(body[0]) == hcp::ErrorReply
                            && body[1] != 0) {
                            nError = 51;
                            nErrSub = static_cast<unsigned char>(body[1]);
                        } else {
                            cBuffer = body.empty() ? std::string() : body.substr(1);
                        }
                        // A refusal is acknowledged too, since its frame arrived undamaged.
                        Send(std::string(1, hcp::ACK));
                        break;
                    }
                    // On a wrong check sum the printer is asked to repeat its reply, twice at
                    // most; a third damaged one gives error 43.
                    if (++repeats <= 3) {
                        buffer.clear();
                        Send(std::string(1, hcp::REPEAT));
                    } else {
                        nError = 43;
                        break;
                    }
                }
            }
            if (timedOut())
                nError = 31;
        }
    }

    LedReceive(false);
    // After a timeout the reply may still arrive later. The flag makes the next exchange drain the
    // port before it sends.
    m_unanswered = nError == 31;
    // While articles are being listed, 104 (last article) and 43 (empty base) are the normal end.
    // The caller still gets false and the code, but the operator sees no error box.
    const bool listEnd = m_readingList && nError == 51 && (nErrSub == 104 || nErrSub == 43);
    if (nError > 0) {
        cBuffer.clear();
        // Paper out is the paper box's to show.
        if (!listEnd && !paperOut())
            ErrDisplay(cmd);
    }
    return nError == 0;
}

void TFpHcp::Send(const std::string &bytes)
{
    LedSend(true);
    com::COM_SEND(nCom, bytes);
    LedSend(false);
}

std::string TFpHcp::Receive(int &count)
{
    std::string bytes = framed::readPort(nCom);
    count = static_cast<int>(bytes.size());
    return bytes;
}

std::vector<Value> TFpHcp::Extract(const std::vector<Field> &fields)
{
    std::vector<Value> values;
    // Fields are cut off the front in the order given, with widths in bytes. When the data runs
    // out, the remaining fields get what is left, down to nothing: a number is then 0 and a text
    // empty. The fields must therefore list the reply from its first byte on, including those
    // nobody needs.
    std::string_view rest = cBuffer;
    for (const Field &field : fields) {
        const std::string_view bytes = rest.substr(0, std::min<size_t>(rest.size(), static_cast<size_t>(field.width)));
        rest.remove_prefix(bytes.size());
        if (field.type == 'C') {
            values.emplace_back(std::string(bytes));
        } else if (field.type == 'N') {
            Decimal n(static_cast<long long>(hcp::ByteToNum(bytes)));
            // Moves the decimal point in decimal arithmetic: 12345 with two decimals becomes
            // 123.45.
            for (int i = 0; i < field.decimals; ++i)
                n = n / 10;
            values.emplace_back(n.round(field.decimals));
        } else if (field.type == 'D') {
            const hcp::LocalMoment m = hcp::ByteToDat(bytes);
            // A moment becomes one value, a pair of date and "HH:MM:SS", so it takes a single
            // place in the result.
            values.push_back(Value::array({Value(dravlink::Date::fromYmd(2000, 1, 1).addDays(m.days)),
                                           Value(m.time())}));
        }
    }
    return values;
}

std::string TFpHcp::ErrMsg() const
{
    return hcp::errorText(nErrSub);
}

void TFpHcp::ErrDisplay(const std::string &cmd) const
{
    std::string text;
    // 0 shows nothing, nor does a negative number. A positive number without a text here is still
    // shown by its number, so an unknown failure does not pass unseen.
    switch (nError) {
    case 0: return;
    case 11: text = cp852("COM port je već otvoren"); break;
    case 12: text = "COM port se ne moze otvoriti"; break;
    case 13: text = "COM port se ne moze inicirati"; break;
    case 21: text = "COM port nije otvoren"; break;
    case 22: text = "COM port se ne moze zatvoriti"; break;
    case 31: text = "Uredjaj se ne odaziva"; break;
    case 32: text = "Poslata poruka ka FP-u nije ispravna"; break;
    case 41: text = "Ceksum primljene poruke nije ispravan"; break;
    case 42: text = "Poruka je ostecena."; break;
    case 43: text = "Poruka ostecena, Ceksum nije ispravan."; break;
    case 51: text = std::string("Fiskalni printer:") + CrLf + "(" + std::to_string(nErrSub) + ") " + ErrMsg(); break;
    default: break;
    }
    if (nError < 0)
        return;
    m_boxes.show("Greska [FpD2IZ:" + cmd + "]", "(" + std::to_string(nError) + ") " + text);
}

std::string TFpHcp::FormatTxt(const std::string &cText, std::string_view cFrom, std::string_view cTo,
                              std::string_view cCase) const
{
    return framed::formatText(cText, cFrom, cTo, cCase, aMap);
}

std::string TFpHcp::deviceText(const std::string &cText, std::string_view cCase) const
{
    // The page is chosen at each call, so a change of CpCyr takes effect with the next text.
    return FormatTxt(cText, CP_852, CpCyr ? CP_FPR_CYR : CP_FPR_LAT, cCase);
}

// Clock, options, drawer, display, paper ---------------------------------------

FpClock TFpHcp::GetClk()
{
    if (Message("02")) {
        const std::vector<Value> f = Extract({{8, 'D'}});
        const dravlink::ArrayPtr pair = f.at(0).toArray();
        return FpClock{pair->at(0).toDate(), pair->at(1).toText()};
    }
    // When the clock cannot be read the date is empty; DayRep relies on this to stop before it
    // closes the day.
    return FpClock{dravlink::Date(), "__:__:__"};
}

std::optional<FpClock> TFpHcp::Vreme(const dravlink::Date &, const std::string &)
{
    return GetClk();
}

std::vector<Value> TFpHcp::GetOpt()
{
    if (!Message("6F"))
        return {};
    // Two plain numbers and the option word. The word is handed on as an array of eleven options,
    // the form SetOpt changes; an empty result means the printer gave no data.
    const std::vector<Value> f = Extract({{4, 'N'}, {4, 'N'}, {4, 'N'}});
    dravlink::Array options;
    for (int64_t o : hcp::unpackOptions(static_cast<uint32_t>(numberAt(f, 2).toInt64())))
        options.emplace_back(Decimal(static_cast<long long>(o)));
    return {f.at(0), f.at(1), Value::array(options)};
}

bool TFpHcp::SetOpt(int64_t nValue1, int64_t nValue2, const std::vector<std::pair<int, int64_t>> &aChanges)
{
    // The command carries both numbers and the whole option word at once, so the present state is
    // read first and only the named parts are replaced. If that fails nothing is sent, as the
    // other options would be lost.
    const std::vector<Value> current = GetOpt();
    if (current.empty())
        return false;
    // Zero stands for "leave as it is", here and for the second value.
    const int64_t value1 = nValue1 != 0 ? nValue1 : current[0].toInt();
    const int64_t value2 = nValue2 != 0 ? nValue2 : current[1].toInt();
    std::vector<int64_t> options;
    const dravlink::Array &read = *current[2].toArray();
    for (size_t i = 0; i < read.size(); ++i) {
        int64_t value = read[i].toInt();
        for (const auto &[option, newValue] : aChanges) {
            // Options are numbered from 1, the array from 0. If an option is named twice in
            // aChanges, the first entry counts.
            if (option == static_cast<int>(i) + 1) {
                value = newValue;
                break;
            }
        }
        options.push_back(value);
    }
    return Message("6E", {hcp::NumToByte(4, static_cast<long double>(value1)),
                          hcp::NumToByte(4, static_cast<long double>(value2)),
                          hcp::NumToByte(4, hcp::packOptions(options))});
}

bool TFpHcp::DstSet(const std::string &)
{
    platform::prompt().message(nullptr, std::string(), "Opcija nije podrzana od strane FP-a !");
    return false;
}

bool TFpHcp::OpnDrw()
{
    return Message("24");
}

bool TFpHcp::DspOut(const std::string &cLine1, const std::string &cLine2)
{
    // The display gets the Latin page whatever CpCyr says. Each line is brought to exactly 20
    // characters, so the second always starts at the same place in the data.
    auto line = [this](const std::string &text) { return framed::padText(FormatTxt(text, CP_852, CP_FPR_LAT, ""), 20); };
    return Message("21", {line(cLine1), line(cLine2)}, "L");
}

void TFpHcp::LineFeed(int nLines)
{
    for (int i = 1; i <= nLines; ++i)
        Message("1C");
}

Value TFpHcp::Papir(int nLines)
{
    LineFeed(nLines);
    return Value();
}

Value TFpHcp::Poruka(const std::string &cLine1, const std::string &cLine2)
{
    return DspOut(cLine1, cLine2);
}

Value TFpHcp::Depozit(const Decimal &)
{
    platform::prompt().message(nullptr, "Paznja !", "Opcija nije podrzana od strane FP-a");
    return true;
}

Value TFpHcp::Letnje()
{
    return DstSet("summer");
}

Value TFpHcp::Zimsko()
{
    return DstSet("winter");
}

Value TFpHcp::Fioka()
{
    return OpnDrw();
}

Value TFpHcp::Status(const std::vector<Value> &)
{
    return true;
}

// Article memory ------------------------------------------------------------------

bool TFpHcp::PluAdd(int64_t nPlu, const std::string &cNaziv, const std::string &, int64_t nTarifa,
                    const Decimal &nCena)
{
    // The name is sent without length or padding: the fields around it are fixed, so the frame's
    // length tells where it ends. That is why it is trimmed after conversion. The price goes in
    // hundredths, 12.50 as 1250, and the unit of measure is not sent.
    return Message("0C", {hcp::NumToByte(4, static_cast<long double>(nPlu)), trimmed(deviceText(cNaziv)),
                          hcp::NumToByte(1, static_cast<long double>(nTarifa)), hcp::NumToByte(4, scaled(nCena, 100))});
}

bool TFpHcp::PluPrc(int64_t nPlu, const Decimal &nCena)
{
    return Message("0B", {hcp::NumToByte(4, static_cast<long double>(nPlu)), hcp::NumToByte(4, scaled(nCena, 100))},
                   "L");
}

bool TFpHcp::PluDel(int64_t nPlu)
{
    return Message("0D", {hcp::NumToByte(4, static_cast<long double>(nPlu))});
}

bool TFpHcp::PluDelAll()
{
    return Message("0E");
}

std::vector<Value> TFpHcp::PluGet(int64_t nPlu)
{
    if (nPlu <= 0)
        return {};
    if (!Message("13", {hcp::NumToByte(4, static_cast<long double>(nPlu))}, "L"))
        return {};
    const std::vector<hcp::ArticleRecord> records = hcp::readArticles(cBuffer);
    // The reply lists articles from the asked number on, so its first record may belong to another
    // article. Only an exact match counts as found.
    if (records.empty() || records.front().plu != nPlu)
        return {};
    const hcp::ArticleRecord &a = records.front();
    return {Value(static_cast<int64_t>(a.plu)), Value(framed::padText(FormatTxt(a.name, CP_FPR, CP_852, "*"), 30)),
            Value(a.taxGroup), Value((Decimal(static_cast<long long>(a.price)) / 100).round(2))};
}

bool TFpHcp::articleMissing(int64_t nPlu)
{
    // A refusal for paper has had its wait already.
    if (nPlu <= 0 || paperOut())
        return false;
    // The printer lists its articles from the number asked on: its list ending
    // there, or its first article another, is none under that number.
    m_readingList = true;
    // Resets the flag on every way out. Left set, it would silence codes 104 and 43 for later
    // commands that are not listing articles.
    const auto readingDone = qScopeGuard([this] { m_readingList = false; });
    // Only the two list-end codes show that no such article exists. Any other failure, a missing
    // answer among them, leaves the question open and gives false.
    if (!Message("13", {hcp::NumToByte(4, static_cast<long double>(nPlu))}, "L"))
        return nError == 51 && (nErrSub == 104 || nErrSub == 43);
    const std::vector<hcp::ArticleRecord> records = hcp::readArticles(cBuffer);
    // Empty data means there is no article. Data that holds no complete record proves nothing and
    // gives false.
    if (records.empty())
        return cBuffer.empty();
    // Asked for 120, a first record 125 means 120 is missing and a record 120 means it is there. A
    // lower number gives false as well, since it does not answer the question.
    return static_cast<int64_t>(records.front().plu) > nPlu;
}

bool TFpHcp::ArtikalTest()
{
    // The tax group depends on Kli_Obveznik: 3 when it is set, 0 when it is not.
    const int64_t group = SysPos()->get("Kli_Obveznik").toBool() ? 3 : 0;
    return PluAdd(TestPlu, "**** TEST ARTIKAL ****", "KOM", group, Decimal(1));
}

bool TFpHcp::ArtikalBrisi(int64_t nPlu)
{
    return PluDel(nPlu);
}

Value TFpHcp::ArtikleCitaj(fiscal::FpArticleWindow *oWin)
{
    if (!oWin)
        return Value();
    oWin->clearRows();
    // Each request asks from the number after the last one received: a reply ending at 120 is
    // followed by a request from 121. The walk normally ends with the printer's list-end code,
    // which m_readingList keeps off the screen.
    int64_t next = 1;
    m_readingList = true;
    const auto readingDone = qScopeGuard([this] { m_readingList = false; });
    while (Message("13", {hcp::NumToByte(4, static_cast<long double>(next))}, "L")) {
        const std::vector<hcp::ArticleRecord> records = hcp::readArticles(cBuffer);
        // A reply without a complete record, or one that goes backwards, ends the walk.
        if (records.empty())
            break;
        int64_t last = 0;
        for (const hcp::ArticleRecord &a : records) {
            oWin->appendRow({{"sifra", Value(static_cast<int64_t>(a.plu))},
                             {"naziv", Value(framed::padText(FormatTxt(a.name, CP_FPR, CP_852, "*"), 30))},
                             {"tarifa", Value(a.taxGroup)},
                             {"cena", Value((Decimal(static_cast<long long>(a.price)) / 100).round(2))}});
            last = a.plu;
        }
        // A reply that does not reach the number asked for would lead to the same request again,
        // without end.
        if (last < next || last + 1 > TestPlu)
            break;
        next = last + 1;
    }
    return Value();
}

Value TFpHcp::ArtikleBrisi()
{
    if (PluDelAll()) {
        // The program's own article table is emptied only after the printer has confirmed. If it
        // refuses, the table stays, so the articles it still holds remain known here.
        dravlink::PGEXEC(Value("delete from fp_artikli;"));
        platform::prompt().message(nullptr, "Obavestenje", "Svi artikli iz FP-a su obrisani.");
    } else {
        platform::prompt().message(nullptr, "Upozorenje",
                              std::string("Operacija brisanja artikala nije uspela.") + CrLf
                                  + "Postoji mogucnost kolizije artikala izmedju racunara i printera." + CrLf
                                  + "Odaberite iz Opcija (FP-artikli) i pokusajte da sredite problem.");
    }
    return Value();
}

// Receipt commands -------------------------------------------------------------------

bool TFpHcp::SetAdv(const std::vector<std::pair<std::string, std::string>> &aLines)
{
    std::string block;
    // The block always has eleven lines of one style byte and 42 characters, 473 bytes in all,
    // which is more than a short frame can hold. Missing lines are sent blank with style "empty",
    // and lines beyond the eleventh are not sent.
    for (size_t i = 0; i < 11; ++i) {
        const std::string text = i < aLines.size() ? aLines[i].first : std::string();
        const std::string style = i < aLines.size() ? aLines[i].second : std::string("empty");
        block += style == "normal" ? '\x7F' : style == "bold" ? '\x3F' : '\xFF';
        block += framed::padText(text, 42);
    }
    return Message("16", {block}, "L");
}

void TFpHcp::TrsHdr()
{
    // The printer opens a receipt with its first sale line, so only the drawer is opened here. The
    // result is not looked at: a drawer that fails does not stop the sale.
    OpnDrw();
}

bool TFpHcp::TrsLine(int64_t nPlu, const Decimal &nKol)
{
    // The quantity goes in thousandths, 1.5 as 1500. A void line carries the same data under
    // command 32h.
    return Message("30", {hcp::NumToByte(4, static_cast<long double>(nPlu)), hcp::NumToByte(4, scaled(nKol, 1000))});
}

bool TFpHcp::TrsLineVoid(int64_t nPlu, const Decimal &nKol)
{
    return Message("32", {hcp::NumToByte(4, static_cast<long double>(nPlu)), hcp::NumToByte(4, scaled(nKol, 1000))});
}

std::optional<FpReceiptState> TFpHcp::receiptState()
{
    if (!Message("38"))
        return std::nullopt;
    const std::vector<Value> f =
        Extract({{8, 'N', 2}, {8, 'N', 2}, {4, 'N'}, {8, 'N', 2}, {8, 'N', 2}, {8, 'N', 2}, {4, 'N'}, {1, 'N'}});
    // The third field with all 32 bits set means that no receipt is open; any other number means
    // one is. The amount is the first field, sent in hundredths.
    return FpReceiptState{numberAt(f, 2) != Decimal(4294967295LL), numberAt(f, 0), std::nullopt};
}

FpReceiptState TFpHcp::TrsInfo()
{
    // A missing answer looks like a closed receipt of 0 here. Where the difference matters, use
    // receiptState.
    return receiptState().value_or(FpReceiptState{false, Decimal(0), std::nullopt});
}

Decimal TFpHcp::TrsSub()
{
    return TrsInfo().nAmount;
}

bool TFpHcp::TrsEnd(const Decimal &nGot, const Decimal &nCek, const Decimal &nKre)
{
    bool ok = true;
    auto pay = [&](const Decimal &amount, int kind) {
        // One command for each amount above zero. After a failure the remaining kinds are not
        // sent, and with no amount at all the result is true without any command.
        if (ok && amount > 0)
            ok = Message("33", {hcp::NumToByte(8, scaled(amount, 100)), hcp::NumToByte(1, kind)});
    };
    // Cash, card, then cheque, with kinds 0, 1 and 2. The parameters come in another order, cheque
    // before card, so take care when changing a call.
    pay(nGot, 0);
    pay(nKre, 1);
    pay(nCek, 2);
    return ok;
}

std::optional<FpReceiptState> TFpHcp::RacunInfo()
{
    // No answer is no answer: never a closed receipt of 0 nobody measured.
    return receiptState();
}

Value TFpHcp::RacunPlati(const Decimal &nAmount)
{
    return TrsEnd(nAmount, Decimal(0), Decimal(0));
}

void TFpHcp::receiptHeader(const std::string &cDokId)
{
    const std::string cashier =
        deviceText(trimmed(SysUsr()->get("Ime").toText()) + " " + trimmed(SysUsr()->get("Prezime").toText()));
    // Padding to 12 characters keeps the three cuts within the text even for a short number:
    // "001002000123" is printed as "001.002.000123".
    const std::string key = framed::padText(cDokId, 12);
    SetAdv({{cashier, "normal"}, {key.substr(0, 3) + "." + key.substr(3, 3) + "." + key.substr(6, 6), "normal"}});
}

std::optional<Decimal> TFpHcp::turnover()
{
    if (!Message("56"))
        return std::nullopt;
    const std::vector<Value> f = Extract({{4, 'N'}, {8, 'N', 2}, {8, 'N', 2}, {8, 'N', 2}, {8, 'N', 2}, {8, 'N', 2},
                                          {8, 'N', 2}, {8, 'N', 2}, {8, 'N', 2}, {8, 'N', 2}, {8, 'N', 2},
                                          {8, 'N', 2}, {8, 'N', 2}});
    // The reply holds the report counter, nine tax group totals, then cash, card and cheque. The
    // turnover is the sum of those last three, fields 10 to 12.
    return numberAt(f, 10) + numberAt(f, 11) + numberAt(f, 12);
}

Value TFpHcp::Racun(QWidget *oWin, const std::string &cDokId, const TTypePtr &oPay)
{
    // The flow decides when each callback runs; this method only says how the printer does each
    // step. The callbacks use this driver, so it must outlive the flow. The document number is
    // copied into those that need it.
    FpReceiptDevice device;
    device.driver = this;
    device.articles.add = [this](int64_t plu, const std::string &naziv, const std::string &jm, int64_t tarifa,
                                 const Decimal &cena) { return PluAdd(plu, naziv, jm, tarifa, cena); };
    device.articles.price = [this](int64_t plu, const Decimal &cena) { return PluPrc(plu, cena); };
    device.taxGroups = 10;
    device.turnover = [this] { return Promet(); };
    device.header = [this, cDokId] { receiptHeader(cDokId); };
    // The receipt opens with its first sale line, so nothing on the device tells
    // a new receipt from one left open: the lines go out only when none is open.
    device.open = [this, cDokId] {
        // The document's own lines are read and checked before the printer is asked anything, so a
        // bad document stops without an exchange.
        std::vector<fiscal::FpSaleLine> lines;
        std::string problem =
            fiscal::fpSaleLines(cDokId, lines) ? negativeLineProblem(lines, 3) : cp852("Stavke računa se ne mogu pročitati.");
        if (problem.empty()) {
            const std::optional<FpReceiptState> state = receiptState();
            // Without an answer it is unknown whether a receipt is open, so no line may go out. No
            // message is shown here because the failed exchange does its own reporting.
            if (!state)
                return false;
            if (state->lOpen)
                problem = openReceiptInTheWay(cDokId);
        }
        if (!problem.empty()) {
            platform::prompt().message(nullptr, "Paznja !", problem);
            return false;
        }
        // The drawer opens only once all checks have passed.
        TrsHdr();
        return true;
    };
    // Nothing has gone out when the opening stops: no line was sent.
    device.openSentNothing = [] { return true; };
    // A line of quantity 0 sells nothing and the device would refuse it.
    device.line = [this](int64_t plu, const Decimal &kol) { return scaled(kol, 1000) == 0 || TrsLine(plu, kol); };
    // Whatever the refusal said ("Nepostojeci artikal" or another code), the
    // printer is asked whether it holds the article.
    device.articleMissing = [this](int64_t plu) { return articleMissing(plu); };
    // Lets the flow keep error boxes back while it tries something, and decide afterwards whether
    // they are shown.
    device.holdErrors = [this] { m_boxes.hold(); };
    device.releaseErrors = [this](bool show) { m_boxes.release(show); };
    // Uses receiptState and not TrsInfo, so the flow can tell a missing answer from a closed
    // receipt.
    device.state = [this] { return receiptState(); };
    device.pay = [this](const Decimal &got, const Decimal &cek, const Decimal &kre) { return TrsEnd(got, cek, kre); };
    device.noAnswer = [this] { return NoAnswer(); };
    return FpReceiptFlow(oWin, cDokId, oPay, device);
}

std::vector<fiscal::FpPayKind> TFpHcp::PayOrder() const
{
    // The order in which TrsEnd sends the payments; the two have to change together.
    return {fiscal::FpPayKind::Cash, fiscal::FpPayKind::Card, fiscal::FpPayKind::Cheque};
}

bool TFpHcp::NoAnswer() const
{
    // A refusal does not count: there the printer answered. After error 31 it may have carried out
    // the command all the same, so the caller cannot take it as not done.
    return nError == 31;
}

std::optional<Decimal> TFpHcp::Promet()
{
    return turnover();
}

bool TFpHcp::RacunZatvori(const Decimal &nGot, const Decimal &nCek, const Decimal &nKre)
{
    return TrsEnd(nGot, nCek, nKre);
}

// Reports and documents ---------------------------------------------------------------

bool TFpHcp::InterSec()
{
    return Message("59");
}

bool TFpHcp::PerRep(const dravlink::Date &dFrom, const dravlink::Date &dTo)
{
    const dravlink::Date base = dravlink::Date::fromYmd(2000, 1, 1);
    // An empty date becomes day -1, which DatToByte turns into eight zero bytes.
    auto days = [&](const dravlink::Date &d) { return d.isEmpty() ? int64_t(-1) : d.daysSince(base); };
    return Message("5A", {hcp::DatToByte(8, days(dFrom)), hcp::DatToByte(8, days(dTo))});
}

bool TFpHcp::DayRep()
{
    TTypePtr record = fiscal::newIzvestajRecord();
    const FpClock clock = GetClk();
    // The record needs the closing's date, so without a clock reading the day is not closed.
    if (clock.date.isEmpty())
        return false;
    record->set("Datum", clock.date);
    record->set("Vreme", clock.time);
    // Field 0 is the report counter, 1 to 9 are the tax groups T0 to T8, and 10 to 12 are cash,
    // card and cheque. turnover reads the same layout.
    const std::vector<Field> totals = {{4, 'N'},    {8, 'N', 2}, {8, 'N', 2}, {8, 'N', 2}, {8, 'N', 2},
                                       {8, 'N', 2}, {8, 'N', 2}, {8, 'N', 2}, {8, 'N', 2}, {8, 'N', 2},
                                       {8, 'N', 2}, {8, 'N', 2}, {8, 'N', 2}};
    if (!Message("56"))
        return false;
    // The amounts are taken before the closing command goes out; from the second reading only the
    // counter is used.
    const std::vector<Value> before = Extract(totals);
    record->set("Iznos", numberAt(before, 10) + numberAt(before, 11) + numberAt(before, 12));
    record->set("Gotovina", numberAt(before, 10));
    record->set("Cek", numberAt(before, 12));
    record->set("Kartica", numberAt(before, 11));
    for (int group = 0; group <= 8; ++group)
        record->set("T" + std::to_string(group), numberAt(before, static_cast<size_t>(group) + 1));
    const bool closed = Message("58");
    // A closing whose reply was lost may still have closed the day: the report
    // counter tells.
    if (Message("56")) {
        const Decimal counter = numberAt(Extract(totals), 0);
        // With 41 before and 42 after, the closing took place although its reply was lost, and the
        // record is written. With 41 both times and no confirmation it did not.
        if (!closed && counter == numberAt(before, 0))
            return false;
        record->set("Broj", counter);
    } else if (!closed) {
        // Neither the closing nor the counter could be confirmed, so nothing is recorded. A
        // confirmed closing is recorded even when the counter cannot be read; "Broj" is then not
        // set here.
        return false;
    }
    fiscal::DBIZVESTAJ(record->GetData());
    return true;
}

bool TFpHcp::docLine(bool last, const std::string &cText, const std::string &cStyle)
{
    // The first byte tells the printer whether the document ends with this line, the second gives
    // the style, and 32 characters of text follow. Any style other than "normal" is sent as EFh.
    std::string line(1, last ? '\x01' : '\x00');
    line += cStyle == "normal" ? '\xFF' : '\xEF';
    line += framed::padText(FormatTxt(cText, CP_852, CpCyr ? CP_FPR_CYR : CP_FPR_LAT, ""), 32);
    return Message("1A", {line}, "L");
}

bool TFpHcp::DocLine(const std::string &cText, const std::string &cStyle)
{
    return docLine(false, cText, cStyle);
}

bool TFpHcp::DocEnd(const std::string &cText, const std::string &cStyle)
{
    return docLine(true, cText, cStyle);
}

Value TFpHcp::Tekst(const std::vector<std::string> &aLines)
{
    for (size_t i = 0; i < aLines.size(); ++i) {
        // The last line goes through DocEnd, which closes the document. An empty list sends
        // nothing, so no document is left open. Comparing i + 1 avoids subtracting from an
        // unsigned size of 0.
        if (i + 1 < aLines.size())
            DocLine(trimmed(aLines[i]));
        else
            DocEnd(trimmed(aLines[i]));
    }
    return Value();
}

void TFpHcp::soldArticlesReport(const std::string &stampOd, const std::string &stampDo, const std::string &title)
{
    TQueryPtr q = TQuery::New();
    // The start is exclusive and the end inclusive, so two reports that share a bound do not count
    // a document twice. Grouping includes the price: an article sold at two prices gets two
    // entries.
    q->Query = std::string("select a.orgsifra as sifra, a.naziv, sum(r.kol) as kol, r.cena") + CrLf
               + "from (select kid, dokid" + CrLf + "from kasa_dok" + CrLf
               + "where kid=$KLIJENT and objekat=$OBJEKAT and tip='S' and (datum>$STAMPOD::timestamp and "
                 "datum<=$STAMPDO::timestamp) and stt_fp=true) d"
               + CrLf + "left outer join kasa_stav r on r.kid=d.kid and r.dokid=d.dokid" + CrLf
               + "left outer join artikli a on a.sifra=r.sifra" + CrLf + "where r.stt_rob=true" + CrLf
               + "group by a.orgsifra, a.naziv, r.cena" + CrLf + "order by a.orgsifra;" + CrLf;
    q->set("Klijent", SysPos()->get("Kli_Sifra"));
    q->set("Objekat", SysPos()->get("Pos_Sifra"));
    q->set("StampOd", Value(stampOd));
    q->set("StampDo", Value(stampDo));
    DocLine(centred(cp852("Izveštaj prodatih artikala"), 32), "bold");
    DocLine(centred(title, 32), "bold");
    DocLine(std::string(32, '-'));
    const dravlink::TResultPtr rows = dravlink::PGUSE(Value(q));
    // Without a result the heading and the closing line are still printed, since the document
    // begun above has to be ended by DocEnd.
    if (rows) {
        for (rows->GoTop(); !rows->Eof(); rows->Skip()) {
            DocLine(framed::padText(trimmed(rows->Get(Value("sifra")).toText()) + " "
                                        + trimmed(rows->Get(Value("naziv")).toText()),
                                    32),
                    "bold");
            // Fills the 32-character line exactly: 4 for "Kol:", 10 for the quantity, 6 for "
            // Cena:" and 12 for the price. A wider number turns into asterisks and keeps the
            // columns in place.
            DocLine("Kol:" + pictured(rows->Get(Value("kol")).toNumber(), 3, 10) + " Cena:"
                    + pictured(rows->Get(Value("cena")).toNumber(), 2, 12));
        }
        dravlink::PGCLOSE(rows);
    }
    DocEnd(std::string(32, '-'));
}

Value TFpHcp::Izvestaj(QWidget *, const std::string &cType, const dravlink::Date &dFrom, const dravlink::Date &dTo)
{
    // "D" closes the day and "P", "R" and "A" print the section, period and sold-articles reports.
    // An unknown type sends nothing and gives false.
    if (cType == "D")
        return DayRep();
    if (cType == "P")
        return InterSec();
    if (cType == "R")
        return PerRep(dFrom, dTo);
    if (cType == "A") {
        const std::string from = dFrom.isEmpty() ? std::string("1970-01-01") : dFrom.toIso();
        const std::string to = dTo.isEmpty() ? from : dTo.toIso();
        soldArticlesReport(from, to, dTo.toString());
        return false;
    }
    return false;
}

Value TFpHcp::IzvestajArtikala(QWidget *, const std::string &stampOd, const std::string &stampDo)
{
    const std::string from = trimmed(stampOd).empty() ? std::string("1970-01-01 00:00:00") : stampOd;
    const std::string to = trimmed(stampDo).empty() ? from : stampDo;
    const dravlink::Date day = dravlink::Date::parse(to, dravlink::DateOrder::YMD);
    // The date is rewritten in the program's format and the time is taken over as it stands: from
    // "2024-05-01 14:30:00" the part from position 10 on, " 14:30:00", is appended with its blank.
    // A text of ten characters or fewer has no time to add.
    soldArticlesReport(from, to, day.toString() + (to.size() > 10 ? to.substr(10) : std::string()));
    return false;
}

void registerHcpDrivers()
{
    // The registry receives a function for each name, so a driver object is made only when one is
    // asked for. The names are lookup keys and must stay as they are.
    fiscal::fpDriverRegistry().add("TFpHcp", [] { return std::make_unique<TFpHcp>(); });
    fiscal::fpDriverRegistry().add("TFpHcpD2IZ", [] { return std::make_unique<TFpHcpD2IZ>(); });
    fiscal::fpDriverRegistry().add("TFpHcpSecunda", [] { return std::make_unique<TFpHcpSecunda>(); });
}

} // namespace kelvora::drivers
