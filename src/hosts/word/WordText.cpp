/*
 * Stores a story as a row of blocks of cells and keeps positions valid while the text is edited. A
 * Fenwick tree over the blocks sums their lengths and their special characters, so finding a
 * position, counting or searching skips whole blocks. Anchors hang in a linked list on their block
 * and store an offset within it, so an edit in one block leaves the anchors of others untouched.
 * Small edits adjust the sums in place; edits that change the row of blocks end in Rebuild, which
 * renumbers them. Anchors, sums and block indexes must agree again before an edit returns.
 */
#include "hosts/word/WordText.h"

#include <algorithm>
#include <limits>

namespace qz::hosts::word {

namespace {

// A block is split when it grows past kMaxBlock units, into pieces of kSplitBlock; one that
// shrinks below kMinBlock is folded into a neighbour.
constexpr int32_t kMaxBlock = 2048;
constexpr int32_t kSplitBlock = 1024;
constexpr int32_t kMinBlock = 128;

// The result indexes a block's Specials, and -1 marks an ordinary unit. In the summed arrays the
// same kind sits one slot higher, because slot 0 holds the length.
int SpecialOf(qz::WideChar c) noexcept {
  switch (c) {
    case kWordFieldBegin:
      return wsFieldBegin;
    case kWordFieldEnd:
      return wsFieldEnd;
    case kWordParagraph:
      return wsParagraph;
    case kWordPageBreak:
      return wsPageBreak;
    default:
      return -1;
  }
}

}  // namespace

// ----- anchors and spans ----------------------------------------------------------------------

TWordAnchor::TWordAnchor(TWordText& text, int32_t position, TWordAnchorKind kind)
    : FText(&text), FKind(kind) {
  SetPosition(position);
}

// An anchor already cut loose by the text's destructor has no list to leave.
TWordAnchor::~TWordAnchor() {
  if (FBlock != nullptr) TWordText::Unlink(*this);
}

// Computed on each call, so edits in earlier blocks need not touch this anchor: offset 10 in a
// block that starts at 1024 gives 1034. A detached anchor answers 0 without reading FText, which
// may be gone by then.
int32_t TWordAnchor::Position() const {
  return FBlock == nullptr ? 0 : FText->BlockStart(FBlock->Index) + FOffset;
}

void TWordAnchor::SetPosition(int32_t position) {
  position = std::clamp(position, 0, FText->Length());
  const auto at = FText->Locate(position);
  // Link overwrites the list pointers, so the anchor has to leave its old list first or its
  // neighbours would keep pointing at it.
  if (FBlock != nullptr) TWordText::Unlink(*this);
  FText->Link(*this, *FText->FBlocks[at.Block], at.Offset);
}

// The block lists and FPartner hold the addresses of the two anchors, so a span has to stay where
// it was built. An end before the start is pulled up to it: 9 and 4 give the empty span 9..9.
TWordSpan::TWordSpan(TWordText& text, int32_t start, int32_t end)
    : FStart(text, start, TWordAnchorKind::Start), FEnd(text, end, TWordAnchorKind::End) {
  FStart.FPartner = &FEnd;
  FStart.FSpan = this;
  FEnd.FSpan = this;
  if (FEnd.Position() < FStart.Position()) FEnd.SetPosition(FStart.Position());
}

void TWordSpan::Set(int32_t start, int32_t end) {
  start = std::clamp(start, 0, Text().Length());
  // The start is clamped first because std::clamp needs its lower bound to be no greater than its
  // upper one.
  end = std::clamp(end, start, Text().Length());
  FStart.SetPosition(start);
  FEnd.SetPosition(end);
}

// ----- the text -------------------------------------------------------------------------------

TWordText::TWordText() {
  // There is at least one block even for empty text; Locate reads the last block without checking,
  // and Tidy never removes the final one.
  FBlocks.push_back(std::make_unique<TWordBlock>());
  Rebuild();
}

TWordText::~TWordText() {
  // Anchors of records that outlive their text (they should not) are cut loose, not left
  // pointing into freed blocks.
  for (auto& block : FBlocks) {
    for (TWordAnchor* a = block->Anchors; a != nullptr; a = a->FNext) a->FBlock = nullptr;
  }
}

// A position on a block boundary resolves to the start of the later block, and the end of the text
// to the end of the last block. With blocks of 1024, 1024 and 500, position 1024 gives block 1,
// offset 0. Edits rely on anchors being placed by the same rule.
TWordText::TLocation TWordText::Locate(int32_t position) const {
  if (position >= FLength) {
    const size_t last = FBlocks.size() - 1;
    return {last, static_cast<int32_t>(FBlocks[last]->Cells.size())};
  }
  if (position < 0) position = 0;
  // Fenwick descent: the block whose units hold the position (blocks are never empty here).
  size_t index = 0;
  int32_t rest = position;
  size_t step = 1;
  while (step * 2 <= FBlocks.size()) step *= 2;
  for (; step > 0; step /= 2) {
    // Node index + step covers the next step blocks. They are skipped when they end at or before
    // the position, and rest becomes the distance still to go.
    if (index + step <= FBlocks.size() && FTree[index + step][0] <= rest) {
      index += step;
      rest -= FTree[index][0];
    }
  }
  return {index, rest};
}

int32_t TWordText::BlockStart(size_t block) const {
  int32_t sum = 0;
  // i & (~i + 1) is the lowest set bit of i, the number of blocks node i covers. For block 6 this
  // adds node 6 (blocks 4 and 5) and node 4 (blocks 0 to 3).
  for (size_t i = block; i > 0; i -= i & (~i + 1)) sum += FTree[i][0];
  return sum;
}

const TWordCell& TWordText::CellAt(int32_t position) const {
  // The end of the text is excluded, since Locate would answer with an offset one past the last
  // cell.
  QZ_CHECK(position >= 0 && position < FLength);
  const auto at = Locate(position);
  return FBlocks[at.Block]->Cells[at.Offset];
}

qz::WideString TWordText::Read(int32_t start, int32_t end) const {
  qz::WideString text;
  start = std::max(start, 0);
  end = std::min(end, FLength);
  if (start >= end) return text;
  text.reserve(end - start);
  // One cursor walks the range, so the tree is searched once and not for each unit.
  for (TCursor c(*this, start); c.Position() < end; c.Next()) text += c.Cell().Ch;
  return text;
}

std::vector<TWordCell> TWordText::ReadCells(int32_t start, int32_t end) const {
  std::vector<TWordCell> cells;
  start = std::max(start, 0);
  end = std::min(end, FLength);
  if (start >= end) return cells;
  cells.reserve(end - start);
  for (TCursor c(*this, start); c.Position() < end; c.Next()) cells.push_back(c.Cell());
  return cells;
}

// The anchor must not be in a list. It goes in at the head, so the order of a list says nothing
// about positions.
void TWordText::Link(TWordAnchor& anchor, TWordBlock& block, int32_t offset) {
  anchor.FBlock = &block;
  anchor.FOffset = offset;
  anchor.FPrev = nullptr;
  anchor.FNext = block.Anchors;
  if (block.Anchors != nullptr) block.Anchors->FPrev = &anchor;
  block.Anchors = &anchor;
}

void TWordText::Unlink(TWordAnchor& anchor) {
  if (anchor.FPrev != nullptr) {
    anchor.FPrev->FNext = anchor.FNext;
  } else {
    anchor.FBlock->Anchors = anchor.FNext;
  }
  if (anchor.FNext != nullptr) anchor.FNext->FPrev = anchor.FPrev;
  anchor.FBlock = nullptr;
  anchor.FPrev = anchor.FNext = nullptr;
}

// All anchors land on the same offset, whatever they had before. The two blocks must differ, or
// the list would never run empty.
void TWordText::MoveAnchors(TWordBlock& from, TWordBlock& to, int32_t offset) {
  while (from.Anchors != nullptr) {
    TWordAnchor& a = *from.Anchors;
    Unlink(a);
    a.FBlock = &to;
    a.FOffset = offset;
    a.FNext = to.Anchors;
    if (to.Anchors != nullptr) to.Anchors->FPrev = &a;
    to.Anchors = &a;
  }
}

void TWordText::Recount(TWordBlock& block) {
  block.Specials.fill(0);
  for (const TWordCell& cell : block.Cells) {
    const int s = SpecialOf(cell.Ch);
    if (s >= 0) ++block.Specials[s];
  }
}

// Needed after any change to the row of blocks. It takes each block's Specials as they stand, so
// changed or new blocks must be recounted first.
void TWordText::Rebuild() {
  const size_t n = FBlocks.size();
  FSums.assign(n, {});
  FTree.assign(n + 1, {});
  FLength = 0;
  for (size_t i = 0; i < n; ++i) {
    TWordBlock& b = *FBlocks[i];
    b.Index = i;
    FSums[i][0] = static_cast<int32_t>(b.Cells.size());
    for (int s = 0; s < wsSpecialCount; ++s) FSums[i][s + 1] = b.Specials[s];
    FLength += FSums[i][0];
    FTree[i + 1] = FSums[i];
  }
  // Linear build: each node hands its sums to its parent.
  for (size_t i = 1; i <= n; ++i) {
    // The parent of node i is i plus its lowest set bit: node 1 feeds 2, and 2 feeds 4. Going
    // upwards, a node is complete before it is passed on.
    const size_t parent = i + (i & (~i + 1));
    if (parent <= n) {
      for (size_t c = 0; c < FTree[i].size(); ++c) FTree[parent][c] += FTree[i][c];
    }
  }
}

void TWordText::Update(size_t block, const std::array<int32_t, wsSpecialCount + 1>& delta) {
  for (size_t i = block + 1; i < FTree.size(); i += i & (~i + 1)) {
    for (size_t c = 0; c < delta.size(); ++c) FTree[i][c] += delta[c];
  }
  for (size_t c = 0; c < delta.size(); ++c) FSums[block][c] += delta[c];
  FLength += delta[0];
}

// Finds the change by comparing a fresh count with FSums, so FSums must still match the row of
// blocks.
void TWordText::Refresh(size_t block) {
  TWordBlock& b = *FBlocks[block];
  Recount(b);
  std::array<int32_t, wsSpecialCount + 1> delta{};
  delta[0] = static_cast<int32_t>(b.Cells.size()) - FSums[block][0];
  for (int s = 0; s < wsSpecialCount; ++s) delta[s + 1] = b.Specials[s] - FSums[block][s + 1];
  Update(block, delta);
}

void TWordText::Insert(int32_t position, std::span<const TWordCell> cells) {
  if (cells.empty()) return;
  ++FEdits;
  // The sum is taken in 64 bits, so the test itself cannot overflow and every position fits in
  // int32_t.
  QZ_CHECK_MSG(static_cast<int64_t>(FLength) + static_cast<int64_t>(cells.size()) <
                   std::numeric_limits<int32_t>::max(),
               u"story too long");
  position = std::clamp(position, 0, FLength);
  const auto at = Locate(position);
  if (static_cast<int32_t>(cells.size()) > kMaxBlock) {
    InsertBlocks(at.Block, at.Offset, cells);
    return;
  }
  TWordBlock& block = *FBlocks[at.Block];
  const auto count = static_cast<int32_t>(cells.size());
  // An end at the offset stays, so a start looking at it sees where it was.
  for (TWordAnchor* a = block.Anchors; a != nullptr; a = a->FNext) {
    if (a->FOffset > at.Offset ||
        (a->FOffset == at.Offset && MovesOnInsert(*a, block, at.Offset))) {
      a->FOffset += count;
    }
  }
  block.Cells.insert(block.Cells.begin() + at.Offset, cells.begin(), cells.end());
  if (static_cast<int32_t>(block.Cells.size()) > kMaxBlock) {
    // The split rebuilds the sums from the blocks, so nothing is adjusted here as well.
    SplitBlock(at.Block);
  } else {
    // Only the inserted units are counted: a small edit costs no pass over its block.
    Adjust(at.Block, Count(cells), 1);
  }
}

std::array<int32_t, wsSpecialCount + 1> TWordText::Count(std::span<const TWordCell> cells) {
  std::array<int32_t, wsSpecialCount + 1> counts{};
  counts[0] = static_cast<int32_t>(cells.size());
  for (const TWordCell& cell : cells) {
    const int s = SpecialOf(cell.Ch);
    if (s >= 0) ++counts[s + 1];
  }
  return counts;
}

void TWordText::Adjust(size_t block, std::array<int32_t, wsSpecialCount + 1> counts, int sign) {
  for (auto& c : counts) c *= sign;
  TWordBlock& b = *FBlocks[block];
  for (int s = 0; s < wsSpecialCount; ++s) b.Specials[s] += counts[s + 1];
  Update(block, counts);
}

bool TWordText::MovesOnInsert(const TWordAnchor& anchor, const TWordBlock& block, int32_t offset) {
  switch (anchor.FKind) {
    case TWordAnchorKind::Char:
      return true;
    case TWordAnchorKind::Start:
      return !(anchor.FPartner->FBlock == &block && anchor.FPartner->FOffset == offset);
    case TWordAnchorKind::End:
    case TWordAnchorKind::Point:
      break;
  }
  return false;
}

void TWordText::InsertBlocks(size_t index, int32_t offset, std::span<const TWordCell> cells) {
  // Much text at once goes in as blocks of its own between the two halves of the block it
  // lands in, so that it is copied once.
  TWordBlock& block = *FBlocks[index];
  std::vector<std::unique_ptr<TWordBlock>> added;
  for (size_t from = 0; from < cells.size(); from += kSplitBlock) {
    auto piece = std::make_unique<TWordBlock>();
    const size_t to = std::min(cells.size(), from + kSplitBlock);
    piece->Cells.assign(cells.begin() + from, cells.begin() + to);
    Recount(*piece);
    added.push_back(std::move(piece));
  }
  auto right = std::make_unique<TWordBlock>();
  // Empty when the insertion is at the block's end; Tidy then removes it and rehomes its anchors.
  right->Cells.assign(block.Cells.begin() + offset, block.Cells.end());
  // Where each anchor goes is decided before any moves: a start looks at its end.
  std::vector<std::pair<TWordAnchor*, bool>> moving;
  for (TWordAnchor* a = block.Anchors; a != nullptr; a = a->FNext) {
    if (a->FOffset >= offset) moving.emplace_back(a, MovesOnInsert(*a, block, offset));
  }
  for (const auto& [a, moves] : moving) {
    const int32_t within = a->FOffset - offset;
    Unlink(*a);
    // Anchors that move end up behind the new text, in the right half; those that stay sit at the
    // front of the first new block, which is the same position as before.
    if (within > 0 || moves) {
      Link(*a, *right, within);
    } else {
      Link(*a, *added.front(), 0);
    }
  }
  block.Cells.resize(offset);
  Recount(block);
  Recount(*right);
  added.push_back(std::move(right));
  FBlocks.insert(FBlocks.begin() + index + 1, std::make_move_iterator(added.begin()),
                 std::make_move_iterator(added.end()));
  // Tidy may finish with Refresh, which reads FSums by block index, so the sums have to match the
  // new row first.
  Rebuild();
  Tidy(index);
}

// Expects the cells and anchor offsets to include the insertion already. 2049 units become pieces
// of 1024, 1024 and 1.
void TWordText::SplitBlock(size_t index) {
  std::unique_ptr<TWordBlock> whole = std::move(FBlocks[index]);
  const auto total = static_cast<int32_t>(whole->Cells.size());
  std::vector<std::unique_ptr<TWordBlock>> pieces;
  for (int32_t from = 0; from < total; from += kSplitBlock) {
    auto piece = std::make_unique<TWordBlock>();
    const int32_t to = std::min(total, from + kSplitBlock);
    piece->Cells.assign(whole->Cells.begin() + from, whole->Cells.begin() + to);
    Recount(*piece);
    pieces.push_back(std::move(piece));
  }
  while (whole->Anchors != nullptr) {
    TWordAnchor& a = *whole->Anchors;
    const int32_t offset = a.FOffset;
    Unlink(a);
    // Offset 1500 goes to piece 1 at 476, and 1024 to the start of piece 1, not the end of piece
    // 0.
    size_t piece = static_cast<size_t>(offset / kSplitBlock);
    int32_t within = offset % kSplitBlock;
    if (piece >= pieces.size()) {  // the end of the last block
      piece = pieces.size() - 1;
      within = static_cast<int32_t>(pieces[piece]->Cells.size());
    }
    Link(a, *pieces[piece], within);
  }
  FBlocks.erase(FBlocks.begin() + index);
  FBlocks.insert(FBlocks.begin() + index, std::make_move_iterator(pieces.begin()),
                 std::make_move_iterator(pieces.end()));
  Rebuild();
}

void TWordText::Erase(int32_t start, int32_t end) {
  start = std::clamp(start, 0, FLength);
  end = std::clamp(end, 0, FLength);
  if (start >= end) return;
  ++FEdits;
  const auto a = Locate(start);
  const auto b = Locate(end);
  if (a.Block == b.Block) {
    TWordBlock& block = *FBlocks[a.Block];
    const int32_t gone = b.Offset - a.Offset;
    for (TWordAnchor* x = block.Anchors; x != nullptr; x = x->FNext) {
      // Erasing 10..14 moves an anchor at 20 to 16, and one at 12 to 10.
      if (x->FOffset > b.Offset) {
        x->FOffset -= gone;
      } else if (x->FOffset >= a.Offset) {
        x->FOffset = a.Offset;
      }
    }
    // Counted while the cells are still there, as Adjust needs to know what was removed.
    const auto erased = Count(std::span(block.Cells).subspan(a.Offset, gone));
    block.Cells.erase(block.Cells.begin() + a.Offset, block.Cells.begin() + b.Offset);
    // The block's counts stay exact whatever Tidy does with it below.
    Adjust(a.Block, erased, -1);
    // Anchors now at the end of a block that is not the last belong to the next block.
    if (a.Offset == static_cast<int32_t>(block.Cells.size()) && a.Block + 1 < FBlocks.size()) {
      for (TWordAnchor* x = block.Anchors; x != nullptr;) {
        TWordAnchor* next = x->FNext;
        if (x->FOffset == a.Offset) {
          Unlink(*x);
          Link(*x, *FBlocks[a.Block + 1], 0);
        }
        x = next;
      }
    }
    if (block.Cells.empty() || static_cast<int32_t>(block.Cells.size()) < kMinBlock) {
      Tidy(a.Block);
    }
    return;
  }
  TWordBlock& first = *FBlocks[a.Block];
  TWordBlock& last = *FBlocks[b.Block];
  for (TWordAnchor* x = last.Anchors; x != nullptr; x = x->FNext) {
    // The front of this block goes, so anchors inside the erased part fall to its new start.
    x->FOffset = x->FOffset > b.Offset ? x->FOffset - b.Offset : 0;
  }
  last.Cells.erase(last.Cells.begin(), last.Cells.begin() + b.Offset);
  // Must come before the blocks in between are erased below, which frees them while anchors would
  // still point there.
  for (size_t i = a.Block + 1; i < b.Block; ++i) MoveAnchors(*FBlocks[i], last, 0);
  first.Cells.erase(first.Cells.begin() + a.Offset, first.Cells.end());
  for (TWordAnchor* x = first.Anchors; x != nullptr;) {
    TWordAnchor* next = x->FNext;
    if (x->FOffset >= a.Offset) {
      Unlink(*x);
      // The start of the last block is now the position where the erased range began.
      Link(*x, last, 0);
    }
    x = next;
  }
  Recount(first);
  Recount(last);
  FBlocks.erase(FBlocks.begin() + a.Block + 1, FBlocks.begin() + b.Block);
  Rebuild();
  Tidy(a.Block);
}

// Needs FSums to match the blocks on entry. The block named by around is the one considered for
// merging.
void TWordText::Tidy(size_t around) {
  bool changed = false;
  // Empty blocks go; their anchors move to the start of the next block, or to the end of the
  // previous one at the end of the text.
  for (size_t i = 0; i < FBlocks.size() && FBlocks.size() > 1;) {
    if (!FBlocks[i]->Cells.empty()) {
      ++i;
      continue;
    }
    if (i + 1 < FBlocks.size()) {
      MoveAnchors(*FBlocks[i], *FBlocks[i + 1], 0);
    } else {
      MoveAnchors(*FBlocks[i], *FBlocks[i - 1], static_cast<int32_t>(FBlocks[i - 1]->Cells.size()));
    }
    FBlocks.erase(FBlocks.begin() + i);
    // Keeps around on the same block when an earlier one goes, or on the previous one when its own
    // block goes.
    if (around >= i && around > 0) --around;
    changed = true;
  }
  around = std::min(around, FBlocks.size() - 1);
  // A small block joins a neighbour when the two fit in one.
  const auto size = [&](size_t i) { return static_cast<int32_t>(FBlocks[i]->Cells.size()); };
  if (size(around) < kMinBlock && FBlocks.size() > 1) {
    size_t left = around;
    // A block of 100 cannot join one of 1990, as 2090 is over the limit, so the left neighbour is
    // tried next.
    if (around + 1 < FBlocks.size() && size(around) + size(around + 1) <= kMaxBlock) {
      left = around;
    } else if (around > 0 && size(around - 1) + size(around) <= kMaxBlock) {
      left = around - 1;
    } else {
      left = FBlocks.size();  // no room
    }
    if (left + 1 < FBlocks.size()) {
      TWordBlock& into = *FBlocks[left];
      TWordBlock& from = *FBlocks[left + 1];
      const auto shift = static_cast<int32_t>(into.Cells.size());
      while (from.Anchors != nullptr) {
        TWordAnchor& x = *from.Anchors;
        const int32_t offset = x.FOffset;
        Unlink(x);
        Link(x, into, shift + offset);
      }
      into.Cells.insert(into.Cells.end(), from.Cells.begin(), from.Cells.end());
      Recount(into);
      FBlocks.erase(FBlocks.begin() + left + 1);
      changed = true;
    }
  }
  if (changed) {
    Rebuild();
  } else {
    Refresh(around);
  }
}

// Whole blocks come from the tree and the rest from a scan. A special standing at the position
// itself is not counted.
int32_t TWordText::CountBefore(TWordSpecial kind, int32_t position) const {
  position = std::clamp(position, 0, FLength);
  const auto at = Locate(position);
  int32_t count = 0;
  for (size_t i = at.Block; i > 0; i -= i & (~i + 1)) count += FTree[i][kind + 1];
  const auto& cells = FBlocks[at.Block]->Cells;
  for (int32_t o = 0; o < at.Offset; ++o) {
    if (SpecialOf(cells[o].Ch) == kind) ++count;
  }
  return count;
}

// n counts from 0, and -1 means there is no such occurrence. With 2, 0 and 3 occurrences in three
// blocks, n = 2 skips the first two and takes the first match in the third.
int32_t TWordText::FindNth(TWordSpecial kind, int32_t n) const {
  if (n < 0) return -1;
  size_t index = 0;
  int32_t rest = n;
  int32_t units = 0;
  size_t step = 1;
  while (step * 2 <= FBlocks.size()) step *= 2;
  for (; step > 0; step /= 2) {
    if (index + step <= FBlocks.size() && FTree[index + step][kind + 1] <= rest) {
      index += step;
      rest -= FTree[index][kind + 1];
      // The lengths of skipped blocks add up to the start of the block found.
      units += FTree[index][0];
    }
  }
  if (index >= FBlocks.size()) return -1;
  const auto& cells = FBlocks[index]->Cells;
  for (size_t o = 0; o < cells.size(); ++o) {
    if (SpecialOf(cells[o].Ch) == kind && rest-- == 0) return units + static_cast<int32_t>(o);
  }
  return -1;
}

// Holds a block index and offset, so an edit to the text makes the cursor stale.
TWordText::TCursor::TCursor(const TWordText& text, int32_t position)
    : FText(text), FBlock(0), FOffset(0), FPosition(std::clamp(position, 0, text.FLength)) {
  const auto at = text.Locate(FPosition);
  FBlock = at.Block;
  FOffset = at.Offset;
}

void TWordText::TCursor::Next() {
  ++FPosition;
  // In the last block the offset runs on to the end instead of wrapping, so callers compare
  // Position with their limit before reading a cell.
  if (++FOffset >= static_cast<int32_t>(FText.FBlocks[FBlock]->Cells.size()) &&
      FBlock + 1 < FText.FBlocks.size()) {
    ++FBlock;
    FOffset = 0;
  }
}

}  // namespace qz::hosts::word
