#pragma once

class NewDirViewHelper;

// What the tree outline's model asks of the one who shows it (the controller): the state
// its tool tips depend on, and the clicks in the "Mark" column, which the owner applies.
class TreeOutlineOwner {
public:
    virtual ~TreeOutlineOwner() = default;
    virtual bool previewWindowIsVisible() const = 0;
    virtual bool outlineRowIsSelected(const NewDirViewHelper* item) const = 0;
    virtual void outlineMarkClicked(NewDirViewHelper* item, bool value) = 0;
};
