/*
 * Turns UTC seconds since 1970 into calendar dates and back, and reads and writes them as text in
 * two layouts. Both writers clamp the time and split it with toCivil; both readers collect numbers
 * with a moving index and pass them to fromCivil, which checks the ranges and counts days through
 * daysFromCivil. The current time comes from a replaceable source shared by the whole program, or
 * from the system clock when none is set.
 */
#include "engine/core/clock.hpp"

#include <chrono>
#include <cmath>
#include <cstdio>

namespace nl {
namespace {
std::function<DateTime()> g_source;

bool isLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int daysInMonth(int y, int m) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : kDays[m - 1];
}

struct Civil {
    int y, m, d, hh, mm, ss;
};

Civil toCivil(DateTime t) {
    long long secs = static_cast<long long>(std::floor(t));
    // Rounds down before 1970 too, which keeps rem within 0..86399: -1 gives day -1 and rem 86399,
    // the last second of 1969.
    long long days = secs >= 0 ? secs / 86400 : -((-secs + 86399) / 86400);
    long long rem = secs - days * 86400;
    // Civil-from-days (proleptic Gregorian).
    long long z = days + 719468;
    // Years here start in March, so the leap day comes last, and are grouped in eras of 400 years,
    // or 146097 days. Day 0 gives z 719468, era 4, doe 135080, yoe 369, doy 306 and mp 10, which
    // is 1 January. The return adds a year for January and February, so 1969 becomes 1970.
    long long era = (z >= 0 ? z : z - 146096) / 146097;
    unsigned doe = static_cast<unsigned>(z - era * 146097);
    unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long long y = static_cast<long long>(yoe) + era * 400;
    unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    unsigned mp = (5 * doy + 2) / 153;
    unsigned d = doy - (153 * mp + 2) / 5 + 1;
    unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {static_cast<int>(y + (m <= 2)),
            static_cast<int>(m),
            static_cast<int>(d),
            static_cast<int>(rem / 3600),
            static_cast<int>(rem / 60 % 60),
            static_cast<int>(rem % 60)};
}

std::optional<DateTime> fromCivil(int y, int m, int d, int hh, int mm, int ss) {
    // The month must be tested before daysInMonth, which uses it as an array index.
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > daysInMonth(y, m)) return std::nullopt;
    if (hh < 0 || hh > 23 || mm < 0 || mm > 59 || ss < 0 || ss > 59) return std::nullopt;
    return static_cast<DateTime>(Clock::daysFromCivil(y, m, d) * 86400LL + hh * 3600 + mm * 60 +
                                 ss);
}

// Reads 1..maxDigits decimal digits at text[i]; advances i.
bool readNumber(const std::string& text, size_t& i, int maxDigits, int& out) {
    size_t start = i;
    out = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' &&
           static_cast<int>(i - start) < maxDigits) {
        out = out * 10 + (text[i] - '0');
        ++i;
    }
    if (i == start) return false;
    // A longer run of digits than the field allows is not a date.
    return !(i < text.size() && text[i] >= '0' && text[i] <= '9');
}

// Moves i only on a match, so callers can also use it to probe for optional parts.
bool expect(const std::string& text, size_t& i, char c) {
    if (i < text.size() && text[i] == c) {
        ++i;
        return true;
    }
    return false;
}

void skipBlanks(const std::string& text, size_t& i) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
}
}  // namespace

long long Clock::daysFromCivil(int y, unsigned m, unsigned d) {
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Months count from March as 0, so January is 10 and its first day is 306. The -3 relies on
    // unsigned wrap-around.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

DateTime Clock::now() {
    if (g_source) return g_source();
    using namespace std::chrono;
    return duration_cast<duration<double>>(system_clock::now().time_since_epoch()).count();
}

void Clock::setSource(std::function<DateTime()> source) { g_source = std::move(source); }

// The saved text holds four-digit years: a time outside them (a clock gone far wrong) is
// written as the nearest time the text can hold, so a later start still reads a stamp.
static DateTime clampToText(DateTime t) {
    static const DateTime kFirst = *fromCivil(1, 1, 1, 0, 0, 0);
    static const DateTime kLast = *fromCivil(9999, 12, 31, 23, 59, 59);
    // A NaN compares false with everything, so the negated test catches it before toCivil would
    // convert it to an integer, which is undefined.
    if (!(t >= kFirst)) return kFirst;  // NaN too
    return t > kLast ? kLast : t;
}

std::string Clock::format(DateTime t) {
    Civil c = toCivil(clampToText(t));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %02d:%02d:%02d", c.m, c.d, c.y, c.hh, c.mm,
                  c.ss);
    return buf;
}

std::optional<DateTime> Clock::parse(const std::string& text) {
    size_t i = 0;
    int m, d, y, hh = 0, mm = 0, ss = 0;
    skipBlanks(text, i);
    if (!readNumber(text, i, 2, m) || !expect(text, i, '/') || !readNumber(text, i, 2, d) ||
        !expect(text, i, '/') || !readNumber(text, i, 4, y))
        return std::nullopt;
    skipBlanks(text, i);
    if (i < text.size()) {
        if (!readNumber(text, i, 2, hh) || !expect(text, i, ':') || !readNumber(text, i, 2, mm))
            return std::nullopt;
        // Seconds may be left out, but a second colon needs digits after it: 10:05 passes and
        // 10:05: fails.
        if (expect(text, i, ':') && !readNumber(text, i, 2, ss)) return std::nullopt;
        skipBlanks(text, i);
        if (i != text.size()) return std::nullopt;
    }
    return fromCivil(y, m, d, hh, mm, ss);
}

std::optional<DateTime> Clock::parseIso(const std::string& text) {
    size_t i = 0;
    int y, m, d, hh = 0, mm = 0, ss = 0;
    if (!readNumber(text, i, 4, y) || !expect(text, i, '-') || !readNumber(text, i, 2, m) ||
        !expect(text, i, '-') || !readNumber(text, i, 2, d))
        return std::nullopt;
    if (expect(text, i, 'T') || expect(text, i, ' ')) {
        if (!readNumber(text, i, 2, hh) || !expect(text, i, ':') || !readNumber(text, i, 2, mm))
            return std::nullopt;
        if (expect(text, i, ':') && !readNumber(text, i, 2, ss)) return std::nullopt;
    }
    // Only UTC is accepted: another offset, such as +01:00, leaves i short of the end and fails
    // the check below.
    if (!expect(text, i, 'Z') && i < text.size() &&
        text.compare(i, std::string::npos, "+00:00") == 0)
        i = text.size();
    if (i != text.size()) return std::nullopt;
    return fromCivil(y, m, d, hh, mm, ss);
}

std::string Clock::formatIso(DateTime t) {
    Civil c = toCivil(clampToText(t));
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02dZ", c.y, c.m, c.d, c.hh, c.mm,
                  c.ss);
    return buf;
}

}  // namespace nl
