#pragma once
// HomeNavigation: the walks of the home scene "Main", beside LoadLevel on "HUD". Tapping a home
// object sends the cat figure there, across the room and over the stairs between the two
// floors, one leg at a time through its mover, and opens the object's window on arrival. In the
// world select a second figure walks to the tapped page, and the level select opens there.
//
// Objects are addressed by a two-digit code: the tens digit is the floor, the units digit the
// child of "HUD/MainMenuScreen" whose position is the walk's target. Pages by 10 x world + page.
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/math.hpp"
#include "engine/core/ref.hpp"

namespace nl {

class GameObject;
class MainMenu;
class MovePlayer;
class PlayerMain;

class HomeNavigation : public Component {
  public:
    static constexpr const char* kTargetsPath = "HUD/MainMenuScreen";
    static constexpr const char* kWorldsSetPath =
        "HUD/WorldSelectScreen/WorldsScrollView/Viewport/WorldsSet";

    void SetPlayerMainMoveLocation(int objectNumber);
    void SetPlayerMoveLocation(int worldNumber);
    void ShowMainMenuObject(int objectNumber);

    void onCreate() override;
    void onBegin() override;
    void onLateFrame() override;

    // Scene settings.
    Ref<PlayerMain> playerMain;     // the home figure
    Ref<GameObject> startLocation;  // where the home figure waits while the world select is open
    Ref<PlayerMain> playerLevel;    // the world-select figure
    Ref<GameObject> worldSelectScreen, levelSelectScreen, mainMenuScreen;
    Ref<GameObject> stairsBottom, stairsTop;
    Ref<MainMenu> mainMenu;  // the MainMenu of HUD's "MainMenuScreen" when unset

    // The walks' state; public so that the dump shows it.
    Vec2 playerMainFacing{1, 1};  // the home figure's scale; x < 0 faces left
    Vec2 moveLocation;
    bool isPlayerMainReady = true;
    bool isPlayerMainMoving = false;
    bool atStairsBottom = false;
    bool atStairsTop = false;
    std::string playerMainDirection;  // "right", "left" or "none"
    float moveDistance = 0;
    float stairsMoveDistance = 0;
    float stairsDistanceX = 0;
    float stairsDistanceY = 0;
    float speed = 10;  // units per second, both figures
    int currentFloor = 1;
    int targetFloor = 0;
    int houseObjectNumber = 0;
    Vec2 playerFacing{1, 1};
    bool isPlayerLevelReady = true;
    bool isPlayerMoving = false;
    std::string playerDirection;
    int worldLevelNumber = 0;

  private:
    // A point on the way; `stairs` legs go along the stairs (both axes), the others along X.
    struct Waypoint {
        Vec2 at;
        bool stairs = false;
    };
    void advanceHomeWalk();
    void planRoute();
    void stopWalking();
    bool moverBusy() const;
    void advanceWorldWalk();
    void PlayerMainFaceRight();
    void PlayerMainFaceLeft();
    void faceMainToward(float x);
    void handOverXY(float dx, float dy);
    void arrive();
    void openLevelSelect();
    float mainX() const;
    static void setRunning(PlayerMain* figure, bool running);
    static void turn(PlayerMain* figure, Vec2& facing, bool right);
    static std::string setOff(PlayerMain* figure, Vec2& facing, float fromX, float toX);
    MainMenu* menu();

    std::vector<Waypoint> m_route;  // the walk under way, planned from where the figure stood
    size_t m_nextWaypoint = 0;
    bool m_walking = false;
    Ref<MovePlayer> playerMainMovement;
    Ref<MovePlayer> playerMovement;
    bool m_levelSelectMissing = false;  // said once, not every frame
};

}  // namespace nl
