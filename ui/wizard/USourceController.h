#pragma once
// The controller base of a source page. SetType ("SetType1To1" when constructed) tells how
// many sources the page serves; SetDataFile puts a workbook into the page as if the user had
// chosen it (after a download, and for the first workbook of a folder).
#include "ui/wizard/UDataConvertController.h"

#include <QString>

class TSourceController : public TDataConvertController {
    MORVANE_OBJECT(TSourceController)
public:
    TSourceController() = default;
    const QString& SetType() const { return m_setType; }
    virtual void SetSetType(const QString& setType) { m_setType = setType; }
    virtual void SetDataFile(const QString& fileName) = 0;

private:
    QString m_setType = QStringLiteral("SetType1To1");
};
