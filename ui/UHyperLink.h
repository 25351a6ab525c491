#pragma once
// The link label: a label showing a web address (or any text) that opens its URL with the
// desktop when clicked, or when Enter or Space is pressed while it has the focus (Clicked is
// emitted first, also for a label without URL, which then only reports the click). Blue and
// underlined, with the hand cursor; purple once opened (Visited). A label whose URL is empty
// does nothing. Opening goes through Prompter().OpenUrl; when the desktop cannot open it, one
// message says so: "There is no application associated with the given filename extension.".
// Used by the update dialog and the about box.
#include <QLabel>
#include <QString>

class THyperLink : public QLabel {
    Q_OBJECT
public:
    explicit THyperLink(QWidget* parent = nullptr);

    QString URL;

    // Opens the URL (nothing when empty) and marks the link visited.
    void LinkClick();
    // Opens the address with the desktop; false (after the message) when it could not.
    static bool OpenLink(const QString& url);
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
