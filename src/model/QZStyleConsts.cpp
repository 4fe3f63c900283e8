#include "model/QZStyleConsts.h"

namespace qz {

const std::array<WideStringView, 5> SCNameCapitalizationCaptions = {
    u"As Is", u"Normal", u"All Uppercase", u"Small Caps", u"Surname Uppercase"};

const std::array<WideStringView, 12> SCNameInitialCaptions = {
    u"",   u"Full Name", u"Last Name Only", u"A. B.", u"A.B.",   u"A B ",
    u"AB", u"Name-Name", u"A.-B.",          u"A-B",   u"Pinyin", u""};

const std::array<WideStringView, 3> SCNameOrderCaptions = {
    u"GivenName Surname", u"Surname, GivenName", u"Surname GivenName"};

const std::array<WideStringView, 4> SCNameTitlePosCaptions = {u"Ahead of Name", u"After Name",
                                                              u"After Name and Dot", u"Omit"};

const std::array<WideStringView, 3> SCJournalCapitalizationCaptions = {
    u"As Is", u"Head Line Style Capitalization", u"All Uppercase"};

WideStringView SCFieldTypeDisplayName(TSCFieldType fieldType) noexcept {
  switch (fieldType) {
    case scftTab:
      return u"Tab";
    case scftPara:
      return u"Paragraph";
    case scftLink:
      return u"Force Link";
    case scftSeparator:
      return u"Force Seperate";
    case scftPlural:
      return u"Singular/Plural";
    case scftRefType:
      return u"Reference Type";
    case scftRefUID:
      return u"Reference UID";
    case scftRecNum:
      return u"Record Number";
    case scftBibNum:
      return u"Bibliography Number";
    case scftCitedPages:
      return u"Cited Pages";
    case scftAuthorCount:
      return u"<Num of Authors>";
    case scftAuthorFirst:
      return u"<First Author>";
    case scftAuthorOthers:
      return u"<Other Authors>";
    default:
      return {};
  }
}

WideStringView SCFieldTypeMarker(TSCFieldType fieldType) noexcept {
  switch (fieldType) {
    case scftTab:
      return u"\t";
    case scftPara:
      return u"\r\n";
    case scftLink:
      return u"*";
    case scftSeparator:
      return u"|";
    case scftPlural:
      return u"^";
    default:
      return {};
  }
}

}  // namespace qz
