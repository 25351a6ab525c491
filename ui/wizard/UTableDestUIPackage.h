#pragma once
// The destination-table part of the destination page (USetTableDlg.h), in two packages that
// one TTableDestUIPackage owns and binds to the same page:
//
// | package              | controls, all required                                          |
// |----------------------|-----------------------------------------------------------------|
// | TDestSchemaUIPackage | lblDestSchema, cbbDestSchema                                     |
// | TDestTableUIPackage  | cbbDestTable, btnNewTable, btnRefreshTables, cbbLoadType,        |
// |                      | lblUpdateKey, cbbUpdateKey                                       |
//
// A missing control raises "Can not find '<name>' in '<page>'". Made by class name as the
// "DestUIPackage" of the destination type "Table": "UTableDestUIPackage.TTableDestUIPackage"
// (RegisterTableDestClasses).
#include "ui/wizard/UPartUIPackage.h"

class QAbstractButton;
class QComboBox;
class QLabel;

class TDestSchemaUIPackage : public TPartUIPackage {
    MORVANE_OBJECT(TDestSchemaUIPackage)
public:
    void InitByForm(QWidget* form) override;

    QLabel* lblDestSchema = nullptr;
    QComboBox* cbbDestSchema = nullptr;
};

class TDestTableUIPackage : public TPartUIPackage {
    MORVANE_OBJECT(TDestTableUIPackage)
public:
    void InitByForm(QWidget* form) override;

    QComboBox* cbbDestTable = nullptr;
    QAbstractButton* btnNewTable = nullptr;
    QAbstractButton* btnRefreshTables = nullptr;
    QComboBox* cbbLoadType = nullptr;
    QLabel* lblUpdateKey = nullptr;
    QComboBox* cbbUpdateKey = nullptr;
};

class TTableDestUIPackage : public TPartUIPackage {
    MORVANE_OBJECT(TTableDestUIPackage)
public:
    void InitByForm(QWidget* form) override;

    TDestSchemaUIPackage SchemaUIPackage;
    TDestTableUIPackage TableUIPackage;
};
