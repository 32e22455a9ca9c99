/*
 * Recognises a data record by a 20-byte header that stores the payload length twice, and derives
 * the file's size, name and folder from that header alone. The public entry points differ only in
 * the table row they hand to checkRecord, which does the reading and testing. The identifier at
 * offset 16 feeds both the name and the folder path, so the two agree.
 */
#include "OutlookRecordValidators.h"

#include "ByteView.h"
#include "CatalogueValidation.h"

#include <array>

namespace {

using Member = OutlookRecordValidators::Member;

// The entry points below pick their row by position, so the order is fixed: row i holds code 32 +
// i. A row inserted or moved would give records another kind's prefix and folder.
constexpr std::array<Member, 15> kMembers{{
    {32, "x18", "Categories"},
    {33, "x01", "Contacts"},
    {34, "x35", "Database Headers"},
    {35, "x24", "Fold"},
    {36, "x05", "Folders"},
    {37, "x12", "Mail Accounts"},
    {38, "x27", "Message Sources"},
    {39, "x00", "Messages"},
    {40, "x20", "Preferences"},
    {41, "x19", "Recent Addresses"},
    {42, "x07", "Rules"},
    {43, "x17", "Saved Searches"},
    {44, "x06", "Schedules"},
    {45, "x33", "Signatures"},
    {46, "x21", "UIDs"},
}};

// Serves both as the number of bytes read and as the part of the file that the stored length
// leaves out.
constexpr uint64_t kRecordHeader = 20;

// The millions and the thousands of an identifier, the last two folders of its path.
std::pair<uint64_t, uint64_t> millionsAndThousands(uint32_t id)
{
    // Here the millions are 0: 999,999 gives 0 and 999, and an identifier below 1,000 gives 0 and
    // 0.
    if (id < 1000000)
        return {0, id / 1000};
    uint64_t q = id / 1000;
    uint64_t k = 0;
    // One pass is enough below 1,000,000,000: 1,234,567 gives k = 1,234 and q = 1, hence 1 and
    // 234. From there on a second pass runs, and 4,294,967,295 ends with k = 4,294 and q = 4,
    // hence 4 and 294.
    do {
        k = q;
        q /= 1000;
    } while (k > 999999);
    return {q, k % 1000};
}

} // namespace

std::span<const Member> OutlookRecordValidators::members()
{
    // The span views a table with static lifetime, so callers may keep it.
    return kMembers;
}

std::string OutlookRecordValidators::recordName(const Member& member, uint32_t id)
{
    // Unsigned: an identifier of 2^31 or more is not a negative number.
    return std::string(member.prefix) + "_" + std::to_string(id);
}

std::string OutlookRecordValidators::recordFolderPath(const Member& member, uint32_t id)
{
    auto [millions, thousands] = millionsAndThousands(id);
    // The numbers are not padded: 1,005,000 gives "1M/5K". The path ends at the folder, without a
    // slash or the record's name.
    return "Office 2011 Identities/Main Identity/Data Records/" + std::string(member.folder) + "/0T/0B/"
        + std::to_string(millions) + "M/" + std::to_string(thousands) + "K";
}

std::optional<CatalogueFind> OutlookRecordValidators::checkRecord(CatalogueValidation& v, uint64_t atBlock,
    const Member& member)
{
    BlockAreaReader r = v.reader(atBlock, 1);
    auto header = r.bytes(0, kRecordHeader);
    if (!header)
        return std::nullopt;
    ByteView fields(*header);
    uint32_t length = fields.be32(4);
    // A 32-bit length is held against a 16-bit repeat, so a payload above 65,535 bytes does not
    // pass. Two zeros do, and give a file of just the header.
    if (length != fields.be16(8))
        return std::nullopt;
    uint32_t id = fields.be32(16);
    // A stored length of 336 gives a file of 356 bytes.
    CatalogueFind find = CatalogueFind::of(uint64_t(length) + kRecordHeader);
    find.name = recordName(member, id);
    find.parentPath = recordFolderPath(member, id);
    return find;
}

// The signature is ignored here and in the entries that follow, because the row alone settles the
// outcome. The index is the code less 32.
std::optional<CatalogueFind> OutlookRecordValidators::checkOlk14CategoryFileAtBlock(CatalogueValidation& v,
    uint64_t atBlock, const Sig&)
{
    return checkRecord(v, atBlock, kMembers[0]);
}

std::optional<CatalogueFind> OutlookRecordValidators::checkOlk14ContactFileAtBlock(CatalogueValidation& v,
    uint64_t atBlock, const Sig&)
{
    return checkRecord(v, atBlock, kMembers[1]);
}

std::optional<CatalogueFind> OutlookRecordValidators::checkOlk14DBHeaderFileAtBlock(CatalogueValidation& v,
    uint64_t atBlock, const Sig&)
{
    return checkRecord(v, atBlock, kMembers[2]);
}

std::optional<CatalogueFind> OutlookRecordValidators::checkOlk14FoldFileAtBlock(CatalogueValidation& v,
    uint64_t atBlock, const Sig&)
{
    return checkRecord(v, atBlock, kMembers[3]);
}

std::optional<CatalogueFind> OutlookRecordValidators::checkOlk14FolderFileAtBlock(CatalogueValidation& v,
    uint64_t atBlock, const Sig&)
{
    return checkRecord(v, atBlock, kMembers[4]);
}

std::optional<CatalogueFind> OutlookRecordValidators::checkOlk14MailAccountFileAtBlock(CatalogueValidation& v,
    uint64_t atBlock, const Sig&)
{
    return checkRecord(v, atBlock, kMembers[5]);
}

std::optional<CatalogueFind> OutlookRecordValidators::checkOlk14MsgSourceFileAtBlock(CatalogueValidation& v,
    uint64_t atBlock, const Sig&)
{
    return checkRecord(v, atBlock, kMembers[6]);
}

// Code 39, row 7, with prefix "x00": the prefixes do not follow the order of the codes, so they
// cannot be computed from the index.
std::optional<CatalogueFind> OutlookRecordValidators::checkOlk14MessageFileAtBlock(CatalogueValidation& v,
    uint64_t atBlock, const Sig&)
{
    return checkRecord(v, atBlock, kMembers[7]);
}

std::optional<CatalogueFind> OutlookRecordValidators::checkOlk14PrefFileAtBlock(CatalogueValidation& v,
    uint64_t atBlock, const Sig&)
{
    return checkRecord(v, atBlock, kMembers[8]);
}

std::optional<CatalogueFind> OutlookRecordValidators::checkOlk14RecentFileAtBlock(CatalogueValidation& v,
    uint64_t atBlock, const Sig&)
{
    return checkRecord(v, atBlock, kMembers[9]);
}

std::optional<CatalogueFind> OutlookRecordValidators::checkOlk14RuleFileAtBlock(CatalogueValidation& v,
    uint64_t atBlock, const Sig&)
{
    return checkRecord(v, atBlock, kMembers[10]);
}

std::optional<CatalogueFind> OutlookRecordValidators::checkOlk14SearchFileAtBlock(CatalogueValidation& v,
    uint64_t atBlock, const Sig&)
{
    return checkRecord(v, atBlock, kMembers[11]);
}

// Code 44, row 12: identifier 2,045 is named "x06_2045" and goes to "Schedules/0T/0B/0M/2K" in the
// tree.
std::optional<CatalogueFind> OutlookRecordValidators::checkOlk14ScheduleFileAtBlock(CatalogueValidation& v,
    uint64_t atBlock, const Sig&)
{
    return checkRecord(v, atBlock, kMembers[12]);
}

std::optional<CatalogueFind> OutlookRecordValidators::checkOlk14SignatureFileAtBlock(CatalogueValidation& v,
    uint64_t atBlock, const Sig&)
{
    return checkRecord(v, atBlock, kMembers[13]);
}

// Code 46 takes the last row; a further kind needs a new row at the end and a larger array size.
std::optional<CatalogueFind> OutlookRecordValidators::checkOlk14UIDFileAtBlock(CatalogueValidation& v, uint64_t atBlock,
    const Sig&)
{
    return checkRecord(v, atBlock, kMembers[14]);
}
