/*
 * Gathers the page parts of one session, four from the UI factory and two made directly, and binds
 * them to a form, checking only the factory's parts for null.
 */
#include "ui/wizard/UConvertUIPackage.h"

#include "platform/Exceptions.h"
#include "ui/wizard/UConvertSessionUIFactory.h"

namespace {

void bind(TUIPackage* part, const char* name, QWidget* form)
{
    if (!part)
        throw Exception(QStringLiteral("TConvertUIPackage.InitByForm, ") + QLatin1String(name) + QStringLiteral("=nil"));
    part->InitByForm(form);
}

}  // namespace

TConvertUIPackage::TConvertUIPackage(TConvertSessionUIFactory& factory, TConvertTypeOptions* options)
    : m_options(options)
{
    // The options are dereferenced here, so they must not be null; only the pointer is kept. If a
    // creator throws, the parts made before it are freed with the members.
    m_sourceArea = factory.NewSourceAreaUIPackage(*options);
    m_destArea = factory.NewDestAreaUIPackage(*options);
    m_itemMap = factory.NewItemMapUIPackage(*options);
    m_rowsSelect = std::make_unique<TConvertRowsSelectUIPackage>();
    m_convertExecute = factory.NewExecuteUIPackage(*options);
    m_misc = std::make_unique<TConvertMiscUIPackage>();
}

TConvertUIPackage::~TConvertUIPackage() = default;

void TConvertUIPackage::InitByForm(QWidget* form)
{
    bind(m_sourceArea.get(), "SourceAreaUIPackage", form);
    bind(m_destArea.get(), "DestAreaUIPackage", form);
    bind(m_itemMap.get(), "ItemMapUIPackage", form);
    m_rowsSelect->InitByForm(form);
    bind(m_convertExecute.get(), "ConvertExecuteUIPackage", form);
    m_misc->InitByForm(form);
}
