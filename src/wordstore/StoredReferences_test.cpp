#include "wordstore/StoredReferences.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "base/QZScopeGuard.h"
#include "foundation/encoding/QZXIconv.h"
#include "model/ModelTestEnv_test.h"

namespace qz::wordstore {
namespace {

WideString Item(const WideString& uid) {
  return u"<Item><ID>1</ID><UID>" + uid +
         u"</UID><Title>T</Title><Template>Book</Template><Star>0</Star><Tag>0</Tag>"
         u"<Author>A</Author><Year>2000</Year><Details/><Extra><CitPages>5</CitPages></Extra>"
         u"</Item>";
}

// What the general reading of the text answers: the GUID, or the message of its failure.
struct TExpected {
  std::optional<TGUID> UID;
  WideString Failure;
};

TExpected GeneralReading(const WideString& text) {
  try {
    return {WideStringToGUID(text), {}};
  } catch (const Exception& e) {
    return {std::nullopt, e.Message()};
  }
}

// The UID of a pooled reference is read on the stack when its text is short ASCII; it must
// answer, and fail, exactly as reading the whole text does.
TEST(StoredReferencesTest, UIDOfAPooledReferenceReadsAsTheGeneralReading) {
  const std::vector<WideString> texts = {
      u"{0000000A-0000-4000-8000-000000000009}",
      u"{0a1b2c3d-4e5f-6789-abcd-ef0123456789}",
      u"{0A1B2C3D-4E5F-6789-ABCD-EF012345678}",   // one digit short
      u"{0A1B2C3D-4E5F-6789-ABCD-EF01234567\x00E9}",  // not ASCII
      u"{0A1B2C3D-4E5F-6789-ABCD-EF0123456789}{0A1B2C3D-4E5F-6789-ABCD-EF0123456789}",
      u"",
  };
  for (const WideString& text : texts) {
    SCOPED_TRACE(testing::Message() << text.size());
    TNativeXml doc;
    XmlLoadFromWideString(doc, u"<References>" + Item(text) + u"</References>");
    std::vector<TGUID> asked;
    TFmtReferences read(true, false);
    const TExpected expected = GeneralReading(text);
    try {
      ReadStoredReferences(
          doc.Root(),
          [&asked](const TGUID& uid) {
            asked.push_back(uid);
            return true;
          },
          read);
      ASSERT_TRUE(expected.UID.has_value());
      ASSERT_EQ(asked.size(), 1u);
      EXPECT_EQ(asked[0], *expected.UID);
      ASSERT_EQ(read.Count(), 1);
      EXPECT_EQ(read.GetItems(0)->UID(), *expected.UID);
      EXPECT_EQ(read.GetItems(0)->CitPages(), u"5");
    } catch (const Exception& e) {
      EXPECT_FALSE(expected.UID.has_value());
      EXPECT_EQ(e.Message(), expected.Failure);
    }
  }
}

// A citation's stored data ("Citation", one "Group" per list of items) and how reading it went:
// the items XML of each group's references as read, or the message that ended the reading.
WideString Citation(const std::vector<std::vector<WideString>>& groups) {
  WideString text = u"<Citation>";
  for (const auto& items : groups) {
    text += u"<Group><References>";
    for (const WideString& item : items) text += item;
    text += u"</References></Group>";
  }
  return text + u"</Citation>";
}

WideString FullItem(int n, const WideString& author, const WideString& details,
                    const WideString& extra = {}) {
  return u"<Item><ID>" + IntToStr(n) + u"</ID><UID>{00000000-0000-4000-8000-" +
         WideString(12 - IntToStr(n).size(), u'0') + IntToStr(n) + u"}</UID><Title>Title " +
         IntToStr(n) + u"</Title><Template>Journal Article</Template><Star>1</Star><Tag>0</Tag>"
         u"<Author>" + author + u"</Author><Year>" + IntToStr(1990 + n % 30) +
         u"</Year><Details>" + details + u"</Details><Extra>" + extra + u"</Extra></Item>";
}

class StoredDataReadAheadTest : public testing::Test {
 protected:
  StoredDataReadAheadTest() {
    namespace fs = std::filesystem;
    const fs::path samples = fs::path(QZ_SOURCE_DIR) / "samples";
    for (const char* name : {"FieldDefsSys.dat", "NameTitleList.dat", "NameParticleList.dat"}) {
      fs::copy_file(samples / name, FEnv.ConfigFile(name), fs::copy_options::overwrite_existing);
    }
    fs::copy_file(fs::path(QZ_DATA_DIR) / "UnicodeMap.dat", FEnv.ConfigFile("UnicodeMap.dat"),
                  fs::copy_options::overwrite_existing);
    ResetProcessObjects();
  }
  ~StoredDataReadAheadTest() override { ResetProcessObjects(); }

  // Reads every text in order as a document's citations are made: the pool keeps the first
  // reading of each UID. With ahead, what it read is taken.
  static std::vector<WideString> ReadAll(const std::vector<WideString>& texts,
                                         TStoredDataReadAhead* ahead) {
    std::set<WideString> pool;
    std::vector<WideString> outcome;
    for (size_t i = 0; i < texts.size(); ++i) {
      WideString record;
      std::unique_ptr<TStoredDataRead> taken = ahead != nullptr ? ahead->Take(i) : nullptr;
      // The reading goes back once the citation is made, as the citations' maker hands it back.
      auto handBack = OnScopeExit([&] {
        if (ahead != nullptr) ahead->Return(i, std::move(taken));
      });
      try {
        TStoredDataRead* read = taken.get();
        TNativeXml own{TNativeXml::TEmpty{}};
        TXmlNode root;
        if (read != nullptr) {
          root = read->Root();
        } else if (!texts[i].empty()) {
          XmlLoadFromWideString(own, texts[i]);
          root = own.Root();
        }
        if (root && root.Name() == "Citation") {
          for (TXmlNode group = root.FirstElement(); group; group = group.NextElement()) {
            TFmtReferences references(true, false);
            ReadStoredReferences(
                group.NodeByName("References"),
                [&pool](const TGUID& uid) { return pool.contains(GUIDToWideString(uid)); }, references, read);
            WideString xml;
            references.SaveToXML(xml);
            record += xml + u"\n";
            for (int32_t k = 0; k < references.Count(); ++k) {
              pool.insert(GUIDToWideString(references.GetItems(k)->UID()));
            }
          }
        }
      } catch (const Exception& e) {
        record += u"raised: " + e.Message();
      }
      outcome.push_back(record);
    }
    return outcome;
  }

  test::ModelEnv FEnv;
};

// Reading a document's citations ahead on several threads gives every citation the references
// that reading them one after the other gives: the same items in the same order, the pool's
// first reading kept for a UID cited again, names parsed and translated, and the faults of bad
// data met where they were met before.
TEST_F(StoredDataReadAheadTest, AnswersAsReadingOneByOne) {
  const WideString details =
      u"<_journal>Nature</_journal><_volume>12</_volume><_pages>1-9</_pages>"
      u"<_secondary_author>Miller, K.; \u5218\u6D0B</_secondary_author>";
  const WideString authors[] = {
      u"Smith, John A.; van der Berg, Anna", u"\u5F20\u4E09; \u674E\u56DB",
      u"\u738B\u5C0F\u660E; Dupont, Marie-Claire", u"\"World Health Organization\"", u""};
  // The sample library's items (dates, organisations, CJK titles and names) too, each cited
  // again and again.
  WideString library;
  ASSERT_TRUE(LoadUTF8File(SysPathToWide(
                               (std::filesystem::path(QZ_SOURCE_DIR) / "samples" / "references.xml")
                                   .string()),
                           library, false));
  std::vector<WideString> samples;
  for (size_t at = library.find(u"<Item>"); at != WideString::npos;
       at = library.find(u"<Item>", at + 1)) {
    samples.push_back(library.substr(at, library.find(u"</Item>", at) + 7 - at));
  }
  ASSERT_GE(samples.size(), 10u);
  std::vector<WideString> texts;
  for (int n = 0; n < 240; ++n) {
    std::vector<std::vector<WideString>> groups(1 + n % 3);
    groups[0].push_back(samples[static_cast<size_t>(n) % samples.size()]);
    for (size_t g = 0; g < groups.size(); ++g) {
      const int item = n * 3 + static_cast<int>(g);
      groups[g].push_back(FullItem(item, authors[item % 5], details));
      // Every seventh citation cites an earlier reference again, with its own pages.
      if (n % 7 == 6) {
        groups[g].push_back(FullItem(item - 9, u"Other, Name", u"", u"<CitPages>77</CitPages>"));
      }
    }
    texts.push_back(Citation(groups));
  }
  // Faults and texts that hold nothing to read, among the others.
  texts[5] = u"";
  texts[17] = u"<Citation><Group><References>";  // does not parse
  texts[29] = u"<Comment>" + texts[30].substr(10, texts[30].size() - 21) + u"</Comment>";
  texts[41] = Citation({{u"<Item><ID>1</ID><UID>{1}</UID></Item>"}});  // too few parts
  WideString badUID = FullItem(9999, u"Bad, UID", u"");
  badUID.replace(badUID.find(u"<UID>") + 6, 8, u"nothex!!");
  texts[53] = Citation({{badUID}});
  texts[65] = Citation({{FullItem(65, u"A", u"<_pages>1</_pages>")}, {}});

  // Each fault is reported once, by the reading that is kept: the notifier hears the same raises
  // with the reading ahead as without.
  static std::mutex heardLock;
  static std::vector<std::string> heard;
  heard.clear();
  SetRaiseNotifier([](const Exception& e, const char* className) {
    const std::lock_guard<std::mutex> guard(heardLock);
    heard.push_back(std::string(className) + ": " + e.what());
  });
  auto quiet = OnScopeExit([] { SetRaiseNotifier(nullptr); });
  const std::vector<WideString> oneByOne = ReadAll(texts, nullptr);
  const std::vector<std::string> heardOneByOne = heard;
  EXPECT_EQ(heardOneByOne.size(), 3u);
  EXPECT_NE(oneByOne[41].find(u"raised: "), WideString::npos);
  EXPECT_NE(oneByOne[53].find(u"raised: "), WideString::npos);
  // Item 6 (the third text's first) has CJK authors, whose readings are stored with it.
  EXPECT_NE(oneByOne[2].find(u"_translated_author"), WideString::npos) << WideToUTF8(oneByOne[2]);

  const TFmtReferences factory(true, false);
  for (int workers : {1, 4}) {
    SCOPED_TRACE(workers);
    heard.clear();
    TStoredDataReadAhead ahead(texts.size(), "Citation",
                               [&factory] { return factory.CreateItem(); }, workers);
    for (const WideString& text : texts) ahead.Add(&text);
    EXPECT_EQ(ahead.Take(5), nullptr);
    EXPECT_EQ(ahead.Take(17), nullptr);
    EXPECT_EQ(ahead.Take(texts.size()), nullptr);
    const std::vector<WideString> read = ReadAll(texts, &ahead);
    EXPECT_EQ(ahead.Take(0), nullptr);
    EXPECT_EQ(heard, heardOneByOne);
    ASSERT_EQ(read.size(), oneByOne.size());
    for (size_t i = 0; i < read.size(); ++i) EXPECT_EQ(read[i], oneByOne[i]) << "text " << i;
  }
}

// Texts not handed over (the caller's reading of the document stopped) read as none, whether
// the workers wait for them or the caller asks first; the read-ahead then stops.
TEST_F(StoredDataReadAheadTest, TextsNotHandedOverReadAsNone) {
  std::vector<WideString> texts;
  for (int n = 0; n < 40; ++n) texts.push_back(Citation({{FullItem(n, u"A, B", u"")}}));
  const TFmtReferences factory(true, false);
  for (int workers : {1, 3}) {
    SCOPED_TRACE(workers);
    TStoredDataReadAhead ahead(texts.size(), "Citation",
                               [&factory] { return factory.CreateItem(); }, workers);
    for (size_t i = 0; i < 25; ++i) ahead.Add(i == 7 ? nullptr : &texts[i]);
    for (size_t i = 0; i < 25; ++i) {
      const std::unique_ptr<TStoredDataRead> read = ahead.Take(i);
      EXPECT_EQ(read == nullptr, i == 7) << i;
    }
    EXPECT_EQ(ahead.Take(30), nullptr);
    ahead.Add(&texts[25]);
    EXPECT_EQ(ahead.Take(25), nullptr);
  }
}

// A reference the workers read and the caller does not keep (given back, passed over) and every
// reading handed back is freed by the time the read-ahead goes, and only once; the alongside job
// is done once, by a worker when there are workers.
struct TCounted : TFmtReference {
  TCounted() { ++Made; }
  ~TCounted() override {
    ++Freed;
    if (std::this_thread::get_id() != Caller) ++FreedByWorkers;
  }
  static inline std::atomic<int> Made{0}, Freed{0}, FreedByWorkers{0};
  static inline std::thread::id Caller;
};

TEST_F(StoredDataReadAheadTest, WhatTheCallerHandsBackAndTheAlongsideJobAreDoneOnce) {
  TCounted::Caller = std::this_thread::get_id();
  std::vector<WideString> texts;
  for (int n = 0; n < 40; ++n) {
    texts.push_back(Citation({{FullItem(n, u"A, B", u""), FullItem(n + 100, u"C, D", u"")}}));
  }
  for (int workers : {1, 3}) {
    SCOPED_TRACE(workers);
    TCounted::Made = TCounted::Freed = TCounted::FreedByWorkers = 0;
    std::atomic<int> alongside{0};
    std::thread::id alongsideThread;
    std::vector<TItemPtr<TReference>> kept;
    {
      TStoredDataReadAhead ahead(
          texts.size(), "Citation", [] { return TItemPtr<TReference>(MakeItem<TCounted>()); },
          workers,
          [&] {
            ++alongside;
            alongsideThread = std::this_thread::get_id();
          });
      for (const WideString& text : texts) ahead.Add(&text);
      for (size_t i = 0; i < texts.size(); ++i) {
        std::unique_ptr<TStoredDataRead> read = ahead.Take(i);
        ASSERT_NE(read, nullptr);
        const TXmlNode refs = read->Root().FirstElement().NodeByName("References");
        // The first item is kept, the second given back; in text 9 the first is passed over.
        if (i != 9) kept.push_back(read->Take(refs.FirstElement()));
        read->GiveBack(read->Take(refs.FirstElement().NextElement()));
        // Text 20 goes back out of order: it is freed at once.
        if (i != 19) ahead.Return(i == 20 ? 25 : i, std::move(read));
      }
      EXPECT_EQ(kept.size(), texts.size() - 1);
    }
    EXPECT_EQ(alongside, 1);
    EXPECT_EQ(alongsideThread != TCounted::Caller, workers > 1);
    EXPECT_EQ(TCounted::Made, 2 * static_cast<int>(texts.size()));
    EXPECT_EQ(TCounted::Freed, TCounted::Made - static_cast<int>(kept.size()));
    // Without workers everything is freed here; with them, what went back in order is freed by
    // a worker unless the caller read that text itself: at most the items of texts 0 to 18
    // given back and the one passed over in text 9 (text 19 never went back, 20 out of order,
    // and so everything after it).
    if (workers > 1) {
      EXPECT_LE(TCounted::FreedByWorkers, 20);
    } else {
      EXPECT_EQ(TCounted::FreedByWorkers, 0);
    }
    for (const auto& item : kept) EXPECT_EQ(item->Title().substr(0, 6), u"Title ");
    kept.clear();
    EXPECT_EQ(TCounted::Freed, TCounted::Made);
  }
}

// An item is handed over once, in document order; asking for a node that was passed over or
// taken answers nothing, and the caller reads that item itself.
TEST_F(StoredDataReadAheadTest, ItemsAreTakenOnceInDocumentOrder) {
  const WideString text = Citation({{FullItem(1, u"A, B", u""), FullItem(2, u"C, D", u""),
                                     FullItem(3, u"E, F", u"")}});
  const TFmtReferences factory(true, false);
  TStoredDataReadAhead ahead(1, "Citation", [&factory] { return factory.CreateItem(); }, 2);
  ahead.Add(&text);
  const std::unique_ptr<TStoredDataRead> read = ahead.Take(0);
  ASSERT_NE(read, nullptr);
  const TXmlNode refs = read->Root().FirstElement().NodeByName("References");
  const TXmlNode first = refs.FirstElement();
  const TXmlNode second = first.NextElement();
  const TXmlNode third = second.NextElement();
  const TItemPtr<TReference> two = read->Take(second);
  ASSERT_TRUE(two);
  EXPECT_EQ(two->Title(), u"Title 2");
  EXPECT_FALSE(read->Take(second));
  EXPECT_FALSE(read->Take(first));
  const TItemPtr<TReference> three = read->Take(third);
  ASSERT_TRUE(three);
  EXPECT_EQ(three->Author(), u"E, F");
}

}  // namespace
}  // namespace qz::wordstore
