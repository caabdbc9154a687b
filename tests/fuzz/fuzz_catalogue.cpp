// The level catalogue file: any text is either refused with a reason or read into worlds whose
// levels are consistent (each number once, places 1..n in order, the road from each level leads
// to a level of the catalogue or home); never a crash.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "game/catalogue/level_catalogue.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string why;
    const auto read = nl::LevelCatalogue::fromText(text, why);
    if (!read) {
        if (why.empty()) std::abort();
        return 0;
    }
    std::set<int> numbers;
    for (int w = 1; w <= static_cast<int>(read->worlds().size()); ++w) {
        const int size = read->worldSize(w);
        if (size < 1) std::abort();
        for (int p = 1; p <= size; ++p) {
            const nl::CatalogueLevel* l = read->at(w, p);
            if (!l || l->world != w || l->position != p || l->number < 1) std::abort();
            if (!numbers.insert(l->number).second) std::abort();
            if (read->numbered(l->number) != l || read->find(l->scene) != l) std::abort();
            const std::string next = read->nextScene(*l);
            if (next != "Main" && !read->find(next)) std::abort();
            if (read->scoreKey(*l) != "Level" + std::to_string(l->number) + "Score") std::abort();
        }
        const int style = read->worlds()[static_cast<size_t>(w - 1)].style;
        if (style < 1 || style > 3) std::abort();
    }
    return 0;
}
