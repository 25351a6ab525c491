// Entry point of the window tests: the window mode's application object (exceptions of event
// handlers go to the application's handler), offscreen unless a platform is given, and a
// listener that saves PNGs of the open windows at a test's first failure.
#include "ModalDriver.h"

#include "ui/UWindowMode.h"

#include <gtest/gtest.h>

namespace {

class GrabOnFailure : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo& info) override
    {
        m_grabbed = false;
        CurrentTestName() = QString::fromLatin1(info.test_suite_name()) + u'.' + QString::fromLatin1(info.name());
    }
    void OnTestPartResult(const ::testing::TestPartResult& result) override
    {
        if (!result.failed() || m_grabbed)
            return;
        m_grabbed = true;
        for (const QString& f : SaveWindowGrabs(QStringLiteral("failure")))
            std::fprintf(stderr, "window saved: %s\n", qPrintable(f));
    }
    bool m_grabbed = false;
};

}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TMorvaneApplication app(argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new GrabOnFailure);
    return RUN_ALL_TESTS();
}
