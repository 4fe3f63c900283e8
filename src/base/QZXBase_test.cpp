/*
 * Pins down the text, number and exception behaviour declared in the base header. Most tests walk
 * a table of inputs and expected results, so a new case is usually one more row. The two notifier
 * tests share process-wide state, the installed notifier and the static list it fills: each clears
 * the list, installs the notifier, raises, then removes the notifier before comparing.
 */
#include "base/QZXBase.h"

#include <gtest/gtest.h>

#include <thread>

#include <limits>
#include <string>
#include <vector>

#include "testsupport/ExpectRaises.h"

namespace qz {
namespace {

TEST(FormatTest, Directives) {
  // Format runs while the table is being built, so a row that raises ends the test before any
  // comparison. The int -1 is held as a 64-bit value, yet %x must give eight digits, not sixteen.
  // In "%*d" the first argument, 4, is the width and 3 the value.
  const std::vector<std::pair<WideString, const char16_t*>> cases = {
      {Format(u"%s: %s", {u"a", u"b"}), u"a: b"},
      {Format(u"%d%%", {42}), u"42%"},
      {Format(u"[%5d|%-5d]", {7, -7}), u"[    7|-7   ]"},
      {Format(u"%.3d", {5}), u"005"},
      {Format(u"%x %4X", {255, 10}), u"FF    A"},
      {Format(u"%x", {-1}), u"FFFFFFFF"},
      {Format(u"%1:s %0:s", {u"x", u"y"}), u"y x"},
      {Format(u"%.2f", {3.14159}), u"3.14"},
      {Format(u"%f", {2.0}), u"2.00"},
      {Format(u"%u", {4000000000u}), u"4000000000"},
      {Format(u"%*d", {4, 3}), u"   3"},
      {Format(u"%.2s", {u"abc"}), u"ab"},
  };
  for (const auto& [actual, expected] : cases) EXPECT_EQ(actual, WideString(expected));
}

TEST(FormatTest, BadDirectiveOrArgumentRaisesConvertError) {
  // The four ways to fail, in order: wrong kind of argument, too few arguments, a lone percent
  // sign, an unknown directive letter.
  EXPECT_THROW(Format(u"%d", {u"text"}), EConvertError);
  EXPECT_THROW(Format(u"%s %s", {u"one"}), EConvertError);
  EXPECT_THROW(Format(u"%", {}), EConvertError);
  EXPECT_THROW(Format(u"%q", {1}), EConvertError);
}

TEST(TextTest, TrimRemovesControlsAndBlanks) {
  EXPECT_EQ(Trim(u"\t a b \r\n"), u"a b");
  EXPECT_EQ(TrimLeft(u"  x "), u"x ");
  EXPECT_EQ(TrimRight(u"  x \x01"), u"  x");
  EXPECT_EQ(Trim(u"   "), u"");
  // Blank is what Trim leaves empty.
  for (const WideString& s : {WideString(), WideString(u" \t\r\n\x01 "), WideString(u" a "),
                              WideString(u"\u00A0"), WideString(u"\u3000")}) {
    // Compared with Trim itself rather than a fixed answer, so the two cannot drift apart. U+00A0
    // and U+3000 lie above U+0020 and so are not blank.
    EXPECT_EQ(IsBlank(s), Trim(s).empty()) << s.size();
  }
  EXPECT_EQ(Trim(u"\u00A0x\u00A0"), u"\u00A0x\u00A0");  // only units up to U+0020
}

TEST(TextTest, CaseFoldingIsAzOnly) {
  EXPECT_TRUE(SameText(u"Abc", u"aBC"));
  EXPECT_FALSE(SameText(u"\u00E9", u"\u00C9"));
  EXPECT_EQ(UpperCase(u"a\u00E9z"), u"A\u00E9Z");
  // Folding decides this one: C sorts before D, whereas by plain code units "a" (0x61) would come
  // after "A" (0x41).
  EXPECT_LT(CompareText(u"abc", u"ABD"), 0);
  EXPECT_EQ(CompareText(u"abc", u"ABC"), 0);
  EXPECT_GT(CompareStr(u"b", u"a"), 0);
  EXPECT_TRUE(StartsText(u"qz.", u"QZ.Ref"));
  EXPECT_TRUE(EndsText(u".DAT", u"x.dat"));
  EXPECT_EQ(StringReplaceAll(u"a--b--", u"--", u"+"), u"a+b+");
}

TEST(IntegerTest, ValCompatibleParsing) {
  struct Case {
    const char16_t* text;
    bool ok;
    int32_t value;
  };
  // Hexadecimal may fill all 32 bits, so $FFFFFFFF reads as -1, while decimal 2147483648 is one
  // past the maximum and fails. Leading blanks pass, a trailing one does not.
  const std::vector<Case> cases = {
      {u"0", true, 0},          {u"  12", true, 12},      {u"-12", true, -12},
      {u"+7", true, 7},         {u"$FF", true, 255},      {u"0x10", true, 16},
      {u"x1f", true, 31},       {u"2147483647", true, 2147483647},
      {u"-2147483648", true, std::numeric_limits<int32_t>::min()},
      {u"2147483648", false, 0}, {u"$FFFFFFFF", true, -1}, {u"12 ", false, 0},
      {u"", false, 0},          {u"-", false, 0},         {u"1a", false, 0},
      {u"$", false, 0},
  };
  for (const auto& c : cases) {
    int32_t v = 0;
    EXPECT_EQ(TryStrToInt(c.text, v), c.ok) << WideToAscii(c.text);
    if (c.ok) {
      EXPECT_EQ(v, c.value) << WideToAscii(c.text);
    }
  }
  // The lowest value has no positive counterpart in int64_t, so a conversion that simply negates
  // first would overflow.
  EXPECT_EQ(IntToStr(std::numeric_limits<int64_t>::min()), u"-9223372036854775808");
  EXPECT_EQ(StrToInt64(u"9223372036854775807"), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(StrToIntDef(u"zz", 5), 5);
  EXPECT_EQ(IntToHex(0xAB, 4), u"00AB");
  EXPECT_RAISES_MESSAGE(StrToInt(u"abc"), EConvertError, u"'abc' is not a valid integer value");
}

TEST(FloatTest, TextToFloatAndHalfEvenRounding) {
  struct Case {
    const char16_t* text;
    bool ok;
    double value;
  };
  // Unlike the integer parser, this one accepts trailing blanks and refuses hexadecimal.
  const std::vector<Case> cases = {
      {u"16", true, 16},     {u" 16.5 ", true, 16.5}, {u"-0.25", true, -0.25},
      {u"+3", true, 3},      {u".5", true, 0.5},      {u"5.", true, 5},
      {u"1e3", true, 1000},  {u"2E-1", true, 0.2},    {u"", false, 0},
      {u".", false, 0},      {u"1e", false, 0},       {u"16a", false, 0},
      {u"16,5", false, 0},   {u"0x10", false, 0},     {u"INF", false, 0},
      {u"NaN", false, 0},    {u"1e999", false, 0},    {u"- 1", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(WideToAscii(c.text));
    // No row expects -7, so any write to v on a failed parse shows up below.
    double v = -7;
    EXPECT_EQ(TryStrToFloat(c.text, v), c.ok);
    EXPECT_EQ(v, c.ok ? c.value : -7);  // untouched on failure
  }
  // Ties go to the even neighbour: 16.5 down to 16, 17.5 up to 18. For -0.5 a negative zero would
  // also pass, since it compares equal to 0.
  const std::vector<std::pair<double, double>> rounding = {
      {16.5, 16}, {17.5, 18}, {-0.5, 0}, {-1.5, -2}, {2.4999, 2}, {2.5001, 3}, {-2.6, -3}};
  for (const auto& [x, rounded] : rounding) {
    SCOPED_TRACE(x);
    EXPECT_EQ(RoundHalfEven(x), rounded);
  }
}

// The notifier is a plain function pointer that carries no state, hence the static list.
struct RaiseLog {
  static inline std::vector<std::string> Names;
  static void Notify(const Exception&, const char* className) { Names.push_back(className); }
};

TEST(ExceptionTest, NotifierHearsEveryRaiseButAborts) {
  RaiseLog::Names.clear();
  SetRaiseNotifier(&RaiseLog::Notify);
  try {
    throw EConvertError(u"bad");
  } catch (const Exception& e) {
    EXPECT_STREQ(e.ClassName(), "EConvertError");
    EXPECT_STREQ(e.what(), "bad");
  }
  // The macro passes Silent as false, yet the log must stay without ECancelled: silence has to
  // come from the EAbort base.
  QZ_DECLARE_EXCEPTION(ECancelled, EAbort);
  EXPECT_THROW(Abort(), EAbort);
  EXPECT_THROW(throw ECancelled(u"x"), EAbort);
  SetRaiseNotifier(nullptr);
  EXPECT_EQ(RaiseLog::Names, std::vector<std::string>{"EConvertError"});
}

// Raises on a thread with unreported raises are not heard; those of other threads are.
QZ_DECLARE_EXCEPTION(EBeside, Exception);
// Separate types for the raises that should be heard, so the logged names tell them apart from the
// muted EConvertError ones.
QZ_DECLARE_EXCEPTION(EForReal, Exception);

TEST(ExceptionTest, UnreportedRaisesAreThoseOfTheirOwnThread) {
  RaiseLog::Names.clear();
  SetRaiseNotifier(&RaiseLog::Notify);
  {
    const TUnreportedRaises unreported;
    EXPECT_THROW(throw EConvertError(u"ahead"), EConvertError);
    // Joining at once keeps the unlocked list from being used by two threads together.
    std::thread([] { EXPECT_THROW(throw EBeside(u"beside"), EBeside); }).join();
    {
      // The end of an inner guard must not lift the outer one, which the next raise checks.
      const TUnreportedRaises nested;
    }
    EXPECT_THROW(throw EConvertError(u"still ahead"), EConvertError);
  }
  EXPECT_THROW(throw EForReal(u"for real"), EForReal);
  SetRaiseNotifier(nullptr);
  EXPECT_EQ(RaiseLog::Names, (std::vector<std::string>{"EBeside", "EForReal"}));
}

TEST(ExceptionTest, InternalErrorMessages) {
  // A check without a text falls back to "Assertion failure" after the common prefix.
  EXPECT_RAISES_MESSAGE(QZ_CHECK(1 + 1 == 3), EAssertionFailed,
                        u"Internal error, please contact us: Assertion failure");
  EXPECT_RAISES_MESSAGE(QZ_CHECK_MSG(false, u"Index out of range"), EAssertionFailed,
                        u"Internal error, please contact us: Index out of range");
}

}  // namespace
}  // namespace qz
