#include "hosts/word/WordRtfReader.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <unordered_map>

#include "foundation/encoding/QZXIconv.h"

namespace qz::hosts::word {

using qz::WideChar;
using qz::WideString;

namespace {

// Groups nested deeper than this keep no state of their own.
constexpr size_t kMaxDepth = 512;
constexpr int32_t kMaxCustomMarkUnits = 10;

enum class TDest : uint8_t {
  Body,  // text goes to the target fragment
  Skip,  // nothing is kept
  FontTable,
  ColorTable,
  StyleSheet,
  DocVar,   // holds the name group and the value group
  Collect,  // text goes to the group's collector
  Field,    // a field's own group: text directly in it is dropped
  FieldInst,
  FieldResult,
  FileTable,
  ShapeInst,  // a shape: only its text box counts
  Upr,        // ANSI text with a Unicode twin in \ud: its own text is dropped
  Info,       // the document's information: its properties are collected
};

// What a collecting group's text becomes when the group closes.
enum class TCollect : uint8_t {
  None,
  BookmarkStart,
  BookmarkEnd,
  DataField,
  DocVarName,
  DocVarValue,
  FileName,
  Property,  // a built-in document property: the group's PropertyIndex
};

// The control words the reader knows, found by one probe of a small hash table: a paste of a
// long bibliography reads hundreds of thousands of them.
enum class TKey : uint8_t {
  None,
  Destination,
  Sect,
  Par,
  Tab,
  Line,
  Page,
  U,
  Uc,
  EmDash,
  EnDash,
  Bullet,
  LQuote,
  RQuote,
  LDblQuote,
  RDblQuote,
  EmSpace,
  EnSpace,
  QmSpace,
  Chftn,
  AnsiCpg,
  Ansi,
  Deff,
  DefTab,
  Plain,
  F,
  FCharset,
  Fs,
  Cf,
  B,
  I,
  Ul,
  UlNone,
  Strike,
  SCaps,
  Super,
  Sub,
  NoSuperSub,
  V,
  Pard,
  S,
  Li,
  Fi,
  Sb,
  Sa,
  Sl,
  SlMult,
  Ql,
  Qc,
  Qr,
  Qj,
  Tx,
  Red,
  Green,
  Blue,
  Fid,
  Subdocument,
};

struct TKeyEntry {
  std::string_view Name;
  TKey Key;
};

constexpr TKeyEntry kKeys[] = {
    {"fonttbl", TKey::Destination},
    {"colortbl", TKey::Destination},
    {"stylesheet", TKey::Destination},
    {"docvar", TKey::Destination},
    {"field", TKey::Destination},
    {"fldinst", TKey::Destination},
    {"fldrslt", TKey::Destination},
    {"datafield", TKey::Destination},
    {"bkmkstart", TKey::Destination},
    {"bkmkend", TKey::Destination},
    {"footnote", TKey::Destination},
    {"shp", TKey::Destination},
    {"shpinst", TKey::Destination},
    {"shptxt", TKey::Destination},
    {"filetbl", TKey::Destination},
    {"file", TKey::Destination},
    {"upr", TKey::Destination},
    {"ud", TKey::Destination},
    {"info", TKey::Destination},
    {"header", TKey::Destination},
    {"headerl", TKey::Destination},
    {"headerr", TKey::Destination},
    {"headerf", TKey::Destination},
    {"footer", TKey::Destination},
    {"footerl", TKey::Destination},
    {"footerr", TKey::Destination},
    {"footerf", TKey::Destination},
    {"pict", TKey::Destination},
    {"object", TKey::Destination},
    {"listtable", TKey::Destination},
    {"listoverridetable", TKey::Destination},
    {"rsidtbl", TKey::Destination},
    {"revtbl", TKey::Destination},
    {"pntext", TKey::Destination},
    {"pntxta", TKey::Destination},
    {"pntxtb", TKey::Destination},
    {"listtext", TKey::Destination},
    {"xe", TKey::Destination},
    {"tc", TKey::Destination},
    {"txe", TKey::Destination},
    {"ftnsep", TKey::Destination},
    {"ftnsepc", TKey::Destination},
    {"ftncn", TKey::Destination},
    {"aftnsep", TKey::Destination},
    {"aftnsepc", TKey::Destination},
    {"aftncn", TKey::Destination},
    {"annotation", TKey::Destination},
    {"atnid", TKey::Destination},
    {"atnauthor", TKey::Destination},
    {"template", TKey::Destination},
    {"nonshppict", TKey::Destination},
    {"shppict", TKey::Destination},
    {"shprslt", TKey::Destination},
    {"sp", TKey::Destination},
    {"themedata", TKey::Destination},
    {"colorschememapping", TKey::Destination},
    {"latentstyles", TKey::Destination},
    {"datastore", TKey::Destination},
    {"generator", TKey::Destination},
    {"mmathPr", TKey::Destination},
    {"pgdsctbl", TKey::Destination},
    {"userprops", TKey::Destination},
    {"xmlnstbl", TKey::Destination},
    {"fchars", TKey::Destination},
    {"lchars", TKey::Destination},
    {"objdata", TKey::Destination},
    {"result", TKey::Destination},
    {"do", TKey::Destination},
    {"private", TKey::Destination},
    {"comment", TKey::Destination},
    {"title", TKey::Destination},
    {"author", TKey::Destination},
    {"operator", TKey::Destination},
    {"keywords", TKey::Destination},
    {"subject", TKey::Destination},
    {"doccomm", TKey::Destination},
    {"company", TKey::Destination},
    {"sect", TKey::Sect},
    {"par", TKey::Par},
    {"row", TKey::Par},
    {"tab", TKey::Tab},
    {"cell", TKey::Tab},
    {"nestcell", TKey::Tab},
    {"line", TKey::Line},
    {"page", TKey::Page},
    {"u", TKey::U},
    {"uc", TKey::Uc},
    {"emdash", TKey::EmDash},
    {"endash", TKey::EnDash},
    {"bullet", TKey::Bullet},
    {"lquote", TKey::LQuote},
    {"rquote", TKey::RQuote},
    {"ldblquote", TKey::LDblQuote},
    {"rdblquote", TKey::RDblQuote},
    {"emspace", TKey::EmSpace},
    {"enspace", TKey::EnSpace},
    {"qmspace", TKey::QmSpace},
    {"chftn", TKey::Chftn},
    {"ansicpg", TKey::AnsiCpg},
    {"ansi", TKey::Ansi},
    {"deff", TKey::Deff},
    {"deftab", TKey::DefTab},
    {"plain", TKey::Plain},
    {"f", TKey::F},
    {"fcharset", TKey::FCharset},
    {"fs", TKey::Fs},
    {"cf", TKey::Cf},
    {"b", TKey::B},
    {"i", TKey::I},
    {"ul", TKey::Ul},
    {"uld", TKey::Ul},
    {"uldb", TKey::Ul},
    {"ulw", TKey::Ul},
    {"uldash", TKey::Ul},
    {"ulth", TKey::Ul},
    {"ulwave", TKey::Ul},
    {"ulnone", TKey::UlNone},
    {"strike", TKey::Strike},
    {"striked", TKey::Strike},
    {"scaps", TKey::SCaps},
    {"super", TKey::Super},
    {"sub", TKey::Sub},
    {"nosupersub", TKey::NoSuperSub},
    {"v", TKey::V},
    {"pard", TKey::Pard},
    {"s", TKey::S},
    {"li", TKey::Li},
    {"fi", TKey::Fi},
    {"sb", TKey::Sb},
    {"sa", TKey::Sa},
    {"sl", TKey::Sl},
    {"slmult", TKey::SlMult},
    {"ql", TKey::Ql},
    {"qc", TKey::Qc},
    {"qr", TKey::Qr},
    {"qj", TKey::Qj},
    {"tx", TKey::Tx},
    {"red", TKey::Red},
    {"green", TKey::Green},
    {"blue", TKey::Blue},
    {"fid", TKey::Fid},
    {"subdocument", TKey::Subdocument},
};

class TKeyTable {
 public:
  TKeyTable() {
    for (const TKeyEntry& entry : kKeys) {
      size_t slot = Hash(entry.Name) & kMask;
      while (FSlots[slot].Key != TKey::None) slot = (slot + 1) & kMask;
      FSlots[slot] = entry;
    }
  }
  TKey Find(std::string_view name) const noexcept {
    for (size_t slot = Hash(name) & kMask;; slot = (slot + 1) & kMask) {
      const TKeyEntry& entry = FSlots[slot];
      if (entry.Key == TKey::None) return TKey::None;
      if (Same(entry.Name, name)) return entry.Key;
    }
  }

 private:
  static constexpr size_t kSize = 512;  // a power of two, well above the number of words
  static constexpr size_t kMask = kSize - 1;
  static_assert(std::size(kKeys) < kSize / 2);
  // Words are a few letters: compared in place rather than through a library call.
  static bool Same(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      if (a[i] != b[i]) return false;
    }
    return true;
  }
  static size_t Hash(std::string_view name) noexcept {
    uint32_t h = 2166136261u;
    for (const char c : name) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
    return h ^ (h >> 15);
  }
  std::array<TKeyEntry, kSize> FSlots{};
};

TKey KeyOf(std::string_view name) {
  static const TKeyTable table;
  return table.Find(name);
}

struct TCharState {
  int32_t Font = -1;  // -1: the default font
  int32_t Size = 24;
  int32_t Color = 0;  // index of the colour table; 0 automatic
  uint16_t Flags = 0;
  friend bool operator==(const TCharState&, const TCharState&) = default;
};

// The words that set a character format alike wherever text is read; false for any other word.
bool ApplyCharWord(TKey Key, bool HasParam, int32_t Param, TCharState& Ch) {
  const bool on = !HasParam || Param != 0;
  auto flag = [&](uint16_t f) { Ch.Flags = on ? (Ch.Flags | f) : (Ch.Flags & ~f); };
  switch (Key) {
    case TKey::Fs:
      if (HasParam) Ch.Size = std::clamp(Param, 1, 3276);
      break;
    case TKey::Cf:
      if (HasParam) Ch.Color = Param;
      break;
    case TKey::B:
      flag(TWordCharFormat::Bold);
      break;
    case TKey::I:
      flag(TWordCharFormat::Italic);
      break;
    case TKey::Ul:
      flag(TWordCharFormat::Underline);
      break;
    case TKey::UlNone:
      Ch.Flags &= ~TWordCharFormat::Underline;
      break;
    case TKey::Strike:
      flag(TWordCharFormat::Strike);
      break;
    case TKey::SCaps:
      flag(TWordCharFormat::SmallCaps);
      break;
    case TKey::Super:
      Ch.Flags = (Ch.Flags & ~TWordCharFormat::Subscript) | TWordCharFormat::Superscript;
      break;
    case TKey::Sub:
      Ch.Flags = (Ch.Flags & ~TWordCharFormat::Superscript) | TWordCharFormat::Subscript;
      break;
    case TKey::NoSuperSub:
      Ch.Flags &= ~(TWordCharFormat::Superscript | TWordCharFormat::Subscript);
      break;
    case TKey::V:
      flag(TWordCharFormat::Hidden);
      break;
    default:
      return false;
  }
  return true;
}

struct TGroup {
  TDest Dest = TDest::Body;
  TCollect Collects = TCollect::None;
  TCharState Char;
  // The paragraph format in force: a slot of the reader's formats, shared with the parent until
  // the group changes it (OwnsPara), so that opening a group copies no format.
  uint32_t ParaSlot = 0;
  bool OwnsPara = false;
  int32_t Uc = 1;
  bool Star = false;  // \* seen in this group
  TWordFragment* Target = nullptr;
  size_t TextStart = 0;    // the target's size when the group opened
  int32_t OwnsField = -1;  // index of the open field this group made
  int32_t OwnsNote = -1;   // object index (from 1) of the note whose text this group holds
  TWordFragment* NoteOwner = nullptr;  // the fragment that holds that note
  bool OwnsFrame = false;
  bool OwnsHeader = false;  // the group holds a header's or footer's text
  int32_t Collector = -1;  // index of the collector this group writes to
  bool OwnsCollector = false;
  int32_t FileId = 0;  // \fid inside a file-table entry
  int32_t PropertyIndex = 0;  // from 0
};

// A control word as read: its name (at most 32 letters count) and its parameter.
struct TControlWord {
  std::string_view Name;
  bool HasParam = false;
  int32_t Param = 0;
};

// Reads the control word whose first letter stands at pos; pos ends after it and the space that
// ends it.
TControlWord ReadControlWord(std::string_view in, size_t& pos) {
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  TControlWord word;
  const size_t start = pos;
  while (pos < in.size() && letter(in[pos])) ++pos;
  word.Name = in.substr(start, std::min<size_t>(pos - start, 32));
  bool negative = false;
  int64_t value = 0;
  if (pos < in.size() && in[pos] == '-' && pos + 1 < in.size() && digit(in[pos + 1])) {
    negative = true;
    ++pos;
  }
  while (pos < in.size() && digit(in[pos])) {
    word.HasParam = true;
    if (value < std::numeric_limits<int32_t>::max()) value = value * 10 + (in[pos] - '0');
    ++pos;
  }
  if (pos < in.size() && in[pos] == ' ') ++pos;
  value = std::min<int64_t>(value, std::numeric_limits<int32_t>::max());
  word.Param = static_cast<int32_t>(negative ? -value : value);
  return word;
}

struct TOpenField {
  TWordFragment* Target;
  uint32_t Object;  // from 1
  bool Separated = false;
  size_t Begin;  // index of the begin marker in the target
};

class TReader {
 public:
  TReader(std::string_view rtf, TWordFormats& formats, TWordRtfMode mode, int32_t codePage)
      : FIn(rtf), FFormats(formats), FMode(mode), FCodePage(codePage) {}

  TWordRtfContent Read();

 private:
  // ----- input
  void ControlWord();
  void ControlSymbol();
  void Word(std::string_view name, bool hasParam, int32_t param);
  void Destination(std::string_view name);
  void OpenGroup();
  void CloseGroup();
  void EndGroup(TGroup& group);

  // Reads a group of character formatting and printable ASCII text alone, "{\\f0\\fs20\\cf1
  // text}", as the formatter writes every run of a bibliography: the same as opening the group,
  // reading its words and its text and closing it would do, without the group's state made and
  // dropped. False, with nothing read, for any other group.
  bool RunGroup();
  // Reads a bookmark's start or end, "{\\bkmkstart name}" or "{\\*\\bkmkend name}" with a name of
  // printable ASCII, as the formatter writes one around every entry of a bibliography: what the
  // group would leave behind, without its state and collector made and dropped. False, with
  // nothing read, for any other group.
  bool BookmarkGroup();
  // Whether a group opening here, in a destination whose text is kept, may be read at once.
  bool GroupReadAtOnce() const;
  // A bookmark of that name (trimmed) begins or ends here in the target's text.
  void MarkBookmark(bool start, const WideString& name, TWordFragment* target);

  // ----- text
  // Reads a run of printable ASCII text into a text destination at once, as Byte would unit by
  // unit; false (nothing read) where the next byte needs Byte's care.
  bool PlainRun();
  void Byte(uint8_t byte);
  // Decodes the bytes held; called at every group and control word, mostly with none held.
  void FlushBytes() {
    FNeedTrail = false;
    if (!FBytes.empty()) DecodeBytes();
  }
  void DecodeBytes();
  void Text(WideChar c);
  void Emit(WideChar c, uint32_t obj = 0);
  void Paragraph();
  bool Skipping() const;
  bool Consume();  // one unit of a \u fallback; true when it is skipped

  TGroup& Top() { return FStack.back(); }
  uint32_t CharFormat() { return FormatOf(Top().Char); }
  uint32_t FormatOf(const TCharState& state);
  uint32_t ParaFormat() { return ParaIndexOf(Top()); }
  const TWordParaFormat& ParaOf(const TGroup& group) const { return FParas[group.ParaSlot]; }
  // The group's own paragraph format, to change.
  TWordParaFormat& EditPara(TGroup& group);
  // The format's index in the table (kept per slot until the slot changes).
  uint32_t ParaIndexOf(const TGroup& group);
  WideString FontName(int32_t font) const;
  // The code page bytes are read with where they stand: that of the font's character set (the
  // font of the table entry being read, or the text's font), else the document's.
  int32_t BytesCodePage() const;
  int32_t ColorValue(int32_t index) const;
  int32_t StartCollector();
  bool NotesAllowed(const TWordFragment* target) const { return target == &FContent.Main; }
  // Whether text of the target goes into a field's code: the code of the field open in it, or
  // the result of a field nested (at any depth) in the code of another.
  bool InCode(const TWordFragment* target) const;
  void CloseFrame(TGroup& group);
  void CloseFields(size_t keep);

  std::string_view FIn;
  size_t FPos = 0;
  TWordFormats& FFormats;
  TWordRtfMode FMode;
  int32_t FCodePage;
  bool FDone = false;

  TWordRtfContent FContent;
  std::vector<TGroup> FStack;
  std::vector<TWordParaFormat> FParas{TWordParaFormat{}};  // slot 0: the default
  std::vector<int64_t> FParaIndexes{-1};                   // -1: not looked up since changed
  size_t FOverflow = 0;  // groups opened past kMaxDepth and not yet closed
  int32_t FSkipUnits = 0;

  std::string FBytes;  // code-page bytes not yet decoded
  bool FNeedTrail = false;

  int32_t FDefaultFont = 0;
  std::map<int32_t, WideString> FFonts;
  std::map<int32_t, int32_t> FFontCodePages;  // of the fonts whose character set has its own
  int32_t FFontNumber = 0;
  WideString FFontName;
  std::vector<int32_t> FColors{-1};
  int32_t FRed = 0, FGreen = 0, FBlue = 0;
  bool FColorSet = false;
  bool FColorTableStarted = false;

  std::vector<WideString> FCollectors;
  std::vector<TOpenField> FFields;
  struct TOpenBookmark {
    TWordFragment* Target;
    int32_t Start;
  };
  std::map<WideString, TOpenBookmark> FBookmarks;
  std::pair<WideString, WideString> FDocVar;
  int32_t FDocVarParts = 0;
  std::map<int32_t, WideString> FFiles;
  WideString FStyleName;
  bool FStyleOpen = false;
  int32_t FStyleNumber = 0;                   // \sN of the style-sheet entry being read
  std::map<int32_t, WideString> FStyleNames;  // by number; "Normal" as empty
  // The header and footer of the section being read.
  std::unique_ptr<TWordFragment> FHeader;
  std::unique_ptr<TWordFragment> FFooter;
  void AddStyle(const WideString& name, const TCharState& state);
  void SectionBreak();
  size_t FFontTableDepth = 0;   // the depth of the font table's group
  size_t FStyleSheetDepth = 0;  // the depth of the style sheet's group

  // The formats of the character states met last: a bibliography's runs take turns among a
  // few. A format's index depends on the font and colour tables too: a change to either (or to
  // the default font) forgets them.
  struct TFormatMemo {
    TCharState State;
    uint32_t Format = 0;
  };
  static constexpr size_t kFormatMemos = 8;
  std::array<TFormatMemo, kFormatMemos> FFormatMemos{};
  size_t FFormatMemoCount = 0;
  size_t FFormatMemoNext = 0;
  void ForgetFormats() noexcept { FFormatMemoCount = 0; }
  // The formatting words that open run groups, as their text, with the state they found and the
  // one they left: the same words on the same state leave the same state, whatever follows a
  // word's closing space.
  struct TWordsMemo {
    std::string_view Words;
    TCharState From;
    TCharState To;
  };
  static constexpr size_t kWordsMemos = 4;
  std::array<TWordsMemo, kWordsMemos> FWordsMemos{};
  size_t FWordsMemoCount = 0;
  size_t FWordsMemoNext = 0;
  bool FFinalSet = false;
};

// Printable ASCII but the braces and the backslash: text a run takes as it is. Looked up in a
// table, as every unit of a long paste is.
constexpr std::array<bool, 256> kPlainBytes = [] {
  std::array<bool, 256> table{};
  for (int c = 0x20; c < 0x7F; ++c) {
    table[static_cast<size_t>(c)] = c != '{' && c != '}' && c != '\\';
  }
  return table;
}();
bool IsPlainByte(char c) { return kPlainBytes[static_cast<uint8_t>(c)]; }

// Whether b begins with the bytes of a: the opening words of a run, a dozen bytes or so, compared
// in place eight at a time (a call to the library's compare costs more than the compare).
bool StartsWith(std::string_view b, std::string_view a) noexcept {
  if (b.size() < a.size()) return false;
  size_t k = 0;
  for (; k + 8 <= a.size(); k += 8) {
    uint64_t x = 0;
    uint64_t y = 0;
    std::memcpy(&x, a.data() + k, 8);
    std::memcpy(&y, b.data() + k, 8);
    if (x != y) return false;
  }
  for (; k < a.size(); ++k) {
    if (a[k] != b[k]) return false;
  }
  return true;
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsLeadByte(int32_t codePage, uint8_t b) {
  switch (codePage) {
    case 932:
      return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    case 936:
    case 949:
    case 950:
      return b >= 0x81 && b <= 0xFE;
    default:
      return false;
  }
}

bool CodePageReadable(int32_t codePage) {
  // Asked at every paste (the header's \ansicpg): a code page's answer never changes.
  thread_local std::unordered_map<int32_t, bool> known;
  const auto it = known.find(codePage);
  if (it != known.end()) return it->second;
  const char probe = 'A';
  const bool readable = !qz::CodePageToWide(&probe, 1, codePage).empty();
  if (known.size() < 256) known.emplace(codePage, readable);
  return readable;
}

// The code page of a font's character set (\fcharset), or 0 where its bytes are the document's
// own (ANSI, default, symbol and the rest).
int32_t CodePageOfCharset(int32_t charset) {
  switch (charset) {
    case 77:
      return 10000;  // Macintosh Roman
    case 128:
      return 932;  // Shift JIS
    case 129:
      return 949;  // Hangul
    case 134:
      return 936;  // GB 2312
    case 136:
      return 950;  // Big5
    case 161:
      return 1253;  // Greek
    case 162:
      return 1254;  // Turkish
    case 163:
      return 1258;  // Vietnamese
    case 177:
      return 1255;  // Hebrew
    case 178:
      return 1256;  // Arabic
    case 186:
      return 1257;  // Baltic
    case 204:
      return 1251;  // Cyrillic
    case 222:
      return 874;  // Thai
    case 238:
      return 1250;  // Central European
    default:
      return 0;
  }
}

TWordRtfContent TReader::Read() {
  if (!CodePageReadable(FCodePage)) FCodePage = 1252;
  // A document's text takes a unit for every two or three bytes of its RTF, and so does a
  // formatted bibliography pasted whole.
  FContent.Main.Cells.reserve(FIn.size() / 2);
  TGroup base;
  base.Target = &FContent.Main;
  FStack.push_back(base);
  while (FPos < FIn.size() && !FDone) {
    const char c = FIn[FPos];
    if (c == '{') {
      if (RunGroup() || BookmarkGroup()) continue;
      ++FPos;
      OpenGroup();
    } else if (c == '}') {
      ++FPos;
      CloseGroup();
    } else if (c == '\\') {
      ++FPos;
      if (FPos >= FIn.size()) break;
      if (IsLetter(FIn[FPos])) {
        ControlWord();
      } else {
        ControlSymbol();
      }
    } else if (PlainRun()) {
      continue;
    } else {
      ++FPos;
      const auto byte = static_cast<uint8_t>(c);
      if (byte == '\r' || byte == '\n') continue;
      if (byte < 0x20) continue;
      if (Consume()) continue;
      Byte(byte);
    }
  }
  // Whatever is left open is closed, so that fields and notes end: the groups, and what the
  // outermost level began (RTF that is no group at all).
  FlushBytes();
  FOverflow = 0;
  while (FStack.size() > 1) CloseGroup();
  EndGroup(FStack.front());
  CloseFields(0);
  if (!FFinalSet) {
    FContent.Main.FinalPara = ParaFormat();
    FContent.Main.FinalFmt = CharFormat();
  }
  FContent.Header = std::move(FHeader);
  FContent.Footer = std::move(FFooter);
  return std::move(FContent);
}

// ----- groups ---------------------------------------------------------------------------------

void TReader::OpenGroup() {
  FlushBytes();
  FSkipUnits = 0;
  if (FOverflow > 0 || FStack.size() >= kMaxDepth) {
    ++FOverflow;
    return;
  }
  // The new group starts as a copy of its parent, made in place.
  FStack.push_back(FStack.back());
  TGroup& group = FStack.back();
  group.Star = false;
  group.OwnsField = -1;
  group.OwnsNote = -1;
  group.OwnsFrame = false;
  group.OwnsHeader = false;
  group.OwnsCollector = false;
  group.OwnsPara = false;
  group.TextStart = group.Target ? group.Target->Cells.size() : 0;
  if (group.Dest == TDest::DocVar) {
    // The name, then the value.
    group.Collects = FDocVarParts == 0 ? TCollect::DocVarName : TCollect::DocVarValue;
    group.Dest = TDest::Collect;
    group.Collector = StartCollector();
    group.OwnsCollector = true;
  }
}

void TReader::CloseGroup() {
  FlushBytes();
  FSkipUnits = 0;
  if (FOverflow > 0) {
    --FOverflow;
    return;
  }
  if (FStack.size() <= 1) {
    FDone = true;
    return;
  }
  TGroup group = std::move(FStack.back());
  FStack.pop_back();
  EndGroup(group);
  if (FStack.size() == 1) {
    // The document's own group closed: what follows it is not the document's, and what was in
    // force at its end ends the last paragraph.
    FContent.Main.FinalPara = ParaIndexOf(group);
    FContent.Main.FinalFmt = FormatOf(group.Char);
    FFinalSet = true;
    FDone = true;
  }
  // Its own format goes with it: the groups inside it closed before it, with theirs.
  if (group.OwnsPara && group.ParaSlot + 1 == FParas.size()) {
    FParas.pop_back();
    FParaIndexes.pop_back();
  }
}

TWordParaFormat& TReader::EditPara(TGroup& group) {
  if (!group.OwnsPara) {
    FParas.push_back(FParas[group.ParaSlot]);
    FParaIndexes.push_back(-1);
    group.ParaSlot = static_cast<uint32_t>(FParas.size() - 1);
    group.OwnsPara = true;
  }
  FParaIndexes[group.ParaSlot] = -1;
  return FParas[group.ParaSlot];
}

uint32_t TReader::ParaIndexOf(const TGroup& group) {
  int64_t& index = FParaIndexes[group.ParaSlot];
  if (index < 0) index = FFormats.Para(FParas[group.ParaSlot]);
  return static_cast<uint32_t>(index);
}

void TReader::EndGroup(TGroup& group) {
  if (group.OwnsCollector && group.Collector >= 0 &&
      static_cast<size_t>(group.Collector) < FCollectors.size()) {
    WideString text = std::move(FCollectors[group.Collector]);
    FCollectors.resize(group.Collector);
    switch (group.Collects) {
      case TCollect::BookmarkStart:
      case TCollect::BookmarkEnd:
        MarkBookmark(group.Collects == TCollect::BookmarkStart, text, group.Target);
        break;
      case TCollect::DataField:
        if (!FFields.empty()) {
          std::string bytes;
          int high = -1;
          for (const WideChar c : text) {
            const int v = c < 0x80 ? HexValue(static_cast<char>(c)) : -1;
            if (v < 0) continue;
            if (high < 0) {
              high = v;
            } else {
              bytes += static_cast<char>(high * 16 + v);
              high = -1;
            }
          }
          const TOpenField& field = FFields.back();
          field.Target->Objects[field.Object - 1].Data =
              qz::CodePageToWide(bytes.data(), static_cast<int32_t>(bytes.size()), 1200);
        }
        break;
      case TCollect::DocVarName:
        FDocVar.first = std::move(text);
        ++FDocVarParts;
        break;
      case TCollect::DocVarValue:
        FDocVar.second = std::move(text);
        ++FDocVarParts;
        break;
      case TCollect::Property:
        if (FMode == TWordRtfMode::Document && group.PropertyIndex >= 0 &&
            group.PropertyIndex < TWordDocModel::kPropertyCount) {
          FContent.Properties[group.PropertyIndex] = std::move(text);
        }
        break;
      case TCollect::FileName: {
        WideString name = qz::Trim(text);
        if (!name.empty() && name.back() == u';') name.pop_back();
        FFiles[group.FileId] = name;
        break;
      }
      case TCollect::None:
        break;
    }
  }
  if (group.OwnsField >= 0) CloseFields(static_cast<size_t>(group.OwnsField));
  if (group.OwnsNote > 0 && group.NoteOwner) {
    // The note's text ends; where its own text begins is told by its mark and a blank.
    TWordFragment* owner = group.NoteOwner;
    if (static_cast<size_t>(group.OwnsNote) <= owner->Objects.size()) {
      TWordFragmentObject& note = owner->Objects[group.OwnsNote - 1];
      TWordFragment& body = *note.Body;
      body.FinalPara = ParaIndexOf(group);
      body.FinalFmt = FormatOf(group.Char);
      const WideString mark = note.Mark.empty() ? WideString(1, kWordNoteMark) : note.Mark;
      body.BodyOffset = WordNoteCopyLength(FFormats, mark, body.Cells);
    }
  }
  if (group.OwnsFrame) CloseFrame(group);
  if (group.OwnsHeader && group.Target) {
    // A header's last paragraph mark is the story's final mark.
    TWordFragment& header = *group.Target;
    if (!header.Cells.empty() && header.Cells.back().Ch == kWordParagraph &&
        header.Cells.back().Obj == 0) {
      header.FinalPara = header.Cells.back().Para;
      header.FinalFmt = header.Cells.back().Fmt;
      header.Cells.pop_back();
    } else {
      CloseFrame(group);
    }
  }
  if (group.Dest == TDest::DocVar && FDocVarParts >= 2 && FMode == TWordRtfMode::Document) {
    FContent.Variables.push_back(std::move(FDocVar));
  }
  if (group.Dest == TDest::DocVar) {
    FDocVar = {};
    FDocVarParts = 0;
  }
  const size_t closedDepth = FStack.size() + 1;
  if (group.Dest == TDest::FontTable && !FFontName.empty() &&
      (closedDepth == FFontTableDepth || closedDepth == FFontTableDepth + 1)) {
    WideString name = qz::Trim(FFontName);
    if (!name.empty()) FFonts[FFontNumber] = name;
    FFontName.clear();
    ForgetFormats();
  }
  if (group.Dest == TDest::StyleSheet && FStyleOpen && closedDepth == FStyleSheetDepth + 1) {
    // A style entry without its ";".
    AddStyle(qz::Trim(FStyleName), group.Char);
    FStyleName.clear();
    FStyleOpen = false;
  }
}

void TReader::AddStyle(const WideString& name, const TCharState& state) {
  if (!name.empty()) {
    FContent.Styles.push_back({name, FontName(state.Font), state.Size});
    FStyleNames[FStyleNumber] = qz::SameText(name, u"Normal") ? WideString() : name;
  }
  FStyleNumber = 0;  // an entry without \s is style 0
}

void TReader::SectionBreak() {
  TWordFragment& main = FContent.Main;
  if (main.Cells.empty() || main.Cells.back().Ch != kWordParagraph) Paragraph();
  TWordFragmentObject section;
  section.IsSection = true;
  section.Header = std::move(FHeader);
  section.Footer = std::move(FFooter);
  main.Objects.push_back(std::move(section));
  main.Cells.push_back({kWordSectionBreak, 0, 0, static_cast<uint32_t>(main.Objects.size())});
}

void TReader::CloseFields(size_t keep) {
  // The fields opened past the first keep end, the innermost first.
  while (FFields.size() > keep) {
    TOpenField field = FFields.back();
    FFields.pop_back();
    TWordFragment& target = *field.Target;
    target.Cells.push_back({kWordFieldEnd, CharFormat(), 0, field.Object});
    const size_t end = target.Cells.size() - 1;
    size_t codeEnd = end;
    for (size_t k = field.Begin + 1; k < end; ++k) {
      if (target.Cells[k].Obj == field.Object && target.Cells[k].Ch == kWordFieldSeparator) {
        codeEnd = k;
        break;
      }
    }
    WideString code;
    for (size_t k = field.Begin + 1; k < codeEnd; ++k) code += target.Cells[k].Ch;
    target.Objects[field.Object - 1].FieldType = FieldTypeOfCode(code);
  }
}

bool TReader::InCode(const TWordFragment* target) const {
  return std::any_of(FFields.begin(), FFields.end(), [&](const TOpenField& field) {
    return field.Target == target && !field.Separated;
  });
}

void TReader::CloseFrame(TGroup& group) {
  if (!group.Target) return;
  group.Target->FinalPara = ParaIndexOf(group);
  group.Target->FinalFmt = FormatOf(group.Char);
}

int32_t TReader::StartCollector() {
  FCollectors.emplace_back();
  return static_cast<int32_t>(FCollectors.size()) - 1;
}

// ----- control words --------------------------------------------------------------------------

void TReader::ControlWord() {
  FlushBytes();
  const auto [name, hasParam, param] = ReadControlWord(FIn, FPos);
  if (name == "bin") {
    // Binary data: its bytes are skipped, whatever they are.
    const size_t count = hasParam && param > 0 ? static_cast<size_t>(param) : 0;
    FPos += std::min(count, FIn.size() - FPos);
    return;
  }
  // A control word ends a \u fallback: only text and \' units are skipped.
  FSkipUnits = 0;
  if (FOverflow > 0) return;
  Word(name, hasParam, param);
}

void TReader::ControlSymbol() {
  const char s = FIn[FPos++];
  if (s == '\'') {
    if (FPos + 2 <= FIn.size()) {
      const int hi = HexValue(FIn[FPos]);
      const int lo = HexValue(FIn[FPos + 1]);
      if (hi >= 0 && lo >= 0) {
        FPos += 2;
        if (Consume()) return;
        Byte(static_cast<uint8_t>(hi * 16 + lo));
      }
    }
    return;
  }
  FlushBytes();
  FSkipUnits = 0;
  if (s == '*') {
    if (FOverflow == 0) Top().Star = true;
    return;
  }
  if (FOverflow > 0) return;
  switch (s) {
    case '\\':
    case '{':
    case '}':
      Text(static_cast<WideChar>(s));
      break;
    case '~':
      Text(0x00A0);
      break;
    case '-':
      Text(0x001F);
      break;
    case '_':
      Text(0x001E);
      break;
    case '\r':
    case '\n':
      Paragraph();
      break;
    default:
      break;  // \: \| and unknown symbols
  }
}

void TReader::Word(std::string_view name, bool hasParam, int32_t param) {
  TGroup& g = Top();
  const bool on = !hasParam || param != 0;
  // \* marks only the word right after it.
  const bool star = g.Star;
  g.Star = false;
  const TKey key = KeyOf(name);
  // Destinations first: they decide where the group's text goes.
  if (key == TKey::Destination) {
    Destination(name);
    return;
  }
  if (star) {
    // An unknown destination marked as ignorable.
    g.Dest = TDest::Skip;
    g.Target = nullptr;
    return;
  }
  if (g.Dest == TDest::Skip) return;

  TCharState& ch = g.Char;
  switch (key) {
    case TKey::Sect:
      if (FMode == TWordRtfMode::Document && g.Dest == TDest::Body &&
          g.Target == &FContent.Main && FFields.empty()) {
        FlushBytes();
        SectionBreak();
      } else {
        Paragraph();
      }
      break;
    case TKey::Par:
      Paragraph();
      break;
    case TKey::Tab:
      Text(u'\t');
      break;
    case TKey::Line:
      Text(kWordLineBreak);
      break;
    case TKey::Page:
      Text(kWordPageBreak);
      break;
    case TKey::U:
      if (hasParam) {
        const int32_t code = param < 0 ? param + 65536 : param;
        Text(code >= 0 && code <= 0xFFFF ? static_cast<WideChar>(code) : WideChar(0xFFFD));
        FSkipUnits = std::max(g.Uc, 0);
      }
      break;
    case TKey::Uc:
      g.Uc = std::clamp(hasParam ? param : 1, 0, 1 << 16);
      break;
    case TKey::EmDash:
      Text(0x2014);
      break;
    case TKey::EnDash:
      Text(0x2013);
      break;
    case TKey::Bullet:
      Text(0x2022);
      break;
    case TKey::LQuote:
      Text(0x2018);
      break;
    case TKey::RQuote:
      Text(0x2019);
      break;
    case TKey::LDblQuote:
      Text(0x201C);
      break;
    case TKey::RDblQuote:
      Text(0x201D);
      break;
    case TKey::EmSpace:
      Text(0x2003);
      break;
    case TKey::EnSpace:
      Text(0x2002);
      break;
    case TKey::QmSpace:
      Text(0x2005);
      break;
    case TKey::Chftn:
      // A note's mark: the reference a note after it takes, or the head of a note's text. A
      // field's code holds none.
      FlushBytes();
      if (g.Target && (g.Dest == TDest::Body || g.Dest == TDest::FieldResult) &&
          !InCode(g.Target)) {
        Emit(kWordNoteMark);
      }
      break;
    case TKey::AnsiCpg:
      if (hasParam) {
        FlushBytes();
        if (CodePageReadable(param)) FCodePage = param;
      }
      break;
    case TKey::Ansi:
      FlushBytes();
      FCodePage = 1252;
      break;
    case TKey::Deff:
      if (hasParam) {
        FDefaultFont = param;
        ForgetFormats();
      }
      break;
    case TKey::DefTab:
      if (hasParam && param > 0) FContent.DefaultTabStop = param;
      break;
    case TKey::Plain:
      ch = TCharState{};
      break;
    case TKey::F:
      if (!hasParam) break;
      if (g.Dest == TDest::FontTable) {
        if (!FFontName.empty()) {
          WideString fontName = qz::Trim(FFontName);
          if (!fontName.empty()) FFonts[FFontNumber] = fontName;
          FFontName.clear();
          ForgetFormats();
        }
        FFontNumber = param;
      } else {
        ch.Font = param;
      }
      break;
    case TKey::FCharset:
      if (hasParam && g.Dest == TDest::FontTable) {
        FlushBytes();
        const int32_t codePage = CodePageOfCharset(param);
        if (codePage != 0 && CodePageReadable(codePage)) {
          FFontCodePages[FFontNumber] = codePage;
        } else {
          FFontCodePages.erase(FFontNumber);
        }
      }
      break;
    case TKey::Fs:
    case TKey::Cf:
    case TKey::B:
    case TKey::I:
    case TKey::Ul:
    case TKey::UlNone:
    case TKey::Strike:
    case TKey::SCaps:
    case TKey::Super:
    case TKey::Sub:
    case TKey::NoSuperSub:
    case TKey::V:
      ApplyCharWord(key, hasParam, param, ch);
      break;
    case TKey::Pard:
      EditPara(g) = TWordParaFormat{};
      break;
    case TKey::S:
      if (!hasParam) break;
      if (g.Dest == TDest::StyleSheet) {
        FStyleNumber = param;
      } else if (FMode == TWordRtfMode::Document) {
        const auto it = FStyleNames.find(param);
        EditPara(g).Style = it != FStyleNames.end() ? it->second : WideString();
      }
      break;
    case TKey::Li:
      if (hasParam) EditPara(g).LeftIndent = param;
      break;
    case TKey::Fi:
      if (hasParam) EditPara(g).FirstLineIndent = param;
      break;
    case TKey::Sb:
      if (hasParam) EditPara(g).SpaceBefore = param;
      break;
    case TKey::Sa:
      if (hasParam) EditPara(g).SpaceAfter = param;
      break;
    case TKey::Sl:
      if (hasParam) EditPara(g).LineSpacing = param;
      break;
    case TKey::SlMult:
      EditPara(g).LineMultiple = on;
      break;
    case TKey::Ql:
      EditPara(g).Alignment = waLeft;
      break;
    case TKey::Qc:
      EditPara(g).Alignment = waCenter;
      break;
    case TKey::Qr:
      EditPara(g).Alignment = waRight;
      break;
    case TKey::Qj:
      EditPara(g).Alignment = waJustify;
      break;
    case TKey::Tx:
      if (hasParam) {
        // Tab stops stay in order and are kept once; a paragraph holds at most a few dozen.
        auto& tabs = EditPara(g).TabStops;
        const auto it = std::lower_bound(tabs.begin(), tabs.end(), param);
        if ((it == tabs.end() || *it != param) && tabs.size() < 64) tabs.insert(it, param);
      }
      break;
    case TKey::Red:
      if (hasParam) {
        FRed = std::clamp(param, 0, 255);
        FColorSet = true;
      }
      break;
    case TKey::Green:
      if (hasParam) {
        FGreen = std::clamp(param, 0, 255);
        FColorSet = true;
      }
      break;
    case TKey::Blue:
      if (hasParam) {
        FBlue = std::clamp(param, 0, 255);
        FColorSet = true;
      }
      break;
    case TKey::Fid:
      if (hasParam) g.FileId = param;
      break;
    case TKey::Subdocument:
      if (hasParam && FMode == TWordRtfMode::Document) {
        const auto it = FFiles.find(param);
        if (it != FFiles.end() && !it->second.empty()) FContent.Subdocuments.push_back(it->second);
      }
      break;
    case TKey::None:
    case TKey::Destination:
      break;
  }
}

void TReader::Destination(std::string_view name) {
  FlushBytes();
  TGroup& g = Top();
  if (g.Dest == TDest::Skip) return;
  auto skip = [&] {
    g.Dest = TDest::Skip;
    g.Target = nullptr;
  };
  auto collect = [&](TCollect kind) {
    g.Dest = TDest::Collect;
    g.Collects = kind;
    g.Collector = StartCollector();
    g.OwnsCollector = true;
  };
  const bool inText =
      g.Dest == TDest::Body || g.Dest == TDest::FieldInst || g.Dest == TDest::FieldResult;
  if (name == "fonttbl") {
    g.Dest = TDest::FontTable;
    g.Target = nullptr;
    FFontTableDepth = FStack.size();
  } else if (name == "colortbl") {
    g.Dest = TDest::ColorTable;
    g.Target = nullptr;
    FColors.assign(1, -1);
    ForgetFormats();
    FColorTableStarted = false;
    FColorSet = false;
  } else if (name == "stylesheet") {
    g.Dest = TDest::StyleSheet;
    g.Target = nullptr;
    FStyleSheetDepth = FStack.size();
  } else if (name == "docvar") {
    g.Dest = TDest::DocVar;
    g.Target = nullptr;
    FDocVar = {};
    FDocVarParts = 0;
  } else if (name == "field") {
    if (!inText || !g.Target) return skip();
    TWordFragment& target = *g.Target;
    target.Objects.emplace_back();
    const auto object = static_cast<uint32_t>(target.Objects.size());
    Emit(kWordFieldBegin, object);
    g.OwnsField = static_cast<int32_t>(FFields.size());
    FFields.push_back({&target, object, false, target.Cells.size() - 1});
    g.Dest = TDest::Field;
  } else if (name == "fldinst") {
    if (FFields.empty() || g.Dest != TDest::Field || FFields.back().Separated) return skip();
    g.Dest = TDest::FieldInst;
    g.Target = FFields.back().Target;
  } else if (name == "fldrslt") {
    if (FFields.empty() || g.Dest != TDest::Field) return skip();
    TOpenField& field = FFields.back();
    g.Target = field.Target;
    if (!field.Separated) {
      field.Separated = true;
      Emit(kWordFieldSeparator, field.Object);
    }
    g.Dest = TDest::FieldResult;
  } else if (name == "datafield") {
    if (FFields.empty() || g.Dest != TDest::FieldInst) return skip();
    collect(TCollect::DataField);
  } else if (name == "bkmkstart" || name == "bkmkend") {
    if (!inText || !g.Target) return skip();
    collect(name == "bkmkstart" ? TCollect::BookmarkStart : TCollect::BookmarkEnd);
  } else if (name == "footnote") {
    // Notes stand in the main text, a field's result included, never in a code, however deep
    // the field whose result holds them is nested in it.
    if (g.Dest == TDest::FieldInst || !inText || !NotesAllowed(g.Target) || InCode(g.Target)) {
      return skip();
    }
    TWordFragment& target = *g.Target;
    TWordFragmentObject note;
    note.IsNote = true;
    note.Body = std::make_unique<TWordFragment>();
    target.Objects.push_back(std::move(note));
    const auto object = static_cast<uint32_t>(target.Objects.size());
    TWordFragmentObject& made = target.Objects.back();
    // The reference: the automatic mark just written, or the custom mark written in the group
    // that holds the note, or else a new automatic mark.
    const TGroup& holder = FStack.size() >= 2 ? FStack[FStack.size() - 2] : FStack.front();
    if (!target.Cells.empty() && target.Cells.back().Ch == kWordNoteMark &&
        target.Cells.back().Obj == 0) {
      target.Cells.back().Obj = object;
    } else {
      const size_t from = holder.Target == &target ? holder.TextStart : target.Cells.size();
      const size_t count = target.Cells.size() - std::min(from, target.Cells.size());
      bool plain = count >= 1 && count <= kMaxCustomMarkUnits && FStack.size() > 2;
      for (size_t k = target.Cells.size() - count; plain && k < target.Cells.size(); ++k) {
        const TWordCell& cell = target.Cells[k];
        plain = cell.Obj == 0 && cell.Ch >= 0x20 && cell.Ch != kWordNoteMark;
      }
      if (plain) {
        for (size_t k = target.Cells.size() - count; k < target.Cells.size(); ++k) {
          target.Cells[k].Obj = object;
          made.Mark += target.Cells[k].Ch;
        }
      } else {
        Emit(kWordNoteMark, object);
      }
    }
    g.Dest = TDest::Body;
    g.Target = made.Body.get();
    g.OwnsNote = static_cast<int32_t>(object);
    g.NoteOwner = &target;
    EditPara(g) = TWordParaFormat{};
    g.Char = TCharState{};
  } else if (name == "shp") {
    if (FMode != TWordRtfMode::Document || g.Target != &FContent.Main) return skip();
    g.Dest = TDest::ShapeInst;
    g.Target = nullptr;
  } else if (name == "shpinst") {
    if (g.Dest != TDest::ShapeInst) return skip();
  } else if (name == "shptxt") {
    if (g.Dest != TDest::ShapeInst) return skip();
    FContent.Frames.push_back(std::make_unique<TWordFragment>());
    g.Dest = TDest::Body;
    g.Target = FContent.Frames.back().get();
    g.OwnsFrame = true;
    EditPara(g) = TWordParaFormat{};
  } else if (name == "filetbl") {
    g.Dest = TDest::FileTable;
    g.Target = nullptr;
  } else if (name == "file") {
    if (g.Dest != TDest::FileTable) return skip();
    collect(TCollect::FileName);
  } else if (name == "header" || name == "headerr" || name == "footer" || name == "footerr") {
    // A section's primary header or footer: only in the main text of a document, outside
    // fields; the later of two in one section holds.
    if (FMode != TWordRtfMode::Document || g.Dest != TDest::Body || g.Target != &FContent.Main ||
        !FFields.empty()) {
      return skip();
    }
    auto& part = name[0] == 'h' ? FHeader : FFooter;
    // Bookmarks begun in the header this one replaces end nowhere.
    std::erase_if(FBookmarks, [&](const auto& b) { return part && b.second.Target == part.get(); });
    part = std::make_unique<TWordFragment>();
    g.Target = part.get();
    g.OwnsHeader = true;
    EditPara(g) = TWordParaFormat{};
    g.Char = TCharState{};
  } else if (name == "info") {
    if (FMode != TWordRtfMode::Document) return skip();
    g.Dest = TDest::Info;
    g.Target = nullptr;
  } else if (name == "title" || name == "subject" || name == "author" || name == "keywords" ||
             name == "doccomm") {
    if (g.Dest != TDest::Info) return skip();
    static constexpr std::string_view kProperties[] = {"title", "subject", "author", "keywords",
                                                       "doccomm"};
    const int32_t index = static_cast<int32_t>(
        std::find(std::begin(kProperties), std::end(kProperties), name) - std::begin(kProperties));
    collect(TCollect::Property);
    g.PropertyIndex = index;
  } else if (name == "upr") {
    g.Dest = inText ? TDest::Upr : TDest::Skip;
  } else if (name == "ud") {
    if (g.Dest != TDest::Upr) return skip();
    g.Dest = TDest::Body;
  } else {
    skip();
  }
}

bool TReader::GroupReadAtOnce() const {
  // The group would be neither the document's own nor past the depth kept, and would open with
  // nothing waiting to be decoded, in a destination whose text is kept.
  if (FOverflow > 0 || FStack.size() < 2 || FStack.size() >= kMaxDepth || !FBytes.empty()) {
    return false;
  }
  const TGroup& parent = FStack.back();
  return parent.Target && (parent.Dest == TDest::Body || parent.Dest == TDest::FieldInst ||
                           parent.Dest == TDest::FieldResult);
}

bool TReader::BookmarkGroup() {
  if (!GroupReadAtOnce()) return false;
  size_t pos = FPos + 1;
  if (StartsWith(FIn.substr(pos), "\\*")) pos += 2;
  bool start = false;
  if (StartsWith(FIn.substr(pos), "\\bkmkstart ")) {
    start = true;
    pos += 11;
  } else if (StartsWith(FIn.substr(pos), "\\bkmkend ")) {
    pos += 9;
  } else {
    return false;
  }
  const size_t name = pos;
  while (pos < FIn.size() && IsPlainByte(FIn[pos])) ++pos;
  if (pos >= FIn.size() || FIn[pos] != '}') return false;
  // Read: what the bookmark's group leaves behind when it closes.
  FNeedTrail = false;
  FSkipUnits = 0;
  WideString text(FIn.begin() + static_cast<ptrdiff_t>(name),
                  FIn.begin() + static_cast<ptrdiff_t>(pos));
  MarkBookmark(start, text, FStack.back().Target);
  FPos = pos + 1;
  return true;
}

void TReader::MarkBookmark(bool start, const WideString& name, TWordFragment* target) {
  if (!target) return;
  const auto at = static_cast<int32_t>(target->Cells.size());
  if (start) {
    FBookmarks[qz::Trim(name)] = {target, at};
    return;
  }
  // An end closes the bookmark of its name begun in the same text.
  const auto it = FBookmarks.find(qz::Trim(name));
  if (it != FBookmarks.end() && it->second.Target == target) {
    target->Bookmarks.push_back({it->first, it->second.Start, at});
    FBookmarks.erase(it);
  }
}

bool TReader::RunGroup() {
  if (!GroupReadAtOnce()) return false;
  const TGroup& parent = FStack.back();
  TCharState ch = parent.Char;
  size_t pos = FPos + 1;
  for (size_t k = 0; k < FWordsMemoCount; ++k) {
    const TWordsMemo& memo = FWordsMemos[k];
    if (memo.From == ch && StartsWith(FIn.substr(pos), memo.Words)) {
      ch = memo.To;
      pos += memo.Words.size();
      break;
    }
  }
  const size_t wordsStart = pos;
  while (pos < FIn.size() && FIn[pos] == '\\') {
    if (pos + 1 >= FIn.size() || !IsLetter(FIn[pos + 1])) return false;
    ++pos;
    const auto [name, hasParam, param] = ReadControlWord(FIn, pos);
    const TKey key = KeyOf(name);
    // As Word does these in a text destination.
    switch (key) {
      case TKey::Plain:
        ch = TCharState{};
        break;
      case TKey::F:
        if (hasParam) ch.Font = param;
        break;
      default:
        // Anything but a character format is read word by word.
        if (!ApplyCharWord(key, hasParam, param, ch)) return false;
        break;
    }
  }
  if (pos > wordsStart && FIn[pos - 1] == ' ' && wordsStart == FPos + 1) {
    // Words that end with a word's closing space: nothing after them can lengthen their last.
    FWordsMemos[FWordsMemoNext] = {FIn.substr(wordsStart, pos - wordsStart), parent.Char, ch};
    FWordsMemoNext = (FWordsMemoNext + 1) % kWordsMemos;
    FWordsMemoCount = std::min(FWordsMemoCount + 1, kWordsMemos);
  }
  const size_t text = pos;
  while (pos < FIn.size() && IsPlainByte(FIn[pos])) ++pos;
  if (pos >= FIn.size() || FIn[pos] != '}') return false;
  // Read: what opening and closing the group leave behind.
  FNeedTrail = false;
  FSkipUnits = 0;
  if (pos > text) {
    const uint32_t format = FormatOf(ch);
    auto& cells = FStack.back().Target->Cells;
    const size_t at = cells.size();
    cells.resize(at + (pos - text));
    TWordCell* cell = cells.data() + at;
    for (size_t k = text; k < pos; ++k, ++cell) {
      *cell = {static_cast<WideChar>(FIn[k]), format, 0, 0};
    }
  }
  FPos = pos + 1;
  return true;
}

// ----- text -----------------------------------------------------------------------------------

bool TReader::Consume() {
  if (FSkipUnits <= 0) return false;
  --FSkipUnits;
  return true;
}

bool TReader::PlainRun() {
  if (FSkipUnits > 0 || !FBytes.empty()) return false;
  TGroup& g = Top();
  if (g.Dest == TDest::Collect) {
    // A bookmark's name and the like, as Text takes it unit by unit.
    if (g.Collector < 0 || static_cast<size_t>(g.Collector) >= FCollectors.size()) return false;
    size_t end = FPos;
    while (end < FIn.size() && IsPlainByte(FIn[end])) ++end;
    if (end == FPos) return false;
    FCollectors[g.Collector].append(FIn.begin() + static_cast<ptrdiff_t>(FPos),
                                    FIn.begin() + static_cast<ptrdiff_t>(end));
    FPos = end;
    return true;
  }
  if (!g.Target ||
      !(g.Dest == TDest::Body || g.Dest == TDest::FieldInst || g.Dest == TDest::FieldResult)) {
    return false;
  }
  size_t end = FPos;
  while (end < FIn.size() && IsPlainByte(FIn[end])) ++end;
  if (end == FPos) return false;
  const uint32_t format = CharFormat();
  auto& cells = g.Target->Cells;
  const size_t at = cells.size();
  cells.resize(at + (end - FPos));
  for (TWordCell* cell = cells.data() + at; FPos < end; ++FPos, ++cell) {
    *cell = {static_cast<WideChar>(FIn[FPos]), format, 0, 0};
  }
  return true;
}

void TReader::Byte(uint8_t byte) {
  if (byte < 0x80 && !FNeedTrail) {
    FlushBytes();
    Text(byte);
    return;
  }
  FBytes += static_cast<char>(byte);
  if (FNeedTrail) {
    FNeedTrail = false;
  } else if (IsLeadByte(BytesCodePage(), byte)) {
    FNeedTrail = true;
    return;
  }
  if (!FNeedTrail && FBytes.size() >= 256) FlushBytes();
}

void TReader::DecodeBytes() {
  const std::string bytes = std::move(FBytes);
  FBytes.clear();
  WideString text =
      qz::CodePageToWide(bytes.data(), static_cast<int32_t>(bytes.size()), BytesCodePage());
  for (const WideChar c : text) Text(c);
}

int32_t TReader::BytesCodePage() const {
  if (FFontCodePages.empty()) return FCodePage;
  const TGroup& g = FStack.back();
  int32_t font = g.Dest == TDest::FontTable ? FFontNumber : g.Char.Font;
  if (g.Dest != TDest::FontTable && (font < 0 || FFonts.find(font) == FFonts.end())) {
    font = FDefaultFont;  // as the font's name is found
  }
  const auto it = FFontCodePages.find(font);
  return it != FFontCodePages.end() ? it->second : FCodePage;
}

void TReader::Text(WideChar c) {
  TGroup& g = Top();
  switch (g.Dest) {
    case TDest::Body:
    case TDest::FieldInst:
    case TDest::FieldResult:
      if (c == kWordFieldBegin || c == kWordFieldSeparator || c == kWordFieldEnd ||
          c == kWordNoteMark) {
        return;  // only fields and notes make these
      }
      Emit(c);
      return;
    case TDest::Collect:
      if (g.Collector >= 0 && static_cast<size_t>(g.Collector) < FCollectors.size()) {
        FCollectors[g.Collector] += c;
      }
      return;
    case TDest::FontTable:
      if (c == u';') {
        WideString name = qz::Trim(FFontName);
        if (!name.empty()) FFonts[FFontNumber] = name;
        FFontName.clear();
        ForgetFormats();
      } else {
        FFontName += c;
      }
      return;
    case TDest::ColorTable:
      if (c == u';') {
        // Entries count from 0; an empty first entry is the automatic colour.
        const int32_t color = FColorSet ? (FRed | (FGreen << 8) | (FBlue << 16)) : -1;
        if (FColorTableStarted) {
          if (FColors.size() < 4096) FColors.push_back(color);
        } else {
          FColors[0] = color;
        }
        FColorTableStarted = true;
        ForgetFormats();
        FRed = FGreen = FBlue = 0;
        FColorSet = false;
      }
      return;
    case TDest::StyleSheet:
      if (FStack.size() > FStyleSheetDepth) {
        if (c == u';') {
          AddStyle(qz::Trim(FStyleName), g.Char);
          FStyleName.clear();
          FStyleOpen = false;
        } else {
          FStyleName += c;
          FStyleOpen = true;
        }
      }
      return;
    default:
      return;
  }
}

void TReader::Emit(WideChar c, uint32_t obj) {
  TWordFragment* target = Top().Target;
  if (!target) return;
  target->Cells.push_back({c, CharFormat(), 0, obj});
}

void TReader::Paragraph() {
  FlushBytes();
  TGroup& g = Top();
  if (!g.Target ||
      !(g.Dest == TDest::Body || g.Dest == TDest::FieldInst || g.Dest == TDest::FieldResult)) {
    return;
  }
  g.Target->Cells.push_back({kWordParagraph, CharFormat(), ParaFormat(), 0});
}

uint32_t TReader::FormatOf(const TCharState& s) {
  for (size_t k = 0; k < FFormatMemoCount; ++k) {
    if (FFormatMemos[k].State == s) return FFormatMemos[k].Format;
  }
  TWordCharFormat format;
  format.FontName = FontName(s.Font);
  format.Size = s.Size;
  format.Color = ColorValue(s.Color);
  format.Flags = s.Flags;
  const uint32_t index = FFormats.Char(format);
  FFormatMemos[FFormatMemoNext] = {s, index};
  FFormatMemoNext = (FFormatMemoNext + 1) % kFormatMemos;
  FFormatMemoCount = std::min(FFormatMemoCount + 1, kFormatMemos);
  return index;
}

WideString TReader::FontName(int32_t font) const {
  auto it = FFonts.find(font < 0 ? FDefaultFont : font);
  if (it == FFonts.end()) it = FFonts.find(FDefaultFont);
  return it == FFonts.end() ? WideString(kWordDefaultFont) : it->second;
}

int32_t TReader::ColorValue(int32_t index) const {
  return index >= 0 && static_cast<size_t>(index) < FColors.size() ? FColors[index] : -1;
}

}  // namespace

TWordRtfContent ReadWordRtf(std::string_view rtf, TWordFormats& formats, TWordRtfMode mode,
                            int32_t codePage) {
  return TReader(rtf, formats, mode, codePage).Read();
}

void ReadWordRtfDocument(std::string_view rtf, TWordDocModel& model, int32_t codePage) {
  TWordRtfContent content = ReadWordRtf(rtf, model.Formats(), TWordRtfMode::Document, codePage);
  auto fill = [&](TWordStory& story, TWordFragment& fragment) {
    const uint32_t para = fragment.FinalPara.value_or(0);
    const uint32_t fmt = fragment.FinalFmt;
    fragment.FinalPara.reset();
    model.Replace(story, 0, story.Text.Length() - 1, fragment);
    const int32_t mark = story.Text.Length() - 1;
    story.Text.Modify(mark, mark + 1, [&](TWordCell& c) {
      c.Para = para;
      c.Fmt = fmt;
    });
  };
  fill(model.Main(), content.Main);
  TWordSectionRec& last = model.SectionAt(model.SectionCount() - 1);
  if (content.Header) model.SetSectionStory(last, false, *content.Header);
  if (content.Footer) model.SetSectionStory(last, true, *content.Footer);
  model.Properties = content.Properties;
  for (auto& frame : content.Frames) fill(model.AddTextFrame(), *frame);
  for (const auto& [name, value] : content.Variables) {
    if (!name.empty()) model.SetVariable(name, value);
  }
  // A document knows its styles by name, without regard to case, and keeps the ones every
  // document has: a style the RTF names replaces the document's of that name where it stands,
  // the others follow in order (a name given twice, the later one holds).
  for (const TWordStyleDef& style : content.Styles) {
    const auto it = std::find_if(model.Styles.begin(), model.Styles.end(), [&](const auto& s) {
      return qz::SameText(s.Name, style.Name);
    });
    if (it != model.Styles.end()) {
      *it = style;
    } else {
      model.Styles.push_back(style);
    }
  }
  // A style named twice in different cases holds the later spelling, which its paragraphs take.
  model.CanonicalStyleNames();
  if (content.DefaultTabStop) model.DefaultTabStop = *content.DefaultTabStop;
  for (const auto& file : content.Subdocuments) model.Subdocuments.push_back({file, false});
}

}  // namespace qz::hosts::word
