#pragma once

// The ticket-printer drivers of the device models. Each turns a document text
// (CP852, lines separated by CR LF) into the bytes of its printer and hands them
// over: to a parallel port through the file "report.txt", to a serial port, or
// to a printer queue. Characters are never converted, and no driver reports
// whether the print succeeded.

#include <string>
#include <string_view>
#include <vector>

class QWidget;

namespace kelvora {

// Text printers on a parallel ("LPT") or serial ("COM") port: the text and five
// CR LF (NFEPSON); ten CR LF and the full cut GS "V" 0 (NFTMU200).
void NFEPSON(QWidget *oParent, const std::string &cData, const std::string &cType, int nPort,
             long nSpeed);
void NFTMU200(QWidget *oParent, const std::string &cData, const std::string &cType, int nPort,
              long nSpeed);

// Serial printers only: each line framed as "=" line CR LF, "=" in the text
// printed as "-", six "=" CR LF after it (NFLP50); each line ended by LF, then
// ESC "i" ESC 30 (NFEP50).
void NFLP50(QWidget *oParent, const std::string &cData, const std::string &cType, int nPort,
            long nSpeed);
void NFEP50(QWidget *oParent, const std::string &cData, const std::string &cType, int nPort,
            long nSpeed);

// The printer queue "VENDOR THERMAL PRINTER" (name or description, any letter
// case, surrounding blanks ignored): CR LF, the text, four CR LF, ESC "i".
// Without such a queue it says so in a box titled "Paznja" and prints nothing.
void NFPARTNER(QWidget *oParent, const std::string &cData, const std::string &cType, int nPort,
               long nSpeed);

// The queue NFPARTNER prints on, and its message when the queue is missing.
inline constexpr std::string_view NfPartnerQueueName = "VENDOR THERMAL PRINTER";
inline constexpr std::string_view NfPartnerMissingText = "'VENDOR THERMAL PRINTER' nije instaliran.";

// Port kinds: the parallel branch is taken when the whole kind occurs inside
// "LPT", the serial branch when it occurs inside "COM" ("LPT1" is neither).
// An empty kind is neither.
bool isParallelPortKind(std::string_view cType);
bool isSerialPortKind(std::string_view cType);

// The file the parallel branch writes and copies to the port: "report.txt" in
// the user's private working folder. "" when that folder cannot be had.
std::string nfReportFilePath();

// The lines of a text for the line-framing printers: CR LF becomes ";" and the
// text is split at ";"; a line followed by ";" loses its surrounding blanks, a
// last line without one stays as it is, nothing follows a final ";" (or only
// blanks after it), and an empty text is one empty line.
std::vector<std::string> nfTicketLines(std::string_view text);

// The bytes each driver sends for a text.
std::string nfEpsonBytes(std::string_view cData);
std::string nfTmu200Bytes(std::string_view cData);
std::string nfLp50Bytes(std::string_view cData);
std::string nfEp50Bytes(std::string_view cData);
std::string nfPartnerBytes(std::string_view cData);

} // namespace kelvora
