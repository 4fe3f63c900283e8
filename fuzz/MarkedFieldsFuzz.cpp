// The "_marked_fields" detail of a reference comes from documents and the main application, so
// it is outside input. The input is read as UTF-16LE code units (a last odd byte is dropped):
// the stored text up to the first U+0000, the field's plain text after it. The stored text is
// read, written and read again; every field is marked up over the plain text and then edited
// with positions in and around the text. What the classes promise must hold throughout.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzSupport.h"
#include "formatter/QZMarkedFields.h"

namespace {

using namespace qz;

using fuzz::Check;

// A fixed sequence of small numbers drawn from the input, so that every input edits the same
// way each time.
class TDraw {
 public:
  TDraw(const uint8_t* data, size_t size) {
    for (size_t i = 0; i < size; ++i) FState = (FState ^ data[i]) * 1099511628211ull;
  }
  // A number from Low to High.
  int32_t Next(int32_t Low, int32_t High) {
    FState = FState * 6364136223846793005ull + 1442695040888963407ull;
    const auto span = static_cast<uint64_t>(int64_t{High} - Low + 1);
    return static_cast<int32_t>(Low + static_cast<int64_t>((FState >> 33) % span));
  }

 private:
  uint64_t FState = 14695981039346656037ull;
};

// The markup either fails with the marked-field error or holds every character of the text.
void CheckMarkup(const TMarkedField& field) {
  try {
    const WideString markup = field.UBBText();
    Check(markup.size() >= field.PlainText().size());
  } catch (const EMarkedField&) {
  }
}

void Edit(TMarkedField& field, TDraw& draw) {
  const auto n = static_cast<int32_t>(field.PlainText().size());
  const WideString codes[] = {u"b", u"i", u"B", u"sub"};
  for (int step = 0; step < 12; ++step) {
    const WideString& code = codes[draw.Next(0, 3)];
    const int32_t start = draw.Next(-2, n + 2);
    const int32_t length = draw.Next(-2, n + 2);
    switch (draw.Next(0, 6)) {
      case 0:
        if (TMarkedItem* item = field.Mark(code, start, length)) {
          // The answer covers the part, cut at the text's end.
          const int64_t last = std::min<int64_t>(int64_t{start} + length - 1, n);
          Check(item->UBBCode() == code && item->Start() <= start && item->EndPosition() >= last);
        }
        break;
      case 1:
        field.UnMark(code, start, length);
        if (length > 0 && start > 0 && start <= n) {
          for (int32_t pos = start; pos <= std::min<int64_t>(int64_t{start} + length - 1, n);
               ++pos) {
            Check(!field.IsMarked(code, pos, 1));
          }
        }
        break;
      case 2:
        field.ClearFormat(start, length);
        break;
      case 3:
        field.InsertText(u"xy", start);
        break;
      case 4:
        field.DeleteText(start, length);
        break;
      case 5:
        (void)field.IsMarked(code, start, length);
        (void)field.HasStyle(code, start);
        break;
      default:
        CheckMarkup(field);
        break;
    }
  }
  CheckMarkup(field);
  field.ClearFormat();
  Check(field.MarkedItems().Count() == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const WideString input = fuzz::Utf16LEText(data, size);
  const size_t split = std::min(input.find(u'\0'), input.size());
  const WideStringView stored = WideStringView(input).substr(0, split);
  const WideString plain = split < input.size() ? input.substr(split + 1) : WideString();

  TMarkedFields fields;
  bool loaded = true;
  try {
    fields.LoadFromWideString(stored);
  } catch (const EMarkedField&) {
    loaded = false;
  }
  const WideString written = fields.ToWideString();
  if (loaded) {
    // What was read in full writes a text that reads without error; once written, it stays the
    // same text.
    TMarkedFields again;
    again.LoadFromWideString(written);
    const WideString rewritten = again.ToWideString();
    TMarkedFields third;
    third.LoadFromWideString(rewritten);
    Check(third.ToWideString() == rewritten);
  }

  TMarkedFields formatter;
  for (int i = 0; i < fields.Count(); ++i) {
    const WideString name = fields.Items(i).FieldName();
    const WideString value = formatter.MarkupFieldText(stored, name, plain);
    Check(value.size() >= plain.size());
  }

  TDraw draw(data, size);
  for (int i = 0; i < fields.Count(); ++i) {
    TMarkedField& field = fields.Items(i);
    field.SetPlainText(plain);
    CheckMarkup(field);
    Edit(field, draw);
  }
  return 0;
}
