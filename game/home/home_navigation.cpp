#include "game/home/home_navigation.hpp"

#include <cmath>
#include <iterator>
#include <string>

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
// How far from a floor's height the figure may stand and still count as on that floor.
constexpr float kFloorTolerance = 0.05f;
bool shown(const Ref<GameObject>& o) { return o && o->activeInHierarchy(); }

// Where the home figure stands to use the object of a code (floor * 10 + object): the code's
// last digit names the object.
const char* walkTarget(int code) {
    static constexpr const char* kPoints[] = {nullptr,         "FridgePoint", "DoorPoint",
                                              "WardrobePoint", "BankPoint",   "ComputerPoint",
                                              "TVPoint",       "CatBedPoint"};
    const int object = code % 10;
    return code >= 0 && object < static_cast<int>(std::size(kPoints)) ? kPoints[object] : nullptr;
}
}  // namespace

// This class changes currentFloor afterwards only in ShowMainMenuObject, so the value lags behind
// while a walk is under way. That is why planRoute goes by the figure's height instead.
void HomeNavigation::onCreate() { currentFloor = 1; }

MainMenu* HomeNavigation::menu() {
    if (!mainMenu)
        if (GameObject* screen = object().findChild("MainMenuScreen"))
            mainMenu = screen->getComponent<MainMenu>();
    return mainMenu.get();
}

// Speed is handed to the movers once, so a later change to the field does not reach them from
// here. The scales are copied because turn flips the copy and writes it back.
void HomeNavigation::onBegin() {
    if (playerLevel) {
        playerMovement = playerLevel->object().getComponent<MovePlayer>();
        if (playerMovement) playerMovement->SetSpeed(speed);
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

void HomeNavigation::setRunning(PlayerMain* figure, bool running) {
    if (figure && figure->animator) figure->animator->SetBool(kRunning, running);
}

float HomeNavigation::mainX() const { return playerMain ? playerMain->object().position().x : 0; }

// A figure turns by the sign of its scale's x; `facing` is the navigation's copy of that scale.
void HomeNavigation::turn(PlayerMain* figure, Vec2& facing, bool right) {
    // Returning when the sign already fits keeps repeated calls from flipping the figure back.
    // With facing.x at -1.5 a turn to the right gives 1.5, and a second one changes nothing.
    if (!figure || (right ? facing.x >= 0 : facing.x <= 0)) return;
    facing.x = -facing.x;
    figure->object().setLocalScale(facing);
}

void HomeNavigation::PlayerMainFaceRight() { turn(playerMain.get(), playerMainFacing, true); }
void HomeNavigation::PlayerMainFaceLeft() { turn(playerMain.get(), playerMainFacing, false); }

// The start of either figure's walk from `fromX` to `toX`: the side the target lies on, and
// the figure running and facing it, or standing when it is there already.
std::string HomeNavigation::setOff(PlayerMain* figure, Vec2& facing, float fromX, float toX) {
    // The comparison is exact: any gap counts as a walk, and an equal x gives "none", on which
    // advanceWorldWalk opens the page without moving.
    const bool away = fromX != toX;
    setRunning(figure, away);
    if (away) turn(figure, facing, fromX < toX);
    return !away ? "none" : fromX < toX ? "right" : "left";
}

void HomeNavigation::faceMainToward(float x) {
    if (mainX() < x)
        PlayerMainFaceRight();
    else
        PlayerMainFaceLeft();
}

void HomeNavigation::SetPlayerMainMoveLocation(int code) {
    GameObject* targets = engine().findIncludingHidden(kTargetsPath);
    const char* pointName = walkTarget(code);
    GameObject* point = targets && pointName ? targets->findChild(pointName) : nullptr;
    if (!playerMain || !point) {
        Log::line("HomeNavigation: no walk target for the object code " + std::to_string(code) +
                  ".");
        return;
    }
    // A walk under way stops where the figure is; the new one is planned from there, so a
    // second tap never sends the figure along distances measured from somewhere else.
    stopWalking();
    targetFloor = code / 10;
    const Vec3 target = point->position();
    moveLocation = {target.x, target.y};
    const float figureX = mainX();
    moveDistance = moveLocation.x - figureX;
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
    isPlayerMainMoving = true;
    playerMainDirection = setOff(playerMain.get(), playerMainFacing, figureX, moveLocation.x);
}

void HomeNavigation::SetPlayerMoveLocation(int code) {
    GameObject* set = engine().findIncludingHidden(kWorldsSetPath);
    // A page entry is named after its world and page: 23 walks to "World2Page3".
    const int world = code / 10, page = code % 10;
    GameObject* point =
        set && world >= 1 && page >= 1
            ? set->findChild("World" + std::to_string(world) + "Page" + std::to_string(page))
            : nullptr;
    if (!playerLevel || !point) {
        // Without a figure (or its target) to walk, the page opens at once.
        worldLevelNumber = code;
        openLevelSelect();
        return;
    }
    const Vec3 target = point->position();
    moveLocation = {target.x, target.y};
    const float figureX = playerLevel->object().position().x;
    moveDistance = moveLocation.x - figureX;
    worldLevelNumber = code;
    isPlayerMoving = true;
    playerDirection = setOff(playerLevel.get(), playerFacing, figureX, moveLocation.x);
}

// Records the floor along with opening the object; it equals the code's tens digit. An unknown
// code changes neither, while an object missing from the menu still sets the floor.
void HomeNavigation::ShowMainMenuObject(int code) {
    MainMenu* m = menu();
    if (!m) return;
    switch (code) {
        case 11:
            if (m->fridge) m->fridge->ShowObjectWindow();
            currentFloor = 1;
            break;
        case 12:
            // Placed directly, not walked: no home leg is handed over while the world select is
            // shown, and the next route is planned from this spot.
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

// Handed over but not started yet (the mover starts in its next frame) counts as busy too.
bool HomeNavigation::moverBusy() const {
    return playerMainMovement &&
           (playerMainMovement->isObjectMoving() || playerMainMovement->startMoving);
}

// Ends the mover's task and resets its state by hand if it is under way or about to start.
// moverBusy reads startMoving, so a flag left set would hold up the planning of the next route.
void HomeNavigation::stopWalking() {
    m_route.clear();
    m_nextWaypoint = 0;
    m_walking = false;
    if (!playerMainMovement) return;
    MovePlayer& mover = *playerMainMovement;
    if (!mover.isObjectMoving() && !mover.startMoving) return;
    mover.stopAllTasks();
    mover.isMoving = false;
    mover.startMoving = false;
    mover.doneMoving = true;
    mover.SetDistanceXY(0, 0);
}

void HomeNavigation::handOverXY(float dx, float dy) {
    playerMainMovement->SetDistanceXY(dx, dy);
    playerMainMovement->Move();
    isPlayerMainReady = true;
    isPlayerMainMoving = false;
}

void HomeNavigation::arrive() {
    ShowMainMenuObject(houseObjectNumber);
    setRunning(playerMain, false);
    isPlayerMainReady = false;
}

// The route from where the figure really stands: off the stairs first if it is on them, over
// the stairs if the object is on the other floor, then along the floor to the object.
void HomeNavigation::planRoute() {
    m_route.clear();
    m_nextWaypoint = 0;
    m_walking = true;
    const Vec3 p = playerMain->object().position();
    if (stairsBottom && stairsTop) {
        const Vec3 bottom = stairsBottom->position();
        const Vec3 top = stairsTop->position();
        // The real height decides, because a stopped walk can leave the figure halfway up. With
        // the ends at y 0 and y 3, a y of 0.04 is floor 1, 2.97 is floor 2 and 1.5 is on the
        // stairs.
        const int floor = std::fabs(p.y - bottom.y) <= kFloorTolerance ? 1
                          : std::fabs(p.y - top.y) <= kFloorTolerance  ? 2
                                                                       : 0;  // on the stairs
        // A target floor other than 1 or 2 means staying on the present floor, or going down if
        // the figure is on the stairs.
        const int goal = targetFloor == 1 || targetFloor == 2 ? targetFloor
                         : floor == 0                         ? 1
                                                              : floor;
        if (floor == 0) {
            const Vec3& end = goal == 2 ? top : bottom;
            m_route.push_back({{end.x, end.y}, true});
        } else if (floor != goal) {
            // Going up from floor 1 takes three waypoints in all: the bottom along the floor, the
            // top over the stairs, then the object. The near end comes first, or the climb would
            // start away from the stairs.
            const Vec3& nearEnd = floor == 1 ? bottom : top;
            const Vec3& farEnd = floor == 1 ? top : bottom;
            m_route.push_back({{nearEnd.x, nearEnd.y}, false});
            m_route.push_back({{farEnd.x, farEnd.y}, true});
        }
    }
    // The y of 0 is a filler, since a leg off the stairs does not read it.
    m_route.push_back({{moveLocation.x, 0}, false});
}

// The world select wins if both screens are shown, so the home walk gets no new leg until that
// screen is gone.
void HomeNavigation::onLateFrame() {
    if (engine().activeSceneName() != kMainScene) return;
    if (shown(worldSelectScreen)) {
        advanceWorldWalk();
        return;
    }
    if (shown(mainMenuScreen)) advanceHomeWalk();
}

void HomeNavigation::advanceHomeWalk() {
    if (!playerMainMovement || !playerMain || moverBusy()) return;
    if (isPlayerMainMoving) {
        isPlayerMainMoving = false;
        planRoute();
    }
    if (!m_walking) return;
    while (m_nextWaypoint < m_route.size()) {
        // The index moves on before the leg is walked, so the frame that finds the mover free
        // again continues with the following waypoint. Measuring from the present position lets
        // the next leg make up for a small miss along X.
        const Waypoint& w = m_route[m_nextWaypoint++];
        const Vec3 p = playerMain->object().position();
        const float dx = w.at.x - p.x;
        // Along a floor Y is handed over as 0: a stairs leg cut short must not turn a floor
        // leg into a climb.
        const float dy = w.stairs ? w.at.y - p.y : 0;
        if (dx == 0 && dy == 0) continue;
        faceMainToward(w.at.x);  // on the stairs too: they rise from right to left
        handOverXY(dx, dy);
        return;
    }
    // Cleared before arriving, so the window opens once per walk and not on every later frame.
    m_walking = false;
    arrive();
}

// The level select belongs to the level catalogue (or, in some scenes, the scene flow).
void HomeNavigation::openLevelSelect() {
    const Arg page{worldLevelNumber};
    GameObject* hud = engine().findIncludingHidden("HUD");
    // The result of invoke decides: the catalogue is asked only if there is no HUD or the call on
    // it returned false.
    if (hud && engine().invoke(hud, "LoadLevel", "ShowLevelSelect", page)) return;
    GameObject* catalogue = engine().find("LevelManager");
    if (catalogue && engine().invoke(catalogue, "LevelManager", "ShowLevelSelect", page)) return;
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
        // isPlayerMoving marks a tap not yet handed to the mover, isPlayerLevelReady a page still
        // to be opened. Clearing each one once it is used keeps the move from being given twice
        // and the page from opening every frame. Being idle also implies that the mover exists.
        const bool before = playerDirection == "right" ? x < moveLocation.x : x > moveLocation.x;
        if (before && isPlayerMoving && idle) {
            playerMovement->SetDistanceX(moveDistance);
            playerMovement->Move();
            isPlayerLevelReady = true;
            isPlayerMoving = false;
        } else if (idle && playerMovement->isDoneMoving() && isPlayerLevelReady) {
            openPage();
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
