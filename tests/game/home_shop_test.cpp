// The shop: slot states, purchases for gold and gems with enough and too little, the gold pack,
// skips, and buying and choosing characters.
#include <functional>

#include <gtest/gtest.h>

#include "engine/core/clock.hpp"
#include "engine/ui/ui.hpp"
#include "game/home/item_character.hpp"
#include "game/home/item_other.hpp"
#include "game/home/shop.hpp"
#include "game/home/wardrobe.hpp"
#include "home_support.hpp"

namespace nl {
namespace {

using State = ItemCharacter::State;
// Both prefixes end in a slash, so an item's name can be appended directly to get the path of its
// slot.
constexpr const char* kChars = "HUD/Home/Shop/Characters/View/Content/";
constexpr const char* kOther = "HUD/Home/Shop/Other/View/Content/";

// Gives every test its own home with the clock started at a fixed time, an empty wallet, and Beta
// owned and worn. The log guard is declared before the world, so it is constructed first and
// outlives the world's teardown.
class ShopTest : public ::testing::Test {
  protected:
    test::QuietLog quiet;
    test::HomeWorld w{*Clock::parseIso("2026-12-22T10:00:00Z")};
    Shop& shop() { return w.get<Shop>("HUD/Home/Shop"); }
    ItemCharacter& slot(const std::string& name) { return w.get<ItemCharacter>(kChars + name); }
    ItemOther& other(const std::string& name) { return w.get<ItemOther>(kOther + name); }
    std::string question() { return w.text("HUD/Home/Shop/Confirm/Box/Question"); }
    // Asks about the object's own active flag, so a slot's child can count as shown without the
    // test opening the shop first.
    bool shown(const std::string& path) { return w.at(path)->activeSelf(); }
    // Runs frames after writing the balances, because the slots take their state from the store as
    // frames pass. Callers can read states straight afterwards.
    void wallet(int coins, int gems) {
        w.store().setInt("Coins", coins);
        w.store().setInt("Gems", gems);
        w.frames();
    }
    // Ownership and the worn character are stored before wallet() runs its frames, so the slots
    // already see Beta as selected when a test body begins.
    void SetUp() override {
        w.store().setInt("Beta", 1);
        w.store().setString("ActiveChar", "Beta");
        wallet(0, 0);
    }
};

TEST_F(ShopTest, SlotsFollowTheWalletAndTheWornCharacter) {
    // The rows sit on both sides of each price: Tom 300 gold, Venom 10 gems, the gold pack 5 gems,
    // a skip 150 gold. With 299 gold and 4 gems only the skip is affordable; 9 gems cover the gold
    // pack but not Venom.
    struct Case {
        int coins, gems;
        State tom, venom;
        bool goldPack, skip;
    } cases[] = {
        {0, 0, State::Locked, State::Locked, false, false},
        {299, 4, State::Locked, State::Locked, false, true},
        {300, 0, State::Purchasable, State::Locked, false, true},    // exactly the price
        {100000, 9, State::Purchasable, State::Locked, true, true},  // Venom wants gems
        {0, 10, State::Locked, State::Purchasable, true, false},
    };
    // All rows share one world, so states must fall back as well as advance: Tom goes from
    // purchasable at 100000 gold to locked again at 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.coins) + " gold " + std::to_string(c.gems) + " gems");
        wallet(c.coins, c.gems);
        EXPECT_EQ(slot("Beta").state(), State::Selected);
        EXPECT_EQ(slot("Tom").state(), c.tom);
        EXPECT_EQ(slot("Venom").state(), c.venom);
        EXPECT_EQ(other("Gold").purchasable(), c.goldPack);
        EXPECT_EQ(other("Skip").purchasable(), c.skip);
        // Children: buy 1, locked 2, price 3, select 4, selected 5.
        const std::string tom = std::string(kChars) + "Tom/";
        EXPECT_EQ(shown(tom + "Buy"), c.tom == State::Purchasable);
        EXPECT_EQ(shown(tom + "Locked"), c.tom == State::Locked);
        // The price stays visible whether or not the wallet covers it, while the select button
        // needs ownership, which no row grants.
        EXPECT_TRUE(shown(tom + "Price"));
        EXPECT_FALSE(shown(tom + "Select"));
    }
    EXPECT_TRUE(shown(std::string(kChars) + "Beta/Selected"));
    EXPECT_FALSE(shown(std::string(kChars) + "Beta/Price"));
}

TEST_F(ShopTest, BuyingACharacterPaysOnceWearsItAndFreesTheOldOne) {
    wallet(300, 0);
    // Asking and paying are separate steps: this only puts the question, and the gold moves in
    // AcceptPurchase.
    shop().PurchaseItem("Tom");
    EXPECT_EQ(question(), "Are you sure you want to purchase Tom for 300 Gold?");
    EXPECT_TRUE(shown("HUD/Home/Shop/Confirm"));
    shop().AcceptPurchase();
    shop().AcceptPurchase();  // a second press of the same answer buys nothing more
    w.frames();
    EXPECT_EQ(w.store().getInt("Coins"), 0);
    // A character's name doubles as its store key, with 1 meaning owned, and ActiveChar holds the
    // name of the one worn.
    EXPECT_EQ(w.store().getInt("Tom"), 1);
    EXPECT_EQ(w.store().getString("ActiveChar"), "Tom");
    EXPECT_EQ(slot("Tom").state(), State::Selected);
    EXPECT_EQ(slot("Beta").state(), State::Selectable);
    EXPECT_FALSE(shown("HUD/Home/Shop/Confirm"));
    EXPECT_EQ(w.text("HUD/Home/Shop/Gold"), "0");
    // Choosing an owned character costs nothing.
    shop().SelectChar("Beta");
    w.frames();
    EXPECT_EQ(slot("Beta").state(), State::Selected);
    EXPECT_EQ(slot("Tom").state(), State::Selectable);
    EXPECT_EQ(w.store().getInt("Coins"), 0);
}

TEST_F(ShopTest, EachPurchaseWithEnoughAndTooLittle) {
    // countAfter is the number stored under the item's own name. Currencies do not stand in for
    // each other, so 5000 gold with 9 gems still fails to buy Venom. The gold pack turns 7 gold
    // and 5 gems into 507 and 0.
    struct Case {
        const char* item;
        int coins, gems;
        const char* question;
        int coinsAfter, gemsAfter, countAfter;
        const char* wornAfter;
    } cases[] = {
        {"Venom", 0, 10, "Are you sure you want to purchase Venom for 10 Gems?", 0, 0, 1, "Venom"},
        {"Venom", 5000, 9, "Are you sure you want to purchase Venom for 10 Gems?", 5000, 9, 0,
         "Beta"},
        {"Gold", 7, 5, "Are you sure you want to purchase 500 Gold for 5 Gems?", 507, 0, 0, "Beta"},
        {"Gold", 7, 4, "Are you sure you want to purchase 500 Gold for 5 Gems?", 7, 4, 0, "Beta"},
        {"Skip", 150, 0, "Are you sure you want to purchase Skip for 150 Gold?", 0, 0, 1, "Beta"},
        {"Skip", 149, 3, "Are you sure you want to purchase Skip for 150 Gold?", 149, 3, 0, "Beta"},
        {"Tom", 299, 0, "Are you sure you want to purchase Tom for 300 Gold?", 299, 0, 0, "Beta"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.item) + " with " + std::to_string(c.coins) + "/" +
                     std::to_string(c.gems));
        // Undoes what an earlier row bought. Without this, Venom from the first row would still be
        // owned and worn when the second row expects a refusal.
        w.store().setInt(c.item, 0);
        w.store().setString("ActiveChar", "Beta");
        wallet(c.coins, c.gems);
        shop().PurchaseItem(c.item);
        // The question appears even when the wallet is too small; the balance decides only once
        // the answer is given.
        EXPECT_EQ(question(), c.question);
        shop().AcceptPurchase();
        EXPECT_EQ(w.store().getInt("Coins"), c.coinsAfter);
        EXPECT_EQ(w.store().getInt("Gems"), c.gemsAfter);
        // The gold pack leaves no count under its own name, since its effect shows up in Coins.
        EXPECT_EQ(w.store().getInt(c.item), std::string(c.item) == "Gold" ? 0 : c.countAfter);
        EXPECT_EQ(w.store().getString("ActiveChar"), c.wornAfter);
        shop().CancelPurchase();
    }
    // Skips add up.
    wallet(300, 0);
    // The count starts at 0 because the last Skip row cleared it and was refused. Two purchases at
    // 150 then use up the 300 gold exactly.
    for (int i = 0; i < 2; ++i) {
        shop().PurchaseItem("Skip");
        shop().AcceptPurchase();
    }
    EXPECT_EQ(w.store().getInt("Skip"), 2);
    EXPECT_EQ(w.store().getInt("Coins"), 0);
}

TEST_F(ShopTest, UnknownItemsAndUnreadablePricesAskNothing) {
    wallet(1000, 0);
    shop().PurchaseItem("Dragon");
    EXPECT_FALSE(shown("HUD/Home/Shop/Confirm"));
    // The shop reads the price from the slot's label. A space inside the number makes it
    // unreadable, so no question opens although 1000 gold would be plenty.
    w.get<Text>(std::string(kOther) + "Skip/Price").text = "1 50";
    shop().PurchaseItem("Skip");
    EXPECT_FALSE(shown("HUD/Home/Shop/Confirm"));
    // Accepting with no question pending must leave the gold untouched.
    shop().AcceptPurchase();
    EXPECT_EQ(w.store().getInt("Coins"), 1000);
    EXPECT_TRUE(Log::contains("Shop: no item \"Dragon\" to buy."));
    // The whole text has to be one integer: a sign is fine, but an empty text, a fraction,
    // trailing letters or a value too large for a 32-bit int is refused.
    struct Case {
        const char* text;
        bool ok;
    } cases[] = {{"150", true},  {"-3", true},   {"", false},
                 {"1.5", false}, {"12a", false}, {"99999999999", false}};
    for (const Case& c : cases) {
        int v = 0;
        EXPECT_EQ(parseWholeNumber(c.text, v), c.ok) << c.text;
    }
}

TEST_F(ShopTest, TheWardrobeOpensTheShopOnTheCharactersPage) {
    // Starts on the other page with the character list moved by 40, so that opening through the
    // wardrobe has to switch pages itself.
    w.at("HUD/Home/Shop/Characters")->setActive(false);
    w.at("HUD/Home/Shop/Other")->setActive(true);
    w.at("HUD/Home/Shop/Characters/View/Content")->setLocalPosition({0, 40, 0});
    w.get<Wardrobe>("HUD/Home/Wardrobe").ShowObjectWindow();
    EXPECT_TRUE(shown("HUD/Home/Shop/Characters"));
    EXPECT_FALSE(shown("HUD/Home/Shop/Other"));
    shop().OtherButton();
    EXPECT_TRUE(shown("HUD/Home/Shop/Other"));
    shop().CharactersButton();
    // The list keeps its offset of 40 through the wardrobe's opening and a switch to the other
    // page and back.
    EXPECT_EQ(w.at("HUD/Home/Shop/Characters/View/Content")->localPosition().y, 40.0f);
}

}  // namespace
}  // namespace nl

namespace nl {
namespace {

// The shipped home: every shop page sells something, the first cat has a real name while
// saves keep finding it under its old key, and the TV says what it pays from the start.
TEST(ShippedHome, NoPlaceholdersAndTheFirstCatKeepsItsKey) {
    test::QuietLog quiet;
    test::TempAssets assets;
    assets.copyGame({"Main"});
    Engine engine;
    // The save is filled before the scene loads, so the home starts up with the first cat already
    // owned and worn.
    engine.store().setInt("Beta", 1);
    engine.store().setString("ActiveChar", "Beta");  // as every save since the first holds it
    ASSERT_TRUE(engine.loadSceneNow("Main"));
    for (int i = 0; i < 3; ++i) engine.frame(1.0f / 60);

    std::vector<std::string> texts;
    // Collects texts depth first, a parent before its children, without checking active flags. It
    // is a std::function because the lambda has to call itself by name.
    std::function<void(GameObject&)> walk = [&](GameObject& o) {
        if (Text* t = o.getComponent<Text>()) texts.push_back(t->text);
        for (auto& c : o.children()) walk(*c);
    };
    GameObject* shop = engine.findIncludingHidden("HUD/MainMenuScreen/WardrobeObject/ShopScreen");
    ASSERT_NE(shop, nullptr);
    walk(*shop);
    for (const std::string& t : texts) {
        // The two phrases are searched for anywhere in a text, whereas the key is rejected only as
        // the entire text.
        EXPECT_EQ(t.find("on their way"), std::string::npos) << t;
        EXPECT_EQ(t.find("for now"), std::string::npos) << t;
        EXPECT_NE(t, "Beta") << "the first cat shows its name, not its key";
    }
    for (const char* tab : {"AccessoriesButton", "AccessoriesSet", "ThemeButton", "ThemesWindow"})
        EXPECT_EQ(shop->findChild(tab), nullptr) << tab;

    // The wardrobe opens the shop; its slots look at the store as they come up.
    engine.invoke(engine.findIncludingHidden("HUD/MainMenuScreen/WardrobeObject"), "Wardrobe",
                  "ShowObjectWindow");
    engine.frame(1.0f / 60);
    ItemCharacter* first =
        engine
            .findIncludingHidden(
                "HUD/MainMenuScreen/WardrobeObject/ShopScreen/CharactersSet/View/Content/Beta")
            ->getComponent<ItemCharacter>();
    ASSERT_NE(first, nullptr);
    // characterName must stay equal to the key in existing saves, which hold it both as the
    // ownership entry and as the value of ActiveChar. displayName can differ freely, as only the
    // player reads it.
    EXPECT_EQ(first->characterName, "Beta");
    EXPECT_EQ(first->displayName, "Pebble");
    EXPECT_EQ(first->state(), State::Selected);

    GameObject* tv = engine.findIncludingHidden("HUD/MainMenuScreen/TVObject");
    ASSERT_NE(tv, nullptr);
    // No frame runs between this call and the check below, so opening the window has to fill in
    // the description itself.
    engine.invoke(tv, "TV", "ShowObjectWindow");
    Text* description =
        engine.findIncludingHidden("HUD/MainMenuScreen/TVObject/Window/Description")
            ->getComponent<Text>();
    // With no upgrades the reward is the base 100 gold, and the gem part is left out of the
    // sentence. At power 12 and speed 4 the same window reads 112 Gold and 1 Gems.
    EXPECT_EQ(description->text, "Watch an Ad, earning 100 Gold.");
}

}  // namespace
}  // namespace nl
