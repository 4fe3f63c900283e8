// What the web host's tests of the Word layer share: in-memory platform services, the stand-in
// word processor pasting from their clipboard with failures a test injects, an environment that
// answers cross-document lookups from the documents a test opened, and documents built from the
// stand-in's markup.
#pragma once

#include <gtest/gtest.h>

#include "hosts/word/WordApplication.h"
#include "platform/PlatformServices.h"
#include "webhost/oleaddin/win/QZW.WA.OleAddin.Win.App.h"

namespace qzw::wa::oleaddin::test {

inline constexpr ::qz::WideStringView kG1 = u"{3F2504E0-4F89-11D3-9A0C-0305E82C3301}";
inline constexpr ::qz::WideStringView kG2 = u"{11111111-2222-3333-4444-555555555555}";

// " ADDIN QZ.Ref.{G}" + data: the complete stored text.
inline ::qz::WideString Complete(::qz::WideStringView kind, ::qz::WideStringView id,
                                 ::qz::WideStringView data) {
  return u" ADDIN " + ::qz::WideString(kind) + u"." + ::qz::WideString(id) + ::qz::WideString(data);
}
inline ::qz::WideString Var(::qz::WideStringView name, ::qz::WideStringView value) {
  return u"{V:" + ::qz::WideString(name) + u"|" + ::qz::WideString(value) + u"}";
}

class TTestOleEnvironment : public IQZOleEnvironment {
 public:
  IProgress* GetProgress() override { return nullptr; }
  WideString RequireCrossDocumentFieldData(const TQZOleFieldDataProvider& requester,
                                           const WideString& fieldID) override {
    for (TQZOleDocument* doc : Documents) {
      if (&doc->FieldData() == &requester) continue;
      const WideString data = doc->FindFieldData(fieldID);
      if (!data.empty()) return data;
    }
    return {};
  }
  std::vector<TQZOleDocument*> Documents;
};

class WebWordFixture : public testing::Test {
 protected:
  explicit WebWordFixture(bool wps = false) : Policy(WebHostPolicy(wps, &Services.Sleep)) {
    App = ::qz::hosts::word::CreateWordApplication(
        {.Clipboard = Services.Clipboard,
         .Failures = Failures,
         .Flavour = wps ? ::qz::hosts::word::TWordFlavour::WPS : ::qz::hosts::word::TWordFlavour::Word});
  }

  // A new Word document from the markup and its web-host document.
  std::unique_ptr<TWinWordDocument> Open(::qz::WideStringView markup) {
    auto word = App->Documents()->Add();
    ::qz::hosts::word::BuildWordDocument(*word, markup);
    auto doc = TQZOleDocument::New<TWinWordDocument>(&Env, word, App, Policy);
    Env.Documents.push_back(doc.get());
    return doc;
  }
  static ::qz::WideString Describe(TWinWordDocument& doc) {
    return ::qz::hosts::word::DescribeWordDocument(*doc.WordDocument());
  }

  ::platform::TScopedMemoryServices Services;
  std::shared_ptr<::qz::hosts::word::TWordFailures> Failures =
      std::make_shared<::qz::hosts::word::TWordFailures>();
  std::shared_ptr<::qz::hosts::word::IWordApplication> App;
  std::shared_ptr<wordstore::TWordStorePolicy> Policy;
  TTestOleEnvironment Env;
};

}  // namespace qzw::wa::oleaddin::test
