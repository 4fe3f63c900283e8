// A paper template is a document from outside: whatever fields, sections, headers and sentences
// it holds, the template operator scans it, lists its optional sections, fills every kind for
// two authors, deletes every other optional section and the empty document sections without
// crashing or looping; a failure may only be the system's own exception. The input is the
// document's RTF as the stand-in word processor opens it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "FuzzSupport.h"
#include "addin/wizard/WDTemplateOperator.h"
#include "base/QZXSysPath.h"
#include "foundation/encoding/QZXIconv.h"
#include "hosts/word/WordApplication.h"
#include "platform/PlatformServices.h"

namespace {

using namespace qz;
using namespace qz::addin;
using namespace qz::hosts::word;

struct TSetup {
  TSetup() {
    SetSystemAnsiCodePage(1252);
    App = CreateWordApplication({.Clipboard = Services.Clipboard});
    auto policy = std::make_shared<wordstore::TWordStorePolicy>(wordstore::ClassicWordPolicy());
    policy->Sleeper = &Services.Sleep;
    Policy = policy;
    auto ann = std::make_shared<TQZTemplateAuthor>();
    ann->SetFirstName(u"Ann");
    ann->SetLastName(u"Lee");
    ann->SetAffiliation(u"Botany");
    ann->SetEMail(u"ann@example.org");
    auto bo = std::make_shared<TQZTemplateAuthor>();
    bo->SetLastName(u"Wu");
    bo->SetDegree(u"PhD");
    bo->SetFax(u"555-2");
    Authors = {ann, bo};
  }
  platform::TScopedMemoryServices Services;
  std::shared_ptr<IWordApplication> App;
  std::shared_ptr<const wordstore::TWordStorePolicy> Policy;
  std::vector<TTemplateAuthorRef> Authors;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TSetup setup;
  fuzz::WriteScratchFile("qz-template", data, size);
  TRef<IWordDocument> doc;
  try {
    doc = setup.App->Documents()->Open(SysPathToWide(fuzz::ScratchFile("qz-template")));
  } catch (const Exception&) {
    return 0;
  }
  try {
    TTemplateOperater op(setup.Policy);
    op.SetDocument(doc);
    op.ScanFields();
    std::vector<TSectionCheckItem> sections;
    op.FillSectionsList(sections);
    for (size_t i = 0; i < sections.size(); i += 2) sections[i].Checked = false;
    op.SetPaperAuthors(setup.Authors);
    for (int kind : kTemplateWritingOrder) {
      if (IsTextKind(kind)) {
        op.WriteTextKind(kind, u"Value\r\nof the kind");
      } else {
        op.WriteAuthorKind(kind);
      }
    }
    op.DeleteUncheckedSections(sections);
    op.DeleteEmptySections();
  } catch (const Exception&) {
    // The word processor's own failure ends the step, as it ends the wizard.
  }
  doc->Close(wdDoNotSaveChanges);
  return 0;
}
