// Formatted text reaches the RTF producer from references and marked fields, which are outside
// input. The input is read as UTF-16LE code units (a last odd byte is dropped), encoded with and
// without markup conversion, and written through a producer in a plain-name font (split into
// script runs) and in a named font. Whatever the text, the RTF must be well formed: 7-bit, every
// brace paired, every control word sound; and repair must leave repaired text alone.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "formatter/QZRtfMarkup.h"
#include "formatter/QZRtfProducer.h"
#include "base/QZXBase.h"
#include "foundation/encoding/QZXIconv.h"
#include "testsupport/RtfTokenizer.h"

namespace {

using namespace qz;
using fuzz::Check;

void CheckEncoding(const WideString& text) {
  const RawByteString converted = EncodeRtfText(text, true);
  Check(test::CheckRtfFragment(converted).empty());
  const RawByteString repaired = EncodeRtfText(text, false);
  for (const char c : repaired) Check(static_cast<unsigned char>(c) < 0x80);
  Check(RepairRtfMarkup(std::string_view(repaired)) == repaired);
  const WideString wide = RepairRtfMarkup(WideStringView(text));
  Check(RepairRtfMarkup(WideStringView(wide)) == wide);
}

void CheckDocument(const WideString& text) {
  TQZRtfProducerEx producer;
  producer.SetUseDefaultFont(true);
  producer.SetDefaultFontName(u"Times New Roman");
  producer.SetDefaultFontNameLocal(u"宋体");
  producer.SetUseDefaultColor(true);
  TQZStyleLayoutParagraph paragraph;
  paragraph.SetHangingIndent(21);
  producer.WriteParagraph(paragraph);
  producer.BookmarkBegin("_qzb0");
  TQZStyleFont plain;
  producer.WriteText(text, &plain);
  TQZStyleFont named;
  named.SetName(text.substr(0, 16));
  named.SetPlainName(false);
  named.SetBold(true);
  producer.WriteText(text, &named);
  producer.BookmarkEnd();
  const WideString result = producer.GetResult();
  Check(test::CheckRtfDocument(test::RtfBytes(result)).empty());
  Check(producer.GetResult() == result);
  Check(producer.PureText() == text + text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (SetSystemAnsiCodePage(1252), true);
  (void)ready;
  const WideString text = fuzz::Utf16LEText(data, size);
  CheckEncoding(text);
  CheckDocument(text);
  return 0;
}
