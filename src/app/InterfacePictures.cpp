/*
 * Fills the struct of icons from one table that pairs each field with the name of its artwork. A
 * single loop walks the table, asks Artwork for each picture and stores it through a pointer to
 * member, so adding a picture takes a new field and a new row here.
 */
#include "InterfacePictures.h"

#include "Artwork.h"

InterfacePictures InterfacePictures::load()
{
    using P = InterfacePictures;
    // A field without a row would stay a null icon with no error. The spelling of the names is
    // mixed (dashes and lower case, or underscores and capitals), so copy the artwork's name
    // exactly.
    static const std::pair<QIcon P::*, const char*> names[] = {
        {&P::preview_Loading, "preview-loading"}, {&P::preview_Failed, "preview-failed"},
        {&P::data_View, "data-view"}, {&P::file_Types_View, "file-types-view"},
        {&P::folder_Select, "folder-select"}, {&P::folder_Delete, "folder-delete"},
        {&P::wizard, "wizard"}, {&P::wizard2, "wizard2"},
        {&P::recover_File_hover, "Recover_File_hover"}, {&P::recover_Photos_hover, "Recover_Photos_hover"},
        {&P::recover_Partition_Drives_hover, "Recover_Partition_Drives_hover"},
        {&P::fast_File_Recovery_hover, "Fast_File_Recovery_hover"},
        {&P::advanced_File_Recovery_hover, "Advanced_File_Recovery_hover"},
        {&P::fast_Photo_Recovery_hover, "Fast_Photo_Recovery_hover"},
        {&P::advanced_Photo_Recovery_hover, "Advanced_Photo_Recovery_hover"},
        {&P::partition_Recovery_hover, "Partition_Recovery_hover"},
        {&P::formatted_Reformatted_Recovery_hover, "Formatted_Reformatted_Recovery_hover"},
        {&P::rf_Normal, "rf-normal"}, {&P::rf_Hover, "rf-hover"}, {&P::rp_Normal, "rp-normal"},
        {&P::rp_Hover, "rp-hover"}, {&P::rpd_Normal, "rpd-normal"}, {&P::rpd_Hover, "rpd-hover"},
        {&P::ffr_Normal, "ffr-normal"}, {&P::ffr_Hover, "ffr-hover"}, {&P::afr_Normal, "afr-normal"},
        {&P::afr_Hover, "afr-hover"}, {&P::fpr_Normal, "fpr-normal"}, {&P::fpr_Hover, "fpr-hover"},
        {&P::apr_Normal, "apr-normal"}, {&P::apr_Hover, "apr-hover"}, {&P::pr_Normal, "pr-normal"},
        {&P::pr_Hover, "pr-hover"}, {&P::frr_Normal, "frr-normal"}, {&P::frr_Hover, "frr-hover"},
        {&P::home_Normal, "home-normal"}, {&P::home_Hover, "home-hover"}, {&P::home2_Normal, "home2-normal"},
        {&P::home2_Hover, "home2-hover"}, {&P::help_Normal, "help-normal"}, {&P::help_Hover, "help-hover"},
        {&P::gradient_thick, "gradient-thick"},
    };
    InterfacePictures pictures;
    // For the row of "wizard2", field is &P::wizard2, so pictures.*field is pictures.wizard2.
    for (const auto& [field, name] : names)
        pictures.*field = Artwork::picture(QString::fromUtf8(name));
    // GoalScreens hands out addresses of these fields, so they must be taken from the object that
    // is kept, not from a passing copy.
    return pictures;
}
