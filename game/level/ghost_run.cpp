/*
 * Turns the cat's poses, one per drawn frame, into samples on a fixed clock grid, then into packed
 * bytes and URL-safe text, and back again. A recording goes through GhostRecorder::add each frame
 * and once through finish; toKeptCode then calls toCode and pack, at half the rate if the result
 * is too big. Reading goes the other way through fromCode and unpack, and at() gives the pose for
 * a clock time. pack and unpack must agree on field order, channel coding and the sample count
 * that regularCount derives from the end time and rate.
 */
#include "game/level/ghost_run.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "engine/core/engine.hpp"
#include "engine/core/files.hpp"

namespace nl {

namespace {

// These two bytes open each packing, and unpack refuses any other pair. If the layout changes
// while kFormat stays, codes already kept would be read by the wrong rules.
constexpr unsigned char kMagic = 'G';
constexpr unsigned char kFormat = 1;
// A run names its level by number; the catalogue says which numbers are levels.
constexpr int kMaxLevel = 99999;
// Quantised coordinates stay well inside what a float holds exactly and what any level spans.
constexpr int64_t kMaxQuanta = int64_t{1} << 24;
// How far (in position steps, 1/256 unit each) a kept sample may lie from the cat's true track.
constexpr int64_t kSmoothing = 3;
// At 300000 ms and 20 samples a second regularCount gives 6001; with the end sample that is 6002,
// exactly kMaxSamples.
constexpr int64_t kMaxEndMillis = int64_t{GhostRun::kMaxSeconds} * 1000;

// Samples on the fixed grid before the last one, for a run won at `millis` of clock.
int64_t regularCount(int64_t millis, int rate) { return millis * rate / 1000 + 1; }
// Accepts 20, 10 and 5, the rates that halving from kSampleRate can reach.
bool knownRate(int64_t rate) {
    for (int r = GhostRun::kSampleRate; r >= GhostRun::kCoarsestRate; r /= 2)
        if (rate == r) return true;
    return false;
}

int64_t quantise(float v, float step) { return std::llround(static_cast<double>(v) / step); }
// Snaps to the nearest step: 1.003 is 256.77 steps of 1/256, so it becomes 257 steps, 1.00390625.
float onGrid(float v, float step) { return static_cast<float>(quantise(v, step)) * step; }

// Folds the sign into the lowest bit so that small changes either way stay short as varints: 0,
// -1, 1, -2 become 0, 1, 2, 3.
uint64_t zigzag(int64_t v) {
    const uint64_t twice = static_cast<uint64_t>(v) << 1;
    return v < 0 ? ~twice : twice;
}
int64_t unzigzag(uint64_t v) { return static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1); }

struct Writer {
    std::string out;
    // Seven bits a byte, lowest first, the top bit meaning that more follow: 300 is written as
    // 0xAC 0x02.
    void varint(uint64_t v) {
        while (v >= 0x80) {
            out.push_back(static_cast<char>((v & 0x7f) | 0x80));
            v >>= 7;
        }
        out.push_back(static_cast<char>(v));
    }
    // A channel as runs of equal values: each run is one value with a bit that says whether a
    // repeat count follows.
    void channel(const std::vector<int64_t>& values) {
        for (size_t i = 0; i < values.size();) {
            size_t j = i + 1;
            while (j < values.size() && values[j] == values[i]) ++j;
            const uint64_t run = j - i;
            // Five zeros in a row become token 1 (value 0, repeat bit set) and then 3. The count
            // is stored less 2, since a run with a count has at least two values.
            varint(zigzag(values[i]) << 1 | (run > 1 ? 1 : 0));
            if (run > 1) varint(run - 2);
            i = j;
        }
    }
};

// Once `ok` is false nothing sets it back, so a caller can read several fields and test it once.
// The bytes are held by reference and must outlive the reader.
struct Reader {
    const std::string& in;
    size_t at = 0;
    bool ok = true;
    uint64_t varint() {
        uint64_t v = 0;
        // At most ten bytes make one number. Input that ends early, or a tenth byte that still
        // asks for more, clears `ok`.
        for (int shift = 0; shift < 64; shift += 7) {
            if (at >= in.size()) break;
            const auto b = static_cast<unsigned char>(in[at++]);
            v |= static_cast<uint64_t>(b & 0x7f) << shift;
            if (!(b & 0x80)) return v;
        }
        ok = false;
        return 0;
    }
    // Reads `n` values of a channel; a run that would go past `n` is damage.
    std::vector<int64_t> channel(size_t n) {
        std::vector<int64_t> values;
        // A few bytes can stand for thousands of repeats, so the caller must have bounded `n`
        // before this reserves and fills memory.
        values.reserve(n);
        while (ok && values.size() < n) {
            const uint64_t token = varint();
            // Keeps each value within 2^61 either way, so the running sums that undo the deltas
            // cannot overflow before their own range checks.
            if (!ok || (token >> 1) > (uint64_t{1} << 62)) return ok = false, values;
            const int64_t v = unzigzag(token >> 1);
            uint64_t run = 1;
            if (token & 1) run = varint() + 2;
            if (!ok || run > n - values.size()) return ok = false, values;
            values.insert(values.end(), run, v);
        }
        return values;
    }
};

// Positions change smoothly: while running at a steady speed, standing or sliding the change of
// the change is 0. A channel is stored as those second differences.
std::vector<int64_t> secondDeltas(const std::vector<int64_t>& v) {
    // Starting from 0 with no speed, 100, 110, 120, 130 becomes 100, -90, 0, 0: the steady part
    // turns into a run of zeros.
    std::vector<int64_t> out(v.size());
    int64_t prev = 0, prevDelta = 0;
    for (size_t i = 0; i < v.size(); ++i) {
        const int64_t d = v[i] - prev;
        out[i] = d - prevDelta;
        prev = v[i];
        prevDelta = d;
    }
    return out;
}
// Rebuilds the positions in place with two running sums. The limits are tested at every step so
// the next addition starts from small numbers; two positions within kMaxQuanta differ by at most
// twice that.
bool undoSecondDeltas(std::vector<int64_t>& v) {
    int64_t prev = 0, delta = 0;
    for (int64_t& x : v) {
        delta += x;
        prev += delta;
        if (std::abs(delta) > 2 * kMaxQuanta || std::abs(prev) > kMaxQuanta) return false;
        x = prev;
    }
    return true;
}
// Where the cat's track is predictable to within `tolerance`, the prediction replaces it, so the
// jitter of frames against samples costs nothing packed; the end stays exact.
void smooth(std::vector<int64_t>& v, int64_t tolerance) {
    // Needs two earlier values and leaves the last one alone. Predictions build on values already
    // replaced, yet each is compared with the true one, so errors do not add up past the
    // tolerance. With tolerance 3, 0, 10, 21, 29, 45 becomes 0, 10, 20, 30, 45.
    for (size_t i = 2; i + 1 < v.size(); ++i) {
        const int64_t predicted = v[i - 1] + (v[i - 1] - v[i - 2]);
        if (std::abs(v[i] - predicted) <= tolerance) v[i] = predicted;
    }
}

// Used for turns, where a held angle then costs only zeros: 0, 0, 90, 90 becomes 0, 0, 90, 0.
// unpack undoes it with its running `turn`.
std::vector<int64_t> firstDeltas(const std::vector<int64_t>& v) {
    std::vector<int64_t> out(v.size());
    int64_t prev = 0;
    for (size_t i = 0; i < v.size(); ++i) out[i] = v[i] - prev, prev = v[i];
    return out;
}

// The order must match alphabetIndex, which maps each character back to its place here.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
int alphabetIndex(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '-') return 62;
    if (c == '_') return 63;
    return -1;
}

}  // namespace

GhostPose GhostRun::at(float t) const {
    if (samples.empty()) return {};
    const size_t n = samples.size();
    // Written as !(t > 0) so that a NaN clock also gives the first sample.
    if (n == 1 || !(t > 0)) return samples.front();
    // The end is kept to the millisecond: a clock within half of one of it has reached the end.
    if (t >= endTime - 0.0005f) return samples.back();
    const auto r = static_cast<float>(rate > 0 ? rate : kSampleRate);
    const auto i = static_cast<size_t>(std::floor(t * r));
    const float t0 = static_cast<float>(i) / r;
    // The last sample lies at endTime, not on the grid. With an end of 1.03 s at 20 a second,
    // samples 0 to 20 cover 0 to 1.00 s and sample 21 is the end, so t = 1.02 blends 20 and 21 two
    // thirds of the way.
    const size_t next = std::min(i + 1, n - 1);
    const size_t from = std::min(i, n - 2);
    const float t1 = next == n - 1 ? endTime : static_cast<float>(next) / r;
    const GhostPose& a = samples[from];
    const GhostPose& b = samples[next];
    // When the end falls exactly on a grid time the last two samples share one time; the test on
    // t1 avoids dividing by zero.
    const float f = t1 > t0 ? std::clamp((t - t0) / (t1 - t0), 0.0f, 1.0f) : 1.0f;
    GhostPose p = a;
    p.x = a.x + (b.x - a.x) * f;
    p.y = a.y + (b.y - a.y) * f;
    p.rotation = a.rotation + (b.rotation - a.rotation) * f;
    return p;
}

std::optional<std::string> GhostRun::pack() const {
    const int64_t millis = std::llround(static_cast<double>(endTime) * 1000.0);
    // The count must be exactly what the end time and rate imply, because unpack works it out
    // again and refuses any other.
    if (samples.empty() || samples.size() > static_cast<size_t>(kMaxSamples) || millis < 0 ||
        millis > kMaxEndMillis || !knownRate(rate) ||
        static_cast<int64_t>(samples.size()) != regularCount(millis, rate) + 1)
        return std::nullopt;
    Writer w;
    w.out.push_back(static_cast<char>(kMagic));
    w.out.push_back(static_cast<char>(kFormat));
    w.varint(static_cast<uint64_t>(level));
    w.varint(version);
    w.varint(zigzag(score));
    w.varint(static_cast<uint64_t>(millis));
    w.varint(static_cast<uint64_t>(rate));
    w.varint(samples.size());
    std::vector<int64_t> xs, ys, turns, flags;
    for (const GhostPose& p : samples) {
        xs.push_back(quantise(p.x, kPositionStep));
        ys.push_back(quantise(p.y, kPositionStep));
        turns.push_back(quantise(p.rotation, kTurnStep));
        // Unknown bits are dropped here, since unpack refuses flags above kKnownFlags.
        flags.push_back(p.flags & kKnownFlags);
    }
    // Channels carry no name or length of their own: only this order and the sample count in the
    // header tell them apart.
    w.channel(secondDeltas(xs));
    w.channel(secondDeltas(ys));
    w.channel(firstDeltas(turns));
    w.channel(flags);
    if (w.out.size() > kMaxPackedBytes) return std::nullopt;
    return w.out;
}

std::optional<GhostRun> GhostRun::unpack(const std::string& bytes) {
    // The size test comes first because the next two conditions read bytes 0 and 1.
    if (bytes.size() < 7 || bytes.size() > kMaxPackedBytes ||
        static_cast<unsigned char>(bytes[0]) != kMagic ||
        static_cast<unsigned char>(bytes[1]) != kFormat)
        return std::nullopt;
    Reader r{bytes, 2};
    GhostRun run;
    const uint64_t level = r.varint();
    const uint64_t version = r.varint();
    const int64_t score = unzigzag(r.varint());
    const uint64_t millis = r.varint();
    const uint64_t rate = r.varint();
    const uint64_t n = r.varint();
    // All header checks stand before the channels are read, as `n` sets how much memory they take.
    // The ranges of millis and rate are tested before both are narrowed for regularCount; 1030 ms
    // at rate 20 requires n = 22.
    if (!r.ok || level < 1 || level > kMaxLevel || version > UINT32_MAX || score < -1000000 ||
        score > 1000000 || millis > static_cast<uint64_t>(kMaxEndMillis) || rate > 1000 ||
        !knownRate(static_cast<int64_t>(rate)) ||
        n != static_cast<uint64_t>(
                 regularCount(static_cast<int64_t>(millis), static_cast<int>(rate)) + 1) ||
        n > static_cast<uint64_t>(kMaxSamples))
        return std::nullopt;
    std::vector<int64_t> xs = r.channel(n), ys = r.channel(n), turns = r.channel(n),
                         flags = r.channel(n);
    // Bytes left over after the last channel are refused too.
    if (!r.ok || r.at != bytes.size() || !undoSecondDeltas(xs) || !undoSecondDeltas(ys))
        return std::nullopt;
    int64_t turn = 0;
    run.samples.resize(n);
    for (size_t i = 0; i < n; ++i) {
        turn += turns[i];
        // Testing the sum at each step keeps it small. A head value of 3 fits in the two bits but
        // names no head, so it is refused.
        if (turn > 3600 || turn < -3600 || flags[i] < 0 || flags[i] > kKnownFlags ||
            ((flags[i] & kHeadMask) >> kHeadShift) > 2)
            return std::nullopt;
        run.samples[i] = {static_cast<float>(xs[i]) * kPositionStep,
                          static_cast<float>(ys[i]) * kPositionStep,
                          static_cast<float>(turn) * kTurnStep, static_cast<uint16_t>(flags[i])};
    }
    run.level = static_cast<int>(level);
    run.version = static_cast<uint32_t>(version);
    run.score = static_cast<int>(score);
    run.endTime = static_cast<float>(millis) / 1000.0f;
    run.rate = static_cast<int>(rate);
    return run;
}

GhostRun GhostRun::halved() const {
    GhostRun out = *this;
    out.rate = rate / 2;
    out.samples.clear();
    if (samples.empty()) return out;
    // Keeps the even grid samples and then the end, which matches the count pack expects: 22
    // samples for 1.03 s become 11 plus the end, and regularCount(1030, 10) is 11.
    for (size_t i = 0; i + 1 < samples.size(); i += 2) out.samples.push_back(samples[i]);
    out.samples.push_back(samples.back());
    return out;
}

std::optional<std::string> GhostRun::toKeptCode() const {
    GhostRun run = *this;
    while (true) {
        if (auto code = run.toCode()) return code;
        // Gives up after rate 5, because half of that is below kCoarsestRate.
        if (run.rate / 2 < kCoarsestRate) return std::nullopt;
        run = run.halved();
    }
}

std::optional<std::string> GhostRun::toCode() const {
    const auto bytes = pack();
    if (!bytes) return std::nullopt;
    std::string out;
    uint32_t acc = 0;
    int bits = 0;
    for (unsigned char c : *bytes) {
        // Old bits shifted out of the top have already been written; at most 12 are waiting at a
        // time.
        acc = (acc << 8) | c;
        bits += 8;
        while (bits >= 6) {
            bits -= 6;
            out.push_back(kAlphabet[(acc >> bits) & 63]);
        }
    }
    // Two or four bits can remain, and zeros fill them up to six: the single byte 0x47 gives 'R'
    // and then 'w'.
    if (bits > 0) out.push_back(kAlphabet[(acc << (6 - bits)) & 63]);
    return out;
}

std::optional<GhostRun> GhostRun::fromCode(const std::string& text) {
    // A pasted code may come with the spaces around it or as the whole link.
    size_t begin = text.find("run=");
    // A bare code cannot contain "run=", as '=' is not in the alphabet, so finding it means the
    // code starts after it.
    begin = begin == std::string::npos ? 0 : begin + 4;
    size_t end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    // One character past a multiple of four holds only six bits, too few for a byte, so toCode
    // never writes that length.
    if (end - begin > kMaxCodeChars || (end - begin) % 4 == 1) return std::nullopt;
    std::string bytes;
    uint32_t acc = 0;
    int bits = 0;
    for (size_t i = begin; i < end; ++i) {
        const int v = alphabetIndex(text[i]);
        if (v < 0) return std::nullopt;
        acc = (acc << 6) | static_cast<uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<char>((acc >> bits) & 0xff));
        }
    }
    // The bits left over must be the zero padding toCode writes, so each run has one code.
    if (bits > 0 && (acc & ((1u << bits) - 1)) != 0) return std::nullopt;
    return unpack(bytes);
}

// Hashes the raw text, so even a change of spacing in a scene almost surely gives another version.
// Going through unsigned char keeps the result the same where char is signed.
uint32_t versionOfText(const std::string& text) {
    uint32_t h = 2166136261u;
    for (unsigned char c : text) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

uint32_t levelVersion(int level) {
    if (level < 1 || level > kMaxLevel) return 0;
    const auto path = Engine::assetPath("scenes", std::to_string(level), ".json");
    std::string text;
    if (!path || !readFile(*path, text)) return 0;
    return versionOfText(text);
}

// Assigning a fresh recorder also clears the overflow mark, which otherwise makes add() ignore
// every later frame.
void GhostRecorder::reset() { *this = GhostRecorder{}; }

void GhostRecorder::add(float clock, const GhostPose& pose) {
    if (m_overflow) return;
    // The first frame acts as its own predecessor, so grid times up to its clock all take its
    // pose.
    if (!m_have) {
        m_have = true;
        m_lastClock = clock;
        m_last = pose;
    }
    if (clock < m_lastClock) clock = m_lastClock;  // a clock never runs back in a level
    // Every grid time up to this frame, between the last frame and this one.
    while (true) {
        // The next due time comes from the number of samples, so rounding does not build up. A
        // slow frame may fill several grid times and a quick one none: frames at 0.04 and 0.07 s
        // give the sample for 0.05 s, a third of the way between them.
        const float due =
            static_cast<float>(m_samples.size()) / static_cast<float>(GhostRun::kSampleRate);
        if (due > clock) break;
        // Leaves room for the end sample that finish() appends.
        if (m_samples.size() + 1 >= static_cast<size_t>(GhostRun::kMaxSamples)) {
            m_overflow = true;
            return;
        }
        const float span = clock - m_lastClock;
        const float f = span > 0 ? std::clamp((due - m_lastClock) / span, 0.0f, 1.0f) : 1.0f;
        // Flags cannot be blended, so the earlier frame's hold until the new frame's own clock is
        // reached.
        GhostPose p = f >= 1.0f ? pose : m_last;
        p.x = onGrid(m_last.x + (pose.x - m_last.x) * f, GhostRun::kPositionStep);
        p.y = onGrid(m_last.y + (pose.y - m_last.y) * f, GhostRun::kPositionStep);
        p.rotation =
            onGrid(m_last.rotation + (pose.rotation - m_last.rotation) * f, GhostRun::kTurnStep);
        m_samples.push_back(p);
    }
    m_lastClock = clock;
    m_last = pose;
}

GhostRun GhostRecorder::finish(int level, uint32_t version, int score, float clock,
                               const GhostPose& pose) {
    add(clock, pose);
    GhostRun run;
    run.level = level;
    run.version = version;
    run.score = score;
    // The end is rounded to what the packing can hold, so endTime comes back the same after
    // unpack.
    const int64_t millis = std::llround(static_cast<double>(clock) * 1000.0);
    run.endTime = static_cast<float>(millis) / 1000.0f;
    run.samples = m_samples;
    // The grid as the packing counts it from the whole milliseconds of the end.
    const auto regular = static_cast<size_t>(regularCount(millis, GhostRun::kSampleRate));
    if (run.samples.empty()) run.samples.push_back(pose);
    while (run.samples.size() < regular) run.samples.push_back(run.samples.back());
    run.samples.resize(regular);
    GhostPose last = pose;
    last.x = onGrid(pose.x, GhostRun::kPositionStep);
    last.y = onGrid(pose.y, GhostRun::kPositionStep);
    last.rotation = onGrid(pose.rotation, GhostRun::kTurnStep);
    run.samples.push_back(last);
    // Smoothing waits until the end sample is in place, because smooth() spares only the first two
    // values and the last. Turns and flags are left as recorded.
    std::vector<int64_t> xs, ys;
    for (const GhostPose& p : run.samples) {
        xs.push_back(quantise(p.x, GhostRun::kPositionStep));
        ys.push_back(quantise(p.y, GhostRun::kPositionStep));
    }
    smooth(xs, kSmoothing);
    smooth(ys, kSmoothing);
    // Writes the smoothed track back, so the run in memory follows the same path as its packed
    // form.
    for (size_t i = 0; i < run.samples.size(); ++i) {
        run.samples[i].x = static_cast<float>(xs[i]) * GhostRun::kPositionStep;
        run.samples[i].y = static_cast<float>(ys[i]) * GhostRun::kPositionStep;
    }
    return run;
}

}  // namespace nl
