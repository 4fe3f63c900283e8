#include "foundation/config/QZConsts.h"

namespace qz {

const std::array<WideStringView, FieldTypeCount> FieldTypeNames = {
    u"ftUnknown", u"ftString",   u"ftInteger", u"ftDate",  u"ftDateTime", u"ftName",
    u"ftCate",    u"ftMultiple", u"ftFlags",   u"ftImage", u"ftBoolean",
};

const std::array<WideStringView, 3> FormatDroppedDetailFields = {u"_abstract", u"_notes",
                                                                 u"_ref_cite"};

const std::array<std::string_view, RunMarkupTagCount> RunMarkupTagsBracket = {
    "[b]", "[/b]", "[i]",   "[/i]",   "[u]",   "[/u]",
    "[k]", "[/k]", "[sub]", "[/sub]", "[sup]", "[/sup]",
};

const std::array<std::string_view, RunMarkupTagCount> RunMarkupTagsAngle = {
    "<b>", "</b>", "<i>",   "</i>",   "<u>",   "</u>",
    "<k>", "</k>", "<sub>", "</sub>", "<sup>", "</sup>",
};

const std::array<WideStringView, 2> ItemKindNames = {u"Note", u"Reference"};

const std::array<WideStringView, 10> DetailFieldNames = {
    u"title",    u"_short_title", u"_abstract", u"_notes",   u"_edition",
    u"_custom1", u"_custom2",     u"_custom3",  u"_custom4", u"_custom5",
};

const std::array<WideStringView, 26> MainAppDataFiles = {
    u"SysConfig.dat",    u"FieldDefsSys.dat",   u"CustomUI.dat",  u"EQPalettes.dat",
    u"CfgTransConn.dat", u"FieldDefsTrans.dat", u"Encodings.dat", u"ConfigsTrans.dat",
    u"RecLibs.dat",      u"RefUpdateSys.dat",   u"SNSSys.dat",    u"SubjectCategories.dat",
    u"NMWebSyncSys.dat", u"JournalListNew.dat", u"IF2009.dat",    u"IF2010.dat",
    u"IF2011.dat",       u"IF2012.dat",         u"IF2013.dat",    u"IF2014.dat",
    u"IF2015.dat",       u"IF2016.dat",         u"IF2017.dat",    u"IF2018.dat",
    u"IF2019.dat",       u"IF2020.dat",
};

const std::array<WideStringView, 4> MainAppDataFilesShort = {
    u"SysConfig.dat", u"FieldDefsTrans.dat", u"ConfigsTrans.dat", u"NMWebSyncSys.dat"};

}  // namespace qz
