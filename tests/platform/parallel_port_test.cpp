/*
 * Tests sending bytes and files to a parallel port, with an ordinary file in the printer's place.
 * The path of a port comes from an environment variable with its number in the name, or else from
 * the system's lp devices. The fixture points port 2 at a file in a temporary folder, so the tests
 * can read back what was printed. Files are sent by port number or by a device name such as LPT2.
 */
#include "platform/parallel_port.h"
#include "platform_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace kelvora::platform;
using kelvora::test::ScopedEnv;

TEST(ParallelPortPath, PortNumberMapsToEnvironmentOrLp)
{
    {
        ScopedEnv unset("KELVORA_LPT2", std::nullopt);
        EXPECT_EQ(lptDevicePath(2), "/dev/lp1");
        EXPECT_EQ(lptDevicePath(1), "/dev/lp0");
    }
    {
        ScopedEnv set("KELVORA_LPT2", "/tmp/printer");
        EXPECT_EQ(lptDevicePath(2), "/tmp/printer");
    }
    // Ports count from 1 and lp devices from 0, so port 0 has no device and gives an empty path.
    EXPECT_EQ(lptDevicePath(0), "");
}

class ParallelPortTest : public ::testing::Test
{
protected:
    // The order matters: both paths need dir, and env needs printer. At the end the variable is
    // restored before the folder is removed.
    kelvora::test::TempDir dir;
    std::string report = dir.file("report.txt");
    std::string printer = dir.file("lpt2");
    ScopedEnv env{"KELVORA_LPT2", printer};
};

TEST_F(ParallelPortTest, CopyWritesTheFileBytesUnchangedAndEachCopyFollowsTheLast)
{
    // Holds a zero byte, bare line feeds and control codes, so a copy that stops early or
    // translates line ends shows up.
    const std::string bytes = kelvora::test::allByteValues() + "\r\n\r\n\x1dV0";
    kelvora::test::writeWholeFile(report, bytes);

    std::string error;
    ASSERT_TRUE(lptCopyFile(report, 2, &error)) << error;
    EXPECT_EQ(kelvora::test::readWholeFile(printer), bytes);

    ASSERT_TRUE(lptCopyFile(report, 2, &error)) << error;
    EXPECT_EQ(kelvora::test::readWholeFile(printer), bytes + bytes);
    EXPECT_EQ(kelvora::test::readWholeFile(report), bytes); // the file stays
}

TEST_F(ParallelPortTest, OnlyLptAndANumberNameADevice)
{
    kelvora::test::writeWholeFile(report, "ticket\r\n");

    for (const char *name : {"LPT2", "lpt2", "Lpt02"}) {
        SCOPED_TRACE(name);
        // Copies are appended, so a ticket left from the previous name would make the comparison
        // fail.
        std::filesystem::remove(printer);
        EXPECT_TRUE(copyFileToDevice(report, name));
        EXPECT_EQ(kelvora::test::readWholeFile(printer), "ticket\r\n");
    }

    std::filesystem::remove(printer);
    for (const char *name : {"PT2", "L2", "2", "LPT", "LPT2X", "LPT 2", "COM2", "", "../lpt2"}) {
        SCOPED_TRACE(name);
        std::string error;
        EXPECT_FALSE(copyFileToDevice(report, name, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(std::filesystem::exists(printer));
    }
}

TEST_F(ParallelPortTest, FailuresWriteNothing)
{
    std::string error;
    EXPECT_FALSE(lptCopyFile(dir.file("missing.txt"), 2, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(std::filesystem::exists(printer));

    EXPECT_FALSE(lptWrite(0, "x"));

    // The default device is never made when it is missing.
    ScopedEnv unset("KELVORA_LPT9", std::nullopt);
    // A real device here could take the write, and the check for a missing one would mean nothing.
    if (std::filesystem::exists("/dev/lp8"))
        GTEST_SKIP() << "/dev/lp8 exists here";
    EXPECT_FALSE(lptWrite(9, "x", &error));
    EXPECT_FALSE(std::filesystem::exists("/dev/lp8"));
}
