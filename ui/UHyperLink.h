#pragma once
// The link label: a label showing a web address (or any text) that opens its URL with the
// desktop when clicked, or when Enter or Space is pressed while it has the focus (Clicked is
// emitted first, also for a label without URL, which then only reports the click). Blue and
// underlined, with the hand cursor; purple once opened (Visited). A label whose URL is empty
// does nothing. Opening goes through Prompter().OpenUrlThen (xdg-open, platform/DesktopOpener.h);
// when the desktop cannot open it, one message says why (OpenFailureText), as soon as the
// opener has said so: a missing file, folder or permission at once, no program for the type
// when xdg-open ends. Used by the update dialog and the about box.
#include "platform/DesktopOpener.h"

#include <QLabel>
#include <QString>

class THyperLink : public QLabel {
    Q_OBJECT
public:
    explicit THyperLink(QWidget* parent = nullptr);

    QString URL;

    // Opens the URL (nothing when empty) and marks the link visited.
    void LinkClick();
    // Opens the address with the desktop; false (after the message) when it failed at once.
    // A failure the opener reports later gets its message then.
    static bool OpenLink(const QString& url);
    // The message for what kept the desktop from opening a link: the sentence for the kind of
    // failure and, below it, the system's own words (xdg-open's message, or the file and the
    // system's error):
    //   FileNotFound    "The specified file was not found."
    //   PathNotFound    "The specified path was not found."
    //   AccessDenied    "The operating system denied access to the specified file."
    //   NoApplication   "There is no application associated with the given filename extension."
    //   OutOfMemory     "There was not enough memory to complete the operation."
    //   OutOfResources  "The operating system is out of memory or resources."
    //   Other           "The link could not be opened."
    // Empty for a link that opened.
    static QString OpenFailureText(const TOpenResult& result);
    bool Visited() const { return m_visited; }
    // The colours of the two states.
    static QColor LinkColor();
    static QColor VisitedColor();

signals:
    void Clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void activate();
    void paintState();
    bool m_visited = false;
};
