#include "foundation/addin/QZAddinConsts.h"

namespace qz {

const std::array<WideStringView, AddinCommandCount> AddinCommandIDs = {
    u"QZ2GoToBibrix",     u"QZ2FindCitation",
    u"QZ2InsertCitation", u"QZ2InsertComment",
    u"QZ2InsertNote",     u"QZ2FormatBibliography",
    u"QZ2EditCitation",   u"QZ2LocateBib",
    u"QZ2Locate",         u"QZ2UnformatBibliography",
    u"QZ2Update",         u"QZ2Preference",
    u"QZ2ArrangeWindow",  u"QZ2Help",
    u"QZ2StyleMenu",      u"QZ2SelStyle",
    u"QZ2QuickFormat",    u"QZ2FindDuplicates",
};

// nacLocateBib goes from a citation to its bibliography entry and nacLocate to the citation's
// next occurrence; their captions are the ones the product has always shown.
const std::array<WideStringView, AddinCommandCount> AddinCommandCaptions = {
    u"Go to Bibrix",
    u"Search in Database",
    u"Insert Citation",
    u"Insert Comment",
    u"Insert Note",
    u"Format Bibliography",
    u"Edit Citation",
    u"Locate Citation",
    u"Find Citation",
    u"Unformat Bibliography",
    u"Update References",
    u"Preference",
    u"Arrange Window Position",
    u"Bibrix Help",
    u"Select Style...",
    u"Use this Style",
    u"Quick Format",
    u"Find Duplicates",
};

const std::array<WideStringView, AddinCommandCount> AddinCommandHints = {
    u"Activate the Bibrix program.",
    u"Search citation(s) in the active Bibrix library.",
    u"Insert citation(s) from the active Bibrix library.",
    u"Insert reference from the active Bibrix library as comment.",
    u"Insert selected note from the active Bibrix library.",
    u"Format citations and generate reference list with a output style.",
    u"Edit selected citation(s) in current document.",
    u"Locate citation in Bibliography.",
    u"Find occurrences of current citation in this document.",
    u"Hide detail informations of citations, replace with \"{#}\", and remove the reference list.",
    u"Update all references in this document from active Bibrix library.",
    u"Edit Bibrix Addin preference.",
    u"Arrange windows position for working with Bibrix.",
    u"Open Bibrix help.",
    u"Format document with selected style.",
    u"Format document with %s style.",
    u"Format using current style.",
    u"Find duplicate papers.",
};

const std::array<WideStringView, 6> FieldKinds = {
    FieldKindCitation, FieldKindBib,         FieldKindFigure,
    FieldKindComment,  FieldKindCommentList, FieldKindReport,
};

const std::array<WideStringView, PaperTemplateFieldCount> PaperTemplateFieldCaptionsEn = {
    u"Insert Title",
    u"Insert Running Title",
    u"Insert Page Header",
    u"Insert Keywords",
    u"Insert MeSH Keywords",
    u"Insert Names of Author(s)",
    u"Insert Affiliation information",
    u"Insert Institution information",
    u"First Authors Last Name",
    u"Insert Corresponding Author e-mail, phone & fax",
    u"Insert Corresponding Author information",
    u"Insert Author Address information",
    u"Insert Names of Corresponding Authors",
};

const std::array<WideStringView, PaperTemplateFieldCount> PaperTemplateFieldCaptionsCn = {
    u"标题",         u"栏外标题",
    u"页眉",         u"关键词",
    u"MeSH关键词",   u"作者姓名",
    u"所属单位信息", u"所属机构信息",
    u"第一作者名",   u"通讯作者电子邮件,电话和传真",
    u"通讯作者信息", u"通讯作者地址",
    u"通讯作者名",
};

namespace {

bool IsLowerAZ(WideChar c) noexcept { return c >= u'a' && c <= u'z'; }

size_t LowerAZRun(WideStringView s) noexcept {
  size_t n = 0;
  while (n < s.size() && IsLowerAZ(s[n])) ++n;
  return n;
}

bool InRange(TQZAddinCommand cmd) noexcept { return cmd < AddinCommandCount; }

}  // namespace

WideStringView AddinCommandPrefix() noexcept {
  // Found once: the run of lower-case letters that starts the first value name.
  static const WideStringView prefix =
      AddinCommandValueNames[0].substr(0, LowerAZRun(AddinCommandValueNames[0]));
  return prefix;
}

WideStringView AddinCommandID(TQZAddinCommand cmd) noexcept {
  return InRange(cmd) ? AddinCommandIDs[cmd] : WideStringView();
}

WideStringView AddinCommandCaption(TQZAddinCommand cmd) noexcept {
  return InRange(cmd) ? AddinCommandCaptions[cmd] : WideStringView();
}

WideStringView AddinCommandHint(TQZAddinCommand cmd) noexcept {
  return InRange(cmd) ? AddinCommandHints[cmd] : WideStringView();
}

WideString CommandName(TQZAddinCommand cmd) {
  if (!InRange(cmd)) return WideString();
  return WideString(AddinCommandValueNames[cmd].substr(AddinCommandPrefix().size()));
}

bool CommandFromName(WideStringView name, TQZAddinCommand& cmd) {
  WideStringView rest = name.substr(LowerAZRun(name));
  if (rest.empty()) return false;
  WideString full(AddinCommandPrefix());
  full.append(rest);
  for (int i = 0; i < AddinCommandCount; ++i) {
    if (SameText(AddinCommandValueNames[i], full)) {
      cmd = static_cast<TQZAddinCommand>(i);
      return true;
    }
  }
  return false;
}

WideStringView FieldKindOfType(TOleFieldType type) noexcept {
  if (type < oftCitation || type > oftCheckReport) return WideStringView();
  return FieldKinds[type - oftCitation];
}

// ----- TOleEditorProp -------------------------------------------------------------------------

void TOleEditorProp::Assign(const TOleEditorProp* source) {
  if (source == nullptr) return;
  FTabStop = source->FTabStop;
  FCharSpace = source->FCharSpace;
}

// ----- footnote results -----------------------------------------------------------------------

QZ_PUBLISH(TQZFootnoteResult, QZ_PROP(Numbering, FNumbering), QZ_PROP(Output, FOutput));

void TQZFootnoteResult::Assign(const TPersistent& source) {
  const auto* other = dynamic_cast<const TQZFootnoteResult*>(&source);
  if (other == nullptr) return TPersistent::Assign(source);
  FNumbering = other->FNumbering;
  FOutput = other->FOutput;
}

QZ_PUBLISH(TQZFootnoteResults, QZ_PROP(HangingIndent, FHangingIndent),
           QZ_PROP(AutoNumbering, FAutoNumbering));

TQZFootnoteResult& TQZFootnoteResults::Add() {
  FList.push_back(std::make_unique<TQZFootnoteResult>());
  return *FList.back();
}

void TQZFootnoteResults::Clear() { FList.clear(); }

TQZFootnoteResult& TQZFootnoteResults::GetItems(int index) {
  CheckListIndex(index, Count());
  return *FList[static_cast<size_t>(index)];
}

const TQZFootnoteResult& TQZFootnoteResults::GetItems(int index) const {
  return const_cast<TQZFootnoteResults*>(this)->GetItems(index);
}

void TQZFootnoteResults::Assign(const TPersistent& source) {
  const auto* other = dynamic_cast<const TQZFootnoteResults*>(&source);
  if (other == nullptr) return TPersistent::Assign(source);
  if (other == this) return;
  FHangingIndent = other->FHangingIndent;
  FAutoNumbering = other->FAutoNumbering;
  Clear();
  for (const auto& item : other->FList) Add().Assign(*item);
}

WideString TQZFootnoteResults::ToString() const {
  WideString s = Format(u"%d,%d\r\n", {FHangingIndent, Count()});
  for (const auto& item : FList) {
    s += item->Numbering();
    s += u' ';
    s += item->Output();
  }
  return s;
}

}  // namespace qz
