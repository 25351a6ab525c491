#pragma once
// The package of a generic source page: the page of another source type (its "origin",
// "<type>_Origin") with a data grid that shows the source's columns and sample rows. A source
// type whose "SourceUIPackage" is registered as "ShowDataSourceUIPackage" gets it, made with
// its origin's name (the factory's typed creator, RegisterOtherSessionKindClasses).
//
// InnerUIPackage is the factory's "SourceUIPackage" of the origin name (owned; the factory's
// errors for an origin without one). InitByForm gives it this package's SetType and binds it
// to the form first, then takes the optional grid grdData (a QTableWidget; null when the page
// has none).
#include "ui/wizard/USourceUIPackage.h"

#include <memory>

class QTableWidget;
class TConvertSessionObjectFactory;

class TShowDataSourceUIPackage : public TSourceUIPackage {
    MORVANE_OBJECT(TShowDataSourceUIPackage)
public:
    TShowDataSourceUIPackage(TConvertSessionObjectFactory& factory, const QString& originName);
    ~TShowDataSourceUIPackage() override;

    void InitByForm(QWidget* form) override;

    TSourceUIPackage* InnerUIPackage() const { return m_inner.get(); }
    const QString& OriginName() const { return m_originName; }
    QTableWidget* DataGrid = nullptr;

private:
    std::unique_ptr<TSourceUIPackage> m_inner;
    QString m_originName;
};
