// Failed device reads during a walk, and how often the user hears of them.
#include "InMemoryDevice.h"
#include "StillImageFiles.h"
#include "ValidatorRegistry.h"
#include "ValidatorTest.h"

namespace {

const std::string kPath = "/dev/vyn-failing";

struct FailCase {
    const char* className;
    std::vector<uint8_t> (*file)();
};

// GoogleTest finds this overload by argument type and prints the class name for a failing
// parameter.
void PrintTo(const FailCase& c, std::ostream* os)
{
    *os << c.className;
}

// Runs each walk over a device with one bad sector. The caller supplies the ScanContext, because
// the alert state it carries decides whether a failure alerts or is only logged.
class ReadFailureTest : public ValidatorTest, public ::testing::WithParamInterface<FailCase> {
protected:
    // Sizes the case's file at sector 8 of 4096 bytes with the given device sector failing.
    uint64_t sizeWithFailingSector(ScanContext& context, uint64_t failingSector)
    {
        std::vector<uint8_t> bytes(8 * 4096);
        auto file = GetParam().file();
        bytes.insert(bytes.end(), file.begin(), file.end());
        // The extra 4096 bytes keep the sector holding the file's last byte fully backed, so the
        // chosen sector is the one that fails.
        bytes.resize(bytes.size() + 4096);
        device.add(kPath, bytes);
        device.failSector(kPath, failingSector, 4096);
        auto check = ValidatorRegistry::find(GetParam().className)->make(kPath, context);
        // The header comes from the file's bytes, not the device, so isFile still succeeds when
        // sector 8 is the failing one.
        std::array<uint8_t, 25> header{};
        std::copy_n(file.begin(), header.size(), header.begin());
        EXPECT_TRUE(check->isFile(header, 8));
        return check->fileSizeCalculation(header, 8);
    }

    InMemoryDevice device;
};

TEST_P(ReadFailureTest, AFailedReadGivesZeroNeverAPartialLength)
{
    // Sector 8 holds the file's start, so nothing is read before the failure. Sector 28 lies 81920
    // bytes in, past the first 64 KB, so the walk fails after it has already made progress.
    for (uint64_t failing : {8u, 8u + 20u}) {
        SCOPED_TRACE(failing);
        ScanContext context(4096);
        EXPECT_EQ(sizeWithFailingSector(context, failing), 0u);
    }
}

TEST_P(ReadFailureTest, TheFirstFailureOfARunAlertsAndLaterOnesAreLogged)
{
    // One context shared by three walks makes them one run: the first failure becomes the alert
    // and the other two become the two equal log lines.
    ScanContext run(4096);
    EXPECT_EQ(sizeWithFailingSector(run, 8), 0u);
    EXPECT_EQ(sizeWithFailingSector(run, 8), 0u);
    EXPECT_EQ(sizeWithFailingSector(run, 8), 0u);
    auto alerts = controller.alerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "!Error");
    EXPECT_EQ(alerts[0].formattedMessage(), "Drive cannot open or not found, error: 5");
    EXPECT_EQ(log.lines(), std::vector<std::string>(2, "Unable to read from the drive " + kPath + " error: 5"));

    // The controller keeps the first run's alert, so the fresh context's alert brings the total to
    // two.
    ScanContext nextRun(4096);
    EXPECT_EQ(sizeWithFailingSector(nextRun, 8), 0u);
    EXPECT_EQ(controller.alerts().size(), 2u) << "a new run alerts again";
}

// The lambdas capture nothing, so they convert to the plain function pointer in FailCase.
INSTANTIATE_TEST_SUITE_P(Walks, ReadFailureTest,
    ::testing::Values(FailCase{"GifFileCheck", [] { return StillImageFiles::gif(200000); }},
        FailCase{"JpgFileCheck", [] { return StillImageFiles::jpeg(200000); }},
        FailCase{"PngFileCheck", [] { return StillImageFiles::png(200000); }},
        FailCase{"PsdFileCheck", [] { return StillImageFiles::psd(300, 300); }}),
    [](const auto& info) { return std::string(info.param.className); });

} // namespace
