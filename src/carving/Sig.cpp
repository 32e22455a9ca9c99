/*
 * Copies the record of one file type and carries it to and from a keyed archive. Writing and
 * reading meet only in the key names, so a key changed on one side must change on the other.
 * Unsigned fields travel as signed integers and are cast back on reading. The extra signatures
 * take no part in this: a decoded Sig starts with none.
 */
#include "Sig.h"

#include "ArchiveClassRegistry.h"
#include "CatalogueStrings.h"
#include "KeyedArchiver.h"
#include "KeyedUnarchiver.h"

std::shared_ptr<Sig> Sig::mutableCopy() const
{
    // The copy constructor is private, so std::make_shared cannot call it; new inside a member
    // can.
    std::shared_ptr<Sig> copy(new Sig(*this));
    // The copied vector points to the same Sigs as the original's; clearing it keeps the two from
    // sharing scratch records.
    copy->extraExts_.clear();
    return copy;
}

void Sig::addToExtraExts(const Sig& sig)
{
    // A copy, so later changes to sig, such as a new foundSize, do not reach the entry.
    extraExts_.push_back(sig.mutableCopy());
}

void Sig::encodeWithCoder(KeyedArchiver& coder) const
{
    coder.encodeBool(preInstalled_, "preInstalled");
    coder.encodeBool(skipFileSize_, "skipFileSize");
    coder.encodeInt(categoryID_, "categoryID");
    coder.encodeObject(category_, "category");
    coder.encodeInt32(static_cast<int32_t>(typeOfFile_), "typeOfFile");
    coder.encodeObject(software_, "software");
    coder.encodeObject(extension_, "extension");
    coder.encodeInt(offset_, "offset");
    coder.encodeInt(headerLength_, "headerLength");
    // An eight-byte header with its top bit set goes out as a negative number; the cast back on
    // reading restores the same bits.
    coder.encodeInt64(static_cast<int64_t>(header_), "header");
    coder.encodeInt32(static_cast<int32_t>(defaultSize_), "defaultSize");
    coder.encodeInt64(static_cast<int64_t>(userSize_), "userSize");
    coder.encodeInt64(static_cast<int64_t>(foundSize_), "foundSize");
    coder.encodeInt64(static_cast<int64_t>(skipSize_), "skipSize");
}

ObjectRef Sig::initWithCoder(KeyedUnarchiver& coder)
{
    std::shared_ptr<Sig> sig(new Sig);
    sig->preInstalled_ = coder.decodeBoolForKey("preInstalled");
    sig->skipFileSize_ = coder.decodeBoolForKey("skipFileSize");
    sig->categoryID_ = static_cast<uint8_t>(coder.decodeIntForKey("categoryID"));
    sig->category_ = decodeCatalogueString(coder, "category");
    sig->typeOfFile_ = static_cast<uint32_t>(coder.decodeInt32ForKey("typeOfFile"));
    sig->software_ = decodeCatalogueString(coder, "software");
    sig->extension_ = decodeCatalogueString(coder, "extension");
    // The carving reads headerLength bytes at offset of each candidate: both come from a
    // file and are bounded before anything indexes a buffer with them.
    const int64_t offset = coder.decodeInt64ForKey("offset");
    const int64_t headerLength = coder.decodeInt64ForKey("headerLength");
    // Tested as 64-bit numbers before the casts below: an offset of 65536 would become 0 as
    // uint16_t and pass.
    if (offset < 0 || offset > kMaxOffset)
        coder.failWithError("signature offset " + std::to_string(offset) + " is out of range");
    if (headerLength < 1 || headerLength > kMaxHeaderLength)
        coder.failWithError("signature header length " + std::to_string(headerLength) + " is out of range");
    sig->offset_ = static_cast<uint16_t>(offset);
    sig->headerLength_ = static_cast<uint8_t>(headerLength);
    sig->header_ = static_cast<uint64_t>(coder.decodeInt64ForKey("header"));
    sig->defaultSize_ = static_cast<uint32_t>(coder.decodeInt32ForKey("defaultSize"));
    sig->userSize_ = static_cast<uint64_t>(coder.decodeInt64ForKey("userSize"));
    sig->foundSize_ = static_cast<uint64_t>(coder.decodeInt64ForKey("foundSize"));
    sig->skipSize_ = static_cast<uint64_t>(coder.decodeInt64ForKey("skipSize"));
    return sig;
}

void Sig::registerArchiveClass()
{
    ArchiveClassRegistry::registerClass("Sig", &Sig::initWithCoder);
}
