// What a formatter writes its output through: paragraphs and text runs in style fonts, and
// bookmarks around text where the output supports them. Positions are byte offsets into the
// output written so far.
#pragma once

#include <cstdint>
#include <memory>

#include "base/QZXBase.h"
#include "model/QZStyleClasses.h"

namespace qz {

class TQZCustomProducer {
 public:
  TQZCustomProducer() = default;
  virtual ~TQZCustomProducer() = default;
  TQZCustomProducer(const TQZCustomProducer&) = delete;
  TQZCustomProducer& operator=(const TQZCustomProducer&) = delete;

  // The current write position.
  virtual int32_t GetPosition() = 0;
  // The finished document.
  virtual WideString GetResult() = 0;
  // Moves the ABytes bytes at AFrom to ATo, shifting what lay from ATo on up behind them.
  virtual void MoveData(int32_t AFrom, int32_t ATo, int32_t ABytes) = 0;
  // Starts a new document; what the producer keeps across documents is its own affair.
  virtual void Clear() = 0;
  // Bookmarks around text; a producer without them ignores both.
  virtual void BookmarkBegin(const RawByteString& ABookmarkName) {}
  virtual void BookmarkEnd() {}
  // Ends the paragraph before and sets the properties of the one that follows.
  virtual void WriteParagraph(const TQZStyleLayoutParagraph& AParagraph) = 0;
  // Appends a text run; without a font the run carries no font properties.
  virtual void WriteText(const WideString& AText, const TQZStyleFont* AFont) = 0;

  // Writes the run at the end and moves it to APos.
  void InsertText(int32_t APos, const WideString& AText, const TQZStyleFont* AFont);

  int32_t Position() { return GetPosition(); }
  WideString Result() { return GetResult(); }
};

// A kind of producer, as the add-ins name the one their editor accepts: makes a new producer
// with its defaults.
using TQZCustomProducerClass = std::unique_ptr<TQZCustomProducer> (*)();

}  // namespace qz
