#include "fiscal/nf_drivers.h"

#include "core/file_utils.h"
#include "core/text_utils.h"
#include "platform/prompt.h"
#include "platform/parallel_port.h"
#include "platform/printer_queue.h"
#include "platform/serial_port.h"

#include <cstdio>

namespace kelvora {

namespace {

using text::CrLf;

std::string repeated(std::string_view piece, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

std::string replaced(std::string_view text, std::string_view from, std::string_view to)
{
    std::string out;
    size_t start = 0;
    for (size_t p = text.find(from); p != std::string_view::npos; p = text.find(from, start)) {
        out.append(text, start, p - start);
        out += to;
        start = p + from.size();
    }
    out.append(text, start);
    return out;
}

// Writes the bytes to the report file and copies the file to the device named by
// the port kind and number ("LPT" and 2: LPT2). The file is written under a fresh
// name and then moved into place, so the device never gets a half-written ticket.
void printParallel(std::string_view bytes, const std::string &cType, int nPort)
{
    const std::string reportFile = nfReportFilePath();
    if (reportFile.empty())
        return;
    const std::string scratch = createTempFile("report", ".txt");
    if (scratch.empty())
        return;
    if (!FILESAVE(scratch, bytes) || std::rename(scratch.c_str(), reportFile.c_str()) != 0) {
        FILEDELETE(scratch);
        return;
    }
    platform::copyFileToDevice(reportFile, cType + std::to_string(nPort));
}

// One print on serial port nPort: opened, set up (nSpeed, no parity, 8 data bits,
// 1 stop bit), sent and closed within the call.
void printSerial(std::string_view bytes, int nPort, long nSpeed, bool handshakeOff)
{
    using namespace platform;
    // A port that does not open is not touched further: it may be one that another
    // device of the till holds open, and closing it would cut that device off.
    if (!COM_OPEN(nPort))
        return;
    COM_INIT(nPort, nSpeed, 'N', 8, 1);
    if (handshakeOff) {
        COM_HARD(nPort, false);
        COM_SOFT(nPort, false);
    }
    COM_READMODE(nPort, 2, 100);
    COM_SENDMODE(nPort, 1);
    COM_FLUSH(nPort);
    COM_SFLUSH(nPort);
    COM_SEND(nPort, bytes);
    COM_CLOSE(nPort);
}

void printTextPrinter(std::string_view bytes, const std::string &cType, int nPort, long nSpeed)
{
    if (isParallelPortKind(cType))
        printParallel(bytes, cType, nPort);
    else if (isSerialPortKind(cType))
        printSerial(bytes, nPort, nSpeed, false);
}

} // namespace

bool isParallelPortKind(std::string_view cType)
{
    return !cType.empty() && std::string_view("LPT").find(cType) != std::string_view::npos;
}

bool isSerialPortKind(std::string_view cType)
{
    return !cType.empty() && std::string_view("COM").find(cType) != std::string_view::npos;
}

std::string nfReportFilePath()
{
    const std::string folder = privateTempFolder();
    return folder.empty() ? std::string() : folder + "/report.txt";
}

std::vector<std::string> nfTicketLines(std::string_view text)
{
    std::vector<std::string> lines;
    for (const dravlink::Value &piece : READDEFFROMSTRING(replaced(text, CrLf, ";"), ";", "NE"))
        lines.push_back(piece.toText());
    return lines;
}

std::string nfEpsonBytes(std::string_view cData)
{
    return std::string(cData) + repeated(CrLf, 5);
}

std::string nfTmu200Bytes(std::string_view cData)
{
    return std::string(cData) + repeated(CrLf, 10) + "\x1D\x56\x30";
}

std::string nfLp50Bytes(std::string_view cData)
{
    std::string out;
    for (const std::string &line : nfTicketLines(replaced(cData, "=", "-")))
        out += "=" + line + "\r\n";
    return out + repeated("=\r\n", 6);
}

std::string nfEp50Bytes(std::string_view cData)
{
    std::string out;
    for (const std::string &line : nfTicketLines(cData))
        out += line + "\n";
    return out + "\x1B\x69\x1B\x1E";
}

std::string nfPartnerBytes(std::string_view cData)
{
    return std::string(CrLf) + std::string(cData) + repeated(CrLf, 4) + "\x1B\x69";
}

void NFEPSON(QWidget *, const std::string &cData, const std::string &cType, int nPort, long nSpeed)
{
    printTextPrinter(nfEpsonBytes(cData), cType, nPort, nSpeed);
}

void NFTMU200(QWidget *, const std::string &cData, const std::string &cType, int nPort, long nSpeed)
{
    printTextPrinter(nfTmu200Bytes(cData), cType, nPort, nSpeed);
}

void NFLP50(QWidget *, const std::string &cData, const std::string &cType, int nPort, long nSpeed)
{
    if (isSerialPortKind(cType))
        printSerial(nfLp50Bytes(cData), nPort, nSpeed, true);
}

void NFEP50(QWidget *, const std::string &cData, const std::string &cType, int nPort, long nSpeed)
{
    if (isSerialPortKind(cType))
        printSerial(nfEp50Bytes(cData), nPort, nSpeed, true);
}

void NFPARTNER(QWidget *, const std::string &cData, const std::string &, int, long)
{
    platform::PrinterQueues &queues = platform::currentPrinterQueues();
    const std::vector<platform::PrinterQueue> installed = queues.list();
    const platform::PrinterQueue *queue = platform::findPrinterQueue(installed, NfPartnerQueueName);
    if (!queue) {
        platform::prompt().message(nullptr, "Paznja", std::string(NfPartnerMissingText));
        return;
    }
    queues.printRaw(queue->name, nfPartnerBytes(cData), "NfDokument");
}

} // namespace kelvora
