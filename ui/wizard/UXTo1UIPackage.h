#pragma once
// The UI package of a session with one destination table (one workbook, or the workbooks of a
// folder): the parts of every session, then the column map of the destination page and the
// preview of the summary page (both through the UI factory), which InitByForm binds after the
// others.
#include "ui/wizard/UConvertUIPackage.h"

class TXTo1UIPackage : public TConvertUIPackage {
    MORVANE_OBJECT(TXTo1UIPackage)
public:
    TXTo1UIPackage(TConvertSessionUIFactory& factory, TConvertTypeOptions* options);
    ~TXTo1UIPackage() override;

    void InitByForm(QWidget* form) override;

    TPartUIPackage* FieldMapUIPackage() const { return m_fieldMap.get(); }
    TPartUIPackage* PreviewUIPackage() const { return m_preview.get(); }

private:
    std::unique_ptr<TPartUIPackage> m_fieldMap;
    std::unique_ptr<TPartUIPackage> m_preview;
};
