#pragma once

// The controller's side of the picture buttons: the goal screens change their explanatory
// pictures while the mouse is over one of their buttons. The hover buttons find it as the
// global appController; a controller that is not one gets no calls.
class HoverButtonTarget {
public:
    virtual ~HoverButtonTarget() = default;

    virtual void changeMainScreenImages() = 0;
    virtual void resetMainScreenImages() = 0;
    virtual void changeRecoverFilesTabImages() = 0;
    virtual void resetRecoverFilesTabImages() = 0;
    virtual void changeRecoverPhotosTabImages() = 0;
    virtual void resetRecoverPhotosTabImages() = 0;
    virtual void changeRecoverPartitionsTabImages() = 0;
    virtual void resetRecoverPartitionsTabImages() = 0;
};
