// What the tests of the storage and the word-processor routines share: in-memory platform
// services, a stand-in word processor pasting from their clipboard with failures a test
// injects, documents built from the fixture markup and described in it, and a policy whose
// pauses are recorded rather than slept.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "base/QZXBase.h"
#include "foundation/encoding/QZXIconv.h"
#include "hosts/word/WordApplication.h"
#include "platform/PlatformServices.h"
#include "wordstore/WordStorage.h"

namespace qz::wordstore::test {

inline constexpr WideStringView kG1 = u"{3F2504E0-4F89-11D3-9A0C-0305E82C3301}";
inline constexpr WideStringView kG2 = u"{11111111-2222-3333-4444-555555555555}";

inline std::string U8(WideStringView s) { return WideToUTF8(s); }

// What a reader sees of a document's fields in the main text (their results), and of its notes
// (their texts), each in document order.
inline std::vector<WideString> FieldResults(qz::hosts::word::IWordDocument& doc) {
  std::vector<WideString> results;
  for (int32_t i = 1; i <= doc.Fields()->Count(); ++i) {
    results.push_back(doc.Fields()->Item(i)->Result()->Text());
  }
  return results;
}
inline std::vector<WideString> NoteTexts(qz::hosts::word::IWordDocument& doc) {
  std::vector<WideString> texts;
  for (int32_t k = 1; k <= doc.Footnotes()->Count(); ++k) {
    texts.push_back(doc.Footnotes()->Item(k)->Range()->VisibleText());
  }
  return texts;
}

class WordFixture : public testing::Test {
 protected:
  explicit WordFixture(WideString version = u"16.0") {
    App = qz::hosts::word::CreateWordApplication(
        {.Clipboard = Services.Clipboard, .Failures = Failures, .Version = std::move(version)});
    Classic.Sleeper = &Services.Sleep;
    Web.Sleeper = &Services.Sleep;
  }

  TRef<qz::hosts::word::IWordDocument> NewDoc(WideStringView markup) {
    auto doc = App->Documents()->Add();
    qz::hosts::word::BuildWordDocument(*doc, markup);
    return doc;
  }
  static WideString Describe(qz::hosts::word::IWordDocument& doc) {
    return qz::hosts::word::DescribeWordDocument(doc);
  }
  // The markup as the description writes it (braces in variables escaped, and the like).
  WideString Canon(WideStringView markup) { return Describe(*NewDoc(markup)); }
  // The first field of the main text.
  static TRef<qz::hosts::word::IWordField> FirstField(qz::hosts::word::IWordDocument& doc) {
    return doc.Fields()->Item(1);
  }

  platform::TScopedMemoryServices Services;
  std::shared_ptr<qz::hosts::word::TWordFailures> Failures = std::make_shared<qz::hosts::word::TWordFailures>();
  std::shared_ptr<qz::hosts::word::IWordApplication> App;
  TWordStorePolicy Classic = ClassicWordPolicy();
  TWordStorePolicy Web = WebHostWordPolicy();
};

}  // namespace qz::wordstore::test
