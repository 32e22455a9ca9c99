#pragma once

#include <QIcon>

// The pictures of the screens and buttons that the controller keeps for the life of the
// program, under the names the screens use; load() names the artwork of each.
struct InterfacePictures {
    // Every picture from the program's artwork; a missing one stays null.
    static InterfacePictures load();

    QIcon preview_Loading, preview_Failed;
    // The tree screen's arrangement buttons.
    QIcon data_View, file_Types_View, folder_Select, folder_Delete;
    // Base pictures of the goal screens and the explanations shown over them.
    QIcon wizard, wizard2;
    QIcon recover_File_hover, recover_Photos_hover, recover_Partition_Drives_hover;
    QIcon fast_File_Recovery_hover, advanced_File_Recovery_hover;
    QIcon fast_Photo_Recovery_hover, advanced_Photo_Recovery_hover;
    QIcon partition_Recovery_hover, formatted_Reformatted_Recovery_hover;
    // The picture buttons' pairs.
    QIcon rf_Normal, rf_Hover, rp_Normal, rp_Hover, rpd_Normal, rpd_Hover;
    QIcon ffr_Normal, ffr_Hover, afr_Normal, afr_Hover;
    QIcon fpr_Normal, fpr_Hover, apr_Normal, apr_Hover;
    QIcon pr_Normal, pr_Hover, frr_Normal, frr_Hover;
    QIcon home_Normal, home_Hover, home2_Normal, home2_Hover, help_Normal, help_Hover;
    // The gauge of the signature screen.
    QIcon gradient_thick;
};
