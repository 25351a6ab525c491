// When a window's run says what it waits for: only once nothing moved for a moment, neither a
// row read nor a row the server took. Each case is a run's events on a clock of its own (ms).
#include "engine/convert/UWaitWatch.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

// Plays the events of each case into a fresh watch and then puts two questions to it at the time
// "now". Asks turns true once a wait has lasted the moment; Held also needs that the server's row
// count stood still for the moment, and either an answer to a question put during this wait or
// twice the moment gone by.
TEST(WaitWatch, AWaitIsSaidOnlyOnceNothingMovedForAMoment)
{
    using TStep = std::function<void(TWaitWatch&)>;
    auto read = [](double t) { return TStep([t](TWaitWatch& w) { w.RowRead(t); }); };
    auto wait = [](double t) { return TStep([t](TWaitWatch& w) { w.Waiting(t); }); };
    // The rows are a running total, so 275 given twice means that the server took nothing in
    // between.
    auto taken = [](qint64 rows, double t) { return TStep([rows, t](TWaitWatch& w) { w.Taken(rows, t); }); };
    // The time is when the question was put, not when its answer came. Asked at 1300, it says
    // nothing of a wait that began at 1400.
    auto answered = [](double askedAt) { return TStep([askedAt](TWaitWatch& w) { w.Answered(askedAt); }); };
    const struct {
        const char* trap;
        std::vector<TStep> steps;
        double now;
        bool asks, held;
    } cases[] = {
        {"rows read: no wait", {read(100), read(900)}, 1000, false, false},
        {"a wait shorter than the moment", {read(100), wait(200), wait(1100)}, 1100, false, false},
        {"a lock: nothing taken for the moment, the answer came", {read(0), wait(100), answered(1150), taken(0, 1200)}, 1200,
         true, true},
        {"no answer yet, nothing moved: the answer decides", {read(0), wait(100), taken(0, 1200)}, 1200, true, false},
        {"no answer at all: twice the moment", {read(0), wait(100), taken(0, 2100)}, 2100, true, true},
        {"a steady slow run: the server takes rows all through the wait (a 4 ms row trigger)",
         {read(0), wait(100), answered(1100), taken(275, 1150), answered(1600), taken(400, 1650), answered(2100),
          taken(525, 2150), answered(2600), taken(650, 2650)},
         2650, true, false},
        {"the server stopped taking rows less than a moment ago",
         {read(0), wait(100), answered(1100), taken(275, 1150), answered(1600), taken(275, 1650)}, 2000, true, false},
        {"... and a moment later still nothing", {read(0), wait(100), answered(1100), taken(275, 1150), answered(2200),
                                                  taken(275, 2250)},
         2250, true, true},
        {"an answer from before this wait says nothing of it", {read(0), wait(100), answered(1200), taken(0, 1250), read(1300),
                                                                  wait(1400), answered(1300), taken(0, 2450)},
         2450, true, false},
        {"a row read ends the wait", {read(0), wait(100), answered(1200), taken(0, 1250), read(1300)}, 1300, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trap);
        // The moment is 1000 ms. A wait from 100 on is too short at 1000 and long enough at 1200;
        // without an answer it counts as held at 2100.
        TWaitWatch watch(1000);
        watch.Begin(0);
        for (const TStep& step : c.steps)
            step(watch);
        EXPECT_EQ(watch.Asks(c.now), c.asks);
        EXPECT_EQ(watch.Held(c.now), c.held);
    }
}
