#pragma once
// The item map of an N-to-N session: a grid of pairs (the columns Include, Source Item,
// Destination Item, Fields, Result, Rows) over three parts that a family registering N-to-N
// sessions supplies through the session UI factory: the source items' part (by the source
// type), the item grid's part and the destination items' part (by the destination type),
// sub-controllers in this order, owned. This program supplies none of them
// (TConvertSessionUIFactory::NewSourceItemController, ...): constructing the controller raises
// EAbstractError "Abstract Error", and no wizard of this program asks for it.
//
// | when                 | what                                                             |
// |----------------------|------------------------------------------------------------------|
// | SetModel             | TNToNItemMapOptions ("Cast Error: TDataConvertModel to            |
// |                      | TNToNItemMapOptions, Real type: <class>"), the same model to each |
// |                      | part                                                              |
// | Init                 | TItemMapUIPackage ("Cast Error: TPartUIPackage to                 |
// |                      | TItemMapUIPackage, ..."), the same package to each part; the      |
// |                      | source items' part takes the grid's flag; the package's columns   |
// |                      | := ItemMapColumnIndexes                                           |
// | SourceSetChanged     | FillSourceItemColumn; the grid's part, then the destination       |
// |                      | items' part told                                                  |
// | DestSetChanged       | the grid's part, then the destination items' part told            |
// | AfterConvert         | the grid's part told                                              |
//
// FillItemNameColumn(grid, names): one row per name, the name in column 1, column 0 (Include)
// ticked. FillSourceItemColumn: FillItemNameColumn of the package's grdTables with the item
// names of the session's N-item source set. ItemMapColumnIndexes: item name 1, status 4,
// record count 5, destination 2.
#include "ui/wizard/UItemMapColumnConfig.h"
#include "ui/wizard/UItemMapController.h"

#include <QStringList>

#include <memory>

class QTableWidget;
class TConvertSessionUIFactory;
class TConvertTypeOptions;
class TItemMapUIPackage;
class TNToNItemMapOptions;

// The source items' part of an N-to-N item map.
class TSourceItemController : public TDataConvertController {
    MORVANE_OBJECT(TSourceItemController)
public:
    // The item grid's flag (TItemGridController::ItemGridFlag).
    virtual void SetItemGridFlag(bool flag) = 0;
};

// The item grid's part of an N-to-N item map.
class TItemGridController : public TDataConvertController {
    MORVANE_OBJECT(TItemGridController)
public:
    // The flag the source items' part takes.
    virtual bool ItemGridFlag() = 0;
    virtual void SourceItemsChanged() = 0;
    virtual void DestItemsChanged() = 0;
    virtual void ItemsConverted() = 0;
};

// The destination items' part of an N-to-N item map.
class TDestItemController : public TDataConvertController {
    MORVANE_OBJECT(TDestItemController)
public:
    virtual void ItemsChanged() = 0;
};

class TNToNItemMapController : public TItemMapController {
    MORVANE_OBJECT(TNToNItemMapController)
public:
    // Raises what the factory's three creators raise (EAbstractError in this program).
    TNToNItemMapController(TConvertSessionUIFactory& factory, const TConvertTypeOptions& options);
    ~TNToNItemMapController() override;

    void SetModel(TDataConvertModel* model) override;
    void SourceSetChanged() override;
    void DestSetChanged() override;
    void AfterConvert() override;

    void FillSourceItemColumn();
    static void FillItemNameColumn(QTableWidget* grid, const QStringList& names);
    static TItemMapColumnConfig ItemMapColumnIndexes();

    const TConvertTypeOptions* Options() const { return m_options; }
    TItemMapUIPackage* ItemMapUIPackage() const { return m_package; }
    TNToNItemMapOptions* NToNItemMapOptions() const { return m_model; }

protected:
    void InitUIForSubControllers() override;

private:
    const TConvertTypeOptions* m_options;  // not owned
    TItemMapUIPackage* m_package = nullptr;
    TNToNItemMapOptions* m_model = nullptr;
    std::unique_ptr<TSourceItemController> m_sourceItems;
    std::unique_ptr<TItemGridController> m_itemGrid;
    std::unique_ptr<TDestItemController> m_destItems;
};
