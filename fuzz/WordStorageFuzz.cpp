// A document's variables, its fields' codes and their Data are outside input: anyone may have
// written them. The input is read as UTF-16LE code units (a last odd byte is dropped) and split at
// U+0000: the first piece becomes the code of a citation field, the second its Data, the rest
// pairs of variable names and values (a name the word processor refuses is left out); the
// first byte chooses the classic add-in's policy or the web host's. The document is then
// enumerated, every add-in field's data read and written back, as a command does. Nothing may
// fail but the documented refusal of a text too large, nothing stored is longer than the limit,
// and data that was written reads back as it was written.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "base/QZScopeGuard.h"
#include "foundation/addin/QZAddinUtils.h"
#include "hosts/word/WordApplication.h"
#include "wordstore/WordStorage.h"

namespace {

using namespace platform;
using namespace qz::hosts;
using namespace qz::hosts::word;
using namespace qz;
using qz::fuzz::Check;

std::vector<WideString> Pieces(const WideString& text) {
  std::vector<WideString> pieces(1);
  for (const WideChar ch : text) {
    if (ch == 0) {
      pieces.emplace_back();
    } else {
      pieces.back() += ch;
    }
  }
  return pieces;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TMemoryClipboard clipboard;
  static const auto app = CreateWordApplication({.Clipboard = clipboard});
  const bool web = size > 0 && (data[0] & 1) != 0;
  const wordstore::TWordStorePolicy policy =
      web ? wordstore::WebHostWordPolicy() : wordstore::ClassicWordPolicy();
  const std::vector<WideString> pieces = Pieces(fuzz::Utf16LEText(data, size));

  auto doc = app->Documents()->Add();
  auto closeDoc = OnScopeExit([&doc] { doc->Close(wdDoNotSaveChanges); });
  BuildWordDocument(*doc, u"See {F| ADDIN QZ.Ref|(Smith)} and {F| ADDIN QZ.Cmt|(Jones)}.¶");
  auto field = doc->Fields()->Item(1);
  try {
    field->Code()->SetText(pieces[0]);
  } catch (const Exception&) {
  }
  if (pieces.size() > 1) field->SetData(pieces[1]);
  for (size_t i = 2; i + 1 < pieces.size(); i += 2) {
    try {
      doc->Variables()->Add(pieces[i], pieces[i + 1]);
    } catch (const Exception&) {
    }
  }

  wordstore::TFieldDataMap map;
  std::vector<TRef<IWordField>> fields;
  wordstore::CollectWordFields(*doc, {}, policy, map,
                               [&](TRef<IWordField> f, TOleFieldStory) { fields.push_back(f); });
  for (const TRef<IWordField>& f : fields) {
    const WideString code = f->Code()->Text();
    const TOleFieldType kind = GetFieldTypeOfCode(code);
    if (kind < oftCitation || kind > oftCheckReport) continue;
    const WideString id = GetGUIDOfFieldCode(code);
    const wordstore::TFieldDataText read =
        wordstore::ReadFieldData(*f, *doc, kind, id, map, policy);
    if (id.empty()) continue;
    try {
      wordstore::WriteFieldData(*f, *doc, kind, id, read.Data, map, policy, false);
    } catch (const EWarning&) {
      continue;  // too large to store: refused, the field kept
    }
    const WideString stored = map.Find(id);
    Check(stored.size() <= wordstore::kMaxFieldDataLength);
    const wordstore::TFieldDataText again =
        wordstore::ReadFieldData(*f, *doc, kind, id, map, policy);
    WideString parsedID, rest, normCode, kindWord;
    if (ParseFieldCode(stored, parsedID, rest, normCode, kindWord)) Check(again.Data == rest);
  }
  wordstore::RebuildFieldDataMap(*doc, map);
  return 0;
}
