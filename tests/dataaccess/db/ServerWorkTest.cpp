// Where work on the server the program waits for runs: here and now without a runner (the
// command line) and inside a run whose waits go in slices already (its TUniStop scope), else
// through the runner the windows install, which gets the session, what the work does and the
// work itself.
#include "dataaccess/db/UServerWork.h"

#include "platform/UniConnection.h"
#include "platform/UniStop.h"

#include <gtest/gtest.h>

#include <memory>

TEST(ServerWork, RunsThroughTheRunnerOutsideARunsScopeAndHereOtherwise)
{
    const struct {
        bool runner;
        bool inScope;
        bool throughRunner;
        const char* trap;
    } cases[] = {
        {false, false, false, "the command line: no runner"},
        {true, false, true, "the windows' runner"},
        {true, true, false, "the convert page's run: its own scope and Stop"},
    };
    TUniConnection session;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trap);
        int runs = 0, throughRunner = 0;
        QString doing;
        if (c.runner)
            TServerWork::SetRunner([&](const TUniConnection& on, const QString& what, const std::function<void()>& work) {
                EXPECT_EQ(&on, &session);
                ++throughRunner;
                doing = what;
                work();
            });
        std::unique_ptr<TUniStop::TScope> scope;
        if (c.inScope)
            scope = std::make_unique<TUniStop::TScope>(std::make_shared<TUniStop>());
        TServerWork::Run(session, QStringLiteral("Reading the schemas"), [&] { ++runs; });
        TServerWork::SetRunner({});
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(throughRunner, c.throughRunner ? 1 : 0);
        EXPECT_EQ(doing, c.throughRunner ? QStringLiteral("Reading the schemas") : QString());
    }
    EXPECT_EQ(TServerWork::CancelledText(QStringLiteral("Reading the schemas")), QStringLiteral("Reading the schemas was cancelled."));
}
