#pragma once
// The HTML window "Web Browser" (584 x 362): shows an HTML text held in memory, such as the
// page the error report's server sends back. The text is trimmed and gets "<html>" in front
// unless it starts with exactly that (case-sensitive). Links are not followed in the window:
// a click opens the link through Prompter().OpenUrl. Nothing is ever fetched: images,
// style sheets and other resources named by the page, local or remote, are not loaded.
#include <QDialog>
#include <QTextBrowser>

// The text as the window loads it.
QString HtmlWithPrefix(const QString& html);

// A browser that never loads a resource.
class TOfflineTextBrowser : public QTextBrowser {
    Q_OBJECT
public:
    using QTextBrowser::QTextBrowser;
    QVariant loadResource(int type, const QUrl& name) override;
    // Resources the page asked for (for tests and diagnostics).
    int RefusedResources() const { return m_refused; }

private:
    int m_refused = 0;
};

class TWebBrowserForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int ClientWidth = 584;
    static constexpr int ClientHeight = 362;

    explicit TWebBrowserForm(QWidget* parent = nullptr);
    void LoadHtml(const QString& html);
    TOfflineTextBrowser* Browser() const { return WebBrowser; }
    // The text as it was loaded (HtmlWithPrefix of the last LoadHtml).
    const QString& LoadedHtml() const { return m_loaded; }

private:
    TOfflineTextBrowser* WebBrowser;
    QString m_loaded;
};

// A TWebBrowserForm with the text, shown modally.
void ShowHtml(const QString& html);
