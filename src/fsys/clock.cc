#include "fsys/clock.h"

#include <ctime>

namespace trelk {

ClockReading SystemClock::Now() {
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  struct tm local {};
  ::localtime_r(&now.tv_sec, &local);
  ClockReading reading;
  reading.year = local.tm_year + 1900;
  reading.month = local.tm_mon + 1;
  reading.day = local.tm_mday;
  reading.hour = local.tm_hour;
  reading.minute = local.tm_min;
  // A leap second (60) is shown as the last second of its minute.
  reading.second = local.tm_sec > 59 ? 59 : local.tm_sec;
  reading.hundredths = static_cast<int>(now.tv_nsec / 10'000'000);
  reading.utc_offset_seconds = static_cast<int>(local.tm_gmtoff);
  return reading;
}

ClockReading LocalTimeOf(std::int64_t epoch_seconds) {
  const auto seconds = static_cast<time_t>(epoch_seconds);
  struct tm local {};
  ::localtime_r(&seconds, &local);
  ClockReading reading;
  reading.year = local.tm_year + 1900;
  reading.month = local.tm_mon + 1;
  reading.day = local.tm_mday;
  reading.hour = local.tm_hour;
  reading.minute = local.tm_min;
  reading.second = local.tm_sec > 59 ? 59 : local.tm_sec;
  reading.utc_offset_seconds = static_cast<int>(local.tm_gmtoff);
  return reading;
}

std::int64_t SystemClock::MonotonicMilliseconds() {
  struct timespec now {};
  // The coarse clock moves in steps of a few milliseconds, plenty for pacing
  // the screen, and costs a fraction of the precise one: the status screen
  // asks for the time once or twice per copied line.
  ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

}  // namespace trelk
