// A comment citation: a remark the user typed, tied to one reference; root "Comment" in its
// data holding that reference. Its text is written into the field once, right after insertion;
// later formatting leaves it alone.
#pragma once

#include "webhost/addin/QZW.WA.Addin.Citation.h"

namespace qzw::wa::addin {

class TCmtCitation : public TCitation {
 public:
  using TCitation::TCitation;

  bool FormatCitation() override { return true; }
  // The stored reference must come out of the pool as exactly one new reference.
  void LoadFromNode(::qz::TXmlNode root) override;
  // The comment's text once, when it has one; nothing later.
  WideString OutputCitation() override;
  void SaveToNode(::qz::TXmlNode root) override;
  WideString GetTypeName() const override { return u"Comment"; }
  bool GetHandleGroups() override { return false; }
  bool GetHandleMirrorGroups() override;
};

}  // namespace qzw::wa::addin
