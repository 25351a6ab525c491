#pragma once
// The controller of a generic source page (UShowDataSourceUIPackage.h): the page of its
// origin ("<type>_Origin") does the work, and the data grid shows what it reads.
//
// | when                         | what                                                       |
// |------------------------------|------------------------------------------------------------|
// | constructed                  | the factory's "SourceController" of the origin name, its    |
// |                              | only sub-controller (owned), its changes to DataChanged;    |
// |                              | a TSourceDataGridMapper (owned)                             |
// | SetModel(source options)     | the same model to the origin's controller; the mapper's     |
// |                              | SourceOptions := it (a model of another class: "Cast Error: |
// |                              | TDataConvertModel to TSourceOptions, ...")                  |
// | Init(package)                | the package as TShowDataSourceUIPackage ("Cast Error: ..."), |
// |                              | its inner package to the origin's controller, its grdData   |
// |                              | (when the page has one) to the mapper                       |
// | the origin's page changed    | the grid filled from the source's sample (when there is a   |
// | (DataChanged)                | grid), then reported as this page's change                  |
// | SetSetType, SetDataFile      | handed to the origin's controller                           |
//
// A source type registers it as "ShowDataSourceController"; the factory's typed creator
// makes it with the origin's name (RegisterOtherSessionKindClasses).
#include "ui/wizard/USourceController.h"
#include "ui/wizard/USourceDataGridMapper.h"

#include <memory>

class TConvertSessionObjectFactory;

class TShowDataSourceController : public TSourceController {
    MORVANE_OBJECT(TShowDataSourceController)
public:
    TShowDataSourceController(TConvertSessionObjectFactory& factory, const QString& originName);
    ~TShowDataSourceController() override;

    void SetModel(TDataConvertModel* model) override;
    void SetSetType(const QString& setType) override;
    void SetDataFile(const QString& fileName) override;
    void DataChanged(QObject* sender);

    TSourceController* InnerController() const { return m_inner.get(); }
    TSourceDataGridMapper& Mapper() { return m_mapper; }
    const QString& OriginName() const { return m_originName; }

protected:
    void InitUIForSubControllers() override;

private:
    std::unique_ptr<TSourceController> m_inner;
    TSourceDataGridMapper m_mapper;
    QString m_originName;
};
