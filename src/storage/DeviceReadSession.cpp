/*
 * Keeps one open device per path and thread, in a thread-local chain that runs from the newest
 * session to the oldest. A session that finds its path in the chain stays out of it and forwards
 * its calls to the one found. Reads try the lent bytes first, then the handle. The chain needs no
 * lock, as each thread has its own.
 */
#include "DeviceReadSession.h"

#include "DeviceBackend.h"

#include <cstring>

namespace {
// The innermost session of this thread; each links to the one made before it.
thread_local DeviceReadSession* tInnermost = nullptr;
} // namespace

DeviceReadSession::DeviceReadSession(std::string path) : path_(std::move(path))
{
    if ((joined_ = innermostOf(path_)))
        return;
    handle_ = DeviceBackend::current().open(path_, openError_);
    if (handle_)
        handle_->adviseSequential();
    outer_ = tInnermost;
    // Linked even when the open failed, so later reads of the path meet that error instead of
    // opening again.
    tInnermost = this;
}

DeviceReadSession::~DeviceReadSession()
{
    if (joined_)
        return;
    // Walks the links, not the sessions, so the head and a middle entry are unlinked alike.
    DeviceReadSession** link = &tInnermost;
    while (*link && *link != this)
        link = &(*link)->outer_;
    if (*link)
        *link = outer_;
}

bool DeviceReadSession::isOpen() const
{
    return joined_ ? joined_->isOpen() : handle_ != nullptr;
}

int DeviceReadSession::openError() const
{
    return joined_ ? joined_->openError() : openError_;
}

std::optional<DeviceIdentity> DeviceReadSession::identity() const
{
    if (joined_)
        return joined_->identity();
    return handle_ ? std::optional<DeviceIdentity>(handle_->identity()) : std::nullopt;
}

const DeviceReadSession* DeviceReadSession::serving(const std::string& path)
{
    return innermostOf(path);
}

DeviceReadSession* DeviceReadSession::innermostOf(const std::string& path)
{
    for (DeviceReadSession* s = tInnermost; s; s = s->outer_)
        if (s->path_ == path)
            return s;
    return nullptr;
}

DeviceReadOutcome DeviceReadSession::read(uint64_t offset, std::span<uint8_t> into) const
{
    if (joined_)
        return joined_->read(offset, into);
    // The size test comes first to keep the last subtraction from wrapping. With 4096 bytes kept
    // at 8192, a 512-byte read is served up to offset 11776.
    if (!kept_.empty() && offset >= keptOffset_ && into.size() <= kept_.size()
        && offset - keptOffset_ <= kept_.size() - into.size()) {
        std::memcpy(into.data(), kept_.data() + (offset - keptOffset_), into.size());
        return {.opened = true, .ok = true, .error = 0, .bytesRead = into.size()};
    }
    if (!handle_) {
        DeviceReadOutcome failed;
        failed.error = openError_;
        return failed;
    }
    return handle_->read(offset, into);
}

void DeviceReadSession::serveFrom(uint64_t offset, std::span<const uint8_t> bytes)
{
    if (joined_)
        return joined_->serveFrom(offset, bytes);
    keptOffset_ = offset;
    kept_ = bytes;
}

DeviceReadOutcome DeviceReadSession::readAhead(uint64_t offset, std::span<uint8_t> into) const
{
    if (joined_)
        return joined_->readAhead(offset, into);
    // Leaves kept_ alone, which the session's thread may be changing; handle_ and openError_ are
    // fixed after construction.
    if (!handle_)
        return {.opened = false, .ok = false, .error = openError_, .bytesRead = 0};
    return handle_->read(offset, into);
}
