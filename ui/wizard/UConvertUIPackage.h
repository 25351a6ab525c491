#pragma once
// The UI package of a whole session: it makes the package of every part of the session's
// pages, in this order: source area, destination area and item map (by the session's shape,
// through the UI factory), rows selection, convert execute (UI factory), miscellaneous. It
// owns them all; the wizard binds each part to the page that carries it.
//
// InitByForm binds every part to one form that carries them all, in the order above (the
// wizards bind part by part instead). A part the factory did not make raises
// "TConvertUIPackage.InitByForm, <Part>UIPackage=nil" (SourceArea, DestArea, ItemMap,
// ConvertExecute); the parts bound before stay bound.
//
// The destructor touches no page, model or control: the package is freed before the session
// and the view configuration, with its pages still alive.
#include "ui/wizard/UConvertExecuteUIPackage.h"
#include "ui/wizard/UConvertMiscUIPackage.h"
#include "ui/wizard/UConvertRowsSelectUIPackage.h"
#include "ui/wizard/UItemMapUIPackage.h"

#include <memory>

class TConvertSessionUIFactory;
class TConvertTypeOptions;

class TConvertUIPackage : public TUIPackage {
    MORVANE_OBJECT(TConvertUIPackage)
public:
    TConvertUIPackage(TConvertSessionUIFactory& factory, TConvertTypeOptions* options);
    ~TConvertUIPackage() override;

    void InitByForm(QWidget* form) override;

    TConvertTypeOptions* Options() const { return m_options; }
    TPartUIPackage* SourceAreaUIPackage() const { return m_sourceArea.get(); }
    TPartUIPackage* DestAreaUIPackage() const { return m_destArea.get(); }
    TItemMapUIPackage* ItemMapUIPackage() const { return m_itemMap.get(); }
    TConvertRowsSelectUIPackage* RowsSelectUIPackage() const { return m_rowsSelect.get(); }
    TConvertExecuteUIPackage* ConvertExecuteUIPackage() const { return m_convertExecute.get(); }
    TConvertMiscUIPackage* MiscUIPackage() const { return m_misc.get(); }

private:
    TConvertTypeOptions* m_options;  // not owned
    std::unique_ptr<TPartUIPackage> m_sourceArea;
    std::unique_ptr<TPartUIPackage> m_destArea;
    std::unique_ptr<TItemMapUIPackage> m_itemMap;
    std::unique_ptr<TConvertRowsSelectUIPackage> m_rowsSelect;
    std::unique_ptr<TConvertExecuteUIPackage> m_convertExecute;
    std::unique_ptr<TConvertMiscUIPackage> m_misc;
};
