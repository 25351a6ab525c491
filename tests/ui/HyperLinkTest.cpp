// The link label's failures: each way the desktop's opener fails, as xdg-open reports it, gives
// the label's sentence with the system's words below it, whether the failure is known at once
// or only when the opener ends.
#include "support/ui/ScriptedPrompter.h"

#include "ui/UHyperLink.h"

#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// A desktop whose opener ends with the result given: at once, or from the event loop later.
struct OpenerPrompter : TScriptedPrompter {
    TOpenResult result;
    bool later = false;
    void OpenUrlThen(const QUrl& url, std::function<void(const TOpenResult&)> done) override
    {
        OpenedUrls << url;
        if (later)
            QTimer::singleShot(50, [done, r = result] { done(r); });
        else
            done(result);
    }
};

TEST(HyperLink, EachFailureOfTheOpenerGivesItsSentenceAndTheSystemsWords)
{
    const struct {
        const char* trap;
        int exitCode;
        const char* said;  // what xdg-open (or the desktop's opener) wrote
        const char* sentence;
    } cases[] = {
        {"no program for the type", 3, "xdg-open: no method available for opening '/w/a.xyz'",
         "There is no application associated with the given filename extension."},
        {"gio knows no program", 4, "gio: file:///w/a.xyz: No application is registered as handling this file",
         "There is no application associated with the given filename extension."},
        {"file not found", 2, "xdg-open: file '/w/a.pdf' does not exist", "The specified file was not found."},
        {"access denied", 5, "xdg-open: no permission to read file '/w/a.pdf'",
         "The operating system denied access to the specified file."},
        {"anything else: the opener's words under a plain sentence", 1, "xdg-open: unexpected option '--manual'",
         "The link could not be opened."},
    };
    for (const auto& c : cases) {
        const TOpenResult r = OpenerEndResult(c.exitCode, 0, QString::fromUtf8(c.said));
        EXPECT_EQ(THyperLink::OpenFailureText(r), QString::fromUtf8(c.sentence) + QStringLiteral("\n\n") + QString::fromUtf8(c.said))
            << c.trap;
    }
    // A failure found before the opener runs, and the kinds only a failed start gives.
    using F = TOpenResult::Failure;
    const struct {
        F failure;
        const char* sentence;
    } kinds[] = {
        {F::PathNotFound, "The specified path was not found."},
        {F::OutOfMemory, "There was not enough memory to complete the operation."},
        {F::OutOfResources, "The operating system is out of memory or resources."},
    };
    for (const auto& k : kinds)
        EXPECT_EQ(THyperLink::OpenFailureText({k.failure, QString()}), QString::fromUtf8(k.sentence));
    EXPECT_EQ(THyperLink::OpenFailureText({}), QString()) << "opened: no message";
}

TEST(HyperLink, AFailureTheOpenerReportsLaterIsShownWhenItComes)
{
    for (const bool later : {false, true}) {
        SCOPED_TRACE(later ? "reported when the opener ends" : "reported at once");
        OpenerPrompter prompter;
        TScopedPrompter use(&prompter);
        prompter.result = OpenerEndResult(3, 0, QStringLiteral("xdg-open: no method available for opening 'https://example.test/'"));
        prompter.later = later;
        THyperLink link;
        link.URL = QStringLiteral("https://example.test/");
        link.setText(link.URL);
        link.resize(200, 20);
        link.show();
        EXPECT_EQ(THyperLink::OpenLink(link.URL), later) << "false only when the failure came at once";
        QTest::mouseClick(&link, Qt::LeftButton);
        EXPECT_TRUE(link.Visited());
        const QString text = QStringLiteral("There is no application associated with the given filename extension.\n\n"
                                            "xdg-open: no method available for opening 'https://example.test/'");
        for (int waited = 0; prompter.Texts().size() < 2 && waited < 5000; waited += 20)
            QTest::qWait(20);
        EXPECT_EQ(prompter.Texts(), (QStringList{text, text}));
        EXPECT_EQ(prompter.OpenedUrls.size(), 2);
    }
}

}  // namespace
