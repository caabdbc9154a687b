#include "game/level/score_tracker.hpp"

#include <cfenv>
#include <cmath>
#include <cstdlib>

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/log.hpp"
#include "engine/core/number_text.hpp"
#include "engine/store/save_store.hpp"
#include "engine/ui/ui.hpp"
#include "game/catalogue/level_catalogue.hpp"
#include "game/flow/audio_manager.hpp"
#include "game/flow/game_manager.hpp"
#include "game/flow/save_keys.hpp"
#include "game/level/ghost_race.hpp"
#include "game/objects/coin.hpp"
#include "game/player/player.hpp"
#include "game/stats/player_canvas.hpp"

namespace nl {

NL_COMPONENT(ScoreTracker) {
    r.field("time", &ScoreTracker::time)
        .field("maxTime", &ScoreTracker::maxTime)
        .field("score", &ScoreTracker::score)
        .field("levelNumberText", &ScoreTracker::levelNumberText)
        .field("timeText", &ScoreTracker::timeText)
        .field("levelLivesText", &ScoreTracker::levelLivesText)
        .field("levelTimeText", &ScoreTracker::levelTimeText)
        .field("levelScoreText", &ScoreTracker::levelScoreText)
        .field("pauseButton", &ScoreTracker::pauseButton)
        .field("levelOverScreen", &ScoreTracker::levelOverScreen)
        .field("levelCompleteScreen", &ScoreTracker::levelCompleteScreen)
        .field("gameOverScreen", &ScoreTracker::gameOverScreen)
        .field("nextLevelButton", &ScoreTracker::nextLevelButton)
        .field("skipLevelButton", &ScoreTracker::skipLevelButton)
        .field("skipLevelConfirmation", &ScoreTracker::skipLevelConfirmation)
        .field("skipLevelText", &ScoreTracker::skipLevelText)
        .field("stars", &ScoreTracker::stars)
        .field("coinExpValue", &ScoreTracker::coinExpValue)
        .field("worldNumber", &ScoreTracker::worldNumber)
        .field("levelNumber", &ScoreTracker::levelNumber)
        .field("triggerOnce", &ScoreTracker::triggerOnce)
        .field("coinCounterText", &ScoreTracker::coinCounterText)
        .field("levelCoinsText", &ScoreTracker::levelCoinsText)
        .field("levelGoldText", &ScoreTracker::levelGoldText)
        .field("levelXPText", &ScoreTracker::levelXPText)
        .field("levelUpText", &ScoreTracker::levelUpText)
        .field("resultShade", &ScoreTracker::resultShade)
        .field("sfxLevelComplete", &ScoreTracker::sfxLevelComplete)
        .field("sfxLevelOver", &ScoreTracker::sfxLevelOver)
        .field("sfxLevelUp", &ScoreTracker::sfxLevelUp)
        .field("coinsInLevel", &ScoreTracker::coinsInLevel)
        .field("coinsTaken", &ScoreTracker::coinsTaken)
        .field("goldEarned", &ScoreTracker::goldEarned)
        .field("xpEarned", &ScoreTracker::xpEarned)
        .field("leveledUp", &ScoreTracker::leveledUp);
}

namespace {
// Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4, -2.5 gives -2.
float roundHalfEven(float v) {
    const int saved = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const float r = std::nearbyint(v);
    std::fesetround(saved);
    return r;
}
// The scene's name as a decimal number; 0 when it is none.
int parseSceneNumber(const std::string& name) {
    char* end = nullptr;
    const long n = std::strtol(name.c_str(), &end, 10);
    if (name.empty() || end == name.c_str()) return 0;
    return static_cast<int>(n);
}
}  // namespace

void ScoreTracker::FindLinks() {
    levelManager = engine().find("LevelManager");
    if (GameObject* gm = engine().find("GameManager"))
        gameManager = gm->getComponent<GameManager>();
    if (GameObject* cat = engine().find("Player")) player = cat->getComponent<Player>();
    audioManager = engine().service<AudioManager>();
    // The counter and the reward lines sit at fixed places in the level HUD; a scene may name
    // others.
    auto byPath = [this](Ref<GameObject>& ref, const char* path) {
        if (!ref) ref = engine().findIncludingHidden(path);
    };
    byPath(coinCounterText, "HUD/CoinCounter/Text");
    byPath(levelCoinsText, "HUD/LevelOverScreen/LevelCoinsText");
    byPath(levelGoldText, "HUD/LevelOverScreen/LevelGoldText");
    byPath(levelXPText, "HUD/LevelOverScreen/LevelXPText");
    byPath(levelUpText, "HUD/LevelOverScreen/LevelUpText");
    byPath(resultShade, "HUD/ResultShade");
}

void ScoreTracker::onCreate() {
    FindLinks();
    sceneName = engine().activeSceneName();
}

void ScoreTracker::onBegin() {
    FindLinks();
    const LevelCatalogue& catalogue = LevelCatalogue::get();
    const CatalogueLevel* level = catalogue.find(engine().activeSceneName());
    const CatalogueWorld* world = level ? catalogue.worldOf(*level) : nullptr;
    // A scene outside the catalogue keeps the world it was given and its number as the level.
    levelNumber = level ? level->position : parseSceneNumber(engine().activeSceneName());
    if (level) worldNumber = level->world;
    m_style = world ? world->style : worldNumber;
    coinExpValue *= m_style;
    setText(levelNumberText,
            (world && !world->pack.empty() ? world->pack : std::to_string(worldNumber)) + " - " +
                std::to_string(levelNumber));
    time = 0;
    triggerOnce = false;
    CountCoinsInLevel();
    setText(coinCounterText, "0/" + std::to_string(coinsInLevel));
}

// Every coin the scene holds, shown or not, by its worth.
void ScoreTracker::CountCoinsInLevel() {
    coinsInLevel = 0;
    // Walks the whole object tree with a stack of its own instead of recursion. The order does not
    // matter for a sum, but coins created after this point are not in the total.
    std::vector<GameObject*> open = engine().roots();
    while (!open.empty()) {
        GameObject* o = open.back();
        open.pop_back();
        if (const Coin* coin = o->getComponent<Coin>())
            coinsInLevel += Coin::ValueOf(coin->coinType);
        for (auto& child : o->children()) open.push_back(child.get());
    }
}

// Only whole seconds cost points: 20.7 s of 60 leaves 40/60 of 1500, which is 1000. Half a health
// bar lost takes 50, and 10 coin units in world 1 add 20, giving 970. The limit must not be zero,
// as both branches divide by it.
float ScoreTracker::ScoreOf(float seconds, float limit, float barsLost, int coinUnits, int world) {
    // Past the limit the clock reads infinity and leaves the time part of one second.
    const float t = seconds <= limit ? (limit - std::floor(seconds)) / limit * kTimePoints
                                     : 1.0f / limit * kTimePoints;
    // Only the time and damage part can have a fraction; the coins are whole points added after
    // rounding. Nothing holds the sum at zero, so heavy damage can make it negative.
    return roundHalfEven(t + barsLost * kDamagePoints) +
           static_cast<float>(coinUnits * CoinWorth(world));
}

int ScoreTracker::CoinWorth(int world) {
    // The range test guards the array index as well: world 1 reads entry 0.
    return world >= 1 && world <= 3 ? kCoinWorth[world - 1] : 0;
}

int ScoreTracker::GetTime() const { return static_cast<int>(std::floor(time)); }
int ScoreTracker::GetScore() const { return static_cast<int>(std::floor(score)); }
int ScoreTracker::SceneNumber() const { return parseSceneNumber(engine().activeSceneName()); }

float ScoreTracker::MaxHealth() const {
    PlayerCanvas* pc = engine().service<PlayerCanvas>();
    return pc ? pc->GetMaxHealth() : 0.0f;
}
int ScoreTracker::Lives() const {
    PlayerCanvas* pc = engine().service<PlayerCanvas>();
    return pc ? pc->GetLives() : 0;
}

void ScoreTracker::onFrame() {
    // Everything below reads the game manager without further tests, including the scoring methods
    // called from here.
    if (!gameManager) return;
    // Before the start and after a settled ending none of the three branches runs. If both ending
    // flags are set, completion wins.
    const bool running =
        gameManager->isGameStarted && !gameManager->isLevelOver && !gameManager->isLevelComplete;
    if (running) {
        // The clock never ends a level: past its limit it shows infinity and stays there.
        if (time <= maxTime) {
            // The qualified name is needed because the float member time hides the base class's
            // time().
            time += Component::time().deltaTime();
            ShowCount(timeText, GetTime(), -1, shownTime);
        } else {
            setText(timeText, kInfinity);
            // Pinned one second over the limit, so the comparisons here, in ShowTime and in
            // ScoreOf all take the past-the-limit branch, and the value stops growing.
            time = maxTime + 1;
        }
        ShowCount(coinCounterText, gameManager->tempCoinCounter, coinsInLevel, shownCoins);
    } else if (gameManager->isLevelComplete && !triggerOnce) {
        // The order matters: the tally and the gold must be noted before CompletionScoring clears
        // the one and adds to the other, and ShowRewards must come after LevelComplete has paid,
        // since it shows the differences.
        StartRewardCount();
        CompletionScoring();
        LevelComplete();
        ShowRewards(sfxLevelComplete);
    } else if (gameManager->isLevelOver && !triggerOnce) {
        // Same order as for a completion, because LevelOverScoring also clears the tally and gives
        // experience.
        StartRewardCount();
        LevelOverScoring();
        LevelOver();
        ShowRewards(sfxLevelOver);
    }
}

// The clock and the tally change a few times a second at most: their text is built and written
// only when the value differs from the one last written, or something else wrote over it.
void ScoreTracker::ShowCount(const Ref<GameObject>& o, int value, int of, Shown& shown) {
    // The cached label is used only while it is alive and still belongs to the object passed in;
    // if the link now points elsewhere, the component is fetched again.
    Text* t = shown.label.get();
    if (!t || t->m_destroyed || !o || &t->object() != o.get())
        shown.label = t = o ? o->getComponent<Text>() : nullptr;
    // The written flag makes the first call write even when value and total equal the defaults of
    // 0. Comparing the label's own text catches a change made by other code.
    if (!t || (shown.written && value == shown.value && of == shown.of && t->text == shown.text))
        return;
    shown.written = true;
    shown.value = value;
    shown.of = of;
    // A negative total means a plain number: 12 with -1 gives "12", 3 with 20 gives "3/20".
    shown.text = of < 0 ? std::to_string(value) : std::to_string(value) + "/" + std::to_string(of);
    t->text = shown.text;
}

std::string ScoreTracker::ClockText() const {
    return time <= maxTime ? std::to_string(GetTime()) : std::string(kInfinity);
}

void ScoreTracker::ShowTime() { setText(timeText, ClockText()); }

// What the player has before the end of the level pays out, to show what it paid.
void ScoreTracker::StartRewardCount() {
    coinsTaken = gameManager->tempCoinCounter;
    goldBefore = engine().store().getInt(keys::kCoins);
    PlayerCanvas* pc = engine().service<PlayerCanvas>();
    xpBefore = pc ? pc->xpEarned : 0.0f;
    playerLevelBefore = pc ? pc->level : 0;
}

// The result screen's coins, gold and experience, the level-up line, and the ending's sound
// (the effects were stopped a moment ago, so it plays alone).
void ScoreTracker::ShowRewards(const std::string& endSound) {
    PlayerCanvas* pc = engine().service<PlayerCanvas>();
    goldEarned = engine().store().getInt(keys::kCoins) - goldBefore;
    xpEarned = pc ? pc->xpEarned - xpBefore : 0.0f;
    leveledUp = pc && pc->level > playerLevelBefore;
    setText(coinCounterText, std::to_string(coinsTaken) + "/" + std::to_string(coinsInLevel));
    setText(levelCoinsText, std::to_string(coinsTaken) + "/" + std::to_string(coinsInLevel));
    setText(levelGoldText, "+" + std::to_string(goldEarned));
    // The whole points, as the player counts them; the fraction a boost adds stays in the store.
    setText(levelXPText, "+" + std::to_string(std::lround(xpEarned)));
    if (leveledUp)
        setText(levelUpText, "Level up! You are now level " + std::to_string(pc->level) + ".");
    show(levelUpText, leveledUp);
    if (audioManager) {
        if (!endSound.empty()) audioManager->PlayOnce(endSound);
        if (leveledUp && !sfxLevelUp.empty()) audioManager->PlayOnce(sfxLevelUp);
    }
}

void ScoreTracker::CompletionScoring() {
    SaveStore& store = engine().store();
    const int c = gameManager->tempCoinCounter;
    gameManager->coinCounter += c;
    gameManager->tempCoinCounter = 0;
    store.setInt(keys::kCoins, store.getInt(keys::kCoins) + c);

    ShowTime();
    const float maxHealth = MaxHealth();
    const float barsLost = maxHealth > 0 ? (player ? player->damageTaken : 0.0f) / maxHealth : 0.0f;
    score = ScoreOf(time, maxTime, barsLost, c, m_style);
    setText(levelLivesText, std::to_string(Lives()));
    if (PlayerCanvas* pc = engine().service<PlayerCanvas>())
        pc->AddXP(static_cast<float>(c * coinExpValue));
}

void ScoreTracker::LevelOverScoring() {
    // The coins of a lost level bring no gold.
    const int c = gameManager->tempCoinCounter;
    gameManager->tempCoinCounter = 0;
    ShowTime();
    setText(levelLivesText, std::to_string(Lives()));
    score = static_cast<float>(c * coinExpValue);
    if (PlayerCanvas* pc = engine().service<PlayerCanvas>())
        pc->AddXP(static_cast<float>(c * coinExpValue));
}

// Experience of factor x the player level, then as much gold, the level read again after the
// experience so that a level-up it caused already counts.
void ScoreTracker::GiveCompletionReward(int factor) {
    SaveStore& store = engine().store();
    if (PlayerCanvas* pc = engine().service<PlayerCanvas>())
        pc->AddXP(static_cast<float>(factor * store.getInt(keys::kPlayerLevel)));
    store.setInt(keys::kCoins,
                 store.getInt(keys::kCoins) + factor * store.getInt(keys::kPlayerLevel));
}

void ScoreTracker::LevelComplete() {
    show(resultShade, true);
    show(levelOverScreen, true);
    show(levelCompleteScreen, true);
    show(pauseButton, false);
    Component::time().timeScale = 0;
    if (audioManager) audioManager->StopSFX();

    SaveStore& store = engine().store();
    const std::string scene = engine().activeSceneName();
    const CatalogueLevel* level = LevelCatalogue::get().find(scene);
    // A scene outside the catalogue is judged by the key of its number (never saved to).
    const std::string key =
        level ? LevelCatalogue::get().scoreKey(*level) : keys::levelScoreKey(SceneNumber());
    const bool firstCompletion = !store.has(key);
    const int best = store.getInt(key);

    GiveCompletionReward(1);
    if (score > kStar1) {
        if (stars.size() > 0) show(stars[0], true);
        if (firstCompletion) GiveCompletionReward(1);
    }
    if (score >= kStar2) {
        if (stars.size() > 1) show(stars[1], true);
        if (firstCompletion || best < kStar2Replay) GiveCompletionReward(2);
    }
    if (score >= kStar3) {
        if (stars.size() > 2) show(stars[2], true);
        if (firstCompletion || best < kStar3Replay) GiveCompletionReward(3);
    }
    show(nextLevelButton, true);
    CalculateScore();

    // The run is kept as the level's ghost when it beats the best, before the best is saved.
    if (GhostRace* ghost = object().getComponent<GhostRace>())
        ghost->LevelWon(GetScore(), firstCompletion ? std::nullopt : std::optional<int>(best));

    // The level catalogue saves the best score and opens the next level; it may not exist yet
    // in a build or test without it.
    if (!levelManager) levelManager = engine().find("LevelManager");
    if (levelManager && level)
        engine().invoke(levelManager, "LevelManager", "CompleteScene", Arg{scene});
    else if (levelManager)
        engine().invoke(levelManager, "LevelManager", "UnlockLevel", Arg{SceneNumber()});
    else
        Log::line("ScoreTracker: no LevelManager; level " +
                  (level ? scene : std::to_string(SceneNumber())) + " was not recorded.");

    engine().setScreenMaySleep(true);
    triggerOnce = true;
}

void ScoreTracker::LevelOver() {
    CheckIfLevelCanBeSkipped();
    Component::time().timeScale = 0;
    if (audioManager) audioManager->StopSFX();
    show(resultShade, true);
    show(levelOverScreen, true);
    show(gameOverScreen, true);
    show(pauseButton, false);
    CalculateScore();
    engine().setScreenMaySleep(true);
    triggerOnce = true;
}

void ScoreTracker::CalculateScore() {
    setText(levelLivesText, std::to_string(Lives()));
    setText(levelTimeText, ClockText());
    setText(levelScoreText, numberText(score));
}

void ScoreTracker::CheckIfLevelCanBeSkipped() {
    SaveStore& store = engine().store();
    const LevelCatalogue& catalogue = LevelCatalogue::get();
    const CatalogueLevel* level = catalogue.find(engine().activeSceneName());
    const CatalogueWorld* world = level ? catalogue.worldOf(*level) : nullptr;
    const int w = world ? store.getInt(world->unlockKey) : 0;
    const int k = levelNumber;
    // A world's last level opens nothing to skip to.
    const int last = level ? catalogue.worldSize(level->world) : LevelCatalogue::kShippedPerWorld;
    if (store.getInt(keys::kSkip) >= 1 && k >= w && k != last) show(skipLevelButton, true);
    if (k < w) show(nextLevelButton, true);
}

}  // namespace nl
