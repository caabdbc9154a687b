#pragma once
// Wall-clock time in UTC, as seconds since 1970. The game measures real time away with it, so
// it is injectable: tests and headless runs set it, the window app reads the system clock.
#include <functional>
#include <optional>
#include <string>

namespace nl {

using DateTime = double;  // UTC seconds since 1970-01-01T00:00:00Z

class Clock {
  public:
    static DateTime now();
    // Replaces the source of "now" (nullptr restores the system clock).
    static void setSource(std::function<DateTime()> source);

    // The saved date-time text: "MM/dd/yyyy HH:mm:ss", 24-hour, whole seconds.
    static std::string format(DateTime t);
    // Reads that text back. One-digit fields and a missing time of day are accepted, as the
    // invariant culture does; anything else (garbage, empty, a 13th month) is no time.
    static std::optional<DateTime> parse(const std::string& text);
    // ISO 8601 as the command line takes it: "2026-12-22T10:00:00Z" (the Z or +00:00 optional).
    static std::optional<DateTime> parseIso(const std::string& text);
    static std::string formatIso(DateTime t);

    // Days since 1970 for a civil date, and back; no range checks.
    static long long daysFromCivil(int y, unsigned m, unsigned d);
};

}  // namespace nl
