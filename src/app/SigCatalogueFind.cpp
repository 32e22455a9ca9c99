/*
 * Searches the catalogue for the text in the search field and marks what it finds. findFileTypes
 * drops the old matches, collects new ones through the recursive findString, has selectFoundSig
 * mark them and then shows the first through stepperFTClicked. The stepper's value is a position
 * in arrayFTFound_, so its range is set anew for each list that has matches. A search without
 * matches marks nothing.
 */
#include "SigCatalogueFind.h"

#include "CheckControllerSig.h"
#include "Format.h"
#include "Sig.h"
#include "SigNode.h"
#include "SignaturesScreen.h"

#include <QSignalBlocker>

SigCatalogueFind::SigCatalogueFind(SignaturesScreen& screen, Hooks hooks) : screen_(screen), hooks_(std::move(hooks)) {}

void SigCatalogueFind::findFileTypes(const SigCatalogue& sigRootArray)
{
    QSpinBox& stepper = *screen_.stepperFT;
    indexFT_ = 0;
    stepper.setEnabled(true);
    {
        // Set by the program, the stepper shows the first match below, once.
        QSignalBlocker quiet(stepper);
        stepper.setValue(0);
    }
    arrayFTFound_.clear();
    const QString text = screen_.findFTSearchField->text();
    for (const auto& category : sigRootArray)
        findString(text, category, arrayFTFound_);
    if (arrayFTFound_.empty()) {
        screen_.findFTStatusTextField->setText(QStringLiteral("No entry found"));
        stepper.setEnabled(false);
        return;
    }
    {
        QSignalBlocker quiet(stepper);
        stepper.setRange(0, static_cast<int>(arrayFTFound_.size()) - 1);
    }
    selectFoundSig();
    // Written after selectFoundSig, because the countSig hook empties this same label.
    screen_.findFTStatusTextField->setText(QString::fromStdString(arrayFTFound_.size() == 1
            ? std::string("1 entry found and marked")
            : format("%ld entries found and marked", arrayFTFound_.size())));
    stepperFTClicked();
}

void SigCatalogueFind::findString(const QString& text, const std::shared_ptr<SigNode>& node, SigNodeArray& found)
{
    if (!node || text.isEmpty())
        return;
    // A category is only walked through and never matched itself, and neither is a node with
    // children; a category without types adds nothing.
    if (node->fileTypeSigNode() == SigNode::kCategoryNode || !node->children().empty()) {
        for (const auto& child : node->children())
            findString(text, child, found);
        return;
    }
    const std::shared_ptr<Sig>& sig = node->sig();
    if (!sig)
        return;
    // The return after the first field that matches keeps a type from entering the list twice, for
    // instance when both its name and its extension hold the text.
    for (const std::string* field : {&sig->software(), &sig->category(), &sig->extension()})
        if (QString::fromStdString(*field).contains(text, Qt::CaseInsensitive)) {
            found.push_back(node);
            return;
        }
}

void SigCatalogueFind::selectFoundSig()
{
    if (!arrayFTFound_.empty()) {
        for (const auto& node : arrayFTFound_) {
            CheckControllerSig(node.get(), true).run();
            if (hooks_.reloadMarks)
                hooks_.reloadMarks(*node);
        }
        screen_.nextButtonSigTab->setEnabled(true);
    }
    if (hooks_.countSig)
        hooks_.countSig();
}

void SigCatalogueFind::stepperFTClicked()
{
    if (arrayFTFound_.empty())
        return;
    indexFT_ = screen_.stepperFT->value();
    if (indexFT_ >= 0 && static_cast<size_t>(indexFT_) < arrayFTFound_.size() && hooks_.reveal)
        hooks_.reveal(*arrayFTFound_[static_cast<size_t>(indexFT_)]);
}
