#pragma once
// GhostRun: one played run of a level, as the ghost replays it. The cat's track is sampled at a
// fixed rate of the level clock (not per drawn frame), so a run recorded on one device replays in
// step with the clock on any other, whatever their frame rates. The last sample is the cat's
// exact place when the level was won.
//
// Packed, a run is a small header (level, the level's version, score, length), then each
// channel of the track (x, y, turn, pose) delta-coded, and the whole run-length packed: a cat
// running at a steady speed or standing still costs almost nothing. As text (a "run code") it is
// that packing in URL-safe base64, so it fits in a link and in the save as a string.
//
// A code is data from a stranger: decoding checks every length and every value, and a code that
// is too long, short, damaged or inconsistent is refused, never trusted.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nl {

struct GhostPose {
    float x = 0, y = 0;  // world position of the cat's object
    float rotation = 0;  // degrees
    uint16_t flags = 0;  // GhostRun::k* bits
    bool operator==(const GhostPose&) const = default;
};

struct GhostRun {
    // The cat's animator parameters and looks as bits of GhostPose::flags.
    static constexpr uint16_t kRunning = 1 << 0, kJumping = 1 << 1, kFalling = 1 << 2,
                              kSliding = 1 << 3, kHit = 1 << 4, kDead = 1 << 5;
    static constexpr uint16_t kFacingLeft = 1 << 6;
    static constexpr uint16_t kHidden = 1 << 7;  // not drawn (won, or between lives)
    static constexpr uint16_t kHeadShift = 8;    // 2 bits: 0 idle, 1 dead, 2 jump head
    static constexpr uint16_t kHeadMask = 3 << kHeadShift;
    static constexpr uint16_t kKnownFlags = 0x3ff;

    // Samples per second of level clock as recorded; a run too long to keep at that rate is kept
    // at half of it, or a quarter (the ghost then glides a little more between samples).
    static constexpr int kSampleRate = 20;
    static constexpr int kCoarsestRate = kSampleRate / 4;
    static constexpr float kPositionStep = 1.0f / 256.0f;  // world units kept per position
    static constexpr float kTurnStep = 1.0f;               // degrees kept per rotation
    // The longest run kept: five minutes of clock. A run past it is not kept as a ghost.
    static constexpr int kMaxSeconds = 300;
    static constexpr int kMaxSamples = kSampleRate * kMaxSeconds + 2;
    // The most a run may take packed and as text: a few KB, so the save holds a best run for
    // every level in a few hundred KB (the store keeps a text this long in one page of its own
    // beside its row), and a link stays far shorter than any browser's limit.
    static constexpr size_t kMaxPackedBytes = 2900;
    static constexpr size_t kMaxCodeChars = (kMaxPackedBytes + 2) / 3 * 4;

    int level = 0;                   // a numbered level of the LevelCatalogue (its scene number)
    uint32_t version = 0;            // levelVersion() of the scene it was played on
    int score = 0;                   // the score it won
    float endTime = 0;               // level clock when it was won
    int rate = kSampleRate;          // samples per second: kSampleRate, half or a quarter of it
    std::vector<GhostPose> samples;  // samples[i] at clock i / rate; the last at endTime

    // The cat at clock `t`: between two samples their positions are interpolated, the pose is
    // the earlier one's; before the start the first, after the end the last.
    GhostPose at(float t) const;

    // Packed bytes, or nullopt when the run is too long to keep (samples or packed size).
    std::optional<std::string> pack() const;
    static std::optional<GhostRun> unpack(const std::string& bytes);
    // The packing as URL-safe base64 (no padding), or nullopt as pack().
    std::optional<std::string> toCode() const;
    static std::optional<GhostRun> fromCode(const std::string& code);
    // The code of this run at the finest rate that keeps it within kMaxCodeChars; nullopt when
    // not even the coarsest does.
    std::optional<std::string> toKeptCode() const;
    // The same run at half the rate (every other sample on the grid, the end as it was).
    GhostRun halved() const;
};

// A 32-bit hash (FNV-1a) of the level's scene file: runs are raced only on the level they were
// played on. 0 when the file cannot be read.
uint32_t levelVersion(int level);
uint32_t versionOfText(const std::string& text);

// Records a run: call add() once a frame with the clock and the cat's pose of that frame; the
// track is resampled to the fixed rate between frames.
class GhostRecorder {
  public:
    void reset();
    void add(float clock, const GhostPose& pose);
    // Ends the run with the cat's pose at the clock it was won.
    GhostRun finish(int level, uint32_t version, int score, float clock, const GhostPose& pose);
    bool overflowed() const { return m_overflow; }
    size_t size() const { return m_samples.size(); }

  private:
    std::vector<GhostPose> m_samples;
    bool m_have = false;
    bool m_overflow = false;
    float m_lastClock = 0;
    GhostPose m_last;
};

}  // namespace nl
