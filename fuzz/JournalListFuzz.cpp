// Journal lists are data files of the main application, and a list left unencrypted is read as
// plain text. The input is read as UTF-16LE code units (a last odd byte is dropped) and taken as
// the text of a list; every journal is looked up by each of its names, its abbreviations are
// given periods, and the list written back must read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "FuzzSupport.h"
#include "base/QZXBase.h"
#include "model/QZJournalList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qz;
  using fuzz::Check;
  const WideString text = fuzz::Utf16LEText(data, size);

  TJournalManager list;
  list.LoadFromText(text);
  for (int32_t i = 0; i < list.Count(); ++i) {
    const TJournalItemPtr journal = list.GetJournalFromIndex(i);
    Check(!journal->FullName().empty() && journal->Owner() == &list);
    Check(list.GetJournalByFullName(journal->FullName()) == journal);
    for (const WideString& abbrev : {journal->Abbrev1(), journal->Abbrev2(), journal->Abbrev3()}) {
      if (!abbrev.empty()) Check(!list.GetJournalByAnyName(abbrev)->FullName().empty());
      (void)journal->GetAbbrevWithPeriod(abbrev);
    }
    (void)journal->GetAbbrevWithPeriod(text);
  }

  TJournalManager again;
  again.LoadFromText(list.SaveToText());
  Check(again.Count() == list.Count());
  for (int32_t i = 0; i < list.Count(); ++i) {
    const TJournalItem& a = *list.GetJournalFromIndex(i);
    const TJournalItem& b = *again.GetJournalFromIndex(i);
    Check(a.FullName() == b.FullName() && a.Abbrev1() == b.Abbrev1() &&
          a.Abbrev2() == b.Abbrev2() && a.Abbrev3() == b.Abbrev3() &&
          a.Categories() == b.Categories() && a.Comment() == b.Comment() &&
          a.ImpactFactor() == b.ImpactFactor() && a.IndexingBy() == b.IndexingBy() &&
          a.Issn() == b.Issn() && a.TransName() == b.TransName());
  }

  // Taking journals out one by one leaves every other one reachable.
  while (again.Count() > 0) {
    const TJournalItemPtr first = again.GetJournalFromIndex(0);
    again.DeleteJournal(first.get());
    Check(first->Owner() == nullptr);
    if (again.Count() > 0) {
      const TJournalItemPtr next = again.GetJournalFromIndex(0);
      Check(again.GetJournalByAnyName(next->FullName()) == next);
    }
  }
  return 0;
}
