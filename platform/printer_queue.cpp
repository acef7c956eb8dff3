/*
 * Lists print queues and sends raw bytes to them, through CUPS or through an in-memory fake.
 * Callers get the implementation from currentPrinterQueues, list its queues, pick one with
 * findPrinterQueue and pass its name to printRaw. A CUPS job is created, given one document and
 * finished; a failure after creation cancels the job, so that no half-sent job stays in the queue.
 */
#include "platform/printer_queue.h"

#include <atomic>
#include <cctype>

#include <cups/cups.h>

namespace kelvora::platform {

namespace {

// Not owned: an installed object must outlive its use, or be replaced through setPrinterQueues
// first.
std::atomic<PrinterQueues *> installedQueues{nullptr};

std::string_view trimmed(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Ignores letter case and blanks at both ends. The casts are needed because toupper is undefined
// for negative char values.
bool sameName(std::string_view a, std::string_view b)
{
    a = trimmed(a);
    b = trimmed(b);
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

bool setError(std::string *errorMessage, const std::string &text)
{
    if (errorMessage)
        *errorMessage = text;
    return false;
}

} // namespace

// Every name is tried before any description, so a queue's name wins over an equal description
// earlier in the list. The result points into queues and is valid only while that vector is
// unchanged. Blank text is turned away first, as it would match a queue with an empty description.
const PrinterQueue *findPrinterQueue(const std::vector<PrinterQueue> &queues, std::string_view wanted)
{
    if (trimmed(wanted).empty())
        return nullptr;
    for (const PrinterQueue &queue : queues) {
        if (sameName(queue.name, wanted))
            return &queue;
    }
    for (const PrinterQueue &queue : queues) {
        if (sameName(queue.info, wanted))
            return &queue;
    }
    return nullptr;
}

PrinterQueues::~PrinterQueues() = default;

std::vector<PrinterQueue> CupsPrinterQueues::list()
{
    std::vector<PrinterQueue> queues;
    cups_dest_t *dests = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    for (int i = 0; i < count; ++i) {
        const cups_dest_t &dest = dests[i];
        if (dest.instance)
            continue; // a set of options on a queue listed already
        PrinterQueue queue;
        queue.name = dest.name ? dest.name : "";
        if (const char *info = cupsGetOption("printer-info", dest.num_options, dest.options))
            queue.info = info;
        queues.push_back(std::move(queue));
    }
    // Frees the strings the loop read from, which is why each queue holds copies.
    cupsFreeDests(count, dests);
    return queues;
}

bool CupsPrinterQueues::printRaw(const std::string &queueName, std::string_view bytes,
                                 const std::string &title, std::string *errorMessage)
{
    const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, queueName.c_str(), title.c_str(), 0, nullptr);
    if (job == 0)
        return setError(errorMessage, std::string("cannot create a job on ") + queueName + ": "
                                          + cupsLastErrorString());

    // The message is put together before the cancel, which is a CUPS request itself and would
    // replace the last error.
    const auto abandon = [&](const char *what) {
        const std::string text = std::string(what) + queueName + ": " + cupsLastErrorString();
        cupsCancelJob2(CUPS_HTTP_DEFAULT, queueName.c_str(), job, 0);
        return setError(errorMessage, text);
    };

    // The raw format asks CUPS to pass the bytes on unfiltered; the final 1 marks this as the
    // job's last document, so the job can be printed once it is finished.
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, queueName.c_str(), job, title.c_str(), CUPS_FORMAT_RAW, 1)
        != HTTP_STATUS_CONTINUE)
        return abandon("cannot start the job on ");
    if (!bytes.empty()
        && cupsWriteRequestData(CUPS_HTTP_DEFAULT, bytes.data(), bytes.size()) != HTTP_STATUS_CONTINUE) {
        // Ends the open document request before abandon sends the cancel over the same connection.
        cupsFinishDocument(CUPS_HTTP_DEFAULT, queueName.c_str());
        return abandon("cannot send the job to ");
    }
    if (cupsFinishDocument(CUPS_HTTP_DEFAULT, queueName.c_str()) != IPP_STATUS_OK)
        return abandon("the job was not accepted by ");
    return true;
}

std::vector<PrinterQueue> FakePrinterQueues::list()
{
    return queues;
}

bool FakePrinterQueues::printRaw(const std::string &queueName, std::string_view bytes,
                                 const std::string &title, std::string *errorMessage)
{
    // The name must match exactly here, case and blanks included, so tests should pass the name of
    // a queue they found and not the user's text.
    bool known = false;
    for (const PrinterQueue &queue : queues)
        known = known || queue.name == queueName;
    if (failPrint || !known)
        return setError(errorMessage, "cannot print on " + queueName);
    jobs.push_back(Job{queueName, title, std::string(bytes)});
    return true;
}

PrinterQueues &currentPrinterQueues()
{
    // Made on the first call, even when another implementation is installed, and used whenever the
    // pointer is null.
    static CupsPrinterQueues cups;
    PrinterQueues *queues = installedQueues.load();
    return queues ? *queues : cups;
}

void setPrinterQueues(PrinterQueues *queues)
{
    installedQueues.store(queues);
}

} // namespace kelvora::platform
