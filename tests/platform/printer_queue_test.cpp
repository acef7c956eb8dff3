/*
 * Tests how a printer queue is found from a wanted text, and the fake queues that record jobs in
 * memory. A match needs the whole name or description, without regard to case; blanks around a
 * description do not count. setPrinterQueues decides what currentPrinterQueues returns, so the
 * code under test needs no real printer.
 */
#include "platform/printer_queue.h"

#include <gtest/gtest.h>

using namespace kelvora::platform;

TEST(PrinterQueueMatch, NameFirstThenDescriptionIgnoringCaseAndBlanks)
{
    // thermal and VENDOR-THERMAL have the same description once case and outer blanks are dropped,
    // so the order of the list decides and thermal is found.
    const std::vector<PrinterQueue> queues = {
        {"Office", "HP LaserJet"},
        {"thermal", "  Vendor Thermal Printer "},
        {"VENDOR-THERMAL", "vendor thermal printer"},
        {"Kitchen", "Vendor Thermal Printer 2"},
        {"hp", "Office"},
    };

    struct Case
    {
        const char *wanted;
        const char *found; // nullptr: none
    };
    const Case cases[] = {
        {"VENDOR THERMAL PRINTER", "thermal"},     // first description, blanks and case ignored
        {"  vendor thermal printer  ", "thermal"},
        {"vendor-thermal", "VENDOR-THERMAL"},      // by name
        {"office", "Office"},                      // a name wins over an earlier description
        {"Vendor Thermal Printer 2", "Kitchen"},
        {"VENDOR THERMAL", nullptr},               // no partial match
        {"HP LaserJet X", nullptr},
        {"", nullptr},
        {"   ", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.wanted);
        const PrinterQueue *queue = findPrinterQueue(queues, c.wanted);
        // Cases without a match end here, because the name check below reads through the pointer.
        if (!c.found) {
            EXPECT_EQ(queue, nullptr);
            continue;
        }
        ASSERT_NE(queue, nullptr);
        EXPECT_EQ(queue->name, c.found);
    }
    EXPECT_EQ(findPrinterQueue({}, "VENDOR THERMAL PRINTER"), nullptr);
    EXPECT_EQ(findPrinterQueue({{"a", ""}}, ""), nullptr); // an empty description is no match
}

TEST(PrinterQueueFake, RecordsJobsOnKnownQueuesOnly)
{
    FakePrinterQueues fake;
    fake.queues = {{"thermal", "Vendor Thermal Printer"}};
    setPrinterQueues(&fake);

    // The length counts the control bytes too: 2 + 5 + 2 + 2 = 11.
    const std::string job = std::string("\r\nRacun\r\n\x1bi", 11);
    std::string error;
    EXPECT_TRUE(currentPrinterQueues().printRaw("thermal", job, "NfDokument", &error));
    EXPECT_FALSE(currentPrinterQueues().printRaw("other", job, "NfDokument", &error));
    EXPECT_FALSE(error.empty());
    // Taken out before the ASSERT below, which could leave the test early with a pointer to the
    // destroyed local fake still installed.
    setPrinterQueues(nullptr);

    // Two calls but one job: the refused one leaves no record.
    ASSERT_EQ(fake.jobs.size(), 1u);
    EXPECT_EQ(fake.jobs[0].bytes, job);
    EXPECT_EQ(fake.jobs[0].queueName, "thermal");
}
