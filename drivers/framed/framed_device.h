#pragma once

// The device layer of the framed serial drivers: the serial port, one command
// exchange at a time (frame, write, collect, check, report), the status bits
// of the last reply, the typed fields of its data, and the one error box
// through which every port, frame and device error reaches the user.
//
// A driver owns one FramedDevice and sends its device commands through
// Message(); the model (frame layout, status tests, texts) is data.

#include "drivers/framed/device_model.h"
#include "drivers/framed/device_port.h"
#include "drivers/framed/held_boxes.h"
#include "dravlink/value.h"

#include <functional>
#include <string>
#include <vector>

namespace kelvora::drivers::framed {

// The port codes are in PortError, the frame codes in FrameError; 51 is a
// device status error.
enum DeviceError {
    DeviceStatusError = 51,
};

// The port and its line settings are the SerialLine members.
class FramedDevice : public SerialLine
{
public:
    explicit FramedDevice(const DeviceModel &model);

    // Send and receive indicators, called with true before and false after
    // every write (read of a reply).
    std::function<void(bool)> ledSend;
    std::function<void(bool)> ledReceive;

    bool lConnected = false;

    // The last exchange.
    int nError = 0;
    int nErrSub = 0;
    std::string cBuffer; // the reply as captured, SYN bytes removed
    std::string cRet;    // its data
    std::string cReg;    // its status bytes
    int nSEQ = 31;       // sequence number of the last frame sent
    // Status codes the driver tells the user of in a form of its own (its paper
    // question) while they are set: Message reports them without a box.
    std::vector<int> ownStatusCodes;

    // The limit for a whole reply, in milliseconds.
    static constexpr long long ReplyLimitMs = 100'000;
    // Until the device has answered once since Open, and again after it fell
    // silent: a silent device is told within seconds, not after the long limit
    // of a device at work.
    static constexpr long long FirstReplyLimitMs = 5'000;
    bool lAnswered = false;

    // Opens and sets up the port; writes nothing. Errors 11, 12, 13 are shown.
    bool Open();
    // Errors 21, 22 are shown.
    bool Close();

    // One command exchange: cmd is the command number as decimal text, data the
    // DATA field already in the device's code page. True when the reply came,
    // passed the frame check and raised no status error; otherwise the error
    // has been shown. Never retries.
    bool Message(const std::string &cmd, const std::string &data = std::string());

    // The request frame with the current sequence number; empty when it cannot
    // be framed.
    std::string Pack(const std::string &cmd, const std::string &data) const;
    void Send(const std::string &frame);
    bool Receive(const std::string &cmd);
    // Collects the reply to the request with nSEQ and the command of the last
    // Receive; a sound reply of another sequence number or command came late
    // for an earlier request and is dropped while the wait goes on.
    void Capture();
    void Check();

    // The fields of the last reply's data by type letters: "C", "T" text, "N"
    // number, "D" date, "L" logical. sep "," inserts a comma after a one-letter
    // flag in front of the next field when the first letter is "L", and joins
    // surplus fields to the last typed one.
    std::vector<dravlink::Value> Extract(const std::vector<std::string> &types, const std::string &sep = ",");

    // Bit nBit of status byte nByte of the last reply; missing bytes read 0.
    bool Status(int nByte, int nBit) const;
    // Command 74 "X": the status query.
    bool GetStatus();
    // The text of the current device error (nErrSub); empty when unknown.
    std::string ErrMsg() const;
    // The text of the current error as the error box shows it (without the code).
    std::string ErrText() const;
    // Shows the current error, when there is one, titled with the command number.
    void ErrDisplay(const std::string &cmd = std::string()) const;
    // From holdErrors() on, ErrDisplay keeps its boxes until releaseErrors shows
    // them in their order (show) or drops them.
    void holdErrors();
    void releaseErrors(bool show);
    // The boxes kept so far shown now, the hold going on.
    void showHeldErrors();

    const DeviceModel &model() const { return m_model; }

private:
    bool isLateReply(const std::string &frame) const;

    const DeviceModel &m_model;
    int m_cmd = -1; // command number of the request waiting for its reply
    mutable HeldBoxes m_boxes;
};

} // namespace kelvora::drivers::framed
