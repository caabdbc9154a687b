// Input scripts: any text is either a list of events, in frame order, each of which formats
// to a line that parses back to the same event, or one "FILE:LINE: what" refusal.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/app/script.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto events = nl::parseScript(text, "fuzz.input", error);
    if (!events) {
        if (error.rfind("fuzz.input:", 0) != 0) std::abort();
        return 0;
    }
    long long last = 0;
    for (const auto& e : *events) {
        if (e.frame < last) std::abort();
        last = e.frame;
        std::string again;
        auto back = nl::parseScript(nl::formatEvent(e), "again", again);
        if (!back || back->size() != 1 || (*back)[0].type != e.type || (*back)[0].frame != e.frame)
            std::abort();
    }
    return 0;
}
