#pragma once

// Non-fiscal printing: every ticket (order ticket, final bill, waiter's reports,
// article report) is handed as finished text to the ticket-printer function that
// the settings name.

#include <string>
#include <string_view>

class QWidget;

namespace kelvora {

// A ticket-printer function: the calling window, the document text (CP852, lines
// separated by CR LF), the port kind (trimmed, upper case), the port number and
// the serial speed. Nothing is returned; a failed print is not reported.
using TNfDriver = void (*)(QWidget *oParent, const std::string &cData, const std::string &cType,
                           int nPort, long nSpeed);

// The setting value that means the till has no ticket printer. Any driver name
// that begins with it (after trimming) prints nothing.
inline constexpr std::string_view NfNoPrinter = "NfNoPrinter";

// The ticket-printer function of that name, compared without regard to case:
// NFTEST, NFEPSON, NFTMU200, NFLP50, NFEP50, NFPARTNER. nullptr for any other
// name; no name from the settings selects anything outside this table.
TNfDriver findNfDriver(std::string_view name);

// Prints cData with the driver named driverName (SysPos:Nfp_Driver), passing it
// portKind (Nfp_Type) trimmed and upper-cased, nPort (Nfp_Port) and nSpeed
// (Nfp_Speed). "NfNoPrinter", an empty name or an unknown one prints nothing.
// The caller is never told whether anything was printed.
void NFPRINT(QWidget *oParent, const std::string &cData, const std::string &driverName,
             const std::string &portKind, int nPort, long nSpeed);

// The text in the "NfDokument" window, modal, until "Ok" or the close box,
// shown through the fiscal screens' hook (fiscal/screen_hook.h); the port
// arguments are not used.
void NFTEST(QWidget *oParent, const std::string &cData, const std::string &cType, int nPort,
            long nSpeed);

} // namespace kelvora
