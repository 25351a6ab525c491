#pragma once
// The controllers of the destination page's table part (UTableDestUIPackage.h), over the
// session's table destination options (TTableDestOptions):
//
// | controller           | view            | loads (events off) / saves                       |
// |----------------------|-----------------|--------------------------------------------------|
// | TDestSchemaController| TDestSchemaView | DestSchema                                        |
// | TDestTableController | TDestTableView  | the schema shown, DestTable, LoadType, UpdateKey  |
// | TTableDestController | (none)          | its two sub-controllers, schema first             |
//
// TTableDestController is the "DestController" of the destination type "Table":
// - a schema the user chose is saved, then the table part follows it (its tables anew, a
//   table of the same name kept) and saves and reports the table it ends with, so that the
//   column map follows the new table;
// - a change of the table part is reported as the page's change (the table's structure is
//   re-read once, by the table part's options);
// - a change whose reading of the server the user cancelled (another session holds a lock on
//   the table: the wait box's Cancel, ECancelledWork) is taken back: the table part shows what
//   it showed before (TDestTableView::ShowSettled), both parts' options hold that again (the
//   schema shown too), nobody hears of a change, and the cancel goes on to the caller;
// - SourceChanged hands the source's name (its sheet) to the table part, which chooses the
//   table of that name; ViewData asks the window that runs the wizard to show the destination
//   table's rows ("select * from" it: TWizardFrame::RequestViewTable; the main window opens a
//   tab named after the table, as the object tree's "View Table Data" does) and returns at
//   once: the wizard stays usable (when no window takes the request: a modal SQL window).
// The destination database is TTableDestOptions::DestDBObjectFactory(). Models and packages of
// other classes raise "Cast Error: ...". Made by class name "UTableDestController.
// TTableDestController" (RegisterTableDestClasses).
#include "ui/wizard/UDestController.h"

#include <memory>

class TDestSchemaView;
class TDestTableView;
class TTableDestOptions;

class TDestSchemaController : public TDataConvertController {
    MORVANE_OBJECT(TDestSchemaController)
public:
    // Keeps the options. The schema is a part of them that the table part re-reads once it has
    // followed the schema, so this part reports its change without re-reading them itself.
    void SetModel(TDataConvertModel* model) override;
    TDestSchemaView* SchemaView() const;
    // Shows a schema chosen elsewhere (a table created in it) and keeps it in the options.
    void ShowSchema(const QString& schema);

protected:
    void CreateView() override;
    void DoSaveSessionOptions() override;
    void DoLoadSessionOptions() override;

private:
    TTableDestOptions* m_options = nullptr;
};

class TDestTableController : public TDataConvertController {
    MORVANE_OBJECT(TDestTableController)
public:
    void SetModel(TDataConvertModel* model) override;
    void SetSource(TSourceOptions* source);
    void SchemaChanged();
    void SourceChanged();
    TDestTableView* TableView() const;
    // Called when a table is created in another schema than the page's.
    std::function<void(const QString& schema)> OnSchemaChosen;

protected:
    void CreateView() override;
    void DoSaveSessionOptions() override;
    void DoLoadSessionOptions() override;

private:
    TTableDestOptions* m_options = nullptr;
    TSourceOptions* m_source = nullptr;  // not owned
};

class TTableDestController : public TDestController {
    MORVANE_OBJECT(TTableDestController)
public:
    TTableDestController();
    ~TTableDestController() override;

    void SetModel(TDataConvertModel* model) override;
    void SourceChanged() override;
    void ViewData() override;

    TDestSchemaController* SchemaController() const { return m_schema.get(); }
    TDestTableController* TableController() const { return m_table.get(); }

protected:
    void InitUIForSubControllers() override;

private:
    void SchemaChosen();

    TTableDestOptions* m_options = nullptr;
    std::unique_ptr<TDestSchemaController> m_schema;
    std::unique_ptr<TDestTableController> m_table;
};

// The destination type "Table"'s package and controller, findable by the names the session
// object factory asks for.
void RegisterTableDestClasses();
