#pragma once
// The column map of a table destination (UFieldMapController.h): it fills the grid from the
// source's columns and the destination table's fields, maps columns to fields by itself, and
// checks the update key.
//
// | call            | what happens                                                       |
// |-----------------|--------------------------------------------------------------------|
// | SourceChanged   | the rows anew from the source's column names, then AutoMap          |
// | DestChanged     | only when the schema or the table changed since the grid was built: |
// |                 | the rows, the field list, AutoMap (a new load type or update key    |
// |                 | keeps the user's fields, formats and NULLIF texts)                  |
// | AutoMap         | TColumnMap::AutoMap, each mapped row with its detected date format  |
// | FieldChosen     | a field the user picked gets the row's detected format              |
// | CheckOptions    | "Please check Update Key: <key>" for an update whose key no         |
// |                 | included row maps to                                                |
//
// Programmatic fills run with the view's events off, so that only the user's edits count.
// The package must be TFieldMapUIPackage and the destination TTableDestOptions ("Cast
// Error: ...").
#include "ui/wizard/UFieldMapController.h"

class TTableDestOptions;
class TTableFieldMapView;

class TTableFieldMapController : public TFieldMapController {
    MORVANE_OBJECT(TTableFieldMapController)
public:
    void SetDestOptions(TDestOptions* options) override;
    void FillSourceColumns() override;
    void FillDestFields() override;
    void SourceChanged() override;
    void DestChanged() override;
    void AutoMap();
    void FieldChosen(int row);
    TTableFieldMapView* TableView() const;

protected:
    void CreateView() override;
    bool CheckOptions() override;
    void DoLoadSessionOptions() override;
    bool HasDateField() const override;

private:
    // "schema.table" of the destination, ignoring case: what the grid was built for.
    QString DestKey() const;
    TTableDestOptions* m_tableDest = nullptr;
    QString m_builtFor;
};
