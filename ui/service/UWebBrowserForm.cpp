/*
 * Shows HTML held in memory in a modal window. ShowHtml builds the form and blocks in exec until
 * it is closed; LoadHtml normalises the text, keeps it in m_loaded and hands it to a browser whose
 * resource hook answers with nothing.
 */
#include "ui/service/UWebBrowserForm.h"

#include "ui/UGuarded.h"
#include "ui/UPrompter.h"

#include <QApplication>
#include <QVBoxLayout>

QString HtmlWithPrefix(const QString& html)
{
    // The test is exact, so "<HTML>x" becomes "<html><HTML>x".
    const QString text = html.trimmed();
    if (text.startsWith(QLatin1String("<html>")))
        return text;
    return QStringLiteral("<html>") + text;
}

QVariant TOfflineTextBrowser::loadResource(int, const QUrl&)
{
    // Counted before the empty answer, which Qt takes as "no such resource".
    ++m_refused;
    return QVariant();
}

TWebBrowserForm::TWebBrowserForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("WebBrowserForm"));
    setWindowTitle(QStringLiteral("Web Browser"));
    WebBrowser = new TOfflineTextBrowser(this);
    WebBrowser->setObjectName(QStringLiteral("WebBrowser"));
    // With both switches off a click merely emits anchorClicked, handled below.
    WebBrowser->setOpenLinks(false);
    WebBrowser->setOpenExternalLinks(false);
    WebBrowser->setFrameShape(QFrame::NoFrame);
    connect(WebBrowser, &QTextBrowser::anchorClicked, this, guarded([](const QUrl& url) { Prompter().OpenUrl(url); }));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(WebBrowser);
    resize(ClientWidth, ClientHeight);
}

void TWebBrowserForm::LoadHtml(const QString& html)
{
    WebBrowser->clear();
    m_loaded = HtmlWithPrefix(html);
    WebBrowser->setHtml(m_loaded);
    WebBrowser->repaint();
}

void ShowHtml(const QString& html)
{
    TWebBrowserForm form(QApplication::activeWindow());
    form.LoadHtml(html);
    form.exec();
}
