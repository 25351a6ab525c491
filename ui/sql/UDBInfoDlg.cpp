/*
 * Shows the descriptions of the source and target databases as plain text in a fixed-size modal
 * window and copies them to the clipboard. FormShow chooses the two texts, InfoLines turns them
 * into headed blocks, and memInfo holds the result. InfoText reads back from memInfo, so Copy
 * takes what is on screen. Texts given through SetDBInfo replace those of the application object
 * from then on.
 */
#include "ui/sql/UDBInfoDlg.h"

#include "engine/app/UApp.h"
#include "engine/app/UDBConvertApp.h"
#include "ui/UGuarded.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

TDBInfoDlg::TDBInfoDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DBInfoDlg"));
    setWindowTitle(QStringLiteral("Database Information"));
    setModal(true);

    auto* pcInfo = new QTabWidget(this);
    pcInfo->setObjectName(QStringLiteral("pcInfo"));
    auto* tsInfo = new QWidget;
    tsInfo->setObjectName(QStringLiteral("tsInfo"));
    memInfo = new QPlainTextEdit(tsInfo);
    memInfo->setObjectName(QStringLiteral("memInfo"));
    memInfo->setReadOnly(true);
    memInfo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memInfo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memInfo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memHide = new QPlainTextEdit(tsInfo);
    memHide->setObjectName(QStringLiteral("memHide"));
    memHide->hide();
    auto* page = new QVBoxLayout(tsInfo);
    page->setContentsMargins(4, 4, 4, 4);
    page->addWidget(memInfo);
    pcInfo->addTab(tsInfo, QStringLiteral(" Info"));

    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnCopy = new QPushButton(QStringLiteral("Copy"), this);
    btnCopy->setObjectName(QStringLiteral("btnCopy"));
    // Push buttons in a dialog are auto-default unless told otherwise; with that off, Enter
    // pressed on Copy goes to the default button, Close.
    btnCopy->setAutoDefault(false);
    btnClose->setDefault(true);
    auto* bar = new QHBoxLayout;
    bar->addStretch(1);
    bar->addWidget(btnCopy);
    bar->addWidget(btnClose);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 8, 8, 8);
    outer->addWidget(pcInfo, 1);
    outer->addLayout(bar);

    connect(btnClose, &QPushButton::clicked, this, guarded([this] { accept(); }));
    connect(btnCopy, &QPushButton::clicked, this, guarded([this] { btnCopyClick(); }));
    setTabOrder(memInfo, btnCopy);
    setTabOrder(btnCopy, btnClose);
    setFixedSize(ClientWidth, ClientHeight);
}

// An empty text adds no heading either. With an empty source and the target text "a\nb" the lines
// are [Target DB], a, b and an empty one.
QStringList TDBInfoDlg::InfoLines(const QString& sourceInfo, const QString& destInfo)
{
    QStringList lines;
    auto add = [&lines](const char* title, const QString& text) {
        if (text.isEmpty())
            return;
        lines << QString::fromLatin1(title);
        QString t = text;
        // Splitting at LF alone would leave a CR at the line ends.
        t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        lines << t.split(u'\n');
        lines << QString();
    };
    add("[Source DB]", sourceInfo);
    add("[Target DB]", destInfo);
    return lines;
}

// Empty texts count as given too: m_given, not their content, stops FormShow from asking the
// application object.
void TDBInfoDlg::SetDBInfo(const QString& sourceInfo, const QString& destInfo)
{
    m_given = true;
    m_sourceInfo = sourceInfo;
    m_destInfo = destInfo;
    FormShow();
}

void TDBInfoDlg::FormShow()
{
    QString source = m_sourceInfo, dest = m_destInfo;
    if (!m_given && TApp::Exists()) {
        if (auto* app = dynamic_cast<TDBConvertApp*>(TApp::Instance())) {
            source = app->SourceDBInfo();
            dest = app->DestDBInfo();
        }
    }
    memInfo->setPlainText(InfoLines(source, dest).join(u'\n'));
}

QString TDBInfoDlg::InfoText() const
{
    // A memo's text: every line followed by CR LF.
    const QString text = memInfo->toPlainText();
    // Splitting an empty text gives one empty string, which would come out as a lone CR LF.
    if (text.isEmpty() && memInfo->document()->blockCount() <= 1)
        return QString();
    // The text "x\n" splits into "x" and "", giving x CR LF CR LF, so the closing empty line is
    // kept.
    QString out;
    for (const QString& line : text.split(u'\n'))
        out += line + QStringLiteral("\r\n");
    return out;
}

void TDBInfoDlg::btnCopyClick()
{
    memHide->setPlainText(memInfo->toPlainText());
    memHide->selectAll();
    QApplication::clipboard()->setText(InfoText());
}

void TDBInfoDlg::showEvent(QShowEvent* event)
{
    // The application object is asked anew here, unless texts were given.
    FormShow();
    QDialog::showEvent(event);
}
