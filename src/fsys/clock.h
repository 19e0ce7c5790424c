// The clock: local date and time of day, and a monotonic reading for pacing
// the screen.
#pragma once

#include <cstdint>

namespace trelk {

struct ClockReading {
  int year = 1980, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0, hundredths = 0;
  int utc_offset_seconds = 0;  // local time less UTC (east of Greenwich positive)
};

// The local date and time of a moment given in seconds since the epoch (a
// file's modification time, say).
ClockReading LocalTimeOf(std::int64_t epoch_seconds);

class Clock {
 public:
  virtual ~Clock() = default;
  virtual ClockReading Now() = 0;
  virtual std::int64_t MonotonicMilliseconds() = 0;
};

class SystemClock : public Clock {
 public:
  ClockReading Now() override;
  std::int64_t MonotonicMilliseconds() override;
};

// A clock that always reads the same moment (tests, reproducible output).
class FixedClock : public Clock {
 public:
  explicit FixedClock(ClockReading reading) : reading_(reading) {}
  ClockReading Now() override { return reading_; }
  std::int64_t MonotonicMilliseconds() override { return ms_ += 1; }
  void Set(ClockReading reading) { reading_ = reading; }

 private:
  ClockReading reading_;
  std::int64_t ms_ = 0;
};

}  // namespace trelk
