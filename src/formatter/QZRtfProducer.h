// The producer that writes RTF, the form in which the add-ins paste formatted citations,
// footnotes and bibliographies into the word processor. The document is 7-bit text:
//
//   "{\rtf1\ansi\ansicpg" <system ANSI code page> "\pard\plain"
//   font table   "{\fonttbl" ( "{\f" i "\fnil\fcharset" <charset> "\fprq2 " <name> ";}" )* "}"
//   colour table "{\colortbl;" ( "\red" R "\green" G "\blue" B ";" )* "}"
//   [ "{\cf" <index of the default colour> ]  body  "}"  [ "}" ]
//
// The body is what the writes appended: a paragraph "\par\pard\plain " followed by its indent,
// spacing and alignment words; a run "{" <font words> " " <encoded text> "}" (QZRtfMarkup);
// bookmarks "{\bkmkstart " name "}" and "{\bkmkend " name "}". Fonts and colours are numbered in
// order of first use and keep their numbers for the producer's life, across Clear.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "base/QZXBase.h"
#include "formatter/QZCustomProducer.h"
#include "foundation/app/Common.h"
#include "foundation/text/WideStrings.h"
#include "foundation/text/znFastStream.h"

namespace qz {

// Colours with red in the low byte, green in the second and blue in the third.
class TColorList {
 public:
  // Appends the colour and answers its index.
  int32_t Add(TColor AColor);
  // The index of the first entry of the colour, or -1.
  int32_t IndexOf(TColor AColor) const;
  // Removes the first entry of the colour and answers its index, or -1.
  int32_t Remove(TColor AColor);
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  // An index outside the list raises EListError.
  TColor Items(int32_t Index) const;
  void SetItems(int32_t Index, TColor AColor);

 private:
  void CheckIndex(int32_t Index) const;

  std::vector<TColor> FItems;
};

class TQZRtfProducer : public TQZCustomProducer {
 public:
  TQZRtfProducer() = default;
  static std::unique_ptr<TQZCustomProducer> Create();

  int32_t GetPosition() override { return FBuffer.Position(); }
  // The document so far, with the default colour (UseDefaultColor) added to the colour table
  // it writes; the producer itself does not change, so every call answers the same.
  WideString GetResult() override;
  void MoveData(int32_t AFrom, int32_t ATo, int32_t ABytes) override;
  // Empties the body and PureText (unless KeepPureText); the font and colour tables stay.
  void Clear() override;
  void WriteParagraph(const TQZStyleLayoutParagraph& AParagraph) override;
  // Writes the text as one run, or, for a plain-name font while the default fonts apply and a
  // local font is set, as runs that alternate between the default font and the local one
  // (characters above U+02AF are local). Markup that spans such runs carries over into each.
  void WriteText(const WideString& AText, const TQZStyleFont* AFont) override;

  TFastStringStream& Buffer() { return FBuffer; }
  TColorList& Colors() { return FColors; }
  const TWideStringList& Fonts() const { return FFonts; }
  // Every text WriteText received since Clear, as received.
  const WideString& PureText() const { return FPureText; }
  // Clear leaves PureText as it is: the web add-in host for WPS reads the plain text of
  // everything the producer wrote. False unless set.
  bool KeepPureText() const noexcept { return FKeepPureText; }
  void SetKeepPureText(bool Value) noexcept { FKeepPureText = Value; }
  const RawByteString& BookmarkName() const { return FBookmarkName; }

  TColor DefaultFontColor() const { return FDefaultFontColor; }
  // A new value also replaces the first colour of the table, when the table has one.
  void SetDefaultFontColor(TColor Value);
  const WideString& DefaultFontName() const { return FDefaultFontName; }
  // The translated "Plain Name" stands for "Times New Roman".
  void SetDefaultFontName(const WideString& Value);
  const WideString& DefaultFontNameLocal() const { return FDefaultFontNameLocal; }
  // The translated "Plain Name" stands for "宋体".
  void SetDefaultFontNameLocal(const WideString& Value);
  int32_t DefaultFontSizeRTF() const { return FDefaultFontSizeRTF; }
  // In half points; 0 stands for 20.
  void SetDefaultFontSizeRTF(int32_t Value);
  // Whether font names are written with Unicode escapes; "\", "{" and "}" are escaped always.
  bool EncodeFontNames() const { return FEncodeFontNames; }
  void SetEncodeFontNames(bool Value) { FEncodeFontNames = Value; }
  // A face whose character set is 0 takes the system character set.
  bool PreferDefaultCharset() const { return FPreferDefaultCharset; }
  void SetPreferDefaultCharset(bool Value) { FPreferDefaultCharset = Value; }
  bool UseColor() const { return FUseColor; }
  void SetUseColor(bool Value) { FUseColor = Value; }
  // The body is wrapped in a group of the default colour.
  bool UseDefaultColor() const { return FUseDefaultColor; }
  void SetUseDefaultColor(bool Value) { FUseDefaultColor = Value; }
  // Plain-name and plain-size runs take the default font name and size.
  bool UseDefaultFont() const { return FUseDefaultFont; }
  void SetUseDefaultFont(bool Value) { FUseDefaultFont = Value; }

 protected:
  // One run in one font; Local picks the local default font for a plain-name font. A text
  // known to hold no markup tag (HasRtfMarkup) is MarkupFree: its encoding holds none either.
  void WriteRun(WideStringView AText, const TQZStyleFont* AFont, bool Local,
                bool MarkupFree = false);
  // Writes the bytes at the buffer's position. The buffer grows by half its size at a time (the
  // stream on its own adds a fixed step), so a long document is not moved again and again.
  void WriteBytes(std::string_view Bytes);

  RawByteString FBookmarkName;

 private:
  // The font's number in the table, adding it when new; -1 for an empty name.
  int32_t FontIndex(const WideString& AName);
  void AppendFontTable(RawByteString& Out);
  void AppendColorTable(RawByteString& Out, const std::vector<TColor>& Colors) const;

  TFastStringStream FBuffer;
  TColorList FColors;
  TColor FDefaultFontColor = 0;
  WideString FDefaultFontName;
  WideString FDefaultFontNameLocal;
  int32_t FDefaultFontSizeRTF = 20;
  bool FEncodeFontNames = true;
  TWideStringList FFonts;
  bool FPreferDefaultCharset = false;
  WideString FPureText;
  bool FKeepPureText = false;
  bool FUseColor = true;
  bool FUseDefaultColor = false;
  bool FUseDefaultFont = false;
  // The numbers of the names as runs spelled them, sparing the table's comparison by locale.
  std::unordered_map<WideString, int32_t> FFontIndexes;
  // The last name asked for and its number: runs mostly repeat their font.
  WideString FLastFontName;
  int32_t FLastFontIndex = -1;
  // The numbers of the default fonts once asked for (a font keeps its number for the
  // producer's life); -1 until then, and again when the default changes.
  int32_t FDefaultFontIndex = -1;
  int32_t FDefaultFontIndexLocal = -1;
  // The run being written; kept to reuse its storage.
  RawByteString FRun;
};

// The RTF producer that marks text with bookmarks; one bookmark is open at a time.
class TQZRtfProducerEx : public TQZRtfProducer {
 public:
  static std::unique_ptr<TQZCustomProducer> Create();

  // Opens a bookmark of the name. A bookmark still open, or an empty name, raises the internal
  // error ("bookmark is not completed" for the first) and writes nothing.
  void BookmarkBegin(const RawByteString& ABookmarkName) override;
  // Closes the open bookmark; nothing when none is open.
  void BookmarkEnd() override;
};

}  // namespace qz
