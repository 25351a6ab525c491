#pragma once
// The decisions of the destination-table page that need no widget: which schema a stored
// name chooses, which table a source's name chooses, and whether the page may be left.
//
// | call                  | answer                                                           |
// |-----------------------|------------------------------------------------------------------|
// | IndexOfName           | the first name equal ignoring case, else -1 (a sheet "Orders"    |
// |                       | chooses the table "orders"; a schema change keeps "ORDERS")      |
// | TableForSource        | the table a new source (its sheet) chooses: the one named like   |
// |                       | it (IndexOfName), unless a table the user chose stands: a choice |
// |                       | the user made (picked, created, or stored in an opened session)  |
// |                       | stays until the user changes it; -1: the choice stays as it is   |
// | SchemaIndex           | a stored schema: its index; one the database lacks: the first    |
// |                       | (0); an empty one: none (-1)                                     |
// | Problem               | in this order: "select table name" (Table), "select load type"  |
// |                       | (LoadType), and for "Update" "select update key" (UpdateKey);    |
// |                       | the texts are trimmed first; no problem: Field None              |
#include <QString>
#include <QStringList>

class TDestTableChoice {
public:
    enum class Field { None, Table, LoadType, UpdateKey };
    struct TProblem {
        Field Control = Field::None;
        QString Text;
        explicit operator bool() const { return Control != Field::None; }
    };

    static int IndexOfName(const QStringList& names, const QString& name);
    static int TableForSource(const QStringList& tables, const QString& sourceName, const QString& chosen,
                              bool chosenByUser);
    static int SchemaIndex(const QStringList& schemas, const QString& stored);
    static TProblem Problem(const QString& table, const QString& loadType, const QString& updateKey);
    // "Append", "Replace", "Update": the load types in the order the page lists them.
    static QStringList LoadTypes();
};
