// Small documents and styles shared by the web host's model tests: items XML of numbered
// references, citation groups, citation fields with their stored data, and an author-year style.
#pragma once

#include "foundation/encoding/QZXIconv.h"
#include "foundation/text/QZXUtils.h"
#include "model/QZStyleClasses.h"
#include "testsupport/StyleHelpers.h"
#include "webhost/oleaddin/win/WebWordFixture_test.h"

namespace qzw::wa::addin::test {

using ::qz::WideString;
using oleaddin::test::Complete;
using oleaddin::test::Var;

inline std::string U8(const WideString& s) { return ::qz::WideToUTF8(s); }

inline WideString UID(int n) { return ::qz::Format(u"{%.8X-0000-4000-8000-000000000000}", {n}); }

inline WideString Item(int n, const WideString& author, int year) {
  return u"<Item><ID>" + ::qz::IntToStr(n) + u"</ID><UID>" + UID(n) + u"</UID><Title>Title " +
         ::qz::IntToStr(n) + u"</Title><Template>Generic</Template><Star>0</Star><Tag>0</Tag><Author>" + author +
         u"</Author><Year>" + ::qz::IntToStr(year) + u"</Year><Details></Details><Extra/></Item>";
}

inline WideString Group(std::initializer_list<int> refs, const WideString& prefix = {},
                 const WideString& suffix = {}) {
  WideString xml = u"<Group>";
  if (!prefix.empty()) xml += u"<Prefix>" + prefix + u"</Prefix>";
  if (!suffix.empty()) xml += u"<Suffix>" + suffix + u"</Suffix>";
  xml += u"<References>";
  for (int n : refs) xml += Item(n, u"Author" + ::qz::IntToStr(n), 2000 + n);
  return xml + u"</References></Group>";
}

// The markup of a citation field of that ID with its stored data.
inline WideString CitationField(const WideString& id, const WideString& data) {
  return u"{F| ADDIN QZ.Ref." + id + u"|(old)}" + Var(u"QZ.Ref" + id, Complete(u"QZ.Ref", id, data));
}

// An author-year style: citations "(author, year)", a bibliography "author. title. year.".
inline void BuildStyle(::qz::TStyleConfigFile& style) {
  ::qz::TQZStyleLayer& layer = style.DefaultLayer();
  ::qz::TQZStyleTemplate& cite = layer.References().Citation().Templates().Add();
  cite.SetTypeName(u"Generic");
  ::qz::test::AddField(cite.Fields(), ::qz::scftField, u"author");
  ::qz::test::AddField(cite.Fields(), ::qz::scftText, u", ");
  ::qz::test::AddField(cite.Fields(), ::qz::scftField, u"year");
  ::qz::TQZStyleTemplate& bib = layer.References().Bibliography().Templates().Add();
  bib.SetTypeName(u"Generic");
  ::qz::test::AddField(bib.Fields(), ::qz::scftField, u"author");
  ::qz::test::AddField(bib.Fields(), ::qz::scftText, u". ");
  ::qz::test::AddField(bib.Fields(), ::qz::scftField, u"title");
  ::qz::TQZStyleTemplate& cmt = layer.Comments().Bibliography().Templates().Add();
  cmt.SetTypeName(u"Generic");
  ::qz::test::AddField(cmt.Fields(), ::qz::scftField, u"title");
  layer.References().SetPosition(::qz::scfpEndnote);
  layer.Comments().SetPosition(::qz::scfpEndnote);
}

}  // namespace qzw::wa::addin::test
