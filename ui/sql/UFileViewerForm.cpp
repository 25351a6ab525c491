/*
 * Builds a modal, read-only text window in code and fills it from one file. ShowFile runs the
 * whole course on a form of its own: construct, LoadFile, then the modal loop. LoadFile reads
 * everything into memory, picks the highlighter and only then sets the decoded text.
 */
#include "ui/sql/UFileViewerForm.h"

#include "platform/Exceptions.h"
#include "platform/TextCodec.h"
#include "ui/sql/USyntaxHighlighters.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QVBoxLayout>

TFileViewerForm::TFileViewerForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FileViewerForm"));
    setWindowTitle(QStringLiteral("File"));
    edtFileContent = new QPlainTextEdit(this);
    edtFileContent->setObjectName(QStringLiteral("edtFileContent"));
    edtFileContent->setReadOnly(true);
    edtFileContent->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(10);
    edtFileContent->setFont(font);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(edtFileContent);
    resize(ClientWidth, ClientHeight);
}

void TFileViewerForm::ShowFile(const QString& fileName)
{
    TFileViewerForm form(QApplication::activeWindow());
    form.LoadFile(fileName);
    form.exec();
}

void TFileViewerForm::LoadFile(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, f.errorString()));
    const QByteArray bytes = f.readAll();
    setWindowTitle(fileName);
    // The highlighter is attached while the new text is still to come, so the text is coloured as
    // it goes in.
    SelectHighlighter(fileName);
    edtFileContent->setPlainText(decodeByBom(bytes));
}

void TFileViewerForm::SelectHighlighter(const QString& fileName)
{
    // The old highlighter goes first, so two never format the same document; deleting null does
    // nothing.
    delete m_highlighter;
    const QString suffix = QFileInfo(fileName).suffix();
    // Only the last suffix counts: "a.tar.gz" asks for ".gz", and a name without a dot gets null.
    m_highlighter = suffix.isEmpty() ? nullptr : HighlighterForExtension(u'.' + suffix, edtFileContent->document());
}
