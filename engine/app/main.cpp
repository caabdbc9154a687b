/*
 * Parses the command line, then prints the component list or starts the headless or window app,
 * whose result becomes the exit code.
 */
#include <cstdio>

#include "engine/app/component_list.hpp"
#include "engine/app/headless.hpp"
#include "engine/app/options.hpp"

int main(int argc, char** argv) {
    std::string error;
    auto options = nl::parseOptions(argc, argv, error);
    if (!options) {
        if (!error.empty()) std::fprintf(stderr, "ninelives: %s\n", error.c_str());
        std::fputs(nl::usage(), stderr);
        // No error text means help was asked for, which counts as success.
        return error.empty() ? 0 : 2;
    }
    if (options->listComponents) {
        std::fputs(nl::componentListJson().c_str(), stdout);
        return 0;
    }
    return options->headless ? nl::runHeadless(*options) : nl::runWindow(*options);
}
