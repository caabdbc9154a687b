// Sound clip files: any bytes, read as an Ogg Vorbis file and as a WAV, give no length or a
// finite, positive one; never a crash.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "engine/audio/audio_backend.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("nl-fuzz-clip-" + std::to_string(getpid())))
            .string();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    for (auto read : {&nl::oggLength, &nl::wavLength}) {
        std::string error;
        if (auto seconds = read(path, error)) {
            if (!std::isfinite(*seconds) || *seconds < 0) std::abort();
        } else if (error.empty()) {
            std::abort();  // a refusal says why
        }
    }
    return 0;
}
