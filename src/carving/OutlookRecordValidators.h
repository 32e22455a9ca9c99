#pragma once

#include "CatalogueFind.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

class CatalogueValidation;
class Sig;

// The catalogue validators of the Outlook 2011 data records (codes 32 to 46): one test and
// length rule, each member naming its records and their folder in an identity's data record
// tree. Docs: docs/formats/catalogue-validators.md.
class OutlookRecordValidators {
public:
    struct Member {
        uint32_t typeOfFile;
        // The name's prefix, "x00" for a message.
        std::string_view prefix;
        std::string_view folder;
    };
    // Codes 32 to 46, in order.
    static std::span<const Member> members();

    // The record's header and payload, named by the member and its identifier; none when the
    // length's repeat differs.
    static std::optional<CatalogueFind> checkRecord(CatalogueValidation& v, uint64_t atBlock, const Member& member);
    // "x00_1234567" and "Office 2011 Identities/Main Identity/Data Records/Messages/0T/0B/1M/234K"
    // for message 1,234,567.
    static std::string recordName(const Member& member, uint32_t id);
    static std::string recordFolderPath(const Member& member, uint32_t id);

    static std::optional<CatalogueFind> checkOlk14CategoryFileAtBlock(CatalogueValidation& v, uint64_t atBlock,
        const Sig& sig);
    static std::optional<CatalogueFind> checkOlk14ContactFileAtBlock(CatalogueValidation& v, uint64_t atBlock,
        const Sig& sig);
    static std::optional<CatalogueFind> checkOlk14DBHeaderFileAtBlock(CatalogueValidation& v, uint64_t atBlock,
        const Sig& sig);
    static std::optional<CatalogueFind> checkOlk14FoldFileAtBlock(CatalogueValidation& v, uint64_t atBlock,
        const Sig& sig);
    static std::optional<CatalogueFind> checkOlk14FolderFileAtBlock(CatalogueValidation& v, uint64_t atBlock,
        const Sig& sig);
    static std::optional<CatalogueFind> checkOlk14MailAccountFileAtBlock(CatalogueValidation& v, uint64_t atBlock,
        const Sig& sig);
    static std::optional<CatalogueFind> checkOlk14MsgSourceFileAtBlock(CatalogueValidation& v, uint64_t atBlock,
        const Sig& sig);
    static std::optional<CatalogueFind> checkOlk14MessageFileAtBlock(CatalogueValidation& v, uint64_t atBlock,
        const Sig& sig);
    static std::optional<CatalogueFind> checkOlk14PrefFileAtBlock(CatalogueValidation& v, uint64_t atBlock,
        const Sig& sig);
    static std::optional<CatalogueFind> checkOlk14RecentFileAtBlock(CatalogueValidation& v, uint64_t atBlock,
        const Sig& sig);
    static std::optional<CatalogueFind> checkOlk14RuleFileAtBlock(CatalogueValidation& v, uint64_t atBlock,
        const Sig& sig);
    static std::optional<CatalogueFind> checkOlk14SearchFileAtBlock(CatalogueValidation& v, uint64_t atBlock,
        const Sig& sig);
    static std::optional<CatalogueFind> checkOlk14ScheduleFileAtBlock(CatalogueValidation& v, uint64_t atBlock,
        const Sig& sig);
    static std::optional<CatalogueFind> checkOlk14SignatureFileAtBlock(CatalogueValidation& v, uint64_t atBlock,
        const Sig& sig);
    static std::optional<CatalogueFind> checkOlk14UIDFileAtBlock(CatalogueValidation& v, uint64_t atBlock,
        const Sig& sig);
};
