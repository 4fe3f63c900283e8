#include "foundation/text/znFastStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "testsupport/ExpectRaises.h"

namespace qz {
namespace {

RawByteString Digits() { return RawByteString("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09", 10); }

std::vector<int> Bytes(const TFastStringStream& s) {
  RawByteString d = s.DataAnsiString();
  return std::vector<int>(d.begin(), d.end());
}

TEST(FastStringStreamTest, ConstructedFromTexts) {
  TFastStringStream empty;
  EXPECT_EQ(empty.Size(), 0);
  EXPECT_EQ(empty.Capacity(), 0);
  EXPECT_EQ(empty.Memory(), nullptr);
  EXPECT_EQ(empty.DataAnsiString(), "");
  EXPECT_EQ(empty.DataWideString(), u"");

  TFastStringStream bytes(Digits());
  EXPECT_EQ(bytes.Size(), 10);
  EXPECT_EQ(bytes.Position(), 0);
  EXPECT_EQ(bytes.Capacity(), 2058);
  EXPECT_EQ(bytes.DataAnsiString(), Digits());
  EXPECT_EQ(bytes.Memory()[2057], 0);  // spare room of a text-made stream is zero

  TFastStringStream wide(WideStringView(u"Ab\u4E2D"));
  EXPECT_EQ(wide.Size(), 6);
  EXPECT_EQ(wide.Capacity(), 2054);
  EXPECT_EQ(wide.DataAnsiString(), RawByteString("A\0b\0\x2D\x4E", 6));  // little-endian units
  EXPECT_EQ(wide.DataWideString(), u"Ab\u4E2D");
}

TEST(FastStringStreamTest, WritesOverwriteInsideAndExtendPastTheEnd) {
  TFastStringStream s(Digits());
  s.Seek(2, TSeekOrigin::soBeginning);
  EXPECT_EQ(s.Write("\xAA\xBB\xCC\xDD", 4), 4);
  EXPECT_EQ(s.Size(), 10);
  EXPECT_EQ(s.Position(), 6);
  EXPECT_EQ(Bytes(s), (std::vector<int>{0, 1, '\xAA', '\xBB', '\xCC', '\xDD', 6, 7, 8, 9}));
  s.Seek(8, TSeekOrigin::soBeginning);
  s.WriteAnsiString("wxyz");
  EXPECT_EQ(s.Size(), 12);
  EXPECT_EQ(s.DataAnsiString().substr(8), "wxyz");
  EXPECT_EQ(s.Write("x", 0), 0);
  EXPECT_EQ(s.Write("x", -5), 0);
  EXPECT_EQ(s.Position(), 12);
}

TEST(FastStringStreamTest, AppendsGrowInStepsOfSizeDelta) {
  TFastStringStream s;
  s.WriteAnsiString("a");
  EXPECT_EQ(s.Capacity(), 1 + 2048);
  for (int i = 1; i < 2049; ++i) s.WriteAnsiString("a");
  EXPECT_EQ(s.Capacity(), 2049);  // still the first allocation, now full
  s.WriteAnsiString("b");
  EXPECT_EQ(s.Capacity(), 2050 + 2048);
  s.WriteWideString(u"\u00E9");
  EXPECT_EQ(s.Size(), 2052);
  EXPECT_EQ(s.DataAnsiString().substr(2048), RawByteString("ab\xE9\x00", 4));
}

TEST(FastStringStreamTest, ReadsStopAtTheEnd) {
  TFastStringStream s(Digits());
  char buf[16] = {};
  s.Seek(7, TSeekOrigin::soBeginning);
  EXPECT_EQ(s.Read(buf, 16), 3);
  EXPECT_EQ(std::memcmp(buf, "\x07\x08\x09", 3), 0);
  EXPECT_EQ(s.Read(buf, 16), 0);
  EXPECT_EQ(s.Position(), 10);
  s.Seek(0, TSeekOrigin::soBeginning);
  EXPECT_EQ(s.Read(buf, -1), 0);
  EXPECT_EQ(s.ReadAnsiString(4), RawByteString("\x00\x01\x02\x03", 4));
  EXPECT_EQ(s.ReadAnsiString(100), RawByteString("\x04\x05\x06\x07\x08\x09", 6));
  EXPECT_EQ(s.ReadAnsiString(1), "");

  // 7 bytes left and 5 code units asked for: the 3 whole units, the odd byte stays.
  s.Seek(3, TSeekOrigin::soBeginning);
  WideString w = s.ReadWideString(5);
  EXPECT_EQ(w, WideString({u'\u0403', u'\u0605', u'\u0807'}));
  EXPECT_EQ(s.Position(), 9);
  s.Seek(0, TSeekOrigin::soBeginning);
  EXPECT_EQ(s.ReadWideString(2).size(), 2u);
  EXPECT_EQ(s.Position(), 4);
  EXPECT_EQ(s.ReadWideString(-1), u"");
}

TEST(FastStringStreamTest, SeekCountsBackFromTheEndAndRefusesPositionsOutsideTheContent) {
  TFastStringStream s(Digits());
  EXPECT_EQ(s.Seek(3, TSeekOrigin::soEnd), 7);
  EXPECT_EQ(s.Seek(-2, TSeekOrigin::soCurrent), 5);
  EXPECT_EQ(s.Seek(0, TSeekOrigin::soEnd), 10);
  EXPECT_EQ(s.GetSize(), 10);

  struct Bad {
    int64_t offset;
    TSeekOrigin origin;
  };
  const Bad bad[] = {{-1, TSeekOrigin::soBeginning}, {11, TSeekOrigin::soBeginning},
                     {-3, TSeekOrigin::soEnd},       {11, TSeekOrigin::soEnd},
                     {4, TSeekOrigin::soCurrent},    {int64_t{1} << 40, TSeekOrigin::soBeginning}};
  s.Seek(7, TSeekOrigin::soBeginning);
  for (const auto& b : bad) {
    EXPECT_THROW(s.Seek(b.offset, b.origin), EStreamError) << b.offset;
    EXPECT_EQ(s.Position(), 7);
  }
  EXPECT_RAISES_MESSAGE(s.SetPosition(12), EStreamError,
                        u"Stream position 12 is outside the content (0..10)");
}

TEST(FastStringStreamTest, MoveDataMovesTheTailForward) {
  TFastStringStream s(Digits());
  s.MoveData(8, 2, 2);
  EXPECT_EQ(Bytes(s), (std::vector<int>{0, 1, 8, 9, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(s.Position(), 10);

  TFastStringStream t(Digits());
  t.MoveData(1, 5, 3);  // a block moved towards the end; the last three bytes drop off
  EXPECT_EQ(Bytes(t), (std::vector<int>{0, 1, 2, 3, 4, 1, 2, 3, 5, 6}));

  TFastStringStream u(Digits());
  u.Seek(4, TSeekOrigin::soBeginning);
  u.MoveData(0, 0, 0);
  u.MoveData(3, 1, -2);
  EXPECT_EQ(u.DataAnsiString(), Digits());
  EXPECT_EQ(u.Position(), 4);

  const int32_t bad[][3] = {{-1, 2, 2}, {9, 2, 2},  {2, -1, 2},
                            {2, 9, 2},  {0, 0, 11}, {2147483647, 0, 2}};
  for (const auto& b : bad) {
    EXPECT_THROW(u.MoveData(b[0], b[1], b[2]), EStreamError) << b[0] << " " << b[1];
    EXPECT_EQ(u.DataAnsiString(), Digits());
  }
}

TEST(FastStringStreamTest, SaveAndLoadTakeTheWholeContent) {
  TFastStringStream s(Digits());
  TMemoryStream out;
  s.SaveToStream(out);  // the position stands at 0: the whole content all the same
  EXPECT_EQ(out.Bytes().size(), 10u);
  EXPECT_EQ(std::memcmp(out.Bytes().data(), Digits().data(), 10), 0);

  TFastStringStream empty;
  TMemoryStream none;
  empty.SaveToStream(none);
  EXPECT_EQ(none.GetSize(), 0);

  TFastStringStream in(RawByteString("old"));
  in.SetSizeDelta(100);
  out.Seek(4, TSeekOrigin::soBeginning);
  in.LoadFromStream(out);
  EXPECT_EQ(in.DataAnsiString(), Digits());
  EXPECT_EQ(in.Capacity(), 110);
  EXPECT_EQ(in.Position(), 0);

  in.LoadFromStream(none);
  EXPECT_EQ(in.Size(), 0);
  EXPECT_EQ(in.Capacity(), 100);

  TFastStringStream self(Digits());
  self.Seek(5, TSeekOrigin::soBeginning);
  self.LoadFromStream(self);
  EXPECT_EQ(self.DataAnsiString(), Digits());
  EXPECT_EQ(self.Position(), 0);
  self.Seek(0, TSeekOrigin::soEnd);
  self.SaveToStream(self);  // appends a copy of itself
  EXPECT_EQ(self.DataAnsiString(), Digits() + Digits());
}

// A source that promises more bytes than it delivers.
class ShortStream : public TStream {
 public:
  int64_t Read(void* buffer, int64_t count) override {
    int64_t n = count < 3 ? count : 3;
    std::memset(buffer, 1, static_cast<size_t>(n));
    return n;
  }
  int64_t Write(const void*, int64_t) override { return 0; }
  int64_t Seek(int64_t, TSeekOrigin) override { return 0; }
  int64_t GetSize() override { return 8; }
};

TEST(FastStringStreamTest, FailedLoadLeavesTheStreamAsItWas) {
  ShortStream source;
  TFastStringStream s(RawByteString("keep"));
  s.Seek(2, TSeekOrigin::soBeginning);
  EXPECT_THROW(s.LoadFromStream(source), EReadError);
  EXPECT_EQ(s.DataAnsiString(), "keep");
  EXPECT_EQ(s.Position(), 2);
  EXPECT_EQ(s.Capacity(), 2052);
}

TEST(FastStringStreamTest, SizeAndCapacityChanges) {
  TFastStringStream s(Digits());
  s.Seek(8, TSeekOrigin::soBeginning);
  s.SetSize(4);
  EXPECT_EQ(s.Size(), 4);
  EXPECT_EQ(s.Capacity(), 4 + 2048);
  EXPECT_EQ(s.Position(), 4);
  s.SetSize(6);  // the bytes that come back into the content are zero
  EXPECT_EQ(Bytes(s), (std::vector<int>{0, 1, 2, 3, 0, 0}));
  EXPECT_THROW(s.SetSize(-1), EStreamError);

  s.SetCapacity(3);  // below the content: the content is cut, never read beyond the buffer
  EXPECT_EQ(s.Capacity(), 3);
  EXPECT_EQ(s.Size(), 3);
  EXPECT_EQ(s.Position(), 3);
  EXPECT_EQ(s.DataAnsiString(), RawByteString("\x00\x01\x02", 3));
  s.SetCapacity(0);
  EXPECT_EQ(s.Memory(), nullptr);
  EXPECT_EQ(s.DataAnsiString(), "");
  EXPECT_THROW(s.SetCapacity(-1), EStreamError);

  EXPECT_THROW(s.SetSizeDelta(-1), EStreamError);
  s.SetSizeDelta(0);
  s.WriteAnsiString("xy");
  EXPECT_EQ(s.Capacity(), 2);
  EXPECT_EQ(s.DataAnsiString(), "xy");
}

TEST(FastStringStreamTest, DataWideStringDropsAnOddLastByte) {
  TFastStringStream s(RawByteString("a\0b\0c", 5));
  EXPECT_EQ(s.DataWideString(), u"ab");
}

TEST(FastStringStreamTest, WritingItsOwnBytesSurvivesGrowth) {
  TFastStringStream s(Digits());
  s.SetCapacity(10);
  s.Seek(0, TSeekOrigin::soEnd);
  s.Write(s.Memory() + 2, 4);  // the buffer moves while these bytes are copied
  EXPECT_EQ(Bytes(s), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 2, 3, 4, 5}));
  s.Seek(0, TSeekOrigin::soBeginning);
  s.Write(s.Memory() + 1, 4);  // overlapping copy inside the content
  EXPECT_EQ(Bytes(s), (std::vector<int>{1, 2, 3, 4, 4, 5, 6, 7, 8, 9, 2, 3, 4, 5}));
}

TEST(FastStringStreamTest, WorksAsAStream) {
  TMemoryStream source(TBytes{'a', 'b', 'c'});
  TFastStringStream s;
  EXPECT_EQ(s.CopyFrom(source, 0), 3);
  EXPECT_EQ(s.DataAnsiString(), "abc");
  s.SetPosition(1);
  char c = 0;
  s.ReadBuffer(&c, 1);
  EXPECT_EQ(c, 'b');
  EXPECT_THROW(s.ReadBuffer(&c, 5), EReadError);
}

}  // namespace
}  // namespace qz
