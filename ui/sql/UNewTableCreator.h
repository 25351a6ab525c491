#pragma once
// "Create Table" of the object tree: an empty create-table dialog for the factory's
// database (no name, no columns), modal; the table is created by the dialog through a table
// creator of the factory's kind on its statement executor. Everything it builds lives for
// one Execute. Errors of the statements pass to the caller.
#include "platform/Object.h"

#include <QString>

class QWidget;
class TDBObjectFactory;

class TNewTableCreator : public TObject {
    MORVANE_OBJECT(TNewTableCreator)
public:
    explicit TNewTableCreator(QWidget* parent = nullptr) : m_parent(parent) {}

    void SetDBObjectFactory(TDBObjectFactory* factory) { m_factory = factory; }
    // True when a table was created; TableName is then its name.
    bool Execute();
    const QString& TableName() const { return m_tableName; }

private:
    QWidget* m_parent;
    TDBObjectFactory* m_factory = nullptr;
    QString m_tableName;
};
