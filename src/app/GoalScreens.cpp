/*
 * Chooses which pictures the main screen and the three goal screens show as the mouse moves over
 * their buttons. The function group() is the one table tying a screen number to its views, buttons
 * and icons, and the showing and hover functions look everything up through it on each call, so
 * nothing is remembered here between calls. The go-home buttons of the later screens are listed
 * separately and belong to no group.
 */
#include "GoalScreens.h"

#include "HoverButton.h"
#include "InterfacePictures.h"
#include "MainWindow.h"
#include "SignaturesScreen.h"

// The Group holds bare pointers into the window's widgets and into the pictures given, so both
// must outlive it.
GoalScreens::Group GoalScreens::group(MainWindow& w, const InterfacePictures& p, int which)
{
    switch (which) {
    // In the goal groups the way back home comes third, and InterfaceSetUp::showStartScreen takes
    // it by index 2, so the order matters. Its explanation is the goal's own picture, so hovering
    // over it brings back what was shown on entry.
    case 1: {
        RecoverFilesScreen& s = *w.recoverFilesScreen();
        return {s.imageViewRecoverFiles, s.imageViewRecoverFilesImposed, &p.recover_File_hover,
            {{{s.buttonRecoverFilesFast, &p.ffr_Normal, &p.fast_File_Recovery_hover},
                {s.buttonRecoverFilesAdvanced, &p.afr_Normal, &p.advanced_File_Recovery_hover},
                {s.buttonBackToMainScreenFromFileRecoveryTab, &p.home_Normal, &p.recover_File_hover}}}};
    }
    case 2: {
        RecoverPhotosScreen& s = *w.recoverPhotosScreen();
        return {s.imageViewRecoverPhotos, s.imageViewRecoverPhotosImposed, &p.recover_Photos_hover,
            {{{s.buttonRecoverPhotosFast, &p.fpr_Normal, &p.fast_Photo_Recovery_hover},
                {s.buttonRecoverPhotosAdvanced, &p.apr_Normal, &p.advanced_Photo_Recovery_hover},
                {s.buttonBackToMainScreenFromPhotoRecoveryTab, &p.home_Normal, &p.recover_Photos_hover}}}};
    }
    case 3: {
        RecoverPartitionsScreen& s = *w.recoverPartitionsScreen();
        return {s.imageViewRecoverPartitions, s.imageViewRecoverPartitionsImposed, &p.recover_Partition_Drives_hover,
            {{{s.buttonRecoverPartitionAndDrivesFast, &p.pr_Normal, &p.partition_Recovery_hover},
                {s.buttonRecoverPartitionAndDrivesAdvanced, &p.frr_Normal, &p.formatted_Reformatted_Recovery_hover},
                {s.buttonBackToMainScreenFromPartitionAndDrivesRecoveryTab, &p.home_Normal,
                    &p.recover_Partition_Drives_hover}}}};
    }
    // Every number other than 1 to 3 lands here, not just 0. The null explanation must be tested
    // for before use, as showGoalPictures does.
    default: {
        MainScreen& s = *w.mainScreen();
        return {s.imageViewMainScreen, s.imageViewMainScreenImposed, nullptr,
            {{{s.buttonRecoverFiles, &p.rf_Normal, &p.recover_File_hover},
                {s.buttonRecoverPhotos, &p.rp_Normal, &p.recover_Photos_hover},
                {s.buttonRecoverPartitionAndDrives, &p.rpd_Normal, &p.recover_Partition_Drives_hover}}}};
    }
    }
}

void GoalScreens::showGoalPictures(MainWindow& w, const InterfacePictures& p, int which)
{
    Group g = group(w, p, which);
    g.base->setPicture(p.wizard2);
    g.imposed->setPicture(g.explanation ? *g.explanation : QIcon());
}

void GoalScreens::showMainScreenAtRest(MainWindow& w, const InterfacePictures& p)
{
    Group g = group(w, p, 0);
    g.base->setPicture(p.wizard);
    g.imposed->setPicture(QIcon());
}

void GoalScreens::changeImages(MainWindow& w, const InterfacePictures& p, int which)
{
    Group g = group(w, p, which);
    for (const Button& b : g.buttons) {
        // With no button under the mouse nothing is set, so the last explanation stays in view.
        if (!b.button->hovering())
            continue;
        g.base->setPicture(p.wizard2);
        g.imposed->setPicture(*b.explanation);
    }
}

void GoalScreens::resetImages(MainWindow& w, const InterfacePictures& p, int which)
{
    // The loop refers to a member of the temporary Group, which keeps the whole Group alive until
    // the loop ends.
    for (const Button& b : group(w, p, which).buttons)
        if (!b.button->hovering())
            b.button->setIcon(*b.normal);
}

std::vector<HoverButton*> GoalScreens::goHomeButtons(MainWindow& w)
{
    return {w.drivesListScreen()->buttonGoToHomeFromDrivesListTab, w.signaturesScreen()->buttonGoToHomeFromSignaturesTab,
        w.rawSliderScreen()->buttonGoToHomeFromRawSliderTab, w.treeScreen()->buttonGoToHomeFromTreeTab,
        w.ptListScreen()->buttonGoToHomeFromPTListTab, w.ptScanListScreen()->buttonGoToHomeFromPTScanListTab,
        w.treeScanModeScreen()->buttonGoToHomeFromTreeScanModeTab};
}

void GoalScreens::resetGoHomeButtons(MainWindow& w, const InterfacePictures& p)
{
    for (HoverButton* home : goHomeButtons(w)) {
        home->setIcon(p.home2_Normal);
        home->resetButton();
    }
}
