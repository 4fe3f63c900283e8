// The list walk, the prefix and suffix fields and the measuring of the number column. The field
// handlers and the preparation of names and journals are in QZBibFieldOutput.cpp.
#include "formatter/QZBibFormater.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "formatter/QZFmtUtils.h"
#include "foundation/addin/QZAddinUtils.h"
#include "model/QZStyleConsts.h"
#include "platform/TextMeasurer.h"

namespace qz {

namespace {

// Counts the characters of the number's text, so 7 gives 1 and 120 gives 3. OutputNumberPadding
// subtracts this from the column's length.
int32_t NumberDigits(int32_t Value) { return static_cast<int32_t>(IntToStr(Value).size()); }

}  // namespace

TBibFormater::TBibFormater() = default;
TBibFormater::~TBibFormater() = default;

// ---------------------------------------------------------------------------------------------
// The run
// ---------------------------------------------------------------------------------------------

bool TBibFormater::IsTwinList() const {
  // A second list only while dual-language output is on: a style that switched it off keeps its
  // output type stored, and writes one list.
  const TQZStyleDualLanguageSetting& dual = Style()->DualLanguageOptions();
  return dual.Enabled() && dual.OutputType() == scdltTwin;
}

// One such layer is enough: PrepareRun then formats the names of all groups, not just those of the
// references in that layer.
bool TBibFormater::AnyLayerSortsByFields() const {
  const TQZStyleLayers& layers = Style()->Layers();
  for (int i = 0; i < layers.Count(); ++i) {
    if (layers.Items(i).Current().Bibliography().SortType() == scstByFields) return true;
  }
  return false;
}

// With any setting but scsaAsIs, the form of a name can depend on the neighbouring group, so names
// formatted before the caller's sorting cannot be kept for output.
bool TBibFormater::AnyLayerRepeatsAuthors() const {
  const TQZStyleLayers& layers = Style()->Layers();
  for (int i = 0; i < layers.Count(); ++i) {
    if (layers.Items(i).Current().Bibliography().SubsequentSameAuthor() != scsaAsIs) return true;
  }
  return false;
}

void TBibFormater::PrepareLayer(TQZStyleLayer& ALayer) {
  TQZStyleBibliography& bib = ALayer.Current().Bibliography();
  PrepareTemplateFields(bib.PrefixFields());
  PrepareTemplates(bib.Templates());
  PrepareTemplateFields(bib.SuffixFields());
}

void TBibFormater::TranslateNames() {
  for (TFmtRefGroup* group : *Groups()) {
    TFmtReferences& refs = group->References();
    for (int32_t i = 0; i < refs.Count(); ++i) refs.Items(i)->DoTranslateNames();
  }
}

void TBibFormater::PrepareRun() {
  TQZCustomFormater::PrepareRun();
  // These resets stand before the early return, so that a second run of the same object starts
  // without the list flag, layout layer or name state of the first, even when there is nothing to
  // prepare.
  FIsOutputSecondList = false;
  FLayoutLayer = nullptr;
  FAuthorsFormattedInPreparation = false;
  if (Style() == nullptr || Groups() == nullptr) return;
  PrepareLayers();
  // Has to come before the author and editor formatting below, which also formats the translated
  // twins.
  TranslateNames();
  // The caller sorts between preparation and output, by the names and journals as written.
  const bool byFields = AnyLayerSortsByFields();
  if (byFields) FormatAuthorNames();
  FAuthorsFormattedInPreparation = byFields;
  FormatEditorNames();
  for (TFmtRefGroup* group : *Groups()) {
    TFmtReferences& refs = group->References();
    for (int32_t i = 0; i < refs.Count(); ++i) {
      TFmtReference& ref = *refs.Items(i);
      // References of one group may use different layers, so the layer is selected for each one
      // before its preparation calls.
      SelectStyleLayer(&ref);
      PrepareAnonymous(ref);
      PreparePages(ref);
      PrepareVolumeCount(ref);
      // Needed this early only as a sort key. OutputReference prepares the journal again for each
      // reference it writes, so a list not sorted by fields loses nothing here.
      if (byFields) PrepareJournal(ref);
      PreparePublisher(ref);
    }
  }
}

bool TBibFormater::ExecuteRun() {
  if (Style() == nullptr || Groups() == nullptr) return false;
  FIsOutputSecondList = false;
  bool written = OutputList();
  if (written && IsTwinList()) {
    // Must be set before the second call, because TranslatedOutputOf reads it to choose the
    // language. It stays true after the run, until the next PrepareRun or ExecuteRun clears it.
    FIsOutputSecondList = true;
    written = OutputList();
  }
  return written;
}

bool TBibFormater::TranslatedOutputOf(TFmtReference& ARef) {
  const TQZStyleDualLanguageSetting& dual = Style()->DualLanguageOptions();
  // Answers for the first of the two forms only; OutputReference turns the flag round for the
  // second. A reference without translated information fails this test and is written once, in the
  // original.
  if (dual.IsSingleOutputTwice() && dual.OutputOrder() == scdloTranslatedFirst &&
      ARef.HasTranslatedInfo()) {
    return true;
  }
  if (IsTwinList()) {
    // The two lists always get opposite answers. With scdloAuthorFirst the first list gives false
    // and the second true; with scdloTranslatedFirst it is true, then false. Whether the reference
    // has translated information is not asked here.
    return FIsOutputSecondList ? dual.OutputOrder() == scdloAuthorFirst
                               : dual.OutputOrder() == scdloTranslatedFirst;
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// The list
// ---------------------------------------------------------------------------------------------

bool TBibFormater::OutputList() {
  // Formatted here, once per list: after the caller's sorting (the repeated-author rule looks at
  // the group before), and before the hooks that apply marks to the formatted names. Names
  // the preparation formatted stand as they are for the first list when no layer replaces
  // repeated authors: the caller's order then changes nothing in them.
  if (!FAuthorsFormattedInPreparation || AnyLayerRepeatsAuthors()) FormatAuthorNames();
  // Cleared once the first list has made use of it, so the second list of a twin-list style
  // formats its names anew.
  FAuthorsFormattedInPreparation = false;
  DoBeginOutput();
  UseLayoutFontsInPrefix();
  // The width is computed from the prefix fonts the line above has just settled; measured earlier,
  // plain-font fields would count with a name or size they are not written in.
  ApplyLayoutStart(CalculateLayoutStart());
  bool written = false;
  const int32_t count = Groups()->Count();
  const TFmtRefGroup* previous = nullptr;  // the group written before, for the repeated authors
  for (int32_t g = 0; g < count; ++g) {
    // Reported ahead of the mirror test, so skipped groups still move the progress on: three
    // groups report 0, 1 and 2 against a last position of 2.
    DoProgress(g, count - 1);
    TFmtRefGroup& group = *Groups()->Items(g);
    if (group.IsMirror()) continue;
    DoBeginGroup(g);
    // Taken before previous moves on to this group; otherwise the repeated-author check would
    // compare the group with itself.
    const TFmtRefGroup* before = previous;
    previous = &group;
    TFmtReferences& refs = group.References();
    // An empty group has had its DoBeginGroup call but writes no prefix or suffix, and does not by
    // itself make the list count as written.
    if (refs.Count() == 0) continue;
    written = true;
    // Comes first because it also stores the layout layer that OutputSuffix reads at the end of
    // the group.
    OutputPrefix(*refs.Items(0), group);
    OutputInLastFont(group.Prefix());
    for (int32_t i = 0; i < refs.Count(); ++i) OutputReference(group, g, i, before);
    OutputInLastFont(group.Suffix());
    TFmtReference& last = *refs.Items(refs.Count() - 1);
    SelectStyleLayer(&last);
    // The fields come from the layer of the group's first reference, but they are filled from the
    // data of the last one.
    OutputSuffix(last, group);
  }
  DoEndOutput();
  return written;
}

void TBibFormater::OutputReference(TFmtRefGroup& AGroup, int32_t AGroupIndex, int32_t ARefIndex,
                                   const TFmtRefGroup* APrevious) {
  TFmtReference& ref = *AGroup.References().Items(ARefIndex);
  const TQZStyleGroupOptions& options = Style()->GroupOptions();
  const TQZStyleDualLanguageSetting& dual = Style()->DualLanguageOptions();
  const bool wps = IsWpsHost();
  const bool lastOfGroup = ARefIndex == AGroup.References().Count() - 1;

  // The language is set before the layer is selected, since the layer can differ between the two
  // languages. The second form below keeps the same order.
  SetOutputTranslated(TranslatedOutputOf(ref));
  SelectStyleLayer(&ref);
  // The WPS web host writes the separator ahead of the next reference, outside its bookmark.
  if (wps && options.Enabled() && ARefIndex > 0) OutputGroupSeparator();
  // A group of one reference gets no number. The index counts from 0, so the first reference is
  // numbered 1.
  if (options.Enabled() && options.Numbering() != scgnNone && AGroup.References().Count() > 1) {
    OutputTextRuns(options.NumberingPrefix().Text(), &options.NumberingPrefix().Font(), false);
    OutputInLastFont(FormatGroupNumber(options.Numbering(), ARefIndex + 1));
    OutputTextRuns(options.NumberingSuffix().Text(), &options.NumberingSuffix().Font(), false);
  }
  // Sends out the held-back text first, so that the separator and the group number stay outside
  // the bookmark opened next.
  FlushText();
  if (Producer() != nullptr) Producer()->BookmarkBegin(ReferenceBookmarkName(ref.UID()));

  // Looked up only after SelectStyleLayer, because the template is taken from whichever layer is
  // current.
  TQZStyleTemplateFields& fields = TemplateFieldsOf(ref);
  EvaluateTemplateFields(ref, fields, false);
  DoBeforeReference(AGroupIndex, ARefIndex, fields);
  PrepareJournal(ref);
  // Whether the anonymous text stood in the author position is a fact of this entry; one left
  // from a citation or an earlier list would hide the title of an entry that writes no author.
  ref.SetAnonymousOutputed(false);
  OutputFields(ref, AGroup, fields);

  if (dual.IsSingleOutputTwice() && ref.HasTranslatedInfo()) {
    // The second form takes the language the first did not: after a translated first form this
    // becomes false, after an original one true.
    SetOutputTranslated(!OutputTranslated());
    SelectStyleLayer(&ref);
    TQZStyleTemplateFields& second = TemplateFieldsOf(ref);
    // Abreast, the second form starts on a new line; otherwise it goes on directly after the
    // first. Both forms stay inside the one bookmark.
    if (dual.IsSingleAbreast()) {
      const TQZStyleFont plain;
      OutputTextRuns(u"\r\n", &plain, false);
    }
    OutputTextRuns(dual.TranslatedPrefix().Text(), &dual.TranslatedPrefix().Font(), false);
    // The translated form is written as this reference's, and in the other language's layer
    // the template and its field conditions may differ from the first form's.
    FormatAuthorNamesOf(ref, AGroup, APrevious);
    // The names have just been formatted afresh, so marks applied to the earlier form have to be
    // applied again before the fields are written.
    ApplyAmbiguityMarks(ref);
    PrepareJournal(ref);
    EvaluateTemplateFields(ref, second, false);
    ref.SetAnonymousOutputed(false);
    OutputFields(ref, AGroup, second);
    OutputTextRuns(dual.TranslatedSuffix().Text(), &dual.TranslatedSuffix().Font(), false);
  }

  if (options.Enabled() && !lastOfGroup) {
    if (!wps) {
      OutputGroupSeparator();
    } else if (!options.Separator().Text().empty() && BufferedText() == u".") {
      // The separator comes with the next reference, but the entry reads as it does elsewhere:
      // a lone full stop before it goes.
      DropBufferedText();
    }
  }
  // Text still held back belongs to this entry and must go out before the bookmark closes.
  FlushText();
  if (Producer() != nullptr) Producer()->BookmarkEnd();
}

// Returns the style's own fields, not a copy, and needs a selected layer. After a change of layer
// it must be called again, as OutputReference does for the second form.
TQZStyleTemplateFields& TBibFormater::TemplateFieldsOf(TFmtReference& ARef) {
  return StyleLayer()
      ->Current()
      .Bibliography()
      .Templates()
      .GetItemByTypeName(ARef.MetaTemplateName())
      .Fields();
}

void TBibFormater::OutputFields(TFmtReference& ARef, TFmtRefGroup& AGroup,
                                TQZStyleTemplateFields& AFields) {
  for (int32_t k = 0; k < AFields.Count(); ++k) {
    TQZStyleTemplateField& field = AFields.Items(k);
    if (field.Status() != scfsSkip) OutputTemplateField(ARef, &AGroup, field);
  }
}

void TBibFormater::OutputInLastFont(const WideString& AText) {
  TQZStyleFont font;
  // A copy, so that the font passed on does not depend on the buffer that the call itself writes
  // to.
  font.Assign(BufferedFont());
  OutputTextRuns(AText, &font, false);
}

void TBibFormater::OutputGroupSeparator() {
  const TQZStyleText& separator = Style()->GroupOptions().Separator();
  // Only a run that is exactly a full stop is dropped; a held-back "Smith." stays whole. An empty
  // separator leaves the full stop in place, as nothing would follow it.
  if (!separator.Text().empty() && BufferedText() == u".") DropBufferedText();
  OutputTextRuns(separator.Text(), &separator.Font(), false);
}

// ---------------------------------------------------------------------------------------------
// Prefix and suffix fields
// ---------------------------------------------------------------------------------------------

void TBibFormater::OutputNumberPadding(const TFmtRefGroup& AGroup, const TQZStyleFont& AFont) {
  // With a column of 3 digits, number 7 gets two spaces and 120 gets none.
  const int32_t spaces = MaxBibNumLength() - NumberDigits(AGroup.BibNum());
  if (spaces <= 0) return;
  FlushText();
  OutputText(WideString(static_cast<size_t>(spaces), u' '), &AFont, false);
  FlushText();
}

void TBibFormater::OutputPrefix(TFmtReference& ARef, TFmtRefGroup& AGroup) {
  SelectStyleLayer(&ARef);
  // Kept for OutputSuffix, since writing the references in between may select other layers.
  FLayoutLayer = StyleLayer();
  if (FLayoutLayer == nullptr) return;
  TQZStyleTemplateFields& prefix = FLayoutLayer->Current().Bibliography().PrefixFields();
  // Read from the default layer, not the group's, so that all groups are padded on the same side
  // of the number.
  const TSCBibNumberSpacing spacing =
      Style()->DefaultLayer().Current().Bibliography().NumberSpacing();
  // The count test also guards the Items(0) and Items(Count() - 1) lookups made for the padding
  // font.
  const bool pad = StyleHasBibNum() && prefix.Count() > 0;
  if (pad && spacing == scbnsBefore) OutputNumberPadding(AGroup, prefix.Items(0).Font());
  // Starts true when nothing is to be omitted, so every field is written. With omission on, the
  // fields "[", number, " ", "x" write only "x", and a prefix without a number field writes no
  // field at all.
  bool numberPassed = !FOmitLayoutStartBeforeBibNumber;
  bool rightAfterNumber = false;
  for (int32_t k = 0; k < prefix.Count(); ++k) {
    TQZStyleTemplateField& field = prefix.Items(k);
    if (!numberPassed) {
      if (field.FieldType() == scftBibNum) {
        numberPassed = true;
        rightAfterNumber = true;
      }
      continue;
    }
    if (rightAfterNumber) {
      // Cleared at the first field after the number, so a later single space is written as usual.
      rightAfterNumber = false;
      if (field.IsTextField() && field.Text() == u" ") continue;
    }
    OutputTemplateField(ARef, &AGroup, field);
  }
  if (pad && spacing == scbnsAfter) {
    OutputNumberPadding(AGroup, prefix.Items(prefix.Count() - 1).Font());
  }
}

void TBibFormater::OutputSuffix(TFmtReference& ARef, TFmtRefGroup& AGroup) {
  if (FLayoutLayer == nullptr) return;
  TQZStyleTemplateFields& suffix = FLayoutLayer->Current().Bibliography().SuffixFields();
  for (int32_t k = 0; k < suffix.Count(); ++k) OutputTemplateField(ARef, &AGroup, suffix.Items(k));
}

// ---------------------------------------------------------------------------------------------
// Measuring the number column
// ---------------------------------------------------------------------------------------------

bool TBibFormater::MeasuresLayoutStart() const {
  return Style() != nullptr && StyleLayer() != nullptr &&
         Style()->DefaultLayer().Current().Layout().EnableHangingIndent();
}

void TBibFormater::UseLayoutFontsInPrefix() {
  if (!MeasuresLayoutStart()) return;
  TQZStyleFormat& list = Style()->DefaultLayer().Current();
  const TQZStyleFont& layoutFont = list.Layout().Font();
  TQZStyleTemplateFields& prefix = list.Bibliography().PrefixFields();
  for (int32_t k = 0; k < prefix.Count(); ++k) {
    TQZStyleTemplateField& field = prefix.Items(k);
    const TSCFieldType type = field.FieldType();
    // These are the types whose text CalculateLayoutStart measures. It measures tabs too, but they
    // only move to the next stop and need no font.
    if (type != scftText && type != scftRecNum && type != scftBibNum) continue;
    // Name and size are tested separately, so a field may take one and keep its own other. The
    // change is made in the style's own fields.
    if (field.Font().PlainName()) field.Font().SetName(layoutFont.Name());
    if (field.Font().PlainSize()) field.Font().SetSize(layoutFont.Size());
  }
}

void TBibFormater::ApplyLayoutStart(int32_t /*AWidth*/) {
  if (Style() != nullptr) Style()->DefaultLayer().Current().Layout().Para().SetLayoutStartLength(0);
}

double TBibFormater::MeasureText(const WideString& AText, const TQZStyleFont& AFont) const {
  platform::TMeasureFont font;
  font.Name = AFont.Name();
  // Style sizes count half points. Dividing by 2.0 keeps the half of an odd size: 21 becomes 10.5.
  font.Size = AFont.Size() / 2.0;
  font.Bold = AFont.Bold();
  font.Italic = AFont.Italic();
  font.Underline = AFont.Underlined();
  // Character spacing is added for each code unit, the last one included: ten units at a spacing
  // of 0.5 add 5.
  return Context().Measurer().TextWidth(AText, font) +
         static_cast<double>(AText.size()) * OleEditorProp().CharSpace();
}

int32_t TBibFormater::CalculateLayoutStart() const {
  if (!MeasuresLayoutStart()) return 0;
  TQZStyleFormat& list = Style()->DefaultLayer().Current();

  // One width has to serve all entries, so the highest numbers are measured in place of each
  // entry's own: with entries 7 and 120, the text "120" counts. Mirror groups are included.
  int32_t highestID = 0;
  int32_t highestNumber = 0;
  for (const TFmtRefGroup* group : *Groups()) {
    highestNumber = std::max(highestNumber, group->BibNum());
    const TFmtReferences& refs = group->References();
    for (int32_t i = 0; i < refs.Count(); ++i) highestID = std::max(highestID, refs.Items(i)->ID());
  }

  double width = 0;
  TQZStyleTemplateFields& prefix = list.Bibliography().PrefixFields();
  for (int32_t k = 0; k < prefix.Count(); ++k) {
    TQZStyleTemplateField& field = prefix.Items(k);
    switch (field.FieldType()) {
      case scftText: {
        const WideString& text = field.Text();
        size_t start = 0;
        // Measures the pieces between tabs. For "a\tb" the loop adds "a" and moves to the next
        // stop, and the line after it adds "b". After a closing tab that last piece is empty.
        for (size_t tab = text.find(u'\t'); tab != WideString::npos;
             start = tab + 1, tab = text.find(u'\t', start)) {
          width += MeasureText(text.substr(start, tab - start), field.Font());
          // The next stop depends on the width reached so far, so the fields have to be taken in
          // the order they are written.
          width = NextTabStop(width);
        }
        width += MeasureText(text.substr(start), field.Font());
        break;
      }
      case scftTab:
        width = NextTabStop(width);
        break;
      case scftRecNum:
        width += MeasureText(IntToStr(highestID), field.Font());
        break;
      case scftBibNum:
        width += MeasureText(IntToStr(highestNumber), field.Font());
        break;
      default:
        break;
    }
  }
  // Halves go to the even neighbour: 20.5 gives 20 and 21.5 gives 22. The clamp comes before the
  // cast, because converting a double outside the int32_t range is undefined.
  const double rounded = RoundHalfEven(width);
  return static_cast<int32_t>(
      std::clamp(rounded, 0.0, double{std::numeric_limits<int32_t>::max()}));
}

}  // namespace qz
