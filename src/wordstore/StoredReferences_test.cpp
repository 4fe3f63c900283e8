#include "wordstore/StoredReferences.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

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

}  // namespace
}  // namespace qz::wordstore
