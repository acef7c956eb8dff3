/*
 * Carries out one command exchange at a time over a serial port and keeps its outcome in the
 * object. Message takes the next sequence number, packs and sends the frame, then Receive has
 * Capture poll the port until a reply, a refusal or the time limit, Check split the reply, and the
 * model's status tests look for device errors. nError and nErrSub steer these steps and later
 * choose the text of the error box. Extract and Status read what the last exchange left behind, so
 * they must be called before the next Message.
 */
#include "drivers/framed/framed_device.h"

#include "drivers/framed/letter_map.h"

#include "core/number_utils.h"
#include "core/text_utils.h"
#include "dravlink/date.h"
#include "platform/prompt.h"
#include "platform/clock.h"
#include "platform/device_wait.h"
#include "platform/serial_port.h"

#include <algorithm>
#include <charconv>

namespace kelvora::drivers::framed {

using dravlink::Value;
namespace com = kelvora::platform;

namespace {

std::string portErrorText(int code)
{
    switch (code) {
    case PortAlreadyOpen: return "COM port je vec otvoren";
    case PortCannotOpen: return "COM port se ne moze otvoriti";
    case PortCannotInit: return "COM port se ne moze inicirati";
    case PortNotOpen: return "COM port nije otvoren";
    case PortCannotClose: return "COM port se ne moze zatvoriti";
    case NoAnswer: return "Uredjaj se ne odaziva";
    case Refused: return "Poslata poruka ka FP-u nije ispravna";
    case BadChecksum: return "Ceksum primljene poruke nije ispravan";
    case Damaged: return "Poruka je ostecena.";
    case DamagedAndChecksum: return "Poruka ostecena, Ceksum nije ispravan.";
    default: return std::string();
    }
}

// A command number given as decimal text; -1 when it is none.
int commandNumber(const std::string &cmd)
{
    // The whole text must be digits, with a minus allowed: "74" gives 74, while "74a", " 74" and a
    // number too big for int give -1. A negative number comes through as it is and is turned down
    // by Pack.
    int value = -1;
    const auto [end, ec] = std::from_chars(cmd.data(), cmd.data() + cmd.size(), value);
    if (ec != std::errc() || end != cmd.data() + cmd.size() || cmd.empty())
        return -1;
    return value;
}

// An unknown type letter gives a nil value, which Extract leaves out of its result.
Value fieldValue(const std::string &type, const std::string &field)
{
    if (type == "C" || type == "T")
        return Value(field);
    if (type == "N")
        return Value(STRTONUM(field));
    if (type == "D") {
        std::string text = field;
        std::replace(text.begin(), text.end(), '-', '.');
        return Value(dravlink::Date::parse(text));
    }
    // The empty field has to be ruled out first, since searching for an empty string succeeds at
    // position 0 and would read as true.
    if (type == "L")
        return Value(!field.empty() && std::string_view("1TP").find(field) != std::string_view::npos);
    return Value();
}

} // namespace

// The model is held by reference, so it must outlive the device.
FramedDevice::FramedDevice(const DeviceModel &model)
    : SerialLine{.nCom = model.defaultPort, .nBaud = model.defaultBaud}
    , m_model(model)
{
}

bool FramedDevice::Open()
{
    if (!openPort(*this, {.modemLines = true}, lConnected, nError, [this] { ErrDisplay(); }))
        return false;
    // A newly opened port starts with the short reply limit again, whatever the device did before.
    lAnswered = false;
    return true;
}

bool FramedDevice::Close()
{
    return closePort(nCom, lConnected, nError, [this] { ErrDisplay(); });
}

bool FramedDevice::Message(const std::string &cmd, const std::string &data)
{
    // Pack reads nSEQ, so the number has to advance before packing and be put back when no frame
    // results.
    const int previousSeq = nSEQ;
    nSEQ = nextSeq(nSEQ, m_model.layout);
    const std::string frame = Pack(cmd, data);
    if (frame.empty()) {
        // Nothing went out: the device must see the next frame in sequence.
        nSEQ = previousSeq;
        // Never a malformed frame on the line: too long, or bytes that would end it.
        nErrSub = 0;
        cBuffer.clear();
        cRet.clear();
        cReg.clear();
        nError = Refused;
        ErrDisplay(cmd);
        return false;
    }
    Send(frame);
    return Receive(cmd);
}

std::string FramedDevice::Pack(const std::string &cmd, const std::string &data) const
{
    const int number = commandNumber(cmd);
    // A data byte below 20h makes frameSafe return a shorter text, and the request is then refused
    // rather than sent with that byte removed. Numbers above 255 are refused in packRequest.
    if (number < 0 || frameSafe(data).size() != data.size())
        return std::string();
    return packRequest(nSEQ, number, data, m_model.layout).value_or(std::string());
}

void FramedDevice::Send(const std::string &frame)
{
    // A late reply to an earlier request must never pass for the answer to this one.
    com::COM_FLUSH(nCom);
    if (m_model.flushOutput)
        com::COM_SFLUSH(nCom);
    if (ledSend)
        ledSend(true);
    com::COM_SEND(nCom, frame);
    if (ledSend)
        ledSend(false);
}

bool FramedDevice::Receive(const std::string &cmd)
{
    // Must be set before Capture, which uses it to tell this reply from a late one.
    m_cmd = commandNumber(cmd);
    if (ledReceive)
        ledReceive(true);
    Capture();
    if (ledReceive)
        ledReceive(false);
    if (nError == 0) {
        Check();
        if (nError == 0) {
            // The first matching test decides, so the order of the model's list is the order of
            // precedence. A matching test with code 0 ends the search without an error.
            for (const StatusTest &test : m_model.statusTests) {
                if (Status(test.byte, test.bit) == test.whenSet) {
                    nErrSub = test.code;
                    break;
                }
            }
            if (nErrSub != 0) {
                nError = DeviceStatusError;
                // For these codes just the box is left out: nError stays 51 and the result is
                // still false.
                if (std::find(ownStatusCodes.begin(), ownStatusCodes.end(), nErrSub) == ownStatusCodes.end())
                    ErrDisplay(cmd);
            }
        } else {
            ErrDisplay(cmd);
        }
    } else {
        ErrDisplay(cmd);
    }
    return nError == 0;
}

void FramedDevice::Capture()
{
    // -1 marks an exchange still running and keeps the loop going; each outcome below replaces it.
    nError = -1;
    nErrSub = 0;
    cBuffer.clear();
    cRet.clear();
    cReg.clear();
    std::string received;
    Collected collected;
    platform::Clock &clock = platform::currentClock();
    const auto start = clock.now();
    platform::DeviceWait wait(platform::FiscalReplyWaitText);
    while (nError == -1) {
        received += readPort(nCom);
        // collectReply keeps no state, so the whole of received is read again from its start in
        // each round.
        collected = collectReply(received, m_model.layout);
        CaptureState state = collected.state;
        if (state == CaptureState::Complete && isLateReply(collected.frame)) {
            // Just the late frame is removed. Bytes behind it may already belong to the awaited
            // reply and are examined in the next round. The clock is not restarted, so late
            // replies do not lengthen the wait.
            received.erase(0, collected.used);
            state = CaptureState::Pending;
        }
        if (state == CaptureState::Refused)
            nError = Refused;
        else if (state == CaptureState::Complete)
            nError = FrameOk;
        else if (clock.elapsedMs(start) > (lAnswered ? ReplyLimitMs : FirstReplyLimitMs))
            nError = NoAnswer;
    }
    // A refusal counts as an answer too: after it the next exchange may take 100 seconds, after
    // silence 5.
    lAnswered = nError != NoAnswer;
    if (nError == FrameOk)
        cBuffer = collected.frame;
}

bool FramedDevice::isLateReply(const std::string &frame) const
{
    // Only a whole, sound frame tells whose reply it is.
    const Reply reply = checkReply(frame, m_model.layout);
    // A damaged frame is not treated as late; it ends the wait, and Check then reports what is
    // wrong with it.
    return reply.error == FrameOk && (reply.seq != nSEQ || reply.cmd != m_cmd);
}

void FramedDevice::Check()
{
    const Reply reply = checkReply(cBuffer, m_model.layout);
    nError = reply.error;
    cRet = reply.data;
    cReg = reply.status;
}

std::vector<Value> FramedDevice::Extract(const std::vector<std::string> &types, const std::string &sep)
{
    // With types L, N the reply "P1234" becomes "P,1234". The change is made in cRet itself; a
    // second call finds the comma in place and adds none.
    if (sep == "," && !types.empty() && types.front() == "L" && cRet.size() > 1 && cRet[1] != ',')
        cRet.insert(1, ",");
    const dravlink::Array split = READDEFFROMSTRING(cRet, sep, "NE");
    std::vector<std::string> fields;
    for (const Value &v : split)
        fields.push_back(v.toText());
    // Commas inside the last text would otherwise split it: types N, T with fields 5, Main, Street
    // give 5 and "Main,Street".
    if (sep == "," && fields.size() > types.size() && !types.empty()) {
        for (size_t i = types.size(); i < fields.size(); ++i)
            fields[types.size() - 1] += "," + fields[i];
        fields.resize(types.size());
    }
    std::vector<Value> values;
    const size_t count = std::min(fields.size(), types.size());
    for (size_t i = 0; i < count; ++i) {
        Value v = fieldValue(types[i], fields[i]);
        // Skipped values leave no gap, and missing fields shorten the result, so a caller must
        // check its size before indexing.
        if (!v.isNil())
            values.push_back(v);
    }
    return values;
}

bool FramedDevice::Status(int nByte, int nBit) const
{
    if (nByte < 0 || nBit < 0 || nBit > 7 || static_cast<size_t>(nByte) >= cReg.size())
        return false;
    // Bytes count from 0 and bit 0 is the lowest: in a status byte of 28h bits 3 and 5 are set.
    return (static_cast<unsigned char>(cReg[static_cast<size_t>(nByte)]) >> nBit) & 1;
}

bool FramedDevice::GetStatus()
{
    return Message("74", "X");
}

std::string FramedDevice::ErrMsg() const
{
    const auto it = m_model.statusTexts.find(nErrSub);
    return it == m_model.statusTexts.end() ? std::string() : it->second;
}

std::string FramedDevice::ErrText() const
{
    if (nError == DeviceStatusError)
        return "Fiskalni printer:\r\n(" + std::to_string(nErrSub) + ") " + ErrMsg();
    // A text of the model's own for a code takes precedence over the common one.
    const auto own = m_model.linkTexts.find(nError);
    return own != m_model.linkTexts.end() ? own->second : portErrorText(nError);
}

void FramedDevice::ErrDisplay(const std::string &cmd) const
{
    // Neither success nor the running mark -1 opens a box.
    if (nError <= 0)
        return;
    const std::string title = m_model.titleWithCommand ? m_model.titlePrefix + cmd + "]" : m_model.titlePrefix;
    const std::string code = m_model.codeInText ? "(" + std::to_string(nError) + ") " : std::string();
    m_boxes.show(title, code + ErrText());
}

// Just the boxes wait during a hold; nError, nErrSub and the result of Message are set as usual.
void FramedDevice::holdErrors()
{
    m_boxes.hold();
}

void FramedDevice::releaseErrors(bool show)
{
    m_boxes.release(show);
}

// Boxes shown here leave the list, so the later release does not repeat them.
void FramedDevice::showHeldErrors()
{
    m_boxes.showKept();
}

} // namespace kelvora::drivers::framed
