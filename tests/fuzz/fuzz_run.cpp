// Run codes, as a friend's link brings them: any text either reads as a whole run that packs
// again to a code reading back the same, or is refused; never a crash. The same bytes, taken as
// a cat's track, are recorded and kept: what is kept reads back as recorded.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "game/level/ghost_run.hpp"

namespace {
bool same(const nl::GhostRun& a, const nl::GhostRun& b) {
    return a.level == b.level && a.version == b.version && a.score == b.score &&
           a.endTime == b.endTime && a.rate == b.rate && a.samples == b.samples;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (auto run = nl::GhostRun::fromCode(text)) {
        if (run->samples.empty() || run->level < 1 || run->level > 135) std::abort();
        const auto again = run->toCode();
        if (!again) std::abort();
        const auto back = nl::GhostRun::fromCode(*again);
        if (!back || !same(*back, *run)) std::abort();
        for (float t : {-1.0f, 0.0f, 0.37f, run->endTime * 0.5f, run->endTime, 1e9f}) {
            const nl::GhostPose p = run->at(t);
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.rotation))
                std::abort();
        }
    }

    // Four bytes a frame: the frame's length, a step in x and in y, and the pose's bits.
    nl::GhostRecorder rec;
    float clock = 0, x = 0, y = 0;
    nl::GhostPose pose;
    for (size_t i = 0; i + 4 <= size; i += 4) {
        clock += static_cast<float>(data[i]) / 255.0f * 0.1f;
        x += static_cast<float>(static_cast<int8_t>(data[i + 1])) / 16.0f;
        y += static_cast<float>(static_cast<int8_t>(data[i + 2])) / 16.0f;
        pose = {x, y, static_cast<float>(data[i + 3] % 90),
                static_cast<uint16_t>((data[i + 3] & 0xff) | ((data[i] % 3) << 8))};
        rec.add(clock, pose);
    }
    nl::GhostRun run = rec.finish(1 + static_cast<int>(size % 135), 7, 100, clock, pose);
    if (const auto code = run.toKeptCode()) {
        const auto back = nl::GhostRun::fromCode(*code);
        if (!back) std::abort();
        while (run.rate > back->rate) run = run.halved();
        if (!same(*back, run)) std::abort();
    }
    return 0;
}
