/*
 * Tests one sector against the signature groups and records the first Sig that passes. testSector
 * starts the lookup for the sector, accepted walks the groups and runs check on the candidates,
 * and an acceptance raises the Volume's counters before the hit is added. The Sig's own skip
 * fields, reset before each check, then tell how far the search may jump.
 */
#include "CatalogueMethodCheck.h"

#include "BTreeTableClassSig.h"
#include "CatalogueHits.h"
#include "Sig.h"
#include "Volume.h"

CatalogueMethodCheck::CatalogueMethodCheck(Volume& volume, CatalogueHits& hits) : v_(volume), hits_(hits)
{
    if (v_.btreeSigArray)
        groups_ = SignatureGroups::groupsOf(*v_.btreeSigArray);
}

bool CatalogueMethodCheck::check(Sig& sig, uint16_t word, bool& mp3, uint64_t h)
{
    // The same Sig can be checked again at a later sector, so what an earlier check left in it or
    // in the Volume must not carry over.
    sig.setFoundSize(0);
    sig.setSkipSize(0);
    sig.setSkipFileSize(false);
    v_.foundName.clear();
    v_.foundParentPath.clear();
    return hits_.runCheckForSig(sig, word, mp3, h);
}

Sig* CatalogueMethodCheck::accepted(std::span<const uint8_t> bytes, size_t at, uint64_t h, uint16_t word,
    bool& ownSig)
{
    bool mp3 = false;
    for (const SignatureGroups::Group& group : groups_) {
        if (v_.stopTreeThread.load())
            return nullptr;
        for (bool retried = false;; retried = true) {
            ItemTypeSig* item = lookup_.retrieve(group, bytes, at);
            Sig* g = item ? item->sig() : nullptr;
            if (!g)
                break;
            if (check(*g, word, mp3, h)) {
                ownSig = true;
                return g;
            }
            if (!g->extraExts().empty()) {
                for (const auto& extra : g->extraExts())
                    if (check(*extra, word, mp3, h)) {
                        ownSig = false;
                        return extra.get();
                    }
                return nullptr;
            }
            // A second lookup happens only when an mp3 Sig failed with the flag still false;
            // retried limits it to one.
            if (retried || g->extension() != "mp3" || mp3)
                break;
        }
    }
    return nullptr;
}

uint64_t CatalogueMethodCheck::testSector(std::span<const uint8_t> bytes, size_t at, uint64_t h)
{
    lookup_.startSector();
    if (groups_.empty() || bytes.size() < at + 2)
        return 0;
    // Big-endian: bytes 0xFF 0xFB give 0xFFFB.
    const uint16_t word = uint16_t(bytes[at] << 8 | bytes[at + 1]);
    bool ownSig = false;
    Sig* a = accepted(bytes, at, h, word, ownSig);
    if (!a)
        return 0;
    ++v_.fileCount;
    ++v_.entryCount;
    hits_.addHit(h, *a, ownSig);
    return a->skipFileSize() ? a->skipSize() : 0;
}

RawSearchFrame::Step CatalogueMethodCheck::test(const RawSearchFrame::Unit& unit)
{
    if (v_.rtfdArray && v_.rtfdArray->empty())
        v_.lookForRtfAttachments = false;
    const uint64_t jump = testSector(unit.bytes, 0, unit.sector - v_.HPlusVolStart);
    // Jumps of 0 and 1 both step one sector, so the search keeps moving forward.
    return {jump > 1 ? jump : 1, true};
}
