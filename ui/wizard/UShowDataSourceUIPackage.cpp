/*
 * Wraps the package of the origin, which the factory makes at construction, so that one form is
 * bound by the origin for its own controls and here for the grid.
 */
#include "ui/wizard/UShowDataSourceUIPackage.h"

#include "engine/session/UConvertSessionObjectFactory.h"
#include "ui/UComponentLookup.h"

#include <QTableWidget>

TShowDataSourceUIPackage::TShowDataSourceUIPackage(TConvertSessionObjectFactory& factory, const QString& originName)
    : m_inner(factory.NewSourceRole<TSourceUIPackage>(originName,
                                                      QLatin1String(TConvertSessionObjectFactory::SourceUIPackageRole))),
      m_originName(originName)
{
}

TShowDataSourceUIPackage::~TShowDataSourceUIPackage() = default;

void TShowDataSourceUIPackage::InitByForm(QWidget* form)
{
    // Copied before the inner InitByForm, which would otherwise see its own default.
    m_inner->SetType = SetType;  // the set's owner sets it on this package, after construction
    m_inner->InitByForm(form);
    DataGrid = FindComponentOrNil<QTableWidget>(form, QStringLiteral("grdData"));
}
