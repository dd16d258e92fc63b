// The gun shop: browsing the ten rifles, buying with coins, confirming the rifle.
#include "menus/Guns_Selection.h"
#include "tests/menus/menus_fixture.h"

namespace menus_test {
namespace {

// The shop is already open, one frame in, when a test body starts. Coins or rifles a test puts in
// the store therefore reach a running shop.
class GunShop : public Launch {
 protected:
  void SetUp() override {
    Launch::SetUp();
    open("Gun Selection");
  }
  Guns_Selection& shop() { return *Guns_Selection::instance; }
  std::string price() { return text("Canvas/Actions/GunsBuy/CashRequired").text; }
  // The two looks are not opposites. Each checks all three widgets, so a half-updated mix of buy
  // button, select button and lock fails both.
  bool owned_look() {
    return !active("Canvas/Actions/GunsBuy") && active("Canvas/Actions/Selectbtn") && !active("Canvas/Actions/LockImage");
  }
  bool locked_look() {
    return active("Canvas/Actions/GunsBuy") && !active("Canvas/Actions/Selectbtn") && active("Canvas/Actions/LockImage");
  }
  int models_on_show() {
    int n = 0;
    for (auto& m : shop().Gun_Model) n += m->active_self();
    return n;
  }
  // Counting the models as well catches a step that shows the new rifle but forgets to hide the
  // old one.
  bool on_show(int i) { return shop().Gun_Model[static_cast<size_t>(i)]->active_self() && models_on_show() == 1; }
  void next() {
    press("Canvas/Next");
    // The press only starts the step. The rifle changes a frame later, and the labels need to
    // follow before a test reads them.
    frames(2);
  }
  void previous() {
    press("Canvas/Previous");
    frames(2);
  }
  // No frame runs here. The number label, the highlight and the remembered pick change at once,
  // while the buy and lock widgets are read after a further frame.
  void thumbnail(int i) { press("Canvas/Thumbnails/Thumb" + std::to_string(i)); }
};

TEST_F(GunShop, FirstVisitShowsTheFreeRifleThenPreviousWrapsToTheLast) {
  frames(1);
  EXPECT_EQ(shop().g_no, 0);
  EXPECT_TRUE(on_show(0));
  EXPECT_TRUE(owned_look());
  // An owned rifle reads 0$ whatever it once cost, and the number label counts from 1 while g_no
  // counts from 0.
  EXPECT_EQ(price(), "0$");
  EXPECT_EQ(text("Canvas/GunNoText").text, "01");
  EXPECT_TRUE(shop().GunHover[0]->enabled());
  previous();
  EXPECT_EQ(shop().g_no, 9);
  EXPECT_TRUE(on_show(9));
  EXPECT_TRUE(locked_look());
  EXPECT_EQ(price(), "$20,000");
  EXPECT_EQ(text("Canvas/RifleName").text, "Thunder 50");
}

TEST_F(GunShop, NextWrapsFromTheLastRifleToTheFirst) {
  previous();
  ASSERT_EQ(shop().g_no, 9);
  next();
  EXPECT_EQ(shop().g_no, 0);
  EXPECT_TRUE(on_show(0));
  EXPECT_TRUE(owned_look());
  EXPECT_EQ(price(), "0$");
}

TEST_F(GunShop, BrowsingStepsOneRifleAFrameLater) {
  press("Canvas/Next");
  // Right after the press the old rifle is still current, which shows that the step is deferred.
  EXPECT_EQ(shop().g_no, 0);
  frames(2);
  EXPECT_EQ(shop().g_no, 1);
  EXPECT_TRUE(on_show(1));
  EXPECT_EQ(price(), "$5,00");
  EXPECT_TRUE(logged("NextGun Gun no IEnumerator1"));
  previous();
  EXPECT_EQ(shop().g_no, 0);
  EXPECT_TRUE(logged("Prev Gun no IEnumerator0"));
}

TEST_F(GunShop, PressesWhileAStepIsPendingNeverRunPastTheEnd) {
  // Eight steps stop one short of the last rifle, so that a second pending step would leave the
  // ten models or wrap round.
  for (int i = 0; i < 8; ++i) next();
  ASSERT_EQ(shop().g_no, 8);
  press("Canvas/Next");
  press("Canvas/Next");
  press("Canvas/Next");
  frames(3);
  EXPECT_EQ(shop().g_no, 9);
  EXPECT_TRUE(on_show(9));
  // Three presses from 9 end on 8, not 6: while one step is pending, the others are dropped and
  // not queued.
  press("Canvas/Previous");
  press("Canvas/Previous");
  press("Canvas/Previous");
  frames(3);
  EXPECT_EQ(shop().g_no, 8);
  EXPECT_TRUE(on_show(8));
}

// `coins` is the balance before the press and `coins_after` the one expected after it; the two are
// equal when the purchase is refused.
struct BuyCase {
  int coins;
  int rifle;
  bool bought;
  int coins_after;
};

class Buying : public GunShop, public ::testing::WithParamInterface<BuyCase> {};

TEST_P(Buying, PaysOnlyWhenTheBalanceCoversThePrice) {
  const BuyCase c = GetParam();
  store->set_int("Coins", c.coins);
  thumbnail(c.rifle);
  // The lock and buy button follow the picked rifle on the next frame.
  frames(1);
  ASSERT_TRUE(locked_look());
  press("Canvas/Actions/GunsBuy");
  // The balance, the ownership key and the message change within the press, so they are checked
  // before another frame runs.
  EXPECT_EQ(coins(), c.coins_after);
  EXPECT_EQ(store->get_int("Gun" + std::to_string(c.rifle)), c.bought ? 1 : 0);
  EXPECT_EQ(active("Canvas/PurchasedText"), c.bought);
  EXPECT_EQ(active("Canvas/LowCashText"), !c.bought);
  frames(1);
  if (c.bought) {
    EXPECT_TRUE(owned_look());
    EXPECT_EQ(price(), "0$");
    EXPECT_EQ(text("Canvas/Actions/cash").text, "$ " + std::to_string(c.coins_after));
  } else {
    EXPECT_TRUE(locked_look());
    // A refused purchase does not touch the cash label, which is still empty from the start of the
    // scene.
    EXPECT_EQ(text("Canvas/Actions/cash").text, "");
  }
  // With the frame above, this is about 2.92 s after the press and the message is still up.
  // Another 0.2 s makes 3.12 s, and it must be gone.
  seconds(2.9f);
  EXPECT_EQ(active("Canvas/LowCashText") || active("Canvas/PurchasedText"), true);
  seconds(0.2f);
  EXPECT_FALSE(active("Canvas/LowCashText"));
  EXPECT_FALSE(active("Canvas/PurchasedText"));
}

// Each price is tried at the exact balance and one coin short: 500 buys rifle 1 and 499 does not.
// The last case leaves change: 25000 less 7000 is 18000.
INSTANTIATE_TEST_SUITE_P(Prices, Buying,
                         ::testing::Values(BuyCase{500, 1, true, 0}, BuyCase{499, 1, false, 499},
                                           BuyCase{20000, 9, true, 0}, BuyCase{19999, 9, false, 19999},
                                           BuyCase{25000, 5, true, 18000}));

TEST_F(GunShop, BuyingTheFreeRifleChargesNothing) {
  store->set_int("Coins", 300);
  // The owned look hides the buy button, so the purchase is called directly. Rifle 0 takes the
  // refused path, with the low-cash message, although 300 coins are there.
  shop().buy_Guns();
  EXPECT_EQ(coins(), 300);
  EXPECT_TRUE(active("Canvas/LowCashText"));
}

TEST_F(GunShop, ThumbnailPickIsRememberedBrowsingIsNot) {
  thumbnail(5);
  EXPECT_EQ(Guns_Selection::checkGunIndex, 5);
  EXPECT_EQ(text("Canvas/GunNoText").text, "06");
  // Browsing moves only g_no. The number label, the highlight and the remembered pick stay with
  // thumbnail 5 although rifle 6 is current.
  next();
  EXPECT_EQ(shop().g_no, 6);
  EXPECT_EQ(Guns_Selection::checkGunIndex, 5);
  EXPECT_EQ(text("Canvas/GunNoText").text, "06");
  EXPECT_TRUE(shop().GunHover[5]->enabled());
  EXPECT_FALSE(shop().GunHover[6]->enabled());
}

TEST_F(GunShop, ThumbnailNineReadsZeroTen) {
  thumbnail(9);
  // The label puts a 0 in front of the number counted from 1, without padding to two digits: rifle
  // 4 reads 05 and rifle 9 reads 010. The log line keeps the index counted from 0.
  EXPECT_EQ(text("Canvas/GunNoText").text, "010");
  EXPECT_TRUE(logged("Next Gun no9"));
}

TEST_F(GunShop, LastPickedRifleIsOnShowOnTheNextVisit) {
  thumbnail(4);
  // The pick is a static and survives the reload of the scene, while g_no belongs to the shop and
  // starts at 0 again.
  open("Gun Selection");
  EXPECT_TRUE(on_show(4));
  EXPECT_TRUE(shop().GunHover[4]->enabled());
  EXPECT_EQ(text("Canvas/GunNoText").text, "05");
  // The shop still describes rifle 0 until the player browses.
  EXPECT_EQ(shop().g_no, 0);
  EXPECT_EQ(price(), "0$");
}

TEST_F(GunShop, StatBarsGlideTowardTheRifleOnShow) {
  seconds(3);
  EXPECT_NEAR(shop().DamageSlider->value(), shop().MaxDamage[0], 0.5f);
  thumbnail(9);
  frames(1);
  // After a single frame the bar must lie strictly between the two rifles' values, which rules out
  // a jump to the target.
  const float one_frame = shop().DamageSlider->value();
  EXPECT_GT(one_frame, shop().MaxDamage[0]);
  EXPECT_LT(one_frame, shop().MaxDamage[9]);
  seconds(4);
  EXPECT_NEAR(shop().DamageSlider->value(), shop().MaxDamage[9], 0.5f);
  // The labels cut off the fraction and do not round it: a bar at 42.9 reads 42%.
  for (auto [slider, label] : {std::pair{shop().DamageSlider, shop().DamageText},
                               std::pair{shop().ReloadSlider, shop().ReloadText},
                               std::pair{shop().ShootingSlider, shop().ShootingText},
                               std::pair{shop().MagazineSlider, shop().MagazineText}})
    EXPECT_EQ(label->text, std::to_string(static_cast<int>(slider->value())) + "%");
}

TEST_F(GunShop, SelectStoresTheRifleReportsItAndStartsTheHunt) {
  // The stored 1 marks rifle 3 as owned; without it the select button would be hidden behind the
  // lock.
  store->set_int("Gun3", 1);
  thumbnail(3);
  frames(1);
  ASSERT_TRUE(owned_look());
  press("Canvas/Actions/Selectbtn");
  EXPECT_EQ(store->get_int("SelectedGun"), 3);
  // This service already holds the event from opening the shop, so only its last entry is
  // compared. The other one has received nothing before, so its whole list is, and it gets the
  // name in a different spelling.
  EXPECT_EQ(engine_events.events.back(), "Selected_Vehicle3");
  EXPECT_EQ(remote_events.events, std::vector<std::string>{"select_vehicle_3"});
  EXPECT_TRUE(logged("is gun3"));
  EXPECT_TRUE(active("Canvas/LoadingPanel"));
  EXPECT_EQ(models_on_show(), 0);
  EXPECT_FALSE(active("BulletPack"));
}

TEST_F(GunShop, OpeningTheShopReportsTheMenuOnce) {
  EXPECT_EQ(engine_events.events, std::vector<std::string>{"MainMenu"});
}

TEST_F(GunShop, BackReturnsToTheLevelList) {
  press("Canvas/Back");
  // The models go as soon as the button is pressed, before the scene changes some frames later.
  EXPECT_EQ(models_on_show(), 0);
  EXPECT_TRUE(run_until_scene("Level Selection"));
}

TEST_F(GunShop, ProfileNoPutsTheRifleBack) {
  thumbnail(2);
  press("Canvas/Header/PlayerFace");
  EXPECT_TRUE(active("Canvas/ProfilePanel"));
  // The models are hidden while the profile panel is up, and No must bring back the picked rifle
  // 2, not rifle 0.
  EXPECT_EQ(models_on_show(), 0);
  press("Canvas/ProfilePanel/Box/No");
  EXPECT_TRUE(on_show(2));
  EXPECT_TRUE(active("BulletPack"));
}

}  // namespace
}  // namespace menus_test
