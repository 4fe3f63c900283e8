// The screen cursor shown over the application.
#pragma once

#include <atomic>
#include <vector>

namespace platform {

using TCursor = int;
inline constexpr TCursor crDefault = 0;
inline constexpr TCursor crHourGlass = -11;

class IScreenCursor {
 public:
  virtual ~IScreenCursor() = default;
  virtual TCursor GetCursor() = 0;
  virtual void SetCursor(TCursor cursor) = 0;
};

// For tests: keeps the cursor and records every change.
class TMemoryScreenCursor : public IScreenCursor {
 public:
  TCursor GetCursor() override { return Cursor; }
  void SetCursor(TCursor cursor) override {
    Cursor = cursor;
    Changes.push_back(cursor);
  }

  TCursor Cursor = crDefault;
  std::vector<TCursor> Changes;
};

// Linux without a display service: the process keeps the cursor it would show.
class THeadlessScreenCursor : public IScreenCursor {
 public:
  TCursor GetCursor() override { return FCursor.load(); }
  void SetCursor(TCursor cursor) override { FCursor.store(cursor); }

 private:
  std::atomic<TCursor> FCursor{crDefault};
};

}  // namespace platform
