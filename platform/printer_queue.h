#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kelvora::platform {

// An installed printer queue: its name and its description ("printer-info").
struct PrinterQueue
{
    std::string name;
    std::string info;
};

// The queue the program means by wanted: compared trimmed of surrounding blanks and
// without regard to ASCII letter case, first with every queue's name, then with every
// queue's description (queue names cannot hold blanks, so a name such as
// "VENDOR THERMAL PRINTER" is usually the description). nullptr when none fits.
const PrinterQueue *findPrinterQueue(const std::vector<PrinterQueue> &queues,
                                     std::string_view wanted);

// The printer queues of the system.
class PrinterQueues
{
public:
    virtual ~PrinterQueues();
    virtual std::vector<PrinterQueue> list() = 0;
    // Prints bytes unchanged as one raw job on the queue of that name.
    virtual bool printRaw(const std::string &queueName, std::string_view bytes,
                          const std::string &title, std::string *errorMessage = nullptr) = 0;
};

// CUPS: the destinations of the default server, jobs of type application/vnd.cups-raw.
class CupsPrinterQueues : public PrinterQueues
{
public:
    std::vector<PrinterQueue> list() override;
    bool printRaw(const std::string &queueName, std::string_view bytes,
                  const std::string &title, std::string *errorMessage = nullptr) override;
};

// Queues for tests: list() gives queues, printRaw records the job (and fails on a name
// not in queues, or always when failPrint is set).
class FakePrinterQueues : public PrinterQueues
{
public:
    struct Job
    {
        std::string queueName;
        std::string title;
        std::string bytes;
    };

    std::vector<PrinterQueue> queues;
    std::vector<Job> jobs;
    bool failPrint = false;

    std::vector<PrinterQueue> list() override;
    bool printRaw(const std::string &queueName, std::string_view bytes,
                  const std::string &title, std::string *errorMessage = nullptr) override;
};

// The queues in use: the installed ones, or CUPS.
PrinterQueues &currentPrinterQueues();
// Installs queues for the whole program; nullptr puts CUPS back. The caller keeps
// ownership and must uninstall them before they go away.
void setPrinterQueues(PrinterQueues *queues);

} // namespace kelvora::platform
