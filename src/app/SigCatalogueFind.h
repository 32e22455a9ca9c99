#pragma once

#include "SigCatalogue.h"

#include <QString>

#include <cstdint>
#include <functional>

class SigNode;
class SignaturesScreen;

// The find in the signature catalogue (the "Signatures" screen): every file type whose name,
// category or extension holds the search text, ignoring case, is marked and collected in
// catalogue order; the stepper picks the match shown and wraps around. What belongs to the
// catalogue's outline and counts comes through the hooks. Main thread.
class SigCatalogueFind {
public:
    struct Hooks {
        // Unfolds the match's category in the catalogue outline, selects its row alone and
        // scrolls it into view.
        std::function<void(SigNode&)> reveal;
        // The node's mark, its children's and each ancestor's have changed.
        std::function<void(SigNode&)> reloadMarks;
        // countSig: the count labels and the gauge (it empties the status text).
        std::function<void()> countSig;
    };

    SigCatalogueFind(SignaturesScreen& screen, Hooks hooks);

    // findFileTypes: finds the text of findFTSearchField in the catalogue, marks the matches
    // and shows the first; "No entry found" and a disabled stepper without any.
    void findFileTypes(const SigCatalogue& sigRootArray);
    // findString:inSigNode: the file types at and below node that match text, in order; an
    // empty text matches nothing.
    static void findString(const QString& text, const std::shared_ptr<SigNode>& node, SigNodeArray& found);
    // Marks every match (CheckControllerSig) and enables Next; the counts in every case.
    void selectFoundSig();
    // The stepper's action: shows the match at its value.
    void stepperFTClicked();

    const SigNodeArray& arrayFTFound() const { return arrayFTFound_; }
    int32_t indexFT() const { return indexFT_; }

private:
    SignaturesScreen& screen_;
    Hooks hooks_;
    SigNodeArray arrayFTFound_;
    int32_t indexFT_ = 0;
};
