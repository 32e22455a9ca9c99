// Feeds random and mutated bytes to every validator built so far, as a device whose first
// sector is the candidate. The first input byte steers the run: the sector size, whether
// reads past the end fail, and after which read a stop request comes. The second byte makes
// the device that many 4 KB long at least, the rest of the input repeated, so that small
// inputs reach across windows. The third picks which format's magic to plant, so that the
// walks are reached (none when it is past the list).
#include "CancelScanning.h"
#include "CheckerList.h"
#include "DeviceBackend.h"
#include "ScanContext.h"
#include "ValidatorRegistry.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

const std::string kPath = "/dev/vyn-fuzz";

// No format's rules give more than 4 GiB and 512 bytes of slack; anything above is an
// arithmetic fault.
constexpr uint64_t kLongestLength = 0x100000200;

class FuzzDevice : public DeviceBackend {
public:
    FuzzDevice(const std::vector<uint8_t>& bytes, bool failPastEnd, int stopAfter)
        : bytes_(bytes), failPastEnd_(failPastEnd), stopAfter_(stopAfter)
    {
        DeviceBackend::install(this);
    }
    ~FuzzDevice() override { DeviceBackend::install(nullptr); }

    std::unique_ptr<DeviceHandle> open(const std::string& path, int& error) override
    {
        if (path != kPath) {
            error = ENOENT;
            return nullptr;
        }
        return std::make_unique<Handle>(*this);
    }

private:
    class Handle : public DeviceHandle {
    public:
        explicit Handle(FuzzDevice& device) : d_(device) {}
        DeviceReadOutcome read(uint64_t offset, std::span<uint8_t> into) override
        {
            if (++d_.reads_ == d_.stopAfter_)
                bCancelScanning = true;
            DeviceReadOutcome out;
            out.opened = true;
            if (d_.failPastEnd_ && offset >= d_.bytes_.size()) {
                out.error = EIO;
                return out;
            }
            out.ok = true;
            if (offset < d_.bytes_.size()) {
                out.bytesRead = std::min<uint64_t>(into.size(), d_.bytes_.size() - offset);
                std::memcpy(into.data(), d_.bytes_.data() + offset, out.bytesRead);
            }
            return out;
        }
        DeviceIdentity identity() const override { return {}; }

    private:
        FuzzDevice& d_;
    };

    const std::vector<uint8_t>& bytes_;
    bool failPastEnd_;
    int stopAfter_;
    int reads_ = 0;
};

void plant(std::vector<uint8_t>& device, unsigned format)
{
    static const std::vector<std::pair<size_t, std::string_view>> kMagic[] = {
        {{0, "BM"}, {6, std::string_view("\0\0\0\0", 4)}},
        {{0, "GIF89a"}},
        {{0, "\xFF\xD8\xFF\xE0"}},
        {{0, "\x89PNG"}, {12, "IHDR"}},
        {{0, "8BPS"}, {4, std::string_view("\0\x01\0\0\0\0\0\0", 8)}},
        {{0, std::string_view("II*\0\x08\0\0\0", 8)}},
        {{0, std::string_view("II*\0\x10\0\0\0CR\x02\0", 12)}},
        {{0, std::string_view("IIRO\x08\0\0\0", 8)}},
        {{0, std::string_view("IIU\0\x18\0\0\0", 8)}},
        {{0, "FOVb"}, {232, "SECi"}},
        {{0, "ID3"}},
        {{0, "\xFF\xFB\x90\x64"}},
        {{0, std::string_view("\0\0\x01\xBA", 4)}, {12, std::string_view("\0\0\x01\xBB", 4)}},
        {{0, std::string_view("\0\0\x01\xB3", 4)}, {12, std::string_view("\0\0\x01\xB8", 4)}},
        {{0, std::string_view("\0\0\0\x18", 4)}, {4, "ftypqt  "}},
        {{0, std::string_view("\0\0\0\x18", 4)}, {4, "ftypisom"}},
        {{0, std::string_view("\0\0\0\x18", 4)}, {4, "ftypM4A "}},
        {{0, std::string_view("\0\0\0\x18", 4)}, {4, "ftyp3gp4"}},
        {{0, "#!AMR\n"}},
        {{0, "#!AMR-WB\n"}},
        {{0, "FORM"}, {8, "AIFF"}, {12, "COMM"}},
        {{0, "MThd"}, {14, "MTrk"}},
        {{0, "RIFF"}, {8, "RMID"}},
        {{0, "RIFF"}, {8, "WAVE"}},
        {{0, "RIFF"}, {8, "AVI LIST"}},
        {{0, ".ra\xFD"}, {4, std::string_view("\0\x04\0\0.ra4", 8)}},
        {{0, ".RMF"}, {4, std::string_view("\0\0\0\x12", 4)}},
        {{0, std::string_view("II\x1a\0\0\0HEAPCCDR", 14)}},
        {{0, "FUJIFILMCCD-RAW"}},
        {{0, std::string_view("\0MRM", 4)}},
    };
    if (format >= std::size(kMagic))
        return;
    size_t least = kFileHeaderBytes;
    for (auto [at, text] : kMagic[format])
        least = std::max(least, at + text.size());
    if (device.size() < least)
        device.resize(least);
    for (auto [at, text] : kMagic[format])
        std::copy(text.begin(), text.end(), device.begin() + at);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    uint8_t control = data[0];
    std::vector<uint8_t> device(data + 3, data + size);
    if (size_t body = device.size(), least = size_t(data[1]) * 4096; body > 0 && body < least) {
        device.resize(least);
        for (size_t filled = body; filled < least; filled *= 2)
            std::copy_n(device.begin(), std::min(filled, least - filled), device.begin() + filled);
    }
    plant(device, data[2]);
    ScanContext context(control & 1 ? 4096 : 512);
    FuzzDevice backend(device, control & 2, control & 4 ? 1 + (control >> 3) : 0);
    bCancelScanning = false;

    std::array<uint8_t, kFileHeaderBytes> header{};
    std::copy_n(device.begin(), std::min(device.size(), header.size()), header.begin());
    for (const auto& entry : ValidatorRegistry::entries()) {
        if (!entry.make)
            continue;
        auto check = entry.make(kPath, context);
        bool accepted = check->isFile(header, 0);
        if (accepted && header[0] < check->firstByteOfHeader()) {
            std::fprintf(stderr, "%.*s accepted a first byte below its own\n", int(entry.className.size()), entry.className.data());
            std::abort();
        }
        if (accepted && check->fileSizeCalculation(header, 0) > kLongestLength) {
            std::fprintf(stderr, "%.*s gave an impossible length\n", int(entry.className.size()), entry.className.data());
            std::abort();
        }
        context.clearAfterCandidate();
    }
    // All of them in one list, as in a run of every type: later TIFF-family members and the
    // CRW class answer from the first member's analysis.
    std::vector<std::string_view> all;
    for (const auto& entry : ValidatorRegistry::entries())
        all.push_back(entry.className);
    CheckerList list(kPath, context, all);
    if (list.test(header, 0).length > kLongestLength) {
        std::fprintf(stderr, "the checker list gave an impossible length\n");
        std::abort();
    }
    bCancelScanning = false;
    return 0;
}
