#include "formatter/QZCustomFormater.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/QZScopeGuard.h"
#include "formatter/QZFmtUtils.h"
#include "formatter/QZMarkedFields.h"
#include "foundation/text/QZXUnicode.h"
#include "foundation/text/QZXUtils.h"

namespace qz {

namespace {

bool IsLineBreakChar(WideChar C) noexcept { return C == u'\r' || C == u'\n'; }

// Sums of style values (indents in points) never wrap, whatever a style file holds.
int32_t SaturatedAdd(int32_t A, int32_t B) noexcept {
  const int64_t sum = int64_t{A} + B;
  return static_cast<int32_t>(std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

WideString Quoted(const WideString& Text) { return u"\"" + Text + u"\""; }

// Trim without the copy: the text without the units up to U+0020 at either end.
WideStringView Trimmed(WideStringView Text) noexcept {
  size_t b = 0;
  size_t e = Text.size();
  while (b < e && Text[b] <= u' ') ++b;
  while (e > b && Text[e - 1] <= u' ') --e;
  return Text.substr(b, e - b);
}

void OutputPages(TQZCustomFormater& F, TFmtReference& Ref, TQZStyleTemplateField& Field) {
  F.OutputTextRuns(Ref.Pages(), &Field.Font(), false);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The run's record of what the preparation changed
// ---------------------------------------------------------------------------------------------

// The author text of an anonymous work stands replaced by a quoted title while a run formats
// it (the bibliography reads its names from that text). References are stored in documents,
// so each one the preparation changed is remembered as it was and put back when the run ends:
// author text, dirty flag, anonymous flag and the two name lists that may have been parsed
// from the replacement.
class TQZCustomFormater::TRun {
 public:
  // Remembers ARef as it is now, unless the run remembered it before.
  void Remember(TFmtReference& ARef) {
    if (!FSeen.insert(&ARef).second) return;
    TSaved& saved = *FSaved.emplace_back(std::make_unique<TSaved>());
    saved.Ref = TItemPtr<TFmtReference>(&ARef);
    saved.Author = ARef.Author();
    saved.IsDirty = ARef.IsDirty();
    saved.IsAnonymous = ARef.IsAnonymous();
    saved.AuthorNames.Assign(ARef.AuthorNames());
    saved.TranslatedNames.Assign(ARef.TranslatedNames());
  }

  bool Empty() const noexcept { return FSaved.empty(); }

  // The twin of a field, looked up in the context once per run (the maps of twins do not
  // change while a run is open).
  WideStringView Twin(const TFmtRunContext& AContext, WideStringView AFieldName) {
    for (const auto& [name, twin] : FTwins) {
      if (name == AFieldName) return twin;
    }
    return FTwins
        .emplace_back(WideString(AFieldName), WideString(AContext.TranslatedField(AFieldName)))
        .second;
  }
  void ForgetTwins() noexcept { FTwins.clear(); }

  // Puts every remembered reference back, the last remembered first.
  void Restore() {
    for (auto it = FSaved.rbegin(); it != FSaved.rend(); ++it) {
      const TSaved& saved = **it;
      TFmtReference& ref = *saved.Ref;
      ref.SetAuthor(saved.Author);
      ref.SetIsDirty(saved.IsDirty);
      ref.SetIsAnonymous(saved.IsAnonymous);
      ref.AuthorNames().Assign(saved.AuthorNames);
      ref.TranslatedNames().Assign(saved.TranslatedNames);
    }
    FSaved.clear();
    FSeen.clear();
  }

 private:
  struct TSaved {
    TItemPtr<TFmtReference> Ref;  // kept alive until it is put back
    WideString Author;
    bool IsDirty = false;
    bool IsAnonymous = false;
    TFmtPersonNames AuthorNames;
    TFmtPersonNames TranslatedNames;
  };

  std::vector<std::unique_ptr<TSaved>> FSaved;
  std::unordered_set<const TFmtReference*> FSeen;
  // A deque: the views handed out stay valid as more are added.
  std::deque<std::pair<WideString, WideString>> FTwins;
};

// ---------------------------------------------------------------------------------------------
// Creation and the run
// ---------------------------------------------------------------------------------------------

TQZCustomFormater::TQZCustomFormater()
    : FPrevParagraph(std::make_unique<TQZStyleLayoutParagraph>()),
      FMarkedFields(std::make_unique<TMarkedFields>()),
      FOleEditorProp(std::make_unique<TOleEditorProp>()),
      FBufferedFont(std::make_unique<TQZStyleFont>()) {}

TQZCustomFormater::~TQZCustomFormater() { EndRun(); }

bool TQZCustomFormater::Execute() {
  if (!CanExecute()) return false;
  DoPrepare();
  return DoExecute();
}

bool TQZCustomFormater::CanExecute() {
  return FStyle != nullptr && FGroups != nullptr && FProducer != nullptr;
}

void TQZCustomFormater::DoPrepare() {
  DoClearup();
  EnsureFieldHandlers();
  OpenRun();
  auto endOnFailure = OnScopeExit([this] { DoClearup(); });
  PrepareRun();
  endOnFailure.Release();
}

bool TQZCustomFormater::DoExecute() {
  auto end = OnScopeExit([this] { DoClearup(); });
  return ExecuteRun();
}

void TQZCustomFormater::DoClearup() { EndRun(); }

TQZCustomFormater::TRun& TQZCustomFormater::OpenRun() {
  if (!FRun) FRun = std::make_unique<TRun>();
  return *FRun;
}

void TQZCustomFormater::EndRun() noexcept {
  if (!FRun) return;
  std::unique_ptr<TRun> run = std::move(FRun);
  run->Restore();
}

bool TQZCustomFormater::RunChangedReferences() const noexcept { return FRun && !FRun->Empty(); }

void TQZCustomFormater::SetContext(const TFmtRunContext& Value) noexcept {
  FContext = Value;
  if (FRun) FRun->ForgetTwins();
}

WideStringView TQZCustomFormater::TranslatedField(WideStringView AFieldName) {
  return FRun ? FRun->Twin(FContext, AFieldName) : FContext.TranslatedField(AFieldName);
}

void TQZCustomFormater::PrepareRun() {
  if (FProducer == nullptr) return;
  FStyleLayer = nullptr;
  FOtherStyleLayer = nullptr;
  FBufferedText.clear();
  FProducer->Clear();
}

WideString TQZCustomFormater::GetResult() {
  FlushText();
  DoFinishOutput();
  return FProducer != nullptr ? FProducer->GetResult() : WideString();
}

// ---------------------------------------------------------------------------------------------
// Properties
// ---------------------------------------------------------------------------------------------

void TQZCustomFormater::SetGroups(const TFmtRefGroups* Value) { FGroups = Value; }

void TQZCustomFormater::SetProducer(TQZCustomProducer* Value) {
  if (FProducer != nullptr) FlushText();
  FProducer = Value;
}

void TQZCustomFormater::SetStyle(const TStyleConfigFile* Value) {
  // The chosen layers belong to the copy that goes.
  FStyleLayer = nullptr;
  FOtherStyleLayer = nullptr;
  FStyle = Value != nullptr ? CopyStyleForRun(*Value) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Output
// ---------------------------------------------------------------------------------------------

void TQZCustomFormater::WriteBufferedRun() {
  if (FProducer == nullptr || FBufferedText.empty()) return;
  FProducer->WriteText(FBufferedText, FBufferedHasFont ? FBufferedFont.get() : nullptr);
}

void TQZCustomFormater::OutputText(const WideString& AText, const TQZStyleFont* AFont,
                                   bool AFlush) {
  if (AText.empty()) {
    if (AFlush && !FBufferedText.empty()) {
      WriteBufferedRun();
      FBufferedText.clear();
    }
    return;
  }
  std::size_t dropped = 0;
  if (!FBufferedText.empty()) {
    dropped = static_cast<std::size_t>(MergeBufferedRun(FBufferedText, AText));
    if (dropped >= AText.size()) return;  // the new text merged away; the run and font stay
    WriteBufferedRun();
  }
  FBufferedText.assign(AText, dropped);
  FBufferedHasFont = AFont != nullptr;
  if (AFont != nullptr) {
    // What Assign copies (name, the style flags, colour), without its check of the source's
    // class on every piece of text.
    FBufferedFont->SetName(AFont->Name());
    FBufferedFont->SetStyleFlags(AFont->StyleFlags());
    FBufferedFont->SetColor(AFont->Color());
  }
}

void TQZCustomFormater::OutputTextRuns(const WideString& AText, const TQZStyleFont* AFont,
                                       bool AFlush) {
  const std::size_t n = AText.size();
  std::size_t start = 0;  // the pending piece runs from here
  std::size_t i = 0;
  auto outputPiece = [&](std::size_t Stop) {
    // A text without breaks or escapes, the usual one, goes on as it is, without a copy.
    if (start == 0 && Stop == n) {
      OutputText(AText, AFont, AFlush);
    } else {
      OutputText(AText.substr(start, Stop - start), AFont, AFlush);
    }
  };
  // The last character is never examined: it stays in the final piece.
  while (n > 0 && i < n - 1) {
    const WideChar c = AText[i];
    if (c == u'\\') {
      const WideChar next = AText[i + 1];
      if (next == u'n' || next == u't' || next == u'\\') {
        outputPiece(i);
        if (next == u'n') {
          WriteLineBreak();
        } else {
          OutputText(next == u't' ? WideString(u"\t") : WideString(u"\\"), AFont, AFlush);
        }
        start = i + 2;
      }
      i += 2;  // any other character after a backslash stays in the piece with it
    } else if (IsLineBreakChar(c)) {
      outputPiece(i);
      WriteLineBreak();
      i += 1;
      if (i < n && IsLineBreakChar(AText[i])) i += 1;  // two in a row make one break
      start = i;
    } else {
      i += 1;
    }
  }
  outputPiece(n);
}

void TQZCustomFormater::WriteLayoutParagraph(const TQZStyleLayoutParagraph& AParagraph) {
  FlushText();
  if (FProducer != nullptr) FProducer->WriteParagraph(AParagraph);
  FPrevParagraph->Assign(AParagraph);
}

void TQZCustomFormater::WriteLineBreak() {
  FlushText();
  TQZStyleLayoutParagraph& para = *FPrevParagraph;
  if (para.LayoutStartLength() > 0) {
    para.SetLeftIndent(SaturatedAdd(para.LeftIndent(), para.LayoutStartLength()));
    para.SetLayoutStartLength(0);
    para.SetHangingIndent(0);
  } else if (para.HangingIndent() > 0) {
    para.SetLeftIndent(SaturatedAdd(para.LeftIndent(), para.HangingIndent()));
    para.SetHangingIndent(0);
  }
  if (FProducer != nullptr) FProducer->WriteParagraph(para);
}

void TQZCustomFormater::OutputTemplateField(TFmtReference& ARef, const TFmtRefGroup* AGroup,
                                            TQZStyleTemplateField& AField) {
  const TQZStyleFont* font = &AField.Font();
  switch (AField.FieldType()) {
    case scftField:
      if (const TFieldHandler* handler = FindFieldHandler(AField.Text())) {
        (*handler)(*this, ARef, AField);
      } else {
        OutputTextRuns(GetFieldText(ARef, AField.Text(), WideString()), font, false);
      }
      return;
    case scftTab:
      OutputText(u"\t", font, false);
      return;
    case scftPara:
      WriteLineBreak();
      return;
    case scftRefType:
      OutputText(ARef.MetaTemplateName(), font, false);
      return;
    case scftRefUID:
      OutputText(GUIDToWideString(ARef.UID()), font, false);
      return;
    case scftRecNum:
      OutputText(IntToStr(ARef.ID()), font, false);
      return;
    case scftBibNum: {
      QZ_CHECK(FStyle != nullptr);
      const TSCNumberType numberType = FStyle->DefaultLayer().References().Citation().NumberType();
      OutputText(FormatNumberByType(numberType, AGroup != nullptr ? AGroup->BibNum() : 0), font,
                 false);
      return;
    }
    case scftCitedPages:
      OutputText(ARef.CitPages(), font, false);
      return;
    default:
      // Links, separators and plural marks stand only inside literal text; none of them, nor
      // any other kind, reaches here as a field of its own.
      QZ_CHECK(AField.IsTextField());
      OutputTextRuns(
          AField.UsePlural() && !AField.PluralText().empty() ? AField.PluralText() : AField.Text(),
          font, false);
      return;
  }
}

void TQZCustomFormater::OutputNameList(const TFmtPersonNames& ANames, TQZStyleFont& AFont,
                                       bool ASmallCaps, const TQZStyleAuthorAbbrev* AAbbrev) {
  {
    const bool saved = AFont.SmallCaps();
    auto restore = OnScopeExit([&AFont, saved] { AFont.SetSmallCaps(saved); });
    for (const TFmtNameEntry& entry : ANames.NamesFmt()) {
      AFont.SetSmallCaps(ASmallCaps && entry.Tag != 1);
      OutputTextRuns(entry.Text, &AFont, false);
    }
  }
  if (AAbbrev != nullptr && AAbbrev->Enabled() && !ANames.Suffix().empty()) {
    OutputTextRuns(ANames.Suffix(), &AFont, false);
  }
}

WideString TQZCustomFormater::GetFieldText(TFmtReference& ARef, const WideString& AFieldName,
                                           const WideString& AGivenText) {
  // The values are borrowed from the reference; each buffer holds a value made on the way.
  WideString translatedBuffer;
  WideStringView translated;
  WideString result;
  if (!AGivenText.empty()) {
    result = AGivenText;
  } else {
    const WideStringView twin = TranslatedField(AFieldName);
    if (!twin.empty()) translated = ARef.ValueView(twin, translatedBuffer);
    WideString valueBuffer;
    result = ComposeFieldValue(ARef.ValueView(AFieldName, valueBuffer), translated);
  }
  if (!translated.empty()) return result;
  WideString marksBuffer;
  const WideStringView marks = ARef.ValueView(u"_marked_fields", marksBuffer);
  if (marks.empty()) return result;
  return FMarkedFields->MarkupFieldText(marks, AFieldName, result);
}

WideString TQZCustomFormater::ComposeFieldValue(WideStringView AValue,
                                                WideStringView /*ATranslated*/) {
  return WideString(AValue);
}

// ---------------------------------------------------------------------------------------------
// Field handlers
// ---------------------------------------------------------------------------------------------

void TQZCustomFormater::EnsureFieldHandlers() {
  if (FFieldHandlersRegistered) return;
  FFieldHandlersRegistered = true;
  RegisterFieldHandlers();
}

void TQZCustomFormater::RegisterFieldHandlers() { RegisterFieldHandler(u"_pages", OutputPages); }

void TQZCustomFormater::RegisterFieldHandler(const WideString& AName, TFieldHandler AHandler) {
  EnsureFieldHandlers();
  FFieldHandlers.insert_or_assign(AName, std::move(AHandler));
}

const TFieldHandler* TQZCustomFormater::FindFieldHandler(const WideString& AName) {
  EnsureFieldHandlers();
  const auto it = FFieldHandlers.find(AName);
  return it != FFieldHandlers.end() ? &it->second : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Layers and per-reference preparation
// ---------------------------------------------------------------------------------------------

void TQZCustomFormater::SelectStyleLayer(const TFmtReference* ARef) {
  FOtherStyleLayer = nullptr;
  if (FStyle == nullptr) return;
  TQZStyleLayers& layers = FStyle->Layers();
  if (FStyle->EnableMultiLang() && layers.Count() > 1 && ARef != nullptr) {
    // The reference's own language is never known here; a layer without a language identifier
    // takes every reference, else its title decides.
    WideString key;
    if (Context().IsWpsHost() && FOutputTranslated) {
      key = u"English";
    } else if (!layers.LayerExists(key, -1)) {
      key = ContainsCJKChar(ARef->Title()) ? u"Chinese" : u"English";
    }
    FStyleLayer = &layers.GetLayer(key);
    FOtherStyleLayer = &layers.GetLayer(key == u"Chinese" ? u"English" : u"Chinese");
  } else if (FStyleLayer == nullptr) {
    FStyleLayer = &FStyle->DefaultLayer();
  }
}

void TQZCustomFormater::PrepareLayers() {
  if (FStyle == nullptr) return;
  TQZStyleLayers& layers = FStyle->Layers();
  for (int i = 0; i < layers.Count(); ++i) PrepareLayer(layers.Items(i));
}

WideString TQZCustomFormater::GetAnonymousText(TFmtReference& /*ARef*/) { return WideString(); }

void TQZCustomFormater::PrepareAnonymous(TFmtReference& ARef) {
  QZ_CHECK(FStyle != nullptr);
  TFmtPersonNames& names = ARef.AuthorNames();
  const TSCAnonymousWorks rule = FStyle->AnonymousWorks();
  if (!ARef.IsAnonymous() || rule == scawBlank) {
    names.SetAnonymousText(WideString());
    return;
  }
  // For the full title and APA the quoted text stands as the author until the run ends.
  auto standInAuthor = [this, &ARef](const WideString& Text) {
    OpenRun().Remember(ARef);
    ARef.SetAuthor(Quoted(Text));
  };
  switch (rule) {
    case scawFullTitle:
      names.SetAnonymousText(ARef.Title());
      standInAuthor(ARef.Title());
      break;
    case scawShortTitle: {
      WideString buffer;
      const WideStringView shortTitle = ARef.ValueView(u"_short_title", buffer);
      names.SetAnonymousText(shortTitle.empty() ? ARef.Title() : WideString(shortTitle));
      break;
    }
    case scawAPA: {
      const WideString text = GetAnonymousText(ARef);
      names.SetAnonymousText(text);
      standInAuthor(text);
      break;
    }
    case scawText:
      names.SetAnonymousText(FStyle->AnonymousWorks_Text());
      break;
    default:
      names.SetAnonymousText(WideString());
      break;
  }
}

void TQZCustomFormater::PreparePages(TFmtReference& ARef) {
  QZ_CHECK(FStyle != nullptr);
  WideString buffer;
  const WideStringView raw = ARef.ValueView(u"_pages", buffer);
  ARef.SetPages(WideString(raw));
  const TFmtPages ranges = ParsePageRanges(ARef.Pages());
  TSCPageNumbering format = FStyle->PageNumberFormat();
  if (format == scpnAsIs) {
    ARef.SetPageCount(CountPages(ranges));
    return;
  }
  if (ranges.empty()) {
    ARef.SetPageCount(0);
    return;
  }
  if (format == scpnJournal) {
    format = ARef.MetaTemplateName() == u"Journal Article" ? scpnFirst : scpnFull;
  }
  const WideString& connector =
      FStyle->PageSeparator().empty() ? WideString(u"-") : FStyle->PageSeparator();
  const WideString& separator =
      FStyle->MultiPageSeparator().empty() ? WideString(u", ") : FStyle->MultiPageSeparator();
  int32_t count = 0;
  ARef.SetPages(FormatPageRanges(ranges, format, connector, separator, &count));
  ARef.SetPageCount(count);
}

void TQZCustomFormater::PrepareVolumeCount(TFmtReference& ARef) {
  WideString buffer;
  ARef.SetVolumeCount(CountPages(ParsePageRanges(ARef.ValueView(u"_volume", buffer))));
}

void TQZCustomFormater::PreparePublisher(TFmtReference& ARef) {
  QZ_CHECK(FStyle != nullptr);
  const TQZStyleLayer& layer = FStyleLayer != nullptr ? *FStyleLayer : FStyle->DefaultLayer();
  const TQZStyleAuthorLists& lists = layer.Current().Bibliography().AuthorLists();
  WideString buffer;
  const WideStringView publisher = ARef.ValueView(u"_publisher", buffer);
  // A work without a publisher has nothing to replace, also when it has no author either.
  if (lists.ReplacePublisherEnabled() && !Trimmed(publisher).empty() &&
      Trimmed(ARef.Author()) == Trimmed(publisher)) {
    ARef.SetPublisherText(lists.ReplacePublisherText());
    return;
  }
  ARef.SetPublisherText(WideString(publisher));
  const WideStringView twin = TranslatedField(u"_publisher");
  ARef.SetTranslatedPublisherText(twin.empty() ? WideString()
                                               : WideString(ARef.ValueView(twin, buffer)));
}

// ---------------------------------------------------------------------------------------------
// Numbering
// ---------------------------------------------------------------------------------------------

void TQZCustomFormater::NumberGroups() {
  if (FGroups == nullptr) return;
  int32_t counter = FStartingNumber;
  for (TFmtRefGroup* group : *FGroups) {
    if (group->InNote()) {
      group->SetBibNum(0);
    } else if (group->IsMirror()) {
      QZ_CHECK_MSG(group->MirrorMain() != nullptr, u"mirror group without its main group");
      group->SetBibNum(group->MirrorMain()->BibNum());
    } else if (group->References().Count() > 0) {
      group->SetBibNum(counter);
      counter = SaturatedAdd(counter, 1);
    }
  }
}

int32_t TQZCustomFormater::GetGroupNumberOnPage(const TFmtRefGroup* AGroup,
                                                const TFmtRefGroups* AAllGroups) {
  if (AGroup == nullptr || AAllGroups == nullptr) return 0;
  const int32_t index = AAllGroups->IndexOf(AGroup);
  if (index < 0) return 0;
  int32_t number = 1;
  for (int32_t i = 0; i < index; ++i) {
    const TFmtRefGroup* other = AAllGroups->Items(i);
    if (other->PageNumber() == AGroup->PageNumber() && !other->IsMirror() && !other->InNote()) {
      ++number;
    }
  }
  return number;
}

void TQZCustomFormater::NumberGroupsPerPage() {
  if (FAllRefGroups == nullptr || FGroups == nullptr) return;
  // One walk over all groups gives every group its number on its page (a group listed twice
  // keeps the number of its first place), so numbering a long document stays linear.
  std::unordered_map<const TFmtRefGroup*, int32_t> numbers;
  std::unordered_map<int32_t, int32_t> countedOnPage;
  numbers.reserve(FAllRefGroups->List().size());
  for (const TFmtRefGroup* group : *FAllRefGroups) {
    int32_t& counted = countedOnPage[group->PageNumber()];
    numbers.emplace(group, group->InNote() ? 0 : counted + 1);
    if (!group->IsMirror() && !group->InNote()) ++counted;
  }
  for (TFmtRefGroup* group : *FGroups) {
    const auto it = numbers.find(group);
    group->SetBibNum(it != numbers.end() ? it->second : 0);
  }
}

bool TQZCustomFormater::FindBibNumField(const TQZStyleTemplateFields& AFields, int32_t* APos) {
  for (int32_t i = 0; i < AFields.Count(); ++i) {
    if (AFields.Items(i).FieldType() == scftBibNum) {
      if (APos != nullptr) *APos = i;
      return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// Measuring
// ---------------------------------------------------------------------------------------------

double TQZCustomFormater::NextTabStop(double AWidth) const noexcept {
  const double stop = FOleEditorProp->TabStop();
  if (!(stop > 0)) return AWidth;
  const double stops = std::trunc(AWidth / stop);
  if (stops * stop == AWidth) return AWidth + stop;
  return stop * (stops + 1);
}

}  // namespace qz
