// The text of one story of the stand-in word processor: UTF-16 code units, each with its
// character format, the paragraph format of a paragraph mark, and the object it belongs to (a
// field marker or a note reference). The text lies in blocks of about a thousand units summed in
// a Fenwick tree, so that finding a position, inserting and erasing cost the size of a block and
// the logarithm of the block count, never the length of the story.
//
// Live positions are anchors. An anchor remembers its block and its offset in it, so an edit
// moves only the anchors of the blocks it touches, and an anchor's position is one sum away.
// How an anchor follows an insertion exactly at its position depends on its kind:
//  - Char: it marks the character at its position, which the insertion pushes on: it moves.
//  - Start: the start of a range; it moves (the text goes before the range), unless its range
//    is collapsed there, in which case it stays (the text goes after the range).
//  - End and Point: they stay (the text goes after them).
// Text erased around an anchor moves it to the start of the erased text.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "base/QZXBase.h"

namespace qz::hosts::word {

// One code unit of a story with what belongs to it.
struct TWordCell {
  qz::WideChar Ch = 0;
  uint32_t Fmt = 0;   // character format: an index of the document's table
  uint32_t Para = 0;  // paragraph format of a paragraph mark (an index); 0 on other units
  uint32_t Obj = 0;   // the object the unit belongs to (a field's markers, a note's reference)
  friend bool operator==(const TWordCell&, const TWordCell&) = default;
};

// Units the text counts, so that the n-th of them is found without reading the text.
enum TWordSpecial : uint8_t { wsFieldBegin, wsFieldEnd, wsParagraph, wsPageBreak, wsSpecialCount };

inline constexpr qz::WideChar kWordFieldBegin = 0x13;
inline constexpr qz::WideChar kWordFieldSeparator = 0x14;
inline constexpr qz::WideChar kWordFieldEnd = 0x15;
inline constexpr qz::WideChar kWordNoteMark = 0x02;  // an automatically numbered note reference
inline constexpr qz::WideChar kWordParagraph = 0x0D;
inline constexpr qz::WideChar kWordLineBreak = 0x0B;
inline constexpr qz::WideChar kWordPageBreak = 0x0C;

class TWordText;
class TWordSpan;
struct TWordBlock;

enum class TWordAnchorKind : uint8_t { Char, Start, End, Point };

class TWordAnchor {
 public:
  TWordAnchor(TWordText& text, int32_t position, TWordAnchorKind kind);
  ~TWordAnchor();
  TWordAnchor(const TWordAnchor&) = delete;
  TWordAnchor& operator=(const TWordAnchor&) = delete;

  int32_t Position() const;
  // Moves the anchor to a position of its text (clamped into the text).
  void SetPosition(int32_t position);
  TWordText& Text() const noexcept { return *FText; }
  TWordAnchorKind Kind() const noexcept { return FKind; }
  // The range of a Start or End anchor.
  TWordSpan* Span() const noexcept { return FSpan; }

 private:
  friend class TWordText;
  friend class TWordSpan;

  TWordText* FText;
  TWordBlock* FBlock = nullptr;
  int32_t FOffset = 0;
  TWordAnchorKind FKind;
  TWordAnchor* FPartner = nullptr;  // a range's end, for its start
  TWordSpan* FSpan = nullptr;       // the range of a Start or End anchor
  TWordAnchor* FPrev = nullptr;
  TWordAnchor* FNext = nullptr;
};

// A live range of a text: two anchors that follow the edits by the rules above.
class TWordSpan {
 public:
  TWordSpan(TWordText& text, int32_t start, int32_t end);
  TWordSpan(const TWordSpan&) = delete;
  TWordSpan& operator=(const TWordSpan&) = delete;

  int32_t Start() const { return FStart.Position(); }
  int32_t End() const { return FEnd.Position(); }
  // Sets both ends, clamped into the text; an end before the start becomes the start.
  void Set(int32_t start, int32_t end);
  TWordText& Text() const noexcept { return FStart.Text(); }

  // What the range belongs to, when it is more than a range (a bookmark's record).
  void* Owner = nullptr;

 private:
  TWordAnchor FStart;
  TWordAnchor FEnd;
};

struct TWordBlock {
  std::vector<TWordCell> Cells;
  std::array<int32_t, wsSpecialCount> Specials{};
  TWordAnchor* Anchors = nullptr;
  size_t Index = 0;
};

class TWordText {
 public:
  TWordText();
  ~TWordText();
  TWordText(const TWordText&) = delete;
  TWordText& operator=(const TWordText&) = delete;

  int32_t Length() const noexcept { return FLength; }
  // Counts the changes of the units (insertions, erasures, modifications): what was read from
  // the text while the count stays the same still holds.
  uint64_t Edits() const noexcept { return FEdits; }
  // The unit at a position inside the text.
  const TWordCell& CellAt(int32_t position) const;
  qz::WideString Read(int32_t start, int32_t end) const;
  std::vector<TWordCell> ReadCells(int32_t start, int32_t end) const;

  // Inserts the units before the position (0..Length).
  void Insert(int32_t position, std::span<const TWordCell> cells);
  // Erases start..end (clamped into the text).
  void Erase(int32_t start, int32_t end);
  // Calls change(cell) on each unit of start..end; the unit's character must stay.
  template <class F>
  void Modify(int32_t start, int32_t end, F&& change);

  // How many units of the kind lie before the position.
  int32_t CountBefore(TWordSpecial kind, int32_t position) const;
  // The position of the n-th (from 0) unit of the kind; -1 when there are not so many.
  int32_t FindNth(TWordSpecial kind, int32_t n) const;

  // Calls visit(position, cell) on the units from the position on, block by block, until it
  // answers false or the text ends.
  template <class F>
  void Scan(int32_t position, F&& visit) const;

  // Calls visit(anchor) for every anchor in the blocks that hold start..end (and perhaps a few
  // more): the caller checks the positions.
  template <class F>
  void ForEachAnchorNear(int32_t start, int32_t end, F&& visit) const;

  // Reads units forwards from a position.
  class TCursor {
   public:
    TCursor(const TWordText& text, int32_t position);
    bool AtEnd() const noexcept { return FPosition >= FText.FLength; }
    int32_t Position() const noexcept { return FPosition; }
    const TWordCell& Cell() const { return FText.FBlocks[FBlock]->Cells[FOffset]; }
    void Next();

   private:
    const TWordText& FText;
    size_t FBlock;
    int32_t FOffset;
    int32_t FPosition;
  };

 private:
  friend class TWordAnchor;

  struct TLocation {
    size_t Block;
    int32_t Offset;
  };
  TLocation Locate(int32_t position) const;
  int32_t BlockStart(size_t block) const;
  void Link(TWordAnchor& anchor, TWordBlock& block, int32_t offset);
  static void Unlink(TWordAnchor& anchor);
  static void MoveAnchors(TWordBlock& from, TWordBlock& to, int32_t offset);
  static void Recount(TWordBlock& block);
  void SplitBlock(size_t block);
  void InsertBlocks(size_t block, int32_t offset, std::span<const TWordCell> cells);
  // Whether an anchor at the offset of an insertion moves past the inserted text.
  static bool MovesOnInsert(const TWordAnchor& anchor, const TWordBlock& block, int32_t offset);
  // Drops empty blocks and folds small ones into a neighbour around the given block.
  void Tidy(size_t around);
  void Rebuild();
  void Update(size_t block, const std::array<int32_t, wsSpecialCount + 1>& delta);
  // The units and special units of cells, and a change of a block by them (sign 1 added, -1
  // taken away) with its sums.
  static std::array<int32_t, wsSpecialCount + 1> Count(std::span<const TWordCell> cells);
  void Adjust(size_t block, std::array<int32_t, wsSpecialCount + 1> counts, int sign);
  void Refresh(size_t block);

  std::vector<std::unique_ptr<TWordBlock>> FBlocks;
  // Fenwick tree over the blocks: column 0 the units, then one column per special unit.
  std::vector<std::array<int32_t, wsSpecialCount + 1>> FTree;
  std::vector<std::array<int32_t, wsSpecialCount + 1>> FSums;  // each block's row as summed
  int32_t FLength = 0;
  uint64_t FEdits = 0;
};

// ----- templates ------------------------------------------------------------------------------

template <class F>
void TWordText::Modify(int32_t start, int32_t end, F&& change) {
  if (start < 0) start = 0;
  if (end > FLength) end = FLength;
  if (start >= end) return;
  ++FEdits;
  TLocation at = Locate(start);
  int32_t left = end - start;
  while (left > 0) {
    auto& cells = FBlocks[at.Block]->Cells;
    for (; at.Offset < static_cast<int32_t>(cells.size()) && left > 0; ++at.Offset, --left) {
      change(cells[at.Offset]);
    }
    ++at.Block;
    at.Offset = 0;
  }
}

template <class F>
void TWordText::Scan(int32_t position, F&& visit) const {
  if (position < 0) position = 0;
  if (position >= FLength) return;
  TLocation at = Locate(position);
  for (size_t b = at.Block; b < FBlocks.size(); ++b) {
    const auto& cells = FBlocks[b]->Cells;
    for (auto o = static_cast<size_t>(at.Offset); o < cells.size(); ++o, ++position) {
      if (!visit(position, cells[o])) return;
    }
    at.Offset = 0;
  }
}

template <class F>
void TWordText::ForEachAnchorNear(int32_t start, int32_t end, F&& visit) const {
  if (start < 0) start = 0;
  if (end > FLength) end = FLength;
  if (start > end) return;
  const size_t first = Locate(start).Block;
  const size_t last = Locate(end).Block;
  for (size_t b = first > 0 ? first - 1 : 0; b <= last && b < FBlocks.size(); ++b) {
    for (TWordAnchor* a = FBlocks[b]->Anchors; a != nullptr;) {
      TWordAnchor* next = a->FNext;
      visit(*a);
      a = next;
    }
  }
}

}  // namespace qz::hosts::word
