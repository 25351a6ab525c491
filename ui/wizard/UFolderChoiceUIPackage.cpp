/*
 * Finds the folder page's controls by their object names and keeps plain pointers to them, which
 * the view then uses without looking anything up again.
 */
#include "ui/wizard/UFolderChoiceUIPackage.h"

#include "ui/UComponentLookup.h"
#include "ui/UDirectoryComboEdit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

void TFolderChoiceUIPackage::InitByForm(QWidget* form)
{
    // The first missing required control raises, and the pointers after it are then not set.
    edtDataFolder = FindComponentOrRaise<TDirectoryComboEdit>(form, QStringLiteral("edtDataFolder"));
    cbbFilter = FindComponentOrRaise<QComboBox>(form, QStringLiteral("cbbFilter"));
    chkRecursive = FindComponentOrRaise<QCheckBox>(form, QStringLiteral("chkRecursive"));
    lblFileCount = FindComponentOrRaise<QLabel>(form, QStringLiteral("lblFileCount"));
    btnPreview = FindComponentOrRaise<QAbstractButton>(form, QStringLiteral("btnPreview"));
    chkMoveFiles = FindComponentOrRaise<QCheckBox>(form, QStringLiteral("chkMoveFiles"));
    edtMoveToFolder = FindComponentOrRaise<TDirectoryComboEdit>(form, QStringLiteral("edtMoveToFolder"));
    // Stays null on a page without this label, so code that uses it has to test it first.
    lblFirstFile = FindComponentOrNil<QLabel>(form, QStringLiteral("lblFirstFile"));
}
