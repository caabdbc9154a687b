/*
 * Turns saved scores into stars and stars into open pages and worlds. One pass over the level
 * buttons lights the marks and adds up stars per page; a second pass sums those counts, writes the
 * texts, hides locks and stores the first open level of worlds 2 and 3. The passes must run in
 * that order, once for each fresh component, because the counts are added to and not cleared.
 * Scene objects are looked up by path beforehand, and a missing one leaves an empty place in its
 * list.
 */
#include "game/select/star_manager.hpp"

#include <climits>
#include <string>

#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/core/number_text.hpp"
#include "engine/store/save_store.hpp"
#include "engine/ui/ui.hpp"
#include "game/catalogue/level_catalogue.hpp"
#include "game/flow/ads_manager.hpp"
#include "game/flow/save_keys.hpp"
#include "game/select/level_manager.hpp"

namespace nl {

NL_COMPONENT(StarManager) {
    r.field("levelManager", &StarManager::levelManager)
        .field("starCounter", &StarManager::starCounter)
        .field("starsWorld1", &StarManager::starsWorld1)
        .field("starsWorld2", &StarManager::starsWorld2)
        .field("starsWorld3", &StarManager::starsWorld3)
        .field("starsTextWorld1", &StarManager::starsTextWorld1)
        .field("starsTextWorld2", &StarManager::starsTextWorld2)
        .field("starsTextWorld3", &StarManager::starsTextWorld3)
        .field("totalStarsText", &StarManager::totalStarsText)
        .field("starQuotaWorld2", &StarManager::starQuotaWorld2)
        .field("starQuotaWorld3", &StarManager::starQuotaWorld3)
        .field("lockedWorld1", &StarManager::lockedWorld1)
        .field("lockedWorld2", &StarManager::lockedWorld2)
        .field("lockedWorld3", &StarManager::lockedWorld3);
    r.method("SetStarsForCompletedLevels", &StarManager::SetStarsForCompletedLevels)
        .method("SetWorldStars", &StarManager::SetWorldStars);
}

namespace {
constexpr int kPageEntries = 9;  // world select: world 1 page 1 .. world 3 page 3

// The object at `path` below `from`, or null where either is missing.
GameObject* partAt(GameObject* from, const std::string& path) {
    // Accepting null here lets lookups be chained: a missing screen gives a null entry, then a
    // null lock, then a null text, with no check in between.
    return from ? from->findChild(path) : nullptr;
}

Text* textAt(GameObject* from, const std::string& path) {
    GameObject* o = partAt(from, path);
    return o ? o->getComponent<Text>() : nullptr;
}

std::string n(int i) { return std::to_string(i); }

}  // namespace

// The highest threshold is tested first. A score of 349 earns 1 star, 350 earns 2, 650 earns 3,
// and 0 or less earns none.
int StarManager::StarsForScore(int score) {
    return score >= kStar3Score ? 3 : score >= kStar2Score ? 2 : score >= kStar1Score ? 1 : 0;
}

void StarManager::onBegin() { FindLinks(); }

// Runs from onBegin, or earlier if either public pass is called first. Running it again is
// harmless to the lists, which are cleared or replaced and not appended to.
void StarManager::FindLinks() {
    m_linked = true;
    levelManager = engine().service<LevelManager>();

    // The page texts: Background / World w / Page p / StarCount / Text.
    GameObject* screen = &object();
    std::vector<Ref<Text>>* texts[] = {&starsTextWorld1, &starsTextWorld2, &starsTextWorld3};
    for (int w = 0; w < 3; ++w) {
        texts[w]->clear();
        for (int p = 0; p < 3; ++p)
            texts[w]->push_back(textAt(
                screen, "Background/World" + n(w + 1) + "/Page" + n(p + 1) + "/StarCount/Text"));
    }

    GameObject* hud = engine().find("HUD");
    GameObject* worldSelect = hud ? hud->findChild("WorldSelectScreen")
                                  : engine().findIncludingHidden("WorldSelectScreen");
    if (!worldSelect)
        Log::line(
            "StarManager: no HUD/WorldSelectScreen; the star total and world locks are not shown.");
    totalStarsText = textAt(worldSelect, "TotalStars/Text");

    // The page entries sit in WorldsScrollView / Viewport / WorldsSet, named after their world
    // and page ("World2Page1"); each has its "Lock".
    m_pageEntries.clear();
    std::vector<GameObject*> locks;
    // Null entries and locks are pushed as well, so that a position always means the same page: i
    // = 5 gives World2Page3. The fixed indices below depend on this.
    for (int i = 0; i < kPageEntries; ++i) {
        GameObject* entry = partAt(worldSelect, "WorldsScrollView/Viewport/WorldsSet/World" +
                                                    n(i / 3 + 1) + "Page" + n(i % 3 + 1));
        m_pageEntries.push_back(entry);
        locks.push_back(partAt(entry, "Lock"));
    }
    // World 1's first page has no place in these lists, so locks[0] is left out and its overlay is
    // never changed here.
    lockedWorld1 = {locks[1], locks[2]};
    lockedWorld2 = {locks[3], locks[4], locks[5]};
    lockedWorld3 = {locks[6], locks[7], locks[8]};
    // Entries 3 and 6 are World2Page1 and World3Page1. ReadQuota takes them from m_pageEntries, so
    // the loop above must have filled it.
    starQuotaWorld2 = ReadQuota(3, 2);
    starQuotaWorld3 = ReadQuota(6, 3);
}

// The quota printed on the world's first lock overlay. A world whose quota cannot be read stays
// closed rather than opening for free.
int StarManager::ReadQuota(int entry, int world) {
    GameObject* lock = static_cast<size_t>(entry) < m_pageEntries.size()
                           ? partAt(m_pageEntries[static_cast<size_t>(entry)].get(), "Lock")
                           : nullptr;
    Text* text = textAt(lock, "Need/Number");
    if (const std::optional<int> quota = text ? wholeNumber(text->text) : std::nullopt)
        return *quota;
    Log::line("StarManager: the star quota of world " + std::to_string(world) +
              " is not a number (\"" + (text ? text->text : std::string("no text")) +
              "\"); the world stays closed.");
    // No star total reaches this value, as the shipped panels hold at most 3 * 135 = 405 stars.
    return INT_MAX;
}

// Returns a reference because the caller adds to the counts in place. Every number other than 1
// and 2 lands on world 3.
std::vector<int>& StarManager::StarsOfWorld(int world) {
    return world == 1 ? starsWorld1 : world == 2 ? starsWorld2 : starsWorld3;
}

// Adds to the page counts without resetting them, so a second call on the same component would
// count every star twice. Marks are only switched on, never off.
void StarManager::SetStarsForCompletedLevels() {
    if (!m_linked) FindLinks();
    LevelManager* lm = levelManager ? levelManager.get() : engine().service<LevelManager>();
    const SaveStore& store = engine().store();
    const LevelCatalogue& catalogue = LevelCatalogue::get();
    if (lm && lm->levelsPerPage > 0) {
        const size_t perPage = static_cast<size_t>(lm->levelsPerPage);
        const size_t count = perPage * lm->levelPages.size();
        // The list only grows here; slots past count keep what they held.
        if (lm->levelButtons.size() < count) lm->levelButtons.resize(count);
        for (size_t i = 0; i < count; ++i) {
            // Every world's buttons show their stars and every page counts them, so that the
            // quotas count the stars of all open worlds.
            const size_t k = i / perPage;
            const int world = static_cast<int>(k) / LevelManager::kPagesPerWorld + 1;
            const size_t perWorld = perPage * LevelManager::kPagesPerWorld;
            // Slot 50 has k = 3, so it is world 2, place 50 % 45 + 1 = 6, on that world's page
            // index 0. A place with no level in the catalogue scores 0.
            const CatalogueLevel* level = catalogue.at(world, static_cast<int>(i % perWorld) + 1);
            savedScore = level ? store.getInt(catalogue.scoreKey(*level)) : 0;
            const size_t page = k % LevelManager::kPagesPerWorld;
            GameObject* button =
                partAt(lm->levelPages[k].get(), "Levels/Level" + n(static_cast<int>(i) + 1));
            lm->levelButtons[i] = button;
            const int stars = StarsForScore(savedScore);
            GameObject* marks = partAt(button, "Stars");
            for (int s = 0; s < stars; ++s)
                if (GameObject* mark = partAt(marks, "Star" + n(s + 1))) mark->setActive(true);
            std::vector<int>& counts = StarsOfWorld(world);
            if (counts.size() < LevelManager::kPagesPerWorld)
                counts.resize(LevelManager::kPagesPerWorld, 0);
            // Counted even when the button or its marks are missing, so the totals follow the
            // saved scores and not the scene.
            counts[page] += stars;
        }
    }
    // Entering home shows an advert when one is ready.
    if (AdsManager* ads = engine().service<AdsManager>()) ads->ShowInterstitialAd();
}

// Needs the page counts from SetStarsForCompletedLevels. It adds them onto starCounter, which
// therefore has to start at 0. Worlds opened here are written to the store, so
// LockedLevels::CheckUnlockedLevels shows their first level only if it runs afterwards.
void StarManager::SetWorldStars() {
    if (!m_linked) FindLinks();
    SaveStore& store = engine().store();
    const int w1 = store.getInt(keys::kWorld1PlayerLevel);
    const int w2 = store.getInt(keys::kWorld2PlayerLevel);
    const int w3 = store.getInt(keys::kWorld3PlayerLevel);

    for (int w = 1; w <= 3; ++w)
        for (size_t p = 0; p < StarsOfWorld(w).size() && p < 3; ++p)
            starCounter += StarsOfWorld(w)[p];

    std::vector<Ref<Text>>* texts[] = {&starsTextWorld1, &starsTextWorld2, &starsTextWorld3};
    for (int w = 1; w <= 3; ++w)
        for (size_t p = 0; p < texts[w - 1]->size(); ++p) {
            const std::vector<int>& counts = StarsOfWorld(w);
            // This n hides the helper n() inside the loop, so the numbers are turned into text
            // with std::to_string.
            const int n = p < counts.size() ? counts[p] : 0;
            setText((*texts[w - 1])[p], std::to_string(n) + "/" + std::to_string(maxLevelStars));
        }
    // Against the stars the whole game holds: counted against the open levels only, a first
    // start read "0/3" beside quotas of 60 and 150 stars.
    setText(totalStarsText,
            std::to_string(starCounter) + "/" + std::to_string(3 * LevelManager::kLevelCount));

    auto lockAt = [](std::vector<Ref<GameObject>>& v, size_t i) -> Ref<GameObject> {
        return i < v.size() ? v[i] : Ref<GameObject>();
    };
    // The count is the number of open levels, so 16 means the first level of page 2 is open; 31
    // does the same for page 3.
    if (w1 > 15) show(lockAt(lockedWorld1, 0), false);
    if (w1 > 30) show(lockAt(lockedWorld1, 1), false);

    // World 3's test sits inside this one, so world 3 stays closed until world 2's quota is met
    // too, even if its own printed quota is lower. An unreadable world 2 quota keeps both closed.
    if (starCounter >= starQuotaWorld2) {
        show(lockAt(lockedWorld2, 0), false);
        // Writes only when nothing is open yet, so existing progress in the world is never set
        // back to 1.
        if (w2 <= 0) store.setInt(keys::kWorld2PlayerLevel, 1);
        if (w2 > 15) show(lockAt(lockedWorld2, 1), false);
        if (w2 > 30) show(lockAt(lockedWorld2, 2), false);

        // World 3's pages open together, by its quota alone.
        if (starCounter >= starQuotaWorld3) {
            for (size_t i = 0; i < 3; ++i) show(lockAt(lockedWorld3, i), false);
            if (w3 <= 0) store.setInt(keys::kWorld3PlayerLevel, 1);
        }
    }
    // Comes last because it derives each entry's pressable state from the locks hidden above.
    RefreshPageEntries();
}

// A page entry of the world select opens its page only while its lock is hidden.
void StarManager::RefreshPageEntries() {
    for (auto& ref : m_pageEntries) {
        GameObject* entry = ref.get();
        if (!entry) continue;
        GameObject* lock = partAt(entry, "Lock");
        if (Button* b = entry->getComponent<Button>())
            b->interactable = !(lock && lock->activeSelf());
    }
}

}  // namespace nl
