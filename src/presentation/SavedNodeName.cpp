/*
 * Chooses the name under which a node is saved.
 */
#include "SavedNodeName.h"

#include "NewDirStore.h"
#include "NewDirViewHelper.h"
#include "TreeColumnTexts.h"

std::u16string SavedNodeName::of(const NewDir* node)
{
    const NewDirViewHelper* item = node->viewHelper;
    if (!item)
        return std::u16string(NewDirStore::fileNameView(node));
    // The item supplies the name, while the child count comes from the node itself.
    QString name =
        TreeColumnTexts::nameText(item->fileName(), item->appendChildrenArrayCount(), node->childrenArrayCount);
    return name.toStdU16String();
}
