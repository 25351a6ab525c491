/*
 * Puts questions to the user in modal dialogs and hands URLs to the desktop. Callers go through
 * Prompter(), which gives the prompter installed by a TScopedPrompter or else a static Qt one. The
 * Qt one places its dialogs on the active window, and its open and save dialogs share one helper
 * that first brings the filter into Qt's form. The installed pointer is one for the whole process,
 * and Qt's widgets need the GUI thread, so calls belong there.
 */
#include "ui/UPrompter.h"

#include "foundation/UReadableText.h"
#include "ui/service/UExceptionReportDlg.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QAbstractButton>
#include <QMessageBox>

#include <memory>

namespace {

// Returns a reference to the pointer, so that TScopedPrompter writes the very one Prompter()
// reads; null means that none is installed.
TPrompter*& installed()
{
    static TPrompter* p = nullptr;
    return p;
}

QWidget* activeParent()
{
    // An open modal dialog comes first, since it blocks the windows behind it and a new dialog
    // must sit on top of it.
    if (QWidget* w = QApplication::activeModalWidget())
        return w;
    return QApplication::activeWindow();
}

QString fileDialog(bool save, const QString& caption, const QString& startPath, const QString& filter,
                   const QString& defaultSuffix)
{
    QFileDialog dlg(activeParent(), caption, startPath, TPrompter::QtFilter(filter));
    dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving must accept a name that does not exist yet, opening only a file that does.
    dlg.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!defaultSuffix.isEmpty())
        dlg.setDefaultSuffix(defaultSuffix);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return QString();
    return dlg.selectedFiles().first();
}

}  // namespace

// Walks the parts in pairs of caption and masks: "A (*.x;*.y)|*.x;*.y|All (*.*)|*.*" becomes "A
// (*.x *.y);;All (*)". A last part without a partner is dropped, so "A|*.x|B" gives "A (*.x)".
QString TPrompter::QtFilter(const QString& filter)
{
    if (!filter.contains(u'|'))
        return filter;
    const QStringList parts = filter.split(u'|');
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString caption = parts[i].trimmed();
        QString masks = parts[i + 1];
        masks.replace(u';', u' ');
        masks.replace(QLatin1String("*.*"), QLatin1String("*"));
        // Qt reads the masks from the parentheses of the caption.
        const qsizetype open = caption.indexOf(u'(');
        // The caption's own masks go, or they would stand there twice. The cut is at the first
        // parenthesis, so "Excel (old) (*.xls)" keeps only "Excel".
        if (open >= 0)
            caption = caption.left(open).trimmed();
        out << caption + QStringLiteral(" (") + masks.simplified() + u')';
    }
    return out.join(QStringLiteral(";;"));
}

QString TPrompter::ShownText(const QString& text)
{
    QString shown = ReadableText(text);
    // This step counts on ReadableText leaving the tabs in place, so it has to follow that call.
    shown.replace(u'\t', QStringLiteral("  "));
    return shown;
}

QMessageBox* TQtPrompter::NewMessageBox(QWidget* parent, const QString& title, const QString& text, Icon icon,
                                        Buttons buttons)
{
    auto* box = new QMessageBox(parent);
    box->setWindowTitle(title);
    box->setText(ShownText(text));
    switch (icon) {
    case Icon::None: box->setIcon(QMessageBox::NoIcon); break;
    case Icon::Information: box->setIcon(QMessageBox::Information); break;
    case Icon::Warning: box->setIcon(QMessageBox::Warning); break;
    case Icon::Error: box->setIcon(QMessageBox::Critical); break;
    case Icon::Question: box->setIcon(QMessageBox::Question); break;
    }
    switch (buttons) {
    case Buttons::Ok:
        box->setStandardButtons(QMessageBox::Ok);
        break;
    case Buttons::OkCancel:
        box->setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box->setDefaultButton(QMessageBox::Ok);
        break;
    case Buttons::OkCancelDefaultCancel:
        box->setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box->setDefaultButton(QMessageBox::Cancel);
        break;
    case Buttons::YesNo:
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box->setDefaultButton(QMessageBox::Yes);
        break;
    case Buttons::YesNoCancel:
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box->setDefaultButton(QMessageBox::Yes);
        break;
    case Buttons::CommitRollBackCancel:
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        // Only the words change: the buttons stay Yes and No, which is how Message recognises
        // them. They exist only once setStandardButtons has run.
        box->button(QMessageBox::Yes)->setText(QStringLiteral("Commit"));
        box->button(QMessageBox::No)->setText(QStringLiteral("Roll Back"));
        box->setDefaultButton(QMessageBox::Cancel);
        // Escape must neither commit nor roll back, so it leaves through Cancel.
        box->setEscapeButton(QMessageBox::Cancel);
        break;
    }
    return box;
}

TPrompter::Answer TQtPrompter::Message(const QString& title, const QString& text, Icon icon, Buttons buttons)
{
    std::unique_ptr<QMessageBox> box(NewMessageBox(activeParent(), title, text, icon, buttons));
    box->exec();
    switch (box->standardButton(box->clickedButton())) {
    case QMessageBox::Ok: return Answer::Ok;
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    // Whatever is not OK, Yes or No ends here, the Cancel button included. A Yes/No question
    // offers its caller no Cancel, so it turns into No.
    default: return buttons == Buttons::YesNo ? Answer::No : Answer::Cancel;
    }
}

bool TQtPrompter::InputText(const QString& title, const QString& label, QString& value)
{
    bool ok = false;
    const QString text = QInputDialog::getText(activeParent(), title, label, QLineEdit::Normal, value, &ok);
    // ok tells an accepted empty text, which is stored, from a cancelled box, which must leave the
    // caller's value as it was.
    if (ok)
        value = text;
    return ok;
}

QString TQtPrompter::OpenFileName(const QString& caption, const QString& startPath, const QString& filter,
                                  const QString& defaultSuffix)
{
    return fileDialog(false, caption, startPath, filter, defaultSuffix);
}

QString TQtPrompter::SaveFileName(const QString& caption, const QString& startPath, const QString& filter,
                                  const QString& defaultSuffix)
{
    return fileDialog(true, caption, startPath, filter, defaultSuffix);
}

QString TQtPrompter::ExistingDirectory(const QString& caption, const QString& startPath)
{
    return QFileDialog::getExistingDirectory(activeParent(), caption, startPath);
}

bool TQtPrompter::OpenUrl(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

// Here done runs before this returns, while other prompters may call it later, so a caller must
// have ready beforehand whatever done uses.
void TPrompter::OpenUrlThen(const QUrl& url, std::function<void(const TOpenResult&)> done)
{
    done(OpenUrl(url) ? TOpenResult{} : TOpenResult{TOpenResult::Failure::NoApplication, QString()});
}

void TQtPrompter::OpenUrlThen(const QUrl& url, std::function<void(const TOpenResult&)> done)
{
    TDesktopOpener::Open(url, std::move(done));
}

// The fallback names the base version outright, because the plain name would enter this override
// again. The base version calls the virtual Message, so the text still appears in a Qt box.
void TQtPrompter::ExceptionReport(const QString& message)
{
    try {
        RunExceptionReport(message);
    } catch (...) {
        // The report cannot fail the error it reports: the plain box still says it.
        TPrompter::ExceptionReport(message);
    }
}

TPrompter& Prompter()
{
    static TQtPrompter qt;
    // The pointer is read at each call, so a reference kept from before a TScopedPrompter still
    // means the earlier prompter.
    return installed() ? *installed() : qt;
}

// The old pointer is saved before the body replaces it. A null prompter brings the Qt one back for
// this lifetime.
TScopedPrompter::TScopedPrompter(TPrompter* prompter) : m_previous(installed())
{
    installed() = prompter;
}

TScopedPrompter::~TScopedPrompter()
{
    // Nested scopes must end in reverse order: if the outer one ended first, the inner one would
    // later put the outer one's prompter back.
    installed() = m_previous;
}
