#pragma once
// StarManager: the stars of the level select, on "LevelSelectScreen". Turns each level's best
// score into up to three star marks on its button, counts them per page and in total, opens
// the world-select pages by progress, and opens worlds 2 and 3 when the star total reaches the
// quotas printed on their locks.
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/ref.hpp"

namespace nl {

class GameObject;
class LevelManager;
class Text;

class StarManager : public Component {
  public:
    // A saved best score of at least these shows star mark 1, 2, 3. The result screen of a
    // level uses its own, higher thresholds.
    static constexpr int kStar1Score = 1;
    static constexpr int kStar2Score = 350;
    static constexpr int kStar3Score = 650;
    // Star marks a saved score earns on a level button (0..3).
    static int StarsForScore(int savedScore);

    // Star marks on the level buttons and the per-page counts; asks for an interstitial advert.
    void SetStarsForCompletedLevels();
    // Page and total texts, page locks, and the opening of worlds 2 and 3.
    void SetWorldStars();

    void onBegin() override;

    Ref<LevelManager> levelManager;
    int starCounter = 0;                    // stars counted in total; the scene starts it at 0
    std::vector<int> starsWorld1{0, 0, 0};  // stars on each of the world's three pages
    std::vector<int> starsWorld2{0, 0, 0};
    std::vector<int> starsWorld3{0, 0, 0};
    std::vector<Ref<Text>> starsTextWorld1, starsTextWorld2, starsTextWorld3;
    Ref<Text> totalStarsText;
    int starQuotaWorld2 = 0;
    int starQuotaWorld3 = 0;
    // Lock overlays of the world select's page entries: world 1 pages 2-3, worlds 2 and 3 pages
    // 1-3.
    std::vector<Ref<GameObject>> lockedWorld1, lockedWorld2, lockedWorld3;

  private:
    void FindLinks();
    int ReadQuota(int entry, int world);
    std::vector<int>& StarsOfWorld(int world);
    void RefreshPageEntries();

    bool m_linked = false;
    int savedScore = 0;                          // the saved score of the level being visited
    int maxLevelStars = 45;                      // stars a page can hold: 15 levels x 3
    std::vector<Ref<GameObject>> m_pageEntries;  // the world select's nine page entries
};

}  // namespace nl
