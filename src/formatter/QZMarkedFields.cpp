// The model of marked fields, their stored form and their markup. The editing operations of
// the same classes are in QZMarkedFieldsEdit.cpp.
#include "formatter/QZMarkedFields.h"

#include <algorithm>
#include <vector>

#include "foundation/text/QZWideStrUtils.h"
#include "foundation/text/WideStrings.h"

namespace qz {

namespace {

constexpr WideStringView kLineBreak = u"\r\n";

[[noreturn]] void RaiseValueNotValid() { throw EMarkedField(Translate(u"Value is not valid")); }

[[noreturn]] void RaiseStackError() { throw EMarkedField(Translate(u"UBBCode Stack Error")); }

// The lines of a text as the string list splits it (CR LF, CR or LF; a break at the end starts
// no further line), after every Separator was made a line break.
class TSplitText {
 public:
  TSplitText(WideStringView Text, std::initializer_list<WideStringView> Separators) {
    WideString text(Text);
    for (WideStringView separator : Separators) {
      text = StringReplaceAll(text, separator, kLineBreak);
    }
    FLines.SetText(text);
  }
  int32_t Count() const { return FLines.Count(); }
  const WideString& operator[](int32_t Index) const { return FLines.Strings(Index); }

 private:
  TWideStringList FLines;
};

// A start or a length: a decimal number with an optional sign, blanks and control characters
// around it ignored; 0 when the text is no such number or does not fit 32 bits.
int32_t ReadRangeNumber(WideStringView Text) {
  const WideString number = Trim(Text);
  size_t first = (!number.empty() && (number[0] == u'+' || number[0] == u'-')) ? 1 : 0;
  if (first == number.size()) return 0;
  for (size_t i = first; i < number.size(); ++i) {
    if (number[i] < u'0' || number[i] > u'9') return 0;
  }
  int32_t value = 0;
  return TryStrToInt(number, value) ? value : 0;
}

struct TRangeText {
  WideString UBBCode;
  int32_t Start = 0;
  int32_t Len = 0;
};

// code "|" start "|" length; not three parts raises "Value is not valid".
TRangeText ReadRangeText(WideStringView Text) {
  const TSplitText parts(Text, {u"|"});
  if (parts.Count() != 3) RaiseValueNotValid();
  return {parts[0], ReadRangeNumber(parts[1]), ReadRangeNumber(parts[2])};
}

using TUBBList = std::vector<WideString>;

// One character of the markup with the tags opened before it and closed after it.
struct TMarkedChar {
  WideChar MarkedChar;
  TUBBList HeadUBBs;
  TUBBList TailUBBs;
};

struct TUBBStackItem {
  WideString UBBCode;
  size_t Position;
};

// The position of a code in a list, ignoring case by locale; -1 when absent.
ptrdiff_t IndexOfUBB(const TUBBList& List, const WideString& Code) {
  for (size_t i = 0; i < List.size(); ++i) {
    if (WideSameText(List[i], Code)) return static_cast<ptrdiff_t>(i);
  }
  return -1;
}

// Where a character opens and closes different numbers of tags, the codes it both opens and
// closes (one-character ranges) are moved innermost: they open last and close first.
void PairUBBs(TMarkedChar& C) {
  TUBBList& head = C.HeadUBBs;
  TUBBList& tail = C.TailUBBs;
  if (head.size() == tail.size()) return;
  TUBBList found;
  if (tail.size() < head.size()) {
    for (const WideString& code : tail) {
      const ptrdiff_t k = IndexOfUBB(head, code);
      if (k < 0) continue;
      head.erase(head.begin() + k);
      found.push_back(code);
    }
    head.insert(head.end(), found.begin(), found.end());
  } else {
    for (const WideString& code : head) {
      const ptrdiff_t k = IndexOfUBB(tail, code);
      if (k < 0) continue;
      tail.erase(tail.begin() + k);
      found.push_back(code);
    }
    tail.insert(tail.begin(), found.rbegin(), found.rend());
  }
}

// Closes the tags so that they nest: a tag that must close while a tag opened after it is still
// open closes that one first and opens it again at the next character.
void BalanceUBBs(std::vector<TMarkedChar>& Chars) {
  std::vector<TUBBStackItem> stack;
  for (size_t i = 0; i < Chars.size(); ++i) {
    TMarkedChar& c = Chars[i];
    for (const WideString& code : c.HeadUBBs) {
      if (!stack.empty() && stack.back().UBBCode == code) {
        c.TailUBBs.insert(c.TailUBBs.begin(), code);
      } else {
        stack.push_back({code, i});
      }
    }
    TUBBList& tail = c.TailUBBs;
    size_t j = 0;
    while (j < tail.size()) {
      if (stack.empty()) RaiseStackError();
      const WideString top = stack.back().UBBCode;
      if (tail[j] != top) {
        const auto later = std::find(tail.begin() + static_cast<ptrdiff_t>(j) + 1, tail.end(), top);
        if (later != tail.end()) {
          std::swap(tail[j], *later);
        } else {
          tail.insert(tail.begin() + static_cast<ptrdiff_t>(j), top);
          if (i + 1 < Chars.size()) {
            TUBBList& next = Chars[i + 1].HeadUBBs;
            next.insert(next.begin(), top);
          }
        }
      }
      stack.pop_back();
      ++j;
    }
  }
  // A range that ends beyond the text leaves its tag open.
  if (!stack.empty()) RaiseStackError();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TMarkedItem
// ---------------------------------------------------------------------------------------------

QZ_PUBLISH(TMarkedItem, QZ_PROP(Len, FLen), QZ_PROP(Start, FStart), QZ_PROP(UBBCode, FUBBCode));

TMarkedItems* TMarkedItem::MarkedItems() const { return dynamic_cast<TMarkedItems*>(Collection()); }

WideString TMarkedItem::PlainText() const {
  const TMarkedItems* items = MarkedItems();
  if (items == nullptr || items->Container() == nullptr || FLen <= 0) return {};
  const WideString text = items->Container()->GetPlainText();
  const int64_t first = std::max<int64_t>(FStart, 1);
  const int64_t last = std::min<int64_t>(EndPosition(), static_cast<int64_t>(text.size()));
  if (first > last) return {};
  return text.substr(static_cast<size_t>(first - 1), static_cast<size_t>(last - first + 1));
}

TMarkedItem& TMarkedItem::SetValues(const WideString& AUBBCode, int32_t AStart, int32_t ALen) {
  FUBBCode = AUBBCode;
  FStart = AStart;
  FLen = ALen;
  return *this;
}

WideString TMarkedItem::ToWideString() const {
  return Format(u"%s%s%d%s%d", {FUBBCode, u"|", FStart, u"|", FLen});
}

void TMarkedItem::LoadFromWideString(WideStringView AWideString) {
  const TRangeText range = ReadRangeText(AWideString);
  SetValues(range.UBBCode, range.Start, range.Len);
  if (FStart == 0 || FLen == 0) RaiseValueNotValid();
}

// ---------------------------------------------------------------------------------------------
// TMarkedItems
// ---------------------------------------------------------------------------------------------

QZ_PUBLISH(TMarkedItems);

bool TMarkedItems::HasSameItem(WideStringView AUBBCode, int32_t AStart, int32_t ALength) const {
  for (int i = 0; i < Count(); ++i) {
    const TMarkedItem& item = Items(i);
    if (item.Start() == AStart && item.Len() == ALength && WideSameText(item.UBBCode(), AUBBCode)) {
      return true;
    }
  }
  return false;
}

bool TMarkedItems::HasSameItem(WideStringView AStr) const {
  const TRangeText range = ReadRangeText(AStr);
  return HasSameItem(range.UBBCode, range.Start, range.Len);
}

WideString TMarkedItems::ToWideString() const {
  WideString result;
  for (int i = 0; i < Count(); ++i) {
    result += Items(i).ToWideString();
    result += u'\t';
  }
  return result;
}

void TMarkedItems::LoadFromWideString(WideStringView AWideString) {
  const TSplitText lines(AWideString, {u"\t"});
  for (int32_t i = 0; i < lines.Count(); ++i) {
    const WideString& line = lines[i];
    if (line.empty()) break;
    if (HasSameItem(line)) continue;
    Add().LoadFromWideString(line);
  }
}

// ---------------------------------------------------------------------------------------------
// TMarkedField
// ---------------------------------------------------------------------------------------------

QZ_PUBLISH(TMarkedField, QZ_PROP(FieldName, FFieldName), QZ_PROP(MarkedItems, FMarkedItems),
           QZ_PROP_R(UBBText, UBBText));

TMarkedField::TMarkedField(TCollection* collection)
    : TCollectionItem(collection), FMarkedItems(std::make_unique<TMarkedItems>(this)) {}

TMarkedField::~TMarkedField() = default;

void TMarkedField::SetPlainText(const WideString& Value) { FText = Value; }

WideString TMarkedField::GetPlainText() const { return FText; }

WideString TMarkedField::ToWideString() const {
  return FFieldName + u";" + FMarkedItems->ToWideString();
}

bool TMarkedField::LoadFromWideString(WideStringView AWideString) {
  FMarkedItems->Clear();
  const TSplitText parts(AWideString, {u";", u" "});
  if (parts.Count() != 2) return false;
  FFieldName = parts[0];
  FMarkedItems->LoadFromWideString(parts[1]);
  return true;
}

bool TMarkedField::AddFromWideString(WideStringView AWideString) {
  const TSplitText parts(AWideString, {u";"});
  if (parts.Count() != 2) return false;
  FMarkedItems->LoadFromWideString(parts[1]);
  return true;
}

WideString TMarkedField::UBBText() const {
  const WideString text = GetPlainText();
  const auto n = static_cast<int64_t>(text.size());
  std::vector<TMarkedChar> chars;
  chars.reserve(text.size());
  for (WideChar c : text) chars.push_back({c, {}, {}});

  for (int i = 0; i < FMarkedItems->Count(); ++i) {
    const TMarkedItem& item = FMarkedItems->Items(i);
    if (item.Start() > 0 && item.Start() <= n) {
      TUBBList& head = chars[static_cast<size_t>(item.Start() - 1)].HeadUBBs;
      head.insert(head.begin(), item.UBBCode());
    }
    if (item.EndPosition() > 0 && item.EndPosition() <= n) {
      chars[static_cast<size_t>(item.EndPosition() - 1)].TailUBBs.push_back(item.UBBCode());
    }
  }
  for (TMarkedChar& c : chars) PairUBBs(c);
  BalanceUBBs(chars);

  WideString result;
  result.reserve(text.size());
  for (const TMarkedChar& c : chars) {
    for (const WideString& code : c.HeadUBBs) result += u"<" + code + u">";
    result += c.MarkedChar;
    for (const WideString& code : c.TailUBBs) result += u"</" + code + u">";
  }
  return result;
}

// ---------------------------------------------------------------------------------------------
// TMarkedFields
// ---------------------------------------------------------------------------------------------

QZ_PUBLISH(TMarkedFields, QZ_PROP_R(ToWideString, ToWideString));

void TMarkedFields::Added(TCollectionItem& item) {
  auto& field = static_cast<TMarkedField&>(item);
  field.OnChanged = [this, &field] { DoFieldChanged(field); };
  field.OnFieldValueChanged = [this](const WideString& AField, const WideString& AValue) {
    DoFieldValueChanged(AField, AValue);
  };
}

TMarkedField* TMarkedFields::GetMarkedFieldByName(const WideString& AFieldName) const {
  if (AFieldName.empty()) return nullptr;
  for (int i = 0; i < Count(); ++i) {
    if (Items(i).FieldName() == AFieldName) return &Items(i);
  }
  return nullptr;
}

TMarkedField* TMarkedFields::GetMarkedFieldByName(const WideString& AFieldName, bool AutoNew) {
  if (AFieldName.empty()) return nullptr;
  TMarkedField* field = GetMarkedFieldByName(AFieldName);
  if (field == nullptr && AutoNew) {
    field = &Add();
    field->SetFieldName(AFieldName);
  }
  return field;
}

TMarkedItem* TMarkedFields::MarkField(const WideString& AFieldName, const WideString& AUBBCode,
                                      int32_t AStart, int32_t ALength) {
  TMarkedItem* item = nullptr;
  if (TMarkedField* field = GetMarkedFieldByName(AFieldName, true)) {
    item = field->Mark(AUBBCode, AStart, ALength);
  }
  Changed();
  return item;
}

void TMarkedFields::LoadFromWideString(WideStringView AWideString) {
  const TSplitText lines(AWideString, {});
  for (int32_t i = 0; i < lines.Count(); ++i) {
    const WideString& line = lines[i];
    if (line.empty()) break;
    const size_t separator = line.find(u';');
    const bool twoParts =
        separator != WideString::npos && line.find(u';', separator + 1) == WideString::npos;
    const WideString name = twoParts ? line.substr(0, separator) : WideString();
    if (TMarkedField* existing = GetMarkedFieldByName(name)) {
      existing->AddFromWideString(line);
      continue;
    }
    TMarkedField& field = Add();
    if (!field.LoadFromWideString(line)) Delete(field.Index());
  }
}

WideString TMarkedFields::GetToWideString() const {
  WideString result;
  for (int i = 0; i < Count(); ++i) {
    const TMarkedField& field = Items(i);
    if (field.MarkedItems().Count() == 0) continue;
    result += field.ToWideString();
    result += kLineBreak;
  }
  return result;
}

WideString TMarkedFields::MarkupFieldText(WideStringView AStored, const WideString& AFieldName,
                                          const WideString& AValue) {
  Clear();
  try {
    LoadFromWideString(AStored);
  } catch (const EMarkedField&) {
    return AValue;
  }
  TMarkedField* field = GetMarkedFieldByName(AFieldName);
  if (field == nullptr) return AValue;
  field->SetPlainText(AValue);
  try {
    return field->UBBText();
  } catch (const EMarkedField&) {
    return AValue;
  }
}

}  // namespace qz
