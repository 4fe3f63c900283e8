// Measures of the screen.
#pragma once

namespace platform {

class IScreenMetrics {
 public:
  virtual ~IScreenMetrics() = default;
  // Logical pixels per inch of the screen.
  virtual int PixelsPerInch() = 0;
};

class TMemoryScreenMetrics : public IScreenMetrics {
 public:
  int PixelsPerInch() override { return Ppi; }
  int Ppi = 96;
};

// Linux without a display service: the standard logical density of 96 pixels per inch.
class THeadlessScreenMetrics : public IScreenMetrics {
 public:
  int PixelsPerInch() override { return 96; }
};

}  // namespace platform
