// A growable array of item pointers with a stable sort. Wherever objects are sorted by a
// comparison and equal objects must keep their input order, their pointers are copied into a
// TM3Array, sorted with MergeSort and read back. The array never owns the items.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "base/QZXBase.h"

namespace qz {

// Negative when Item1 sorts before Item2, 0 when they are equal, positive when after. MergeSort
// and QuickSort take this or any callable of the same form (a lambda with captures, say).
using TMergeCompare = int32_t (*)(void* Item1, void* Item2);

// The cursor over one run during a merge.
class TSub3Array {
 public:
  explicit TSub3Array(int32_t MaxValue) noexcept : FMax(MaxValue) {}

  // The run LeftEnd..RightEnd, cut at FMax; empty when it starts beyond FMax.
  void Init(int64_t LeftEnd, int64_t RightEnd) noexcept {
    Full = LeftEnd <= FMax;
    FLeft = static_cast<int32_t>(Full ? LeftEnd : FMax);
    FRight = static_cast<int32_t>(RightEnd > FMax ? FMax : RightEnd);
  }
  void Next() noexcept {
    ++FLeft;
    if (FLeft > FRight) Full = false;
  }

  int32_t FMax;        // highest valid index of the array being sorted
  int32_t FLeft = 0;   // the run's next item
  int32_t FRight = 0;  // the run's last item
  bool Full = false;   // the run still has items
};

class TM3Array {
 public:
  // Capacity grows by this many slots when an Add finds the array full.
  static constexpr int32_t GrowBy = 8192;

  TM3Array() = default;
  TM3Array(const TM3Array&) = delete;
  TM3Array& operator=(const TM3Array&) = delete;

  // Stores Item at index Count (growing by GrowBy slots when full) and answers that index.
  int32_t Add(void* Item);
  // Slot Index, 0..Capacity - 1; an index outside raises EArgumentError.
  void* Get(int32_t Index) const;
  void Put(int32_t Index, void* Item);
  // The item at Count - 1; an empty array raises EArgumentError.
  void* Last() const;
  // Count 0, no slots, Capacity 0.
  void Clear() noexcept;

  // Stable bottom-up merge of three runs at a time: equal items keep their input order.
  template <class Compare>
  void MergeSort(Compare&& SorCompare);
  // Unstable in-place sort; its stack of pending ranges stays within 64 entries.
  template <class Compare>
  void QuickSort(Compare&& SorCompare);

  int32_t Count() const noexcept { return FCount; }
  // A count outside 0..Capacity raises EArgumentError.
  void SetCount(int32_t Value);
  int32_t Capacity() const noexcept { return fCapacity; }
  // Reallocates the slots, keeping the pointers up to the smaller size; new slots are null.
  // Count is lowered to a smaller capacity; a negative one raises EArgumentError.
  void SetCapacity(int32_t Value);
  // The slots themselves.
  void** M3Array() const noexcept { return FM3Array.get(); }

 private:
  // Raises EArgumentError unless Index is a slot (0..Capacity-1).
  void CheckIndex(int32_t Index) const;
  template <class Compare>
  static void Merge(void* const* Source, void** Target, TSub3Array& Left, TSub3Array& Mid,
                    TSub3Array& Right, Compare& SorCompare);

  struct FreeDeleter {
    void operator()(void** p) const noexcept { std::free(p); }
  };

  // realloc lets the slots of a large array grow in place (glibc remaps big blocks), so the
  // growth in fixed steps does not copy and fault in the whole array at every step.
  std::unique_ptr<void*, FreeDeleter> FM3Array;
  int32_t FCount = 0;
  int32_t fCapacity = 0;
};

// ---------------------------------------------------------------------------------------------

template <class Compare>
void TM3Array::Merge(void* const* Source, void** Target, TSub3Array& Left, TSub3Array& Mid,
                     TSub3Array& Right, Compare& SorCompare) {
  // The item of the earlier run is always the first argument, and a later run's item is taken
  // only when the earlier one compares greater: that keeps equal items in input order.
  while (Left.Full && Mid.Full && Right.Full) {
    void* l = Source[Left.FLeft];
    void* m = Source[Mid.FLeft];
    void* r = Source[Right.FLeft];
    if (SorCompare(l, m) > 0) {
      if (SorCompare(m, r) > 0) {
        *Target++ = r;
        Right.Next();
      } else {
        *Target++ = m;
        Mid.Next();
      }
    } else if (SorCompare(l, r) > 0) {
      *Target++ = r;
      Right.Next();
    } else {
      *Target++ = l;
      Left.Next();
    }
  }
  auto mergeTwo = [&](TSub3Array& a, TSub3Array& b) {
    while (a.Full && b.Full) {
      void* x = Source[a.FLeft];
      void* y = Source[b.FLeft];
      if (SorCompare(x, y) > 0) {
        *Target++ = y;
        b.Next();
      } else {
        *Target++ = x;
        a.Next();
      }
    }
  };
  mergeTwo(Left, Mid);
  mergeTwo(Mid, Right);
  mergeTwo(Left, Right);
  for (TSub3Array* run : {&Left, &Mid, &Right}) {
    if (!run->Full) continue;
    const int32_t n = run->FRight - run->FLeft + 1;
    std::memcpy(Target, Source + run->FLeft, static_cast<size_t>(n) * sizeof(void*));
    Target += n;
    run->Full = false;
  }
}

template <class Compare>
void TM3Array::MergeSort(Compare&& SorCompare) {
  if (FCount < 2) return;
  // One merge target of Count slots; the passes alternate between it and the slots.
  std::unique_ptr<void*[]> TempArray(new void*[static_cast<size_t>(FCount)]);
  void** source = FM3Array.get();
  void** target = TempArray.get();
  TSub3Array FLeftArray(FCount - 1), FMidArray(FCount - 1), FRightArray(FCount - 1);
  int64_t w = 1;
  do {
    for (int64_t s = 0; s < FCount; s += 3 * w) {
      FLeftArray.Init(s, s + w - 1);
      FMidArray.Init(s + w, s + 2 * w - 1);
      FRightArray.Init(s + 2 * w, s + 3 * w - 1);
      Merge(source, target + s, FLeftArray, FMidArray, FRightArray, SorCompare);
    }
    std::swap(source, target);
    w *= 3;
  } while (w < FCount);
  // The slots keep their capacity: after an odd number of passes the result comes back once.
  if (source != FM3Array.get())
    std::memcpy(FM3Array.get(), source, static_cast<size_t>(FCount) * sizeof(void*));
}

template <class Compare>
void TM3Array::QuickSort(Compare&& SorCompare) {
  if (FCount < 2) return;
  void** a = FM3Array.get();
  struct Range {
    int32_t L, R;
  };
  // The larger part waits on the stack and the smaller is sorted first, so the stack never
  // holds more than log2(Count) ranges.
  Range stack[64];
  int top = 0;
  stack[top++] = {0, FCount - 1};
  while (top > 0) {
    auto [L, R] = stack[--top];
    while (L < R) {
      int32_t I = L, J = R;
      void* P = a[L + (R - L) / 2];
      do {
        // The bounds only matter for a comparison that contradicts itself; a consistent one
        // stops at the pivot's side first.
        while (I < R && SorCompare(a[I], P) < 0) ++I;
        while (J > L && SorCompare(a[J], P) > 0) --J;
        if (I <= J) {
          std::swap(a[I], a[J]);
          ++I;
          --J;
        }
      } while (I <= J);
      if (J - L < R - I) {
        if (I < R) stack[top++] = {I, R};
        R = J;
      } else {
        if (L < J) stack[top++] = {L, J};
        L = I;
      }
    }
  }
}

}  // namespace qz
