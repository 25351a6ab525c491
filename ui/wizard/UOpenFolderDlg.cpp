/*
 * Builds the controls of the folder page and fills its filter list. The constructor creates the
 * controls in the work area of the page frame, sets their starting state and lays them out; it
 * connects no signals. SetFilters may be called again later, since it replaces the list and leaves
 * the text in the box alone.
 */
#include "ui/wizard/UOpenFolderDlg.h"

#include "ui/UDirectoryComboEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

TOpenFolderDlg::TOpenFolderDlg(QWidget* parent) : TWizardDlg(parent)
{
    setObjectName(QStringLiteral("OpenFolderDlg"));
    QWidget* work = BuildPageFrame();
    HideBack();
    auto label = [work](const char* name, const QString& text) {
        auto* l = new QLabel(text, work);
        l->setObjectName(QLatin1String(name));
        return l;
    };
    lbl1 = label("lbl1", QStringLiteral("Data Folder"));
    edtDataFolder = new TDirectoryComboEdit(work);
    edtDataFolder->setObjectName(QStringLiteral("edtDataFolder"));
    lbl5 = label("lbl5", QStringLiteral("Filter"));
    cbbFilter = new QComboBox(work);
    cbbFilter->setObjectName(QStringLiteral("cbbFilter"));
    cbbFilter->setEditable(true);
    // Return in the box would otherwise add the typed filter to the list, which is to hold only
    // what SetFilters put there.
    cbbFilter->setInsertPolicy(QComboBox::NoInsert);
    cbbFilter->setEditText(QStringLiteral("*.*"));
    cbbFilter->setMinimumWidth(140);
    chkRecursive = new QCheckBox(QStringLiteral("Recursive Folders"), work);
    chkRecursive->setObjectName(QStringLiteral("chkRecursive"));
    btnPreview = new QPushButton(QStringLiteral("Preview"), work);
    btnPreview->setObjectName(QStringLiteral("btnPreview"));
    // A push button in a QDialog is auto-default unless told otherwise, and Return could then
    // press Preview.
    btnPreview->setAutoDefault(false);
    btnPreview->setMinimumWidth(80);
    lblFileCount = label("lblFileCount", QStringLiteral("Files :"));
    lblFirstFile = label("lblFirstFile", QStringLiteral("First File :"));
    lblFirstFile->setWordWrap(true);
    chkMoveFiles = new QCheckBox(QStringLiteral("After Converting, move successful files to another folder"), work);
    chkMoveFiles->setObjectName(QStringLiteral("chkMoveFiles"));
    Label1 = label("Label1", QStringLiteral("Move To Folder"));
    edtMoveToFolder = new TDirectoryComboEdit(work);
    edtMoveToFolder->setObjectName(QStringLiteral("edtMoveToFolder"));
    // Matches chkMoveFiles, which starts unticked.
    edtMoveToFolder->setEnabled(false);
    lbl1->setBuddy(edtDataFolder);
    lbl5->setBuddy(cbbFilter);
    Label1->setBuddy(edtMoveToFolder);

    auto* grid = new QGridLayout(work);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    grid->addWidget(lbl1, 0, 0, 1, 4);
    grid->addWidget(edtDataFolder, 1, 0, 1, 4);
    grid->addWidget(lbl5, 2, 0);
    grid->addWidget(cbbFilter, 2, 1);
    grid->addWidget(chkRecursive, 2, 2);
    grid->addWidget(btnPreview, 2, 3, Qt::AlignRight);
    grid->addWidget(lblFileCount, 3, 0, 1, 4);
    grid->addWidget(lblFirstFile, 4, 0, 1, 4);
    // Row 5 holds no widget; its 16 pixels set the move options apart from the file search above.
    grid->setRowMinimumHeight(5, 16);
    grid->addWidget(chkMoveFiles, 6, 0, 1, 4);
    grid->addWidget(Label1, 7, 0, 1, 4);
    grid->addWidget(edtMoveToFolder, 8, 0, 1, 4);
    grid->setColumnStretch(2, 1);
    // The empty last row takes the spare height, so the controls stay together at the top.
    grid->setRowStretch(9, 1);
    setTabOrder(edtDataFolder, cbbFilter);
    setTabOrder(cbbFilter, chkRecursive);
    setTabOrder(chkRecursive, btnPreview);
    setTabOrder(btnPreview, chkMoveFiles);
    setTabOrder(chkMoveFiles, edtMoveToFolder);
}

void TOpenFolderDlg::SetFilters(const QString& filters)
{
    // Read before clear(), which empties the edit text of an editable box as well.
    const QString text = cbbFilter->currentText();
    cbbFilter->clear();
    for (QString entry : filters.split(u';', Qt::SkipEmptyParts)) {
        entry = entry.trimmed();
        // The size check keeps a lone quote, which both starts and ends with one, from being cut.
        // With quotes "*.xls" has 7 characters, and mid(1, 5) leaves *.xls.
        if (entry.size() >= 2 && entry.startsWith(u'"') && entry.endsWith(u'"'))
            entry = entry.mid(1, entry.size() - 2);
        cbbFilter->addItem(entry);
    }
    // Adding the first item to an empty box selects it and shows its text, so the selection is
    // dropped first and the saved text put back last.
    cbbFilter->setCurrentIndex(-1);
    cbbFilter->setEditText(text);
}
