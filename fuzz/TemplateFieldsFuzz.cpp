// Template texts come from style files, which users exchange: outside input. The input is read as
// UTF-16LE code units (a last odd byte is dropped) and cut at U+000B into fields: the first unit
// of a piece chooses the kind (F reference field, T text, S tab, P paragraph, B number, C cited
// pages; other units by their value), the second a dependence ("-" none; another unit a
// condition and a position by its value), the rest is the field's text.
//
// The list is prepared for automatic dependences and then evaluated for a reference: no text of
// a new field is empty or holds the placeholder of a kept field, every automatic dependence
// names a reference field next to its stretch, a second preparation of a list that holds an
// automatic field changes nothing, and every field ends with a status.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "formatter/QZFmtUtils.h"
#include "base/QZXBase.h"
#include "platform/SystemFolders.h"

namespace {

using namespace qz;
using fuzz::Check;

constexpr TSCFieldType kKinds[] = {scftField, scftText,   scftTab,
                                   scftPara,  scftBibNum, scftCitedPages};

TSCFieldType KindOf(WideChar Unit) {
  switch (Unit) {
    case u'F':
      return scftField;
    case u'T':
      return scftText;
    case u'S':
      return scftTab;
    case u'P':
      return scftPara;
    case u'B':
      return scftBibNum;
    case u'C':
      return scftCitedPages;
    default:
      return kKinds[Unit % 6];
  }
}

void AddPiece(TQZStyleTemplateFields& Fields, WideStringView Piece) {
  TQZStyleTemplateField& field = Fields.Add();
  if (Piece.empty()) return;
  field.SetFieldType(KindOf(Piece[0]));
  if (Piece.size() < 2) return;
  if (Piece[1] != u'-') {
    TQZStyleDependence& dependence = field.Dependences().Add();
    dependence.SetCondition(static_cast<TSCDependentCondition>(Piece[1] % 6));
    dependence.SetDependedItem(static_cast<int32_t>((Piece[1] / 6) % 18) - 1);
    if (Piece[1] & 0x100) dependence.SetRelation(scdrOr);
  }
  field.SetText(WideString(Piece.substr(2)));
}

// The list in one text, to tell whether a second preparation changed it.
WideString Dump(const TQZStyleTemplateFields& Fields) {
  WideString text;
  for (int32_t k = 0; k < Fields.Count(); ++k) {
    const TQZStyleTemplateField& f = Fields.Items(k);
    text += IntToStr(f.FieldType()) + u"|" + f.Text() + u"|" + f.PluralText() + u"|" +
            (f.Dependences().Auto() ? u"A" : u"") + u"|";
    for (int32_t d = 0; d < f.Dependences().Count(); ++d) {
      text += IntToStr(f.Dependences().GetItems(d).DependedItem()) + u",";
    }
    text += u"\n";
  }
  return text;
}

bool IsDataField(const TQZStyleTemplateField& Field) {
  return Field.FieldType() == scftField || Field.FieldType() == scftCitedPages;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool folders = [] {
    auto fixed = std::make_unique<platform::TFixedSystemFolders>();
    fixed->FAppData = "/nonexistent/qz-template-fields-fuzz";
    fixed->FModuleFileName = "/nonexistent/qz-template-fields-fuzz/bin/fuzz";
    platform::ProcessSystemFolders.Set(std::move(fixed));
    return true;
  }();
  static_cast<void>(folders);

  const WideString text = fuzz::Utf16LEText(data, size);
  TQZStyleTemplateFields fields;
  std::size_t start = 0;
  for (std::size_t k = 0; k <= text.size(); ++k) {
    if (k < text.size() && text[k] != u'\v') continue;
    AddPiece(fields, WideStringView(text).substr(start, k - start));
    start = k + 1;
  }

  PrepareTemplateFields(fields);
  for (int32_t k = 0; k < fields.Count(); ++k) {
    const TQZStyleTemplateField& f = fields.Items(k);
    if (!f.Dependences().Auto()) continue;
    Check(f.FieldType() == scftText);
    Check(!f.Text().empty());
    Check(f.Text().find(WideChar{1}) == WideString::npos);
    Check(f.Dependences().Count() <= 1);
    if (f.Dependences().Count() == 1) {
      // The data field next to the stretch of literal fields that the field stands in.
      const int32_t target = f.Dependences().GetItems(0).DependedItem();
      const TQZStyleTemplateField* neighbour = fields.GetItem(target);
      Check(neighbour != nullptr && IsDataField(*neighbour) && target != k);
      for (int32_t j = std::min(target, k) + 1; j < std::max(target, k); ++j) {
        Check(fields.Items(j).IsTextOrSpecialTextField());
      }
    }
  }
  // Automatic fields mark a prepared list; a list without any is prepared again, which only
  // its conditional fields' markup would notice.
  bool marked = false;
  for (int32_t k = 0; k < fields.Count(); ++k)
    marked = marked || fields.Items(k).Dependences().Auto();
  if (marked) {
    const WideString prepared = Dump(fields);
    PrepareTemplateFields(fields);
    Check(Dump(fields) == prepared);
  }

  static TFmtReference* ref = [] {
    auto r = MakeItem<TFmtReference>();
    r->SetAuthor(u"Berg, Jan");
    r->SetYear(2001);
    r->SetTitle(u"Title");
    r->SetCitPages(u"3-4");
    r->SetPageCount(2);
    return r.release();  // lives as long as the process
  }();
  for (bool citation : {true, false}) {
    EvaluateTemplateFields(*ref, fields, citation);
    for (int32_t k = 0; k < fields.Count(); ++k) {
      Check(fields.Items(k).Status() != scfsUnknown);
    }
  }
  return 0;
}
