/*
 * Lays out a field with its button and turns a dialog kind into the matching call on the prompter.
 */
#include "ui/UBrowseButton.h"

#include "ui/UPrompter.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QToolButton>

QToolButton* AddBrowseButton(QWidget* owner, QWidget* field)
{
    auto* button = new QToolButton(owner);
    button->setObjectName(QStringLiteral("btnBrowse"));
    button->setText(QStringLiteral("..."));
    button->setToolTip(QStringLiteral("Browse"));
    // The owner must have no layout yet, because Qt refuses a second one.
    auto* layout = new QHBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(field);
    layout->addWidget(button);
    owner->setFocusProxy(field);
    return button;
}

QString AskFileName(TFileDialogKind kind, const QString& current, const QString& filter, const QString& defaultExt)
{
    QString ext = defaultExt;
    if (ext.startsWith(u'.'))
        ext.remove(0, 1);
    // For "/d/a.xls", Save starts from the full path and Open from "/d". An empty name stays empty
    // instead of being resolved against the working folder.
    if (kind == TFileDialogKind::Save)
        return Prompter().SaveFileName(QStringLiteral("Save As"), current.isEmpty() ? QString() : QFileInfo(current).absoluteFilePath(),
                                       filter, ext);
    return Prompter().OpenFileName(QStringLiteral("Open"), current.isEmpty() ? QString() : QFileInfo(current).absolutePath(),
                                   filter, ext);
}
