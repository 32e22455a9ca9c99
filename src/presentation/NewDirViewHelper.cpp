/*
 * Ties a view item to its node in both directions and answers the less direct questions about it.
 * Child lookup goes to NewDirViewStore and the marked count to CheckController, so neither is
 * stored here.
 */
#include "NewDirViewHelper.h"

#include "CheckController.h"
#include "NewDirViewStore.h"

NewDirViewHelper::NewDirViewHelper(NewDir* newDir) : newDir_(newDir)
{
    // newDir must not be null; a later item made for the same node takes over this pointer.
    newDir->viewHelper = this;
    std::u16string_view name = NewDirStore::fileNameView(newDir);
    if (!name.empty())
        fileName_ = QString::fromUtf16(name.data(), static_cast<qsizetype>(name.size()));
    extension_ = extensionOf(fileName_);
}

NewDirViewHelper::NewDirViewHelper(NewDir* newDir, bool appendChildrenArrayCount)
    : newDir_(newDir), appendChildrenArrayCount_(appendChildrenArrayCount)
{
    newDir->viewHelper = this;
}

NewDirViewHelper::~NewDirViewHelper()
{
    // A deep tree would otherwise release itself through one nested destructor per level.
    ChildrenArray pending = std::move(childrenArray_);
    while (!pending.empty()) {
        std::unique_ptr<NewDirViewHelper> item = std::move(pending.back());
        pending.pop_back();
        // Children move to the pending list before their parent item dies, so every destructor run
        // from this loop finds an empty array.
        for (auto& child : item->childrenArray_)
            pending.push_back(std::move(child));
        item->childrenArray_.clear();
    }
}

// "a.tar.gz" gives "gz", "README" gives "README", and "a." gives a null string.
QString NewDirViewHelper::extensionOf(const QString& name)
{
    qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    QString extension = dot < 0 ? name : name.mid(dot + 1);
    return extension.isEmpty() ? QString() : extension;
}

NewDir* NewDirViewHelper::childAtIndex_(uint32_t index) const
{
    return NewDirViewStore::childAtIndex_(index, newDir_);
}

uint32_t NewDirViewHelper::childrenSelected() const
{
    return CheckController::childrenSelectedOfDir(newDir_);
}
