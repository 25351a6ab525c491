#pragma once
// The help pages: short HTML pages of our own, installed in the folder "help" beside the
// program (build/help when run from the build folder). A topic is a path below it
// ("logon/postgresql_logon.html"; "index.html" is the contents page). The page opens in the
// desktop's browser through Prompter().OpenUrl; a missing page gives the message
// "The help page "<path>" is missing." instead, and a desktop without a program for web
// pages "No program to show web pages was found. The help page is "<path>"."
#include <QString>

class THelp {
public:
    THelp() = delete;
    // The folder of the pages: "help" beside the executable unless another was set (tests).
    static QString Folder();
    static void SetFolder(const QString& folder);
    static QString PagePath(const QString& topic);
    // Opens the page; false when it is missing or cannot be shown (the message was shown).
    static bool ShowTopic(const QString& topic);
};
