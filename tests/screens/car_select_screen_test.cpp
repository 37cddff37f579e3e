// The car selection: choosing among the four cars and starting the race with one.
#include <gtest/gtest.h>

#include "screens/game_fixture.h"

namespace brakkon::test {
namespace {

using platform::vk::kLeft;
using platform::vk::kRight;
using world::TGameState;

class CarSelectScreenTest : public GameFixture {
 protected:
  // Clicks main menu slot 1 and lets one tick run, which must open the car selection.
  void OpenCarSelect() {
    ClickSlot(1);
    Ticks(1);
    ASSERT_EQ(shell().GameState, world::TGameState::CarSelect);
  }
};

TEST_F(CarSelectScreenTest, LeftAndRightWrapThroughTheFourCars) {
  StartAtRest();
  OpenCarSelect();
  EXPECT_EQ(shell().ActiveButton, 7);
  // Buttons 7 to 10 are the four cars. Right from 10 wraps to 7, and Left from 7 wraps back to 10.
  for (int expected : {8, 9, 10, 7}) {
    StepKey(kRight);
    EXPECT_EQ(shell().ActiveButton, expected);
    EXPECT_TRUE(shell().Buttons[expected]->IsActive);
  }
  StepKey(kLeft);
  EXPECT_EQ(shell().ActiveButton, 10);
  SaveFrame("car-select-car4");
}

TEST_F(CarSelectScreenTest, ACarClosesBothMenusAndStartsTheRaceWithIt) {
  StartAtRest();
  OpenCarSelect();
  // Slot 9 is the third car. The race starts as the click is delivered, with no tick in between.
  ClickSlot(9);
  DeliverEvents();
  EXPECT_EQ(form().World().Race.CarModel, 3);
  EXPECT_EQ(shell().GameState, world::TGameState::Race);
  EXPECT_EQ(shell().ButtonCount, 0);
  EXPECT_EQ(shell().ScreenCaption, nullptr);
  // The race hides the pointer and runs the frame timer.
  EXPECT_FALSE(platform.video.pointerVisible());
  EXPECT_TRUE(form().World().MDXTimer.Enabled());
}

TEST_F(CarSelectScreenTest, EnterOnAHighlightedCarStartsTheRace) {
  StartAtRest();
  OpenCarSelect();
  StepKey(kRight);
  StepKey(kRight);
  // Enter arrives as the typed character 13. Two Rights from button 7 reach 9, the third car.
  Type("\r");
  DeliverEvents();
  EXPECT_EQ(form().World().Race.CarModel, 3);
  EXPECT_EQ(shell().GameState, world::TGameState::Race);
}

}  // namespace
}  // namespace brakkon::test
