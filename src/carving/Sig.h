#pragma once

#include "Archivable.h"
#include "Value.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class KeyedUnarchiver;

// One file type of the signature catalogue: where its header bytes stand in a file, what
// they are, which validator confirms a hit, the size limit, and the names under which found
// files are shown. During a raw scan the Sigs of the marked types are also the scan's
// scratch records (foundSize, skipSize, skipFileSize), written by the scan thread alone.
//
// Copies are made with mutableCopy(); they never carry extraExts.
class Sig : public Archivable {
public:
    // Bounds of what a catalogue may hold; an archive outside them is refused.
    static constexpr uint16_t kMaxOffset = 1024;
    static constexpr uint8_t kMaxHeaderLength = 8;

    Sig() = default;
    Sig& operator=(const Sig&) = delete;

    // A new Sig with every field but extraExts.
    std::shared_ptr<Sig> mutableCopy() const;

    // Appends a copy of sig (as it is now) to extraExts.
    void addToExtraExts(const Sig& sig);
    // Further marked signatures with the same offset, length and header as this one;
    // neither archived nor copied.
    const std::vector<std::shared_ptr<Sig>>& extraExts() const { return extraExts_; }

    bool preInstalled() const { return preInstalled_; }
    void setPreInstalled(bool preInstalled) { preInstalled_ = preInstalled; }
    uint8_t categoryID() const { return categoryID_; }
    void setCategoryID(uint8_t categoryID) { categoryID_ = categoryID; }
    const std::string& category() const { return category_; }
    void setCategory(std::string category) { category_ = std::move(category); }
    // 0: added by the user; 1: a photo-method type; 2 to 47: a catalogue validator.
    uint32_t typeOfFile() const { return typeOfFile_; }
    void setTypeOfFile(uint32_t typeOfFile) { typeOfFile_ = typeOfFile; }
    const std::string& software() const { return software_; }
    void setSoftware(std::string software) { software_ = std::move(software); }
    // Without a leading dot.
    const std::string& extension() const { return extension_; }
    void setExtension(std::string extension) { extension_ = std::move(extension); }
    // Of the header from the start of the file, in bytes.
    uint16_t offset() const { return offset_; }
    void setOffset(uint16_t offset) { offset_ = offset; }
    uint8_t headerLength() const { return headerLength_; }
    void setHeaderLength(uint8_t headerLength) { headerLength_ = headerLength; }
    // The header bytes as a big-endian number in the low headerLength bytes ("ID" is 0x4944).
    uint64_t header() const { return header_; }
    void setHeader(uint64_t header) { header_ = header; }
    // Maximum file size in MB (2^20 bytes) when userSize is 0.
    uint32_t defaultSize() const { return defaultSize_; }
    void setDefaultSize(uint32_t defaultSize) { defaultSize_ = defaultSize; }
    // The user's maximum file size in MB; 0 when none is set.
    uint64_t userSize() const { return userSize_; }
    void setUserSize(uint64_t userSize) { userSize_ = userSize; }
    uint64_t foundSize() const { return foundSize_; }
    void setFoundSize(uint64_t foundSize) { foundSize_ = foundSize; }
    uint64_t skipSize() const { return skipSize_; }
    void setSkipSize(uint64_t skipSize) { skipSize_ = skipSize; }
    bool skipFileSize() const { return skipFileSize_; }
    void setSkipFileSize(bool skipFileSize) { skipFileSize_ = skipFileSize; }

    std::string className() const override { return "Sig"; }
    void encodeWithCoder(KeyedArchiver& coder) const override;
    // Refuses the archive when a field has the wrong type, the offset is above kMaxOffset or
    // the header length is not 1 to kMaxHeaderLength.
    static ObjectRef initWithCoder(KeyedUnarchiver& coder);
    // Makes archives of Sig readable. Any thread.
    static void registerArchiveClass();

private:
    Sig(const Sig&) = default;

    bool preInstalled_ = false;
    uint8_t categoryID_ = 0;
    std::string category_;
    uint32_t typeOfFile_ = 0;
    std::string software_;
    std::string extension_;
    uint16_t offset_ = 0;
    uint8_t headerLength_ = 0;
    uint64_t header_ = 0;
    uint32_t defaultSize_ = 0;
    uint64_t userSize_ = 0;
    uint64_t foundSize_ = 0;
    uint64_t skipSize_ = 0;
    bool skipFileSize_ = false;
    std::vector<std::shared_ptr<Sig>> extraExts_;
};
