#pragma once
// A table structure that fills itself from the database: type names from the dictionary,
// field names and platform types from the columns of an empty select of the table.
#include "dataaccess/db/UTableStruct.h"

class TDBObjectFactory;

class TDBTableStruct : public TTableStruct {
    MORVANE_OBJECT(TDBTableStruct)
public:
    TDBTableStruct() = default;

    // Keeps the factory (not owned) and takes its database kind.
    void SetFactory(TDBObjectFactory* factory);
    TDBObjectFactory* Factory = nullptr;

    // Schema and TableName set: FieldDBTypes from the dictionary, then AllFieldNames,
    // FieldNames and FieldTypes from "select * from <table> where 1=0". A failure names the
    // table and the step: "Reading the columns of table "s"."t" failed: <reason>" (an EUniError
    // keeps its SQLSTATE).
    void FillStruct();
    // Only the field names and types of the statement's result.
    void FillStructBySql(const QString& statement) { FetchFieldNamesAndTypes(statement); }
    void FetchFieldNamesAndTypes(const QString& statement);

    // The table as the messages name it: "s"."t" ("t" without a schema).
    QString QualifiedText() const;

private:
    QString ColumnsFailedText(const QString& reason) const;
};
