#pragma once

#include "DeviceHandle.h"

#include <memory>
#include <optional>
#include <string>

// One scan's hold on the device it reads. Made on the scan's thread when the scan starts,
// it opens the device once (through the DevicePolicy: read-only, close-on-exec) and asks
// for sequential read-ahead; until it goes, every DeviceReads read of that thread whose path
// is the session's reads through its descriptor, so the kernel keeps what it read ahead
// (the last close of an otherwise unused block device drops its page cache). The rules of
// each read are unchanged: a failed read still makes the device-gone test and applies its
// own rule. A session never opens its path again: when the device goes away its reads
// fail, and a device that takes the same name later is not read through it. A session
// whose open failed fails each read as that open failed.
//
// Sessions live on the stack of the thread that made them and end in reverse order. A
// session made while the thread already holds one of the same path joins that one and
// opens nothing; one of another path holds its own device beside it.
class DeviceReadSession {
public:
    explicit DeviceReadSession(std::string path);
    ~DeviceReadSession();
    DeviceReadSession(const DeviceReadSession&) = delete;
    DeviceReadSession& operator=(const DeviceReadSession&) = delete;

    const std::string& path() const { return path_; }
    bool isOpen() const;
    // The errno of the open that failed, 0 when it succeeded.
    int openError() const;
    // The device the session reads, while it is open.
    std::optional<DeviceIdentity> identity() const;

    // The session the calling thread's reads of path go through, or null.
    static const DeviceReadSession* serving(const std::string& path);
    // Reads into.size() bytes at offset of the held device, fewer only at its end.
    DeviceReadOutcome read(uint64_t offset, std::span<uint8_t> into) const;

    // Bytes of the device at offset that the thread has just read through this session and
    // keeps in memory (a raw search's chunk): until the next call, a read that lies wholly
    // inside them is copied from there, so a validator walking a file the chunk holds does
    // not read it again. The caller keeps the bytes alive and unchanged; an empty span ends
    // it. Reads that reach outside them go to the device as before.
    void serveFrom(uint64_t offset, std::span<const uint8_t> bytes);
    // A read of the held device alone, for a helper of the session's thread that reads ahead
    // while the thread works: no kept bytes, none of DeviceReads' rules. Any thread, while the
    // session lives; a failure is for the session's thread to read again by the rules.
    DeviceReadOutcome readAhead(uint64_t offset, std::span<uint8_t> into) const;

private:
    static DeviceReadSession* innermostOf(const std::string& path);

    std::string path_;
    std::unique_ptr<DeviceHandle> handle_;
    int openError_ = 0;
    uint64_t keptOffset_ = 0;
    std::span<const uint8_t> kept_;
    // The thread's session of the same path that this one joined.
    DeviceReadSession* joined_ = nullptr;
    // The session the thread held before this one.
    DeviceReadSession* outer_ = nullptr;
};
