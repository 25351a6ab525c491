/*
 * Binds the column map's three controls by object name, in order; a missing one raises, leaving
 * those after it unassigned.
 */
#include "ui/wizard/UFieldMapUIPackage.h"

#include "ui/UComponentLookup.h"

#include <QPushButton>
#include <QTableView>

void TFieldMapUIPackage::InitByForm(QWidget* form)
{
    grdFields = FindComponentOrRaise<QTableView>(form, QStringLiteral("grdFields"));
    btnSelectAll = FindComponentOrRaise<QPushButton>(form, QStringLiteral("btnSelectAll"));
    btnSelectNone = FindComponentOrRaise<QPushButton>(form, QStringLiteral("btnSelectNone"));
}
