/*
 * Passes persist() on to the page's JavaScript object, and does nothing when the page has not set
 * one.
 */
#ifdef __EMSCRIPTEN__

#include "engine/store/browser_storage.hpp"

#include <emscripten.h>

namespace nl::browser_storage {
namespace {
EM_JS(void, nlStoragePersist, (), {
    if (Module['nineLivesStorage']) Module['nineLivesStorage'].persist();
});
}  // namespace

void persist() { nlStoragePersist(); }

}  // namespace nl::browser_storage

#endif  // __EMSCRIPTEN__
