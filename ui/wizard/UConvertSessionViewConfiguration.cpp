/*
 * Couples one session's option objects to the parts of the wizard's pages. Build must run before
 * any call that reaches a controller, since the raw controller pointers stay null until then.
 * Afterwards a change in either set comes back through OnChange and is passed on to the dependent
 * controllers, while the wizard's commands go the other way, to one controller, the save-and-load
 * agent or the form mapper.
 */
#include "ui/wizard/UConvertSessionViewConfiguration.h"

#include "engine/options/UConvertMiscOptions.h"
#include "engine/options/UConvertRowsSelectOptions.h"
#include "engine/options/UItemMapOptions.h"
#include "engine/session/UConvertSession.h"
#include "ui/wizard/UConvertMiscController.h"
#include "ui/wizard/UConvertSessionUIFactory.h"
#include "ui/wizard/UConvertUIPackage.h"
#include "ui/wizard/UDestSetController.h"
#include "ui/wizard/UExecuteController.h"
#include "ui/wizard/UItemMapController.h"
#include "ui/wizard/UNItemConvertExecuteUIPackage.h"
#include "ui/wizard/USourceSetController.h"

TConvertSessionViewConfiguration::TConvertSessionViewConfiguration(TConvertSessionUIFactory& factory,
                                                                   TConvertSession* session, TConvertUIPackage* package)
    : m_factory(factory), m_session(session), m_package(package)
{
}

TConvertSessionViewConfiguration::~TConvertSessionViewConfiguration() = default;

void TConvertSessionViewConfiguration::Build()
{
    const TConvertTypeOptions& options = *m_session->ConvertTypeOptions();
    m_sourceSet = AddController(m_factory.NewSourceSetController(options));
    // The handler captures this, so the configuration has to stay at its address for as long as
    // the controller can raise OnChange.
    m_sourceSet->OnChange = [this](QObject*) { SourceSetChanged(); };
    m_destSet = AddController(m_factory.NewDestSetController(options));
    m_destSet->OnChange = [this](QObject*) { DestSetChanged(); };
    m_itemMap = AddController(m_factory.NewItemMapController(options));
    m_rowsSelect = AddController(m_factory.NewRowsSelectController());
    m_execute = AddController(m_factory.NewExcuteController(options));
    m_misc = AddController(m_factory.NewMiscController());
    // Comes before the mapper loop and the binding, so a descendant's controllers are listed too
    // and already exist when its overrides of BindModels and BindUIPackages run.
    AddExtraControllers();
    for (const auto& c : m_controllers)
        m_formMapper.Add(c.get());
    // Models go first, so each Init meets a controller that already has its model.
    BindModels();
    BindUIPackages();
}

std::vector<TDataConvertController*> TConvertSessionViewConfiguration::Controllers() const
{
    // The list is a fresh copy of borrowed pointers, valid only while this configuration lives.
    std::vector<TDataConvertController*> list;
    for (const auto& c : m_controllers)
        list.push_back(c.get());
    return list;
}

void TConvertSessionViewConfiguration::BindModels()
{
    m_sourceSet->SetModel(m_session->SourceSetOptions());
    m_destSet->SetModel(m_session->DestSetOptions());
    m_destSet->SetSourceSet(m_session->SourceSetOptions());
    if (m_itemMap)
        m_itemMap->SetModel(m_session->ItemMapOptions());
    m_rowsSelect->SetModel(m_session->RowsSelectOptions());
    m_execute->SetSession(m_session);
    m_misc->SetModel(m_session->MiscOptions());
    // The factory returns the base type, so a controller of another class simply goes without the
    // session.
    if (auto* misc = dynamic_cast<TConvertMiscController*>(m_misc))
        misc->SetSession(m_session);  // the log must not be a file the session reads
}

void TConvertSessionViewConfiguration::BindUIPackages()
{
    m_sourceSet->Init(m_package->SourceAreaUIPackage());
    m_destSet->Init(m_package->DestAreaUIPackage());
    if (m_itemMap)
        m_itemMap->Init(m_package->ItemMapUIPackage());
    m_rowsSelect->Init(m_package->RowsSelectUIPackage());
    // The batch output grid gets the address of the item map part's own ColumnConfig, not a copy,
    // and has it before the execute controller's Init. Without an item map part the pointer is
    // null.
    if (auto* batch = dynamic_cast<TNItemConvertExecuteUIPackage*>(m_package->ConvertExecuteUIPackage()))
        batch->GridBatchOutputUIPackage.ColumnConfig =
            m_package->ItemMapUIPackage() ? &m_package->ItemMapUIPackage()->ColumnConfig : nullptr;
    m_execute->Init(m_package->ConvertExecuteUIPackage());
    m_misc->Init(m_package->MiscUIPackage());
}

void TConvertSessionViewConfiguration::SourceSetChanged()
{
    m_destSet->SourceSetChanged();
    if (m_itemMap)
        m_itemMap->SourceSetChanged();
}

void TConvertSessionViewConfiguration::DestSetChanged()
{
    if (m_itemMap)
        m_itemMap->DestSetChanged();
}

bool TConvertSessionViewConfiguration::CanClose()
{
    return !m_saveLoadAgent || m_saveLoadAgent->CanClose();
}

bool TConvertSessionViewConfiguration::Save()
{
    return m_saveLoadAgent && m_saveLoadAgent->Save();
}

void TConvertSessionViewConfiguration::Load(const QString& fileName)
{
    if (m_saveLoadAgent) {
        m_saveLoadAgent->Load(fileName);
        return;
    }
    // The session is filled before the controllers show it; if reading the file throws, the
    // controls are left as they were.
    m_session->LoadFromFile(fileName);
    m_formMapper.LoadSessionOptions();
}

void TConvertSessionViewConfiguration::ViewData()
{
    m_destSet->ViewData();
}

void TConvertSessionViewConfiguration::Execute()
{
    // The wizard marks its page finished as soon as this returns or throws, so the call has to
    // last as long as the run.
    m_execute->Execute();
}

void TConvertSessionViewConfiguration::Stop()
{
    m_execute->Stop();
}
