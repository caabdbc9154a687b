#include "game/flow/load_level.hpp"

#include <charconv>
#include <optional>

#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/core/number_text.hpp"
#include "engine/store/save_store.hpp"
#include "engine/ui/ui.hpp"
#include "game/catalogue/level_catalogue.hpp"
#include "game/flow/audio_manager.hpp"
#include "game/flow/game_manager.hpp"
#include "game/flow/level_select.hpp"
#include "game/flow/save_keys.hpp"
#include "game/flow/statistics.hpp"

namespace nl {

NL_COMPONENT(LoadLevel) {
    r.field("HUD", &LoadLevel::HUD)
        .field("playerCanvas", &LoadLevel::playerCanvas)
        .field("pauseMenuScreen", &LoadLevel::pauseMenuScreen)
        .field("pauseButton", &LoadLevel::pauseButton)
        .field("musicMuted", &LoadLevel::musicMuted)
        .field("soundMuted", &LoadLevel::soundMuted)
        .field("gameManager", &LoadLevel::gameManager)
        .field("scoreTracker", &LoadLevel::scoreTracker)
        .field("mainMenu", &LoadLevel::mainMenu)
        .field("levelManager", &LoadLevel::levelManager)
        .field("currentLevel", &LoadLevel::currentLevel)
        .field("currentLevelName", &LoadLevel::currentLevelName)
        .field("nextLevelName", &LoadLevel::nextLevelName)
        .field("playerCanvasGO", &LoadLevel::playerCanvasGO)
        .field("playerCanvasTemplate", &LoadLevel::playerCanvasTemplate);
    r.method("LoadMainMenu", &LoadLevel::LoadMainMenu)
        .method("LoadNewLevel", &LoadLevel::LoadNewLevel)
        .method("LoadNextLevel", &LoadLevel::LoadNextLevel)
        .method("LoadLevelAfterAd", &LoadLevel::LoadLevelAfterAd)
        .method("ReplayLevel", &LoadLevel::ReplayLevel)
        .method("RestartLevelAfterAd", &LoadLevel::RestartLevelAfterAd)
        .method("PauseGame", &LoadLevel::PauseGame)
        .method("ResumeGame", &LoadLevel::ResumeGame)
        .method("MuteMusic", &LoadLevel::MuteMusic)
        .method("MuteSound", &LoadLevel::MuteSound)
        .method("ChangeMusicVolume", &LoadLevel::ChangeMusicVolume)
        .method("ChangeSoundVolume", &LoadLevel::ChangeSoundVolume)
        .method("ToggleGhosts", &LoadLevel::ToggleGhosts)
        .method("ShowSkipLevel", &LoadLevel::ShowSkipLevel)
        .method("ConfirmSkipLevel", &LoadLevel::ConfirmSkipLevel)
        .method("CloseSkipLevel", &LoadLevel::CloseSkipLevel)
        .method("ShowLevelSelect", &LoadLevel::ShowLevelSelect)
        .method("PasteRun", &LoadLevel::PasteRun)
        .method("ShowPage", &LoadLevel::ShowPage)
        .method("HidePages", &LoadLevel::HidePages);
}

namespace {
constexpr const char* kHome = "Main";

// Objects of the level's HUD that the skip dialogue falls back to when the scene has no
// ScoreTracker naming them.
constexpr const char* kLevelOverScreenPath = "LevelOverScreen";
constexpr const char* kSkipConfirmationPath = "SkipLevelConfirmation";
constexpr const char* kSkipTextPath = "SkipLevelConfirmation/SkipLevelText";
constexpr const char* kPasteRunNotePath = "LevelSelectScreen/PasteRunNote";

// The whole text as a number, or nullopt ("12" yes; "12a", "" and "Main" no).
template <class T>
std::optional<T> parseWhole(const std::string& text) {
    T value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

// A mute indicator; its button may also spell the state out in a "State" text, On or Off.
void showMuted(const Ref<GameObject>& indicator, bool muted) {
    show(indicator, muted);
    GameObject* button = indicator ? indicator->parent() : nullptr;
    GameObject* state = button ? button->findChild("State") : nullptr;
    Text* words = state ? state->getComponent<Text>() : nullptr;
    const char* shown = muted ? "Off" : "On";
    if (words && words->text != shown) words->text = shown;
}

// The object a reflected reference field of `c` names (an object or a component's object).
GameObject* referencedObject(Component* c, const char* fieldName) {
    if (!c) return nullptr;
    const TypeInfo* type = Registry::find(c->typeName());
    const FieldInfo* f = type ? type->field(fieldName) : nullptr;
    if (!f) return nullptr;
    void* address = f->address(*c);
    if (f->kind == FieldKind::ObjectRef) return static_cast<Ref<GameObject>*>(address)->get();
    if (f->kind == FieldKind::ComponentRef) {
        Component* target = f->readComponent(address, 0);
        return target ? &target->object() : nullptr;
    }
    return nullptr;
}
}  // namespace

void LoadLevel::onBegin() {
    engine().time().timeScale = 1;
    GameObject* hud = engine().find("HUD");
    HUD = hud ? hud : &object();
    InitPlayerCanvas();

    if (engine().activeSceneName() == kHome) {
        musicMuted = HUD->findChild("OptionsWindow/MuteMusicButton/MusicMuted");
        soundMuted = HUD->findChild("OptionsWindow/MuteSoundButton/SoundMuted");
        ghostsOff = HUD->findChild("OptionsWindow/GhostButton/GhostsOff");
        auto bar = [this](const char* path) -> Image* {
            GameObject* o = HUD->findChild(path);
            return o ? o->getComponent<Image>() : nullptr;
        };
        musicVolumeBar = bar("OptionsWindow/MusicVolume/Bar/Fill");
        soundVolumeBar = bar("OptionsWindow/SoundVolume/Bar/Fill");
        if (GameObject* screen = HUD->findChild("MainMenuScreen"))
            mainMenu = screen->getComponentByType("MainMenu");
        if (mainMenu) engine().invoke(&mainMenu->object(), "MainMenu", "GetUpgradeRanks");
        engine().setScreenMaySleep(true);
    } else {
        musicMuted = HUD->findChild("Pause Menu/MuteMusicButton/MusicMuted");
        soundMuted = HUD->findChild("Pause Menu/MuteSoundButton/SoundMuted");
        pauseButton = HUD->findChild("ControllerBar/PauseButton");
        pauseMenuScreen = HUD->findChild("Pause Menu");
        GameObject* gm = engine().find("GameManager");
        gameManager = gm ? gm->getComponent<GameManager>() : nullptr;
        scoreTracker = HUD->getComponentByType("ScoreTracker");

        const std::string& scene = engine().activeSceneName();
        const LevelCatalogue& catalogue = LevelCatalogue::get();
        if (const CatalogueLevel* level = catalogue.find(scene)) {
            currentLevel = static_cast<float>(level->number);
            currentLevelName = scene;
            m_nextScene = catalogue.nextScene(*level);
            // The number after a numbered level, as it has always read (the last one's too);
            // the catalogue says where the road goes.
            nextLevelName = level->number > 0 ? numberText(currentLevel + 1) : m_nextScene;
        } else if (auto n = parseWhole<float>(scene)) {
            // A numbered scene the catalogue does not list plays on to the number after it.
            currentLevel = *n;
            currentLevelName = numberText(currentLevel);
            nextLevelName = numberText(currentLevel + 1);
        } else {
            Log::line("LoadLevel: the scene \"" + scene +
                      "\" is not named by a level number, so it has no current or next level. "
                      "Name level scenes \"1\" to \"135\".");
        }
    }

    audioManager = engine().service<AudioManager>();
    GameObject* lm = engine().find("LevelManager");
    levelManager = lm ? lm->getComponentByType("LevelManager") : nullptr;
}

void LoadLevel::InitPlayerCanvas() {
    GameObject* found = engine().find("PlayerCanvas");
    // The kept statistics may sit on an object that is hidden or renamed; never make a second.
    if (!found)
        if (auto* kept = dynamic_cast<Component*>(engine().service<Statistics>()))
            found = &kept->object();
    if (!found && !playerCanvasTemplate.empty()) {
        found = engine().instantiate(playerCanvasTemplate);
        if (found) found->setName("PlayerCanvas");
    }
    playerCanvasGO = found;
    playerCanvas = found ? found->getComponentByType("PlayerCanvas") : nullptr;
}

Statistics* LoadLevel::statistics() const { return dynamic_cast<Statistics*>(playerCanvas.get()); }

LevelSelect* LoadLevel::levelSelect() const { return engine().service<LevelSelect>(); }

bool LoadLevel::muteMenuOpen() const {
    if (engine().activeSceneName() == kHome) {
        GameObject* options = referencedObject(mainMenu.get(), "optionsWindow");
        if (!options && HUD) options = HUD->findChild("OptionsWindow");
        return options && options->activeInHierarchy();
    }
    return pauseMenuScreen && pauseMenuScreen->activeInHierarchy();
}

// The indicators follow the stored flags only while their menu is open.
void LoadLevel::onFrame() {
    keepScreenAwakeDuringPlay();
    if (!muteMenuOpen()) return;
    const SaveStore& store = engine().store();
    showMuted(musicMuted, store.getInt(keys::kMusicMuted) == -1);
    showMuted(soundMuted, store.getInt(keys::kSFXMuted) == -1);
    if (ghostsOff) showMuted(ghostsOff, store.getInt(keys::kGhosts) == -1);
    if (AudioManager* audio =
            audioManager ? audioManager.get() : engine().service<AudioManager>()) {
        if (musicVolumeBar) musicVolumeBar->fillAmount = audio->musicVolume;
        if (soundVolumeBar) soundVolumeBar->fillAmount = audio->soundVolume;
    }
}

// The screen stays awake while a level is played; the device's own setting applies in the
// pause menu and on the result screens (and at home, which sets it when it starts).
void LoadLevel::keepScreenAwakeDuringPlay() {
    if (engine().activeSceneName() == kHome) return;
    GameManager* gm = gameManager ? gameManager.get() : engine().service<GameManager>();
    const bool held = gm && (gm->isPaused || gm->isLevelComplete || gm->isLevelOver);
    if (m_screenMaySleep && *m_screenMaySleep == held) return;
    m_screenMaySleep = held;
    engine().setScreenMaySleep(held);
}

void LoadLevel::requestLoad(const std::string& sceneName) {
    engine().time().timeScale = 1;
    if (GameManager* gm = gameManager ? gameManager.get() : engine().service<GameManager>())
        gm->isPaused = false;
    engine().loadScene(sceneName);
}

void LoadLevel::LoadMainMenu() { requestLoad(kHome); }

void LoadLevel::LoadNewLevel(std::string levelName) { requestLoad(levelName); }

void LoadLevel::LoadNextLevel() {
    if (!m_nextScene.empty()) {
        requestLoad(m_nextScene);
        return;
    }
    // After the last level there is no next one: the road leads home.
    if (currentLevel >= static_cast<float>(kLastLevel)) {
        requestLoad(kHome);
        return;
    }
    requestLoad(nextLevelName);
}

void LoadLevel::LoadLevelAfterAd() {
    if (Statistics* stats = statistics()) stats->AddLives(1);
    LoadNextLevel();
}

void LoadLevel::ReplayLevel() { requestLoad(currentLevelName); }

void LoadLevel::RestartLevelAfterAd() {
    if (Statistics* stats = statistics()) stats->AddLives(1);
    ReplayLevel();
}

void LoadLevel::PauseGame() {
    if (GameManager* gm = gameManager ? gameManager.get() : engine().service<GameManager>())
        gm->PauseGame();
    show(pauseMenuScreen, true);
    show(pauseButton, false);
}

void LoadLevel::ResumeGame() {
    if (GameManager* gm = gameManager ? gameManager.get() : engine().service<GameManager>())
        gm->UnpauseGame();
    show(pauseMenuScreen, false);
    show(pauseButton, true);
}

void LoadLevel::MuteMusic() {
    if (AudioManager* audio = audioManager ? audioManager.get() : engine().service<AudioManager>())
        audio->MuteMusic();
}

void LoadLevel::MuteSound() {
    if (AudioManager* audio = audioManager ? audioManager.get() : engine().service<AudioManager>())
        audio->MuteSFX();
}

void LoadLevel::ToggleGhosts() {
    SaveStore& store = engine().store();
    store.setInt(keys::kGhosts, store.getInt(keys::kGhosts) == -1 ? 1 : -1);
}

void LoadLevel::ChangeMusicVolume(int steps) {
    if (AudioManager* audio = audioManager ? audioManager.get() : engine().service<AudioManager>())
        audio->ChangeMusicVolume(steps);
}

void LoadLevel::ChangeSoundVolume(int steps) {
    if (AudioManager* audio = audioManager ? audioManager.get() : engine().service<AudioManager>())
        audio->ChangeSoundVolume(steps);
}

GameObject* LoadLevel::scoreTrackerObject(const char* field) const {
    if (GameObject* o = referencedObject(scoreTracker.get(), field)) return o;
    if (!HUD) return nullptr;
    std::string f = field;
    if (f == "levelOverScreen") return HUD->findChild(kLevelOverScreenPath);
    if (f == "skipLevelConfirmation") return HUD->findChild(kSkipConfirmationPath);
    if (f == "skipLevelText") return HUD->findChild(kSkipTextPath);
    return nullptr;
}

void LoadLevel::ShowSkipLevel() {
    if (GameObject* o = scoreTrackerObject("skipLevelConfirmation")) o->setActive(true);
    if (GameObject* o = scoreTrackerObject("levelOverScreen")) o->setActive(false);
    GameObject* textObject = scoreTrackerObject("skipLevelText");
    if (Text* text = textObject ? textObject->getComponent<Text>() : nullptr) {
        int remaining = engine().store().getInt(keys::kSkip) - 1;
        text->text =
            "Are you sure you want to use (1) Skip to skip this level?\n\nYou will have (" +
            std::to_string(remaining) + ") Skips remaining.";
    }
}

void LoadLevel::CloseSkipLevel() {
    if (GameObject* o = scoreTrackerObject("levelOverScreen")) o->setActive(true);
    if (GameObject* o = scoreTrackerObject("skipLevelConfirmation")) o->setActive(false);
}

void LoadLevel::ConfirmSkipLevel() { SkipLevel(); }

void LoadLevel::SkipLevel() {
    SaveStore& store = engine().store();
    // A skip is only ever offered while one is owned; never spend one that is not there.
    if (store.getInt(keys::kSkip) <= 0) {
        Log::line("No Skip is owned; the level is not skipped.");
        return;
    }
    if (!store.has(keys::kWorld1PlayerLevel)) keys::writeMissingFirstRunDefaults(store);
    const LevelCatalogue& catalogue = LevelCatalogue::get();
    const CatalogueLevel* level = catalogue.find(engine().activeSceneName());
    // The last level of each world opens nothing: the next world opens by its stars.
    if (level && level->position < catalogue.worldSize(level->world)) {
        const std::string& world = catalogue.worldOf(*level)->unlockKey;
        store.setInt(world, store.getInt(world) + 1);
    }
    store.setInt(keys::kSkip, store.getInt(keys::kSkip) - 1);
    LoadNextLevel();
}

void LoadLevel::ShowLevelSelect(int worldNumber) {
    if (LevelSelect* select = levelSelect()) select->ShowLevelSelect(worldNumber);
}

void LoadLevel::PasteRun() {
    LevelSelect* select = levelSelect();
    if (!select) {
        Log::line(
            "LoadLevel: no level select in this run to read the pasted run; it is not raced.");
        return;
    }
    const LevelSelect::PastedRun v = select->ReadPastedRun(engine().clipboardText());
    if (v.level > 0) {
        Log::line("LoadLevel: racing the pasted run of level " + std::to_string(v.level) + ".");
        // The level's race reads the run where --run leaves it.
        engine().setLaunchValue("run", v.code);
        requestLoad(std::to_string(v.level));
        return;
    }
    Log::line("LoadLevel: " + v.said + "; the pasted run is not raced.");
    GameObject* note = HUD ? HUD->findChild(kPasteRunNotePath) : nullptr;
    setText(note, v.said);
    show(note, true);
}

void LoadLevel::ShowPage(int pageNumber) {
    if (LevelSelect* select = levelSelect()) select->ShowPage(pageNumber);
}

void LoadLevel::HidePages() {
    if (LevelSelect* select = levelSelect()) select->HidePages();
}

}  // namespace nl
