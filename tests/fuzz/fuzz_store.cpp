// The save store opener on any file, with the game's rules for its values: it opens the bytes
// as a store or salvages what it can read of them into a new one (the bytes kept aside), and
// the store it gives back reads, writes and commits. Each run works in a
// private folder that is emptied afterwards (a refused file is kept beside it, as for a player).
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "engine/core/log.hpp"
#include "engine/store/save_store.hpp"

namespace {
std::filesystem::path folder() {
    // Never freed, so that the exit handler that empties it can still name it.
    static const std::filesystem::path* dir = [] {
        auto* base = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                               ("nl-fuzz-store-" + std::to_string(::getpid())));
        std::filesystem::create_directories(*base);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(folder(), ec);
        });
        nl::Log::setEcho(false);
        return base;
    }();
    return *dir;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto dir = folder();
    auto file = dir / "save.db";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    {
        auto store = nl::SaveStore::open(file.string(), nl::SaveStore::gameRules());
        for (const auto& [key, value] : store->values()) (void)key, (void)value;
        store->setInt("Coins", store->getInt("Coins") + 1);
        store->setString("ActiveChar", store->getString("ActiveChar") + "x");
        store->setFloat("XP", store->getFloat("XP") + 0.5f);
        store->commit();
        store->close();
    }
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
        std::filesystem::remove_all(entry.path(), ec);
    nl::Log::clear();
    return 0;
}
