#pragma once
// The "Options" dialog: the default column type of new tables. The list offers the column
// types of the destination kind's table creator; its current value is the creator's
// DefaultType (config.ini "[DBImport]" "DefaultFieldType" when set, else the kind's
// default), selected when it is in the list, else the field stays empty. OK writes the text
// as typed or chosen through TDBImportSettings::StoreDefaultFieldType (config.ini at once; an
// empty text means the kind's default); Cancel changes nothing.
// Object names: LoadOptionDlg, lblDefaultFieldType, cbbDefaultFieldType, btnOKBtn, btnCancelBtn.
#include "engine/app/UTollark.h"

#include <QDialog>

class QComboBox;

class TLoadOptionDlg : public QDialog, public TModalDialog {
    Q_OBJECT
public:
    // kind: the destination database kind ("Postgres").
    explicit TLoadOptionDlg(const QString& kind = QStringLiteral("Postgres"), QWidget* parent = nullptr);

    bool ShowModal() override;
    void FillFieldTypes();
    void btnOKBtnClick();
    void btnCancelBtnClick();

    QComboBox* cbbDefaultFieldType;

private:
    QString m_kind;
};
