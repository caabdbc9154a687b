/*
 * Walks a figure to a chosen spot and opens what belongs there, for two figures: one in the home
 * rooms and one on the world select screen. A Set...MoveLocation call turns a code into a target
 * and signed distances and raises a moving flag; onLateFrame then hands the distances to that
 * figure's MovePlayer and waits for it to finish. A home walk to another floor takes three legs by
 * way of the stairs. Both walks share moveLocation and moveDistance, so a new choice on either
 * screen overwrites them.
 */
#include "game/flow/home_navigation.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/log.hpp"
#include "engine/render/render.hpp"
#include "game/home/bank.hpp"
#include "game/home/cat_bed.hpp"
#include "game/home/computer.hpp"
#include "game/home/fridge.hpp"
#include "game/home/main_menu.hpp"
#include "game/home/tv.hpp"
#include "game/home/wardrobe.hpp"
#include "game/objects/move_player.hpp"
#include "game/player/player_main.hpp"

namespace nl {

NL_COMPONENT(HomeNavigation) {
    r.field("playerMain", &HomeNavigation::playerMain)
        .field("startLocation", &HomeNavigation::startLocation)
        .field("playerLevel", &HomeNavigation::playerLevel)
        .field("worldSelectScreen", &HomeNavigation::worldSelectScreen)
        .field("levelSelectScreen", &HomeNavigation::levelSelectScreen)
        .field("mainMenuScreen", &HomeNavigation::mainMenuScreen)
        .field("stairsBottom", &HomeNavigation::stairsBottom)
        .field("stairsTop", &HomeNavigation::stairsTop)
        .field("mainMenu", &HomeNavigation::mainMenu)
        .field("playerMainFacing", &HomeNavigation::playerMainFacing)
        .field("moveLocation", &HomeNavigation::moveLocation)
        .field("isPlayerMainReady", &HomeNavigation::isPlayerMainReady)
        .field("isPlayerMainMoving", &HomeNavigation::isPlayerMainMoving)
        .field("atStairsBottom", &HomeNavigation::atStairsBottom)
        .field("atStairsTop", &HomeNavigation::atStairsTop)
        .field("playerMainDirection", &HomeNavigation::playerMainDirection)
        .field("moveDistance", &HomeNavigation::moveDistance)
        .field("stairsMoveDistance", &HomeNavigation::stairsMoveDistance)
        .field("stairsDistanceX", &HomeNavigation::stairsDistanceX)
        .field("stairsDistanceY", &HomeNavigation::stairsDistanceY)
        .field("speed", &HomeNavigation::speed)
        .field("currentFloor", &HomeNavigation::currentFloor)
        .field("targetFloor", &HomeNavigation::targetFloor)
        .field("houseObjectNumber", &HomeNavigation::houseObjectNumber)
        .field("playerFacing", &HomeNavigation::playerFacing)
        .field("isPlayerLevelReady", &HomeNavigation::isPlayerLevelReady)
        .field("isPlayerMoving", &HomeNavigation::isPlayerMoving)
        .field("playerDirection", &HomeNavigation::playerDirection)
        .field("worldLevelNumber", &HomeNavigation::worldLevelNumber);
    r.method("SetPlayerMainMoveLocation", &HomeNavigation::SetPlayerMainMoveLocation)
        .method("SetPlayerMoveLocation", &HomeNavigation::SetPlayerMoveLocation)
        .method("ShowMainMenuObject", &HomeNavigation::ShowMainMenuObject);
}

namespace {
constexpr const char* kRunning = "isRunning";
constexpr const char* kMainScene = "Main";
// An unset screen counts as hidden, so callers need no null check.
bool shown(const Ref<GameObject>& o) { return o && o->activeInHierarchy(); }
}  // namespace

// The first walk is planned from floor 1; after that ShowMainMenuObject keeps the floor up to
// date.
void HomeNavigation::onCreate() { currentFloor = 1; }

// The menu is taken from this object's first child and then kept. While it has not been found,
// each call looks again.
MainMenu* HomeNavigation::menu() {
    if (!mainMenu && object().childCount() > 0)
        mainMenu = object().child(0)->getComponent<MainMenu>();
    return mainMenu.get();
}

void HomeNavigation::onBegin() {
    if (playerLevel) {
        playerMovement = playerLevel->object().getComponent<MovePlayer>();
        if (playerMovement) playerMovement->SetSpeed(speed);
        // The scale set in the scene is kept as the facing: the sign of x is the side the figure
        // looks to, and its size is preserved by every turn.
        playerFacing = playerLevel->object().localScale();
    }
    if (playerMain) {
        playerMainMovement = playerMain->object().getComponent<MovePlayer>();
        if (playerMainMovement) playerMainMovement->SetSpeed(speed);
        playerMainFacing = playerMain->object().localScale();
    }
    if (!playerMainMovement)
        Log::line("HomeNavigation: the home figure has no MovePlayer; taps open nothing.");
    menu();
}

// Accepts a null figure or one without an animator, so callers can pass their references
// unchecked.
void HomeNavigation::setRunning(PlayerMain* figure, bool running) {
    if (figure && figure->animator) figure->animator->SetBool(kRunning, running);
}

float HomeNavigation::mainX() const { return playerMain ? playerMain->object().position().x : 0; }

void HomeNavigation::PlayerMainFaceRight() {
    if (playerMainFacing.x < 0 && playerMain) {
        playerMainFacing.x = -playerMainFacing.x;
        playerMain->object().setLocalScale(playerMainFacing);
    }
}

void HomeNavigation::PlayerMainFaceLeft() {
    if (playerMainFacing.x > 0 && playerMain) {
        playerMainFacing.x = -playerMainFacing.x;
        playerMain->object().setLocalScale(playerMainFacing);
    }
}

void HomeNavigation::PlayerFaceRight() {
    if (playerFacing.x < 0 && playerLevel) {
        playerFacing.x = -playerFacing.x;
        playerLevel->object().setLocalScale(playerFacing);
    }
}

void HomeNavigation::PlayerFaceLeft() {
    if (playerFacing.x > 0 && playerLevel) {
        playerFacing.x = -playerFacing.x;
        playerLevel->object().setLocalScale(playerFacing);
    }
}

// A figure standing exactly at x is turned left.
void HomeNavigation::faceMainToward(float x) {
    if (mainX() < x)
        PlayerMainFaceRight();
    else
        PlayerMainFaceLeft();
}

// The tens digit of the code is the floor and the units digit the child index under the targets
// object: 23 means floor 2, child 3. This only plans the walk; advanceHomeWalk carries it out over
// the following frames.
void HomeNavigation::SetPlayerMainMoveLocation(int code) {
    GameObject* targets = engine().findIncludingHidden(kTargetsPath);
    GameObject* point = targets ? targets->child(static_cast<size_t>(code % 10)) : nullptr;
    // A refused code returns before any member is written, so the plan already held stays as it
    // was.
    if (!playerMain || !point || code < 0) {
        Log::line("HomeNavigation: no walk target for the object code " + std::to_string(code) +
                  ".");
        return;
    }
    targetFloor = code / 10;
    const Vec3 target = point->position();
    moveLocation = {target.x, target.y};
    const float figureX = mainX();
    moveDistance = moveLocation.x - figureX;
    // With the stairs between, the walk is split in three and moveDistance becomes the last leg,
    // measured from the far end. Figure at 2, bottom at 5, top at 1, target at -3: 3 to the
    // stairs, -4 across them, -4 to the target, together the -5 from start to target.
    if (targetFloor != currentFloor && stairsBottom && stairsTop) {
        const bool up = targetFloor > currentFloor;
        const Vec3 nearEnd = (up ? stairsBottom : stairsTop)->position();
        const Vec3 farEnd = (up ? stairsTop : stairsBottom)->position();
        moveDistance = moveLocation.x - farEnd.x;
        stairsMoveDistance = nearEnd.x - figureX;
        stairsDistanceX = farEnd.x - nearEnd.x;
        stairsDistanceY = farEnd.y - nearEnd.y;
    }
    houseObjectNumber = code;
    // This starts the walk: advanceHomeWalk hands over the first leg once the mover is idle, then
    // clears it.
    isPlayerMainMoving = true;
    if (figureX < moveLocation.x) {
        playerMainDirection = "right";
        setRunning(playerMain, true);
        PlayerMainFaceRight();
    } else if (figureX > moveLocation.x) {
        playerMainDirection = "left";
        setRunning(playerMain, true);
        PlayerMainFaceLeft();
    } else {
        playerMainDirection = "none";
        setRunning(playerMain, false);
        // No finished leg may count for this new walk, or legDone could report an arrival too
        // early.
        isPlayerMainReady = false;
    }
}

void HomeNavigation::SetPlayerMoveLocation(int code) {
    GameObject* set = engine().findIncludingHidden(kWorldsSetPath);
    // Three children per tens digit, counted from 0: code 11 gives 0, 13 gives 2, 21 gives 3 and
    // 33 gives 8. A code such as 10 gives -1, which must be caught before the cast to an unsigned
    // index.
    const int index = code % 10 + 3 * (code / 10) - 4;
    GameObject* point = set && index >= 0 ? set->child(static_cast<size_t>(index)) : nullptr;
    if (!playerLevel || !point) {
        // Without a figure (or its target) to walk, the page opens at once.
        worldLevelNumber = code;
        // openLevelSelect reads worldLevelNumber, so the code has to be stored first.
        openLevelSelect();
        return;
    }
    const Vec3 target = point->position();
    moveLocation = {target.x, target.y};
    const float figureX = playerLevel->object().position().x;
    moveDistance = moveLocation.x - figureX;
    worldLevelNumber = code;
    isPlayerMoving = true;
    if (figureX < moveLocation.x) {
        playerDirection = "right";
        setRunning(playerLevel, true);
        PlayerFaceRight();
    } else if (figureX > moveLocation.x) {
        playerDirection = "left";
        setRunning(playerLevel, true);
        PlayerFaceLeft();
    } else {
        playerDirection = "none";
        setRunning(playerLevel, false);
    }
}

// Each handled code sets currentFloor to its own tens digit, even when the window's object is
// absent. The next walk compares that floor with its target to decide whether it needs the stairs,
// so a new code must keep to this.
void HomeNavigation::ShowMainMenuObject(int code) {
    MainMenu* m = menu();
    if (!m) return;
    switch (code) {
        case 11:
            if (m->fridge) m->fridge->ShowObjectWindow();
            currentFloor = 1;
            break;
        case 12:
            // The figure is put back at its start before the world select covers the home, so the
            // next home walk is measured from there.
            if (playerMain && startLocation)
                playerMain->object().setPosition(startLocation->position());
            m->ShowWorldSelect();
            currentFloor = 1;
            break;
        case 23:
            if (m->wardrobe) m->wardrobe->ShowObjectWindow();
            currentFloor = 2;
            break;
        case 24:
            if (m->bank) m->bank->ShowObjectWindow();
            currentFloor = 2;
            break;
        case 25:
            if (m->computer) m->computer->ShowObjectWindow();
            currentFloor = 2;
            break;
        case 26:
            if (m->tv) m->tv->ShowObjectWindow();
            currentFloor = 2;
            break;
        case 27:
            if (m->catBed) m->catBed->ShowObjectWindow();
            currentFloor = 2;
            break;
        default:
            break;
    }
}

// False without a mover, which also lets legDone call the mover after this test.
bool HomeNavigation::moverIdle() const {
    return playerMainMovement && !playerMainMovement->isObjectMoving();
}

// isPlayerMainReady means a leg was handed over and its end not yet dealt with; without it, a
// mover at rest from an earlier walk would count as an arrival.
bool HomeNavigation::legDone() const {
    return moverIdle() && playerMainMovement->isDoneMoving() && isPlayerMainReady;
}

// The distance must be set before Move. Swapping the two flags moves the walk from waiting to
// start to waiting for the end of the leg.
void HomeNavigation::handOverX(float distance) {
    playerMainMovement->SetDistanceX(distance);
    playerMainMovement->Move();
    isPlayerMainReady = true;
    isPlayerMainMoving = false;
}

void HomeNavigation::handOverXY(float dx, float dy) {
    playerMainMovement->SetDistanceXY(dx, dy);
    playerMainMovement->Move();
    isPlayerMainReady = true;
    isPlayerMainMoving = false;
}

// Clearing the ready flag makes legDone false, so the window opens once and not in every later
// frame.
void HomeNavigation::arrive() {
    ShowMainMenuObject(houseObjectNumber);
    setRunning(playerMain, false);
    isPlayerMainReady = false;
}

void HomeNavigation::onLateFrame() {
    if (engine().activeSceneName() != kMainScene) return;
    // The world select comes first: while it is shown, the home walk does not advance even if the
    // main menu is active too.
    if (shown(worldSelectScreen)) {
        advanceWorldWalk();
        return;
    }
    if (shown(mainMenuScreen)) advanceHomeWalk();
}

void HomeNavigation::advanceHomeWalk() {
    if (!playerMainMovement) return;
    const bool same = currentFloor == targetFloor;
    const bool up = currentFloor < targetFloor;
    // Without both stair ends the walk goes straight to the target. SetPlayerMainMoveLocation
    // tests the same references, so moveDistance is then the full distance from the figure.
    if (same || !stairsBottom || !stairsTop) {
        if (isPlayerMainMoving && moverIdle()) {
            faceMainToward(moveLocation.x);
            handOverX(moveDistance);
        } else if (legDone()) {
            arrive();
        }
        return;
    }
    // Up: to the bottom of the stairs, climb facing left, then to the object. Down mirrors it.
    // The stairs rise from right to left.
    bool& nearFlag = up ? atStairsBottom : atStairsTop;
    // References, so that one set of steps serves both directions: going up, near is
    // atStairsBottom and far is atStairsTop.
    bool& farFlag = up ? atStairsTop : atStairsBottom;
    // One branch runs per frame. The near flag marks the leg to the stairs and the far flag the
    // leg across them; when a leg ends with neither set, it was the last one and the figure has
    // arrived.
    if (isPlayerMainMoving && moverIdle()) {
        faceMainToward((up ? stairsBottom : stairsTop)->position().x);
        handOverX(stairsMoveDistance);
        nearFlag = true;
    } else if (legDone() && nearFlag) {
        if (up)
            PlayerMainFaceLeft();
        else
            PlayerMainFaceRight();
        handOverXY(stairsDistanceX, stairsDistanceY);
        nearFlag = false;
        farFlag = true;
    } else if (legDone() && farFlag) {
        faceMainToward(moveLocation.x);
        handOverX(moveDistance);
        farFlag = false;
    } else if (legDone()) {
        arrive();
    }
}

// The level select belongs to the level catalogue (or, in some scenes, the scene flow).
void HomeNavigation::openLevelSelect() {
    // Both candidates are called by component and method name, and the first call that returns
    // true ends the search.
    const Arg page{worldLevelNumber};
    GameObject* hud = engine().findIncludingHidden("HUD");
    if (hud && engine().invoke(hud, "LoadLevel", "ShowLevelSelect", page)) return;
    GameObject* catalogue = engine().find("LevelManager");
    if (catalogue && engine().invoke(catalogue, "LevelManager", "ShowLevelSelect", page)) return;
    // The message is logged once, however often a page is asked for.
    if (!m_levelSelectMissing) {
        m_levelSelectMissing = true;
        Log::line("HomeNavigation: the scene offers no level select yet.");
    }
}

void HomeNavigation::advanceWorldWalk() {
    if (!playerLevel) return;
    const bool idle = playerMovement && !playerMovement->isObjectMoving();
    auto openPage = [this] {
        openLevelSelect();
        setRunning(playerLevel, false);
    };
    if (playerDirection == "right" || playerDirection == "left") {
        const float x = playerLevel->object().position().x;
        // A walk starts only while the target still lies ahead in the chosen direction.
        const bool before = playerDirection == "right" ? x < moveLocation.x : x > moveLocation.x;
        if (before && isPlayerMoving && idle) {
            playerMovement->SetDistanceX(moveDistance);
            playerMovement->Move();
            isPlayerLevelReady = true;
            isPlayerMoving = false;
        } else if (idle && playerMovement->isDoneMoving() && isPlayerLevelReady) {
            openPage();
            // The finished walk is used up here, so the page is not opened again in the next
            // frame.
            isPlayerLevelReady = false;
        }
    } else if (playerDirection == "none" && isPlayerMoving) {
        // Already there: the page opens at once, and once. Opened again every frame it would
        // undo each page change the level select's tabs make while it lies over this screen.
        isPlayerMoving = false;
        openPage();
    }
}

}  // namespace nl
