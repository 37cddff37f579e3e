// The frame timer's tick rule: interval test, lag count, wrap-around, activation.
#include "engine/dx_timer.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/headless/headless_platform.h"

namespace brakkon::engine {
namespace {

// The timer runs on a manual clock, so each test sets the exact milliseconds between idle steps;
// ticks keeps the lag count of every OnTimer call in order.
struct TimerFixture : ::testing::Test {
  platform::ManualClock clock;
  TDXTimer timer{clock};
  std::vector<int> ticks;

  // A new timer is enabled with a 1000 ms interval, so it is switched off before the 30 ms
  // interval is set, letting each test choose when counting starts.
  void SetUp() override {
    timer.SetEnabled(false);
    timer.SetInterval(30);
    timer.OnTimer = [this](int lag) { ticks.push_back(lag); };
  }
  // Advances the clock by `ms`, then runs one idle step.
  void IdleAfter(std::uint32_t ms) {
    clock.Advance(ms);
    timer.Idle();
  }
};

// Lag is the number of whole intervals since the last tick, and the rest is dropped: after the
// tick at 30 ms, 59 gives 1, then 60 gives 2 and 95 gives 3, where a carried 29 ms would have made
// the last one 4.
TEST_F(TimerFixture, LagCountIsWholeIntervalsElapsed) {
  timer.SetEnabled(true);
  IdleAfter(10);
  IdleAfter(10);
  EXPECT_TRUE(ticks.empty());
  IdleAfter(10);  // 30 ms
  IdleAfter(59);  // 59 ms
  IdleAfter(60);
  IdleAfter(95);
  EXPECT_EQ(ticks, (std::vector<int>{1, 1, 2, 3}));
}

// Counting restarts when a tick begins, not when OnTimer returns: 20 ms spent inside it plus 10
// after make the next 30.
TEST_F(TimerFixture, TimeInsideTheTickCountsTowardTheNext) {
  timer.OnTimer = [this](int lag) {
    ticks.push_back(lag);
    clock.Advance(20);
  };
  timer.SetEnabled(true);
  IdleAfter(30);
  IdleAfter(10);  // 20 ms spent in the tick + 10
  EXPECT_EQ(ticks, (std::vector<int>{1, 1}));
}

// With interval 0 each idle step ticks, and the lag is the elapsed milliseconds but never below 1.
TEST_F(TimerFixture, IntervalZeroTicksEveryStep) {
  timer.SetInterval(0);
  EXPECT_EQ(timer.Interval(), 0u);
  timer.SetEnabled(true);
  IdleAfter(0);
  IdleAfter(7);
  EXPECT_EQ(ticks, (std::vector<int>{1, 7}));
}

// The 25 ms before the switch off and on are lost: a tick needs 30 ms from re-enabling, and a
// disabled timer does not tick.
TEST_F(TimerFixture, ReEnablingRestartsTheInterval) {
  timer.SetEnabled(true);
  clock.Advance(25);
  timer.SetEnabled(false);
  timer.SetEnabled(true);
  IdleAfter(10);
  EXPECT_TRUE(ticks.empty());
  IdleAfter(20);
  EXPECT_EQ(ticks, (std::vector<int>{1}));
  timer.SetEnabled(false);
  IdleAfter(100);
  EXPECT_EQ(ticks.size(), 1u);
}

// MakeDue makes the next idle tick with lag 1 although only 5 ms passed; the interval then runs
// from that tick, so 29 ms give nothing and 1 more ticks.
TEST_F(TimerFixture, MakeDueTicksAtOnceThenKeepsTheInterval) {
  timer.SetEnabled(true);
  clock.Advance(5);
  timer.MakeDue();
  EXPECT_EQ(timer.MillisecondsUntilDue(), 0u);
  IdleAfter(0);
  IdleAfter(29);
  IdleAfter(1);
  EXPECT_EQ(ticks, (std::vector<int>{1, 1}));
  // Only the next tick: a later attach starts a whole interval again.
  timer.SetEnabled(false);
  timer.SetEnabled(true);
  EXPECT_EQ(timer.MillisecondsUntilDue(), 30u);
}

// With ActiveOnly, a made-due tick is held for as long as the application is inactive and fires on
// the first idle after activation.
TEST_F(TimerFixture, MakeDueWaitsForTheApplicationToBecomeActive) {
  timer.SetActiveOnly(true);
  timer.ApplicationDeactivated();
  timer.SetEnabled(true);
  timer.MakeDue();
  IdleAfter(100);
  EXPECT_TRUE(ticks.empty());
  timer.ApplicationActivated();
  IdleAfter(0);
  EXPECT_EQ(ticks, (std::vector<int>{1}));
}

// 0xFFFFFFF0 plus 40 wraps to 24, yet the elapsed time still counts as 40 ms, one interval.
TEST_F(TimerFixture, ClockWrapDoesNotStopTicks) {
  clock.Set(0xFFFFFFF0u);
  timer.SetEnabled(true);
  IdleAfter(40);  // wraps past 2^32
  EXPECT_EQ(ticks, (std::vector<int>{1}));
  EXPECT_LT(clock.Milliseconds(), 100u);
}

// Activation starts a whole interval rather than ticking at once; turning ActiveOnly off lets the
// timer count again without an activation.
TEST_F(TimerFixture, ActiveOnlyWaitsForActivation) {
  timer.ApplicationDeactivated();
  timer.SetEnabled(true);
  EXPECT_FALSE(timer.Attached());
  IdleAfter(100);
  EXPECT_TRUE(ticks.empty());
  timer.ApplicationActivated();
  IdleAfter(29);
  EXPECT_TRUE(ticks.empty());
  IdleAfter(1);
  EXPECT_EQ(ticks, (std::vector<int>{1}));
  timer.ApplicationDeactivated();
  IdleAfter(60);
  EXPECT_EQ(ticks.size(), 1u);

  timer.SetActiveOnly(false);
  IdleAfter(30);
  EXPECT_EQ(ticks.size(), 2u);
}

// UINT32_MAX while disabled means nothing is due; otherwise it is the rest of the interval, 30 -
// 12 = 18, floored at 0 once overdue.
TEST_F(TimerFixture, MillisecondsUntilDueGuidesTheSleep) {
  EXPECT_EQ(timer.MillisecondsUntilDue(), UINT32_MAX);
  timer.SetEnabled(true);
  clock.Advance(12);
  EXPECT_EQ(timer.MillisecondsUntilDue(), 18u);
  clock.Advance(50);
  EXPECT_EQ(timer.MillisecondsUntilDue(), 0u);
}

TEST(TimerDefaults, NewTimerIsEnabledWithOneSecond) {
  platform::ManualClock clock;
  TDXTimer timer(clock);
  EXPECT_TRUE(timer.Enabled());
  EXPECT_TRUE(timer.ActiveOnly());
  EXPECT_EQ(timer.Interval(), 1000u);
}

}  // namespace
}  // namespace brakkon::engine
