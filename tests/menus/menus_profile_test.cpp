// The profile scene: name, face, tick box and the way back to the main menu.
#include "menus/ProfilePanel.h"
#include "tests/menus/menus_fixture.h"

namespace menus_test {
namespace {

// Fills in the profile scene as a player would, then reads the store and reopens the scene to see
// which choices come back. The tick box has to be pressed before accept, because accept is not
// interactable until then; tick_and_accept() keeps that order. The helpers look the panel and
// field up on each call, so they stay valid after another open().
class Profile : public Launch {
 protected:
  ProfilePanel& panel() { return *engine->find_first<ProfilePanel>(); }
  tl::InputField& name_field() { return *find("Canvas/UserName").get<tl::InputField>(); }
  // Returns an index only when exactly one face is active. None or several give -2, which matches
  // no index, so either fault fails the comparison.
  int face_on_show() {
    int shown = -1, count = 0;
    for (size_t i = 0; i < panel().totalface.size(); ++i)
      if (panel().totalface[i]->active_self()) {
        shown = static_cast<int>(i);
        ++count;
      }
    return count == 1 ? shown : -2;
  }
  void tick_and_accept() {
    press("Canvas/Consent/checkboxon");
    press("Canvas/acceptbtn");
  }
};

TEST_F(Profile, AcceptWaitsForTheTickBox) {
  open("ProfilePanel");
  EXPECT_FALSE(find("Canvas/acceptbtn").get<tl::Button>()->click());
  EXPECT_TRUE(active("Canvas/acceptbtn/acceptbtn2"));
  // The box is two objects: pressing checkboxon ticks it and brings up checkboxoff, and pressing
  // that one unticks it and disables accept again.
  press("Canvas/Consent/checkboxon");
  EXPECT_FALSE(active("Canvas/acceptbtn/acceptbtn2"));
  EXPECT_TRUE(active("Canvas/Consent/checkboxoff"));
  EXPECT_TRUE(find("Canvas/acceptbtn").get<tl::Button>()->interactable);
  press("Canvas/Consent/checkboxoff");
  EXPECT_FALSE(find("Canvas/acceptbtn").get<tl::Button>()->interactable);
  EXPECT_FALSE(store->has_key("Face"));
}

// The name typed and the values expected in the store after accept. guest and myname are opposites
// in both rows: "Ava" gives guest 0 and myname 1.
struct AcceptCase {
  const char* name;
  int guest, myname;
  const char* stored_name;
};

class Accepting : public Profile, public ::testing::WithParamInterface<AcceptCase> {};

TEST_P(Accepting, StoresNameOrGuestAndTheFace) {
  const AcceptCase c = GetParam();
  open("ProfilePanel");
  name_field().set_text(c.name);
  // With no stored face the scene starts on 0, so two steps right give the 2 expected under
  // "Face".
  press("Canvas/Faces/Right");
  press("Canvas/Faces/Right");
  tick_and_accept();
  EXPECT_EQ(store->get_int("guest"), c.guest);
  EXPECT_EQ(store->get_int("myname"), c.myname);
  EXPECT_EQ(store->get_text("avatarname"), c.stored_name);
  EXPECT_EQ(store->get_int("Face"), 2);
  EXPECT_TRUE(active("Canvas/LoadingPanel"));
  EXPECT_TRUE(run_until_scene("MainMenu"));
}

INSTANTIATE_TEST_SUITE_P(Names, Accepting,
                         ::testing::Values(AcceptCase{"", 1, 0, ""}, AcceptCase{"Ava", 0, 1, "Ava"}),
                         [](const auto& info) { return std::string(*info.param.name ? "Named" : "Guest"); });

TEST_F(Profile, GuestWhoLaterNamesHimselfStaysGuestInTheHeaders) {
  open("ProfilePanel");
  tick_and_accept();
  ASSERT_TRUE(run_until_scene("MainMenu"));
  open("ProfilePanel");
  EXPECT_EQ(name_field().text, "ENTER..........");
  name_field().set_text("Ava");
  tick_and_accept();
  ASSERT_TRUE(run_until_scene("MainMenu"));
  // Accepting a name sets myname but leaves the earlier guest flag at 1. The header and the
  // reopened field follow guest, so "Ava" appears in neither.
  EXPECT_EQ(store->get_int("guest"), 1);
  EXPECT_EQ(store->get_int("myname"), 1);
  EXPECT_EQ(text("Canvas/MainMenuPanel/Header/UserNameText").text, "GUEST");
  open("ProfilePanel");
  EXPECT_EQ(name_field().text, "ENTER..........");
}

TEST_F(Profile, GuestAcceptingUntouchedFieldStoresThePlaceholderText) {
  // Seeding guest makes the field open with the placeholder in it. Accept stores whatever text the
  // field holds, so myname becomes 1 as well.
  store->set_int("guest", 1);
  open("ProfilePanel");
  tick_and_accept();
  EXPECT_EQ(store->get_text("avatarname"), "ENTER..........");
  EXPECT_EQ(store->get_int("myname"), 1);
}

TEST_F(Profile, StoredNameAndFaceAreShownAgain) {
  store->set_int("myname", 1);
  store->set_text("avatarname", "Ava");
  store->set_int("Face", 4);
  open("ProfilePanel");
  EXPECT_EQ(name_field().text, "Ava");
  EXPECT_EQ(face_on_show(), 4);
  EXPECT_EQ(panel().activeindex, 4);
}

TEST_F(Profile, FacesWrapBothWays) {
  open("ProfilePanel");
  ASSERT_EQ(face_on_show(), 0);
  press("Canvas/Faces/Left");
  // Taken from the list's size, so the wrap check holds when faces are added or removed.
  const int last = static_cast<int>(panel().totalface.size()) - 1;
  EXPECT_EQ(face_on_show(), last);
  press("Canvas/Faces/Right");
  EXPECT_EQ(face_on_show(), 0);
  EXPECT_FALSE(store->has_key("Face"));  // nothing stored before accept
}

TEST_F(Profile, StoredFaceBeyondTheListFallsBackIntoIt) {
  // 40 must lie past the end of the list for this case to mean anything; the scene then shows the
  // last face, not the first.
  store->set_int("Face", 40);
  open("ProfilePanel");
  EXPECT_EQ(face_on_show(), static_cast<int>(panel().totalface.size()) - 1);
}

TEST_F(Profile, ChoosingACountryHighlightsOnlyItAndClicksTwice) {
  open("ProfilePanel");
  auto& src = *find("ProfilePanel").get<tl::AudioSource>();
  press("Canvas/Countries/flag_no");
  // A single press accounts for both sounds.
  EXPECT_EQ(src.one_shots_played(), 2);
  press("Canvas/Countries/flag_fi");
  // Goes over every country, so a highlight left on the first flag pressed would fail; flag_fi is
  // entry 3.
  for (size_t i = 0; i < panel().countryselected.size(); ++i)
    EXPECT_EQ(panel().countryselected[i]->get<tl::Image>()->enabled(), i == 3) << i;
}

TEST_F(Profile, VisitDropsTheQualityToLow) {
  // Starts from 2 so that the 0 found afterwards must come from opening the scene.
  engine->quality.level = 2;
  open("ProfilePanel");
  EXPECT_EQ(engine->quality.level, 0);
}

}  // namespace
}  // namespace menus_test
