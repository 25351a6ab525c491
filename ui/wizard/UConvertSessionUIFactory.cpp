/*
 * Chooses the classes behind the wizard's pages from the session's shape and, for field map and
 * preview, from its destination type. UI packages and the controllers that work on them come from
 * separate methods that test the same options, so a case changed in one method usually needs the
 * same change in its partner. NewViewConfiguration ties the parts together: it builds the
 * configuration with this factory and attaches the save-and-load agent. Callers reach the factory
 * through SessionUIFactory, which a TScopedSessionUIFactory can redirect for a while.
 */
#include "ui/wizard/UConvertSessionUIFactory.h"

#include "engine/options/UConvertTypeOptions.h"
#include "engine/session/UConvertSessionObjectFactory.h"
#include "foundation/URttiUtil.h"
#include "platform/AbstractError.h"
#include "ui/wizard/U1ItemDestSetController.h"
#include "ui/wizard/U1ItemSourceSetController.h"
#include "ui/wizard/UBatchConvertUIPackage.h"
#include "ui/wizard/UConvertMiscController.h"
#include "ui/wizard/UConvertRowsSelectController.h"
#include "ui/wizard/UConvertSessionExecuteController.h"
#include "ui/wizard/UConvertSessionSaveLoadAgent.h"
#include "ui/wizard/USessionManager.h"
#include "ui/wizard/UFieldMapUIPackage.h"
#include "ui/wizard/UGridPreviewController.h"
#include "ui/wizard/UGridPreviewUIPackage.h"
#include "ui/wizard/UNItemConvertExecuteUIPackage.h"
#include "ui/wizard/UNItemConvertSessionExecuteController.h"
#include "ui/wizard/UNItemDestSetController.h"
#include "ui/wizard/UNItemDestSetUIPackage.h"
#include "ui/wizard/UNItemSourceSetController.h"
#include "ui/wizard/UNItemSourceSetUIPackage.h"
#include "ui/wizard/UNullItemMapController.h"
#include "ui/wizard/UNullItemMapUIPackage.h"
#include "ui/wizard/UNToNItemMapController.h"
#include "ui/wizard/UNullPreviewController.h"
#include "ui/wizard/UTableFieldMapController.h"
#include "ui/wizard/USourceUIPackage.h"
#include "ui/wizard/UXTo1ConvertSessionViewConfiguration.h"
#include "ui/wizard/UXTo1UIPackage.h"

namespace {

// Not owned; null means that the default factory answers.
TConvertSessionUIFactory* g_installed = nullptr;

// A class made by its qualified name "U<name>.T<name>".
template <class Base>
std::unique_ptr<Base> byName(const char* name)
{
    // Made by name, so the class needs no include here: "NullFieldMapController" asks for
    // "UNullFieldMapController.TNullFieldMapController".
    return TRttiUtil::CreateObjectAs<Base>(TConvertSessionObjectFactory::QualifiedClassName(QLatin1String(name)));
}

// Being noreturn, it can end a method that returns a value, with no dummy return after it.
[[noreturn]] void shapeError(const char* operation, const TConvertTypeOptions& options)
{
    throw Exception(TConvertSessionObjectFactory::ShapeErrorText(QLatin1String(operation), options));
}

bool isTable(const TConvertTypeOptions& options)
{
    // The comparison is case-sensitive: "table" does not count as a table destination.
    return options.DestType == QLatin1String("Table");
}

// The set type of a session over several items.
QString setTypeOf(const TConvertTypeOptions& options)
{
    // Callers have already established that the session has several sources, so whatever is not
    // N-to-1 is N-to-N here.
    return options.IsNTo1() ? QStringLiteral("SetTypeNTo1") : QStringLiteral("SetTypeNToN");
}

}  // namespace

TConvertSessionUIFactory& SessionUIFactory()
{
    // Built on the first call and kept from then on, also while another factory is installed.
    static TConvertSessionUIFactory defaultFactory;
    return g_installed ? *g_installed : defaultFactory;
}

// Remembers the factory it replaces, so scopes nest: with A installed and then B, the end of B
// brings back A. Scopes must therefore end in the reverse order of their creation, and the
// factory, which is not owned, must outlive its scope. Passing null brings back the default
// factory.
TScopedSessionUIFactory::TScopedSessionUIFactory(TConvertSessionUIFactory* factory) : m_previous(g_installed)
{
    g_installed = factory;
}

TScopedSessionUIFactory::~TScopedSessionUIFactory()
{
    g_installed = m_previous;
}

// Asked anew on each call, so a change of the published engine factory takes effect at once. It
// raises when there is none, which lets the methods below pass the reference on unchecked.
TConvertSessionObjectFactory& TConvertSessionUIFactory::Engine()
{
    TConvertSessionObjectFactory* factory = SessionObjectFactory();
    if (!factory)
        throw Exception(QStringLiteral("No session object factory is published."));
    return *factory;
}

std::unique_ptr<TPartUIPackage> TConvertSessionUIFactory::NewSourceAreaUIPackage(const TConvertTypeOptions& options)
{
    // A single source finds its package class through the engine, by source type and role.
    // Sessions with several sources share one package class, which gets the type after StripSet
    // and the set type.
    if (options.Is1To1())
        return Engine().NewSourceRole<TSourceUIPackage>(options.SourceType,
                                                        QLatin1String(TConvertSessionObjectFactory::SourceUIPackageRole));
    if (options.IsNTo1() || options.IsNToN())
        return std::make_unique<TNItemSourceSetUIPackage>(Engine(), StripSet(options.SourceType), setTypeOf(options));
    shapeError("NewSourceAreaUIPackage", options);
}

std::unique_ptr<TPartUIPackage> TConvertSessionUIFactory::NewDestAreaUIPackage(const TConvertTypeOptions& options)
{
    // N-to-1 has a single destination, so it is served like 1-to-1 here, although its source side
    // is handled as a set.
    if (options.Is1To1() || options.IsNTo1())
        return Engine().NewDestRole<TPartUIPackage>(options.DestType,
                                                    QLatin1String(TConvertSessionObjectFactory::DestUIPackageRole));
    if (options.IsNToN())
        return std::make_unique<TNItemDestSetUIPackage>(Engine(), StripSet(options.DestType));
    shapeError("NewDestAreaUIPackage", options);
}

std::unique_ptr<TSourceSetController> TConvertSessionUIFactory::NewSourceSetController(const TConvertTypeOptions& options)
{
    // Splits the shapes just as NewSourceAreaUIPackage does, so the controller meets the package
    // made for the same options.
    if (options.Is1To1())
        return std::make_unique<T1ItemSourceSetController>(Engine(), options.SourceType);
    if (options.IsNTo1() || options.IsNToN())
        return std::make_unique<TNItemSourceSetController>(Engine(), StripSet(options.SourceType), setTypeOf(options));
    shapeError("NewSourceSetController", options);
}

std::unique_ptr<TDestSetController> TConvertSessionUIFactory::NewDestSetController(const TConvertTypeOptions& options)
{
    // Must keep the same split as NewDestAreaUIPackage.
    if (options.Is1To1() || options.IsNTo1())
        return std::make_unique<T1ItemDestSetController>(Engine(), options.DestType);
    if (options.IsNToN())
        return std::make_unique<TNItemDestSetController>(Engine(), StripSet(options.DestType));
    shapeError("NewDestSetController", options);
}

std::unique_ptr<TConvertExecuteUIPackage> TConvertSessionUIFactory::NewExecuteUIPackage(const TConvertTypeOptions& options)
{
    if (options.Is1To1())
        return std::make_unique<TConvertExecuteUIPackage>();
    if (options.IsNTo1() || options.IsNToN())
        return std::make_unique<TNItemConvertExecuteUIPackage>();
    shapeError("NewExecuteUIPackage", options);
}

std::unique_ptr<TExecuteController> TConvertSessionUIFactory::NewExcuteController(const TConvertTypeOptions& options)
{
    // This controller casts its package to TConvertExecuteUIPackage, which is what
    // NewExecuteUIPackage makes for the same shape.
    if (options.Is1To1())
        return std::make_unique<TConvertSessionExecuteController>();
    if (options.IsNTo1() || options.IsNToN())
        return std::make_unique<TNItemConvertSessionExecuteController>();
    shapeError("NewExcuteController", options);
}

std::unique_ptr<TItemMapUIPackage> TConvertSessionUIFactory::NewItemMapUIPackage(const TConvertTypeOptions& options)
{
    // With one destination there is no choice of target item to map, so the null package stands
    // in.
    if (options.Is1To1() || options.IsNTo1())
        return std::make_unique<TNullItemMapUIPackage>();
    if (options.IsNToN())
        return std::make_unique<TItemMapUIPackage>();
    shapeError("NewItemMapUIPackage", options);
}

std::unique_ptr<TItemMapController> TConvertSessionUIFactory::NewItemMapController(const TConvertTypeOptions& options)
{
    if (options.Is1To1() || options.IsNTo1())
        return std::make_unique<TNullItemMapController>();
    if (options.IsNToN())
        return std::make_unique<TNToNItemMapController>(*this, options);
    // An unmatched shape gives null here, where NewItemMapUIPackage raises, so a caller cannot
    // count on getting a controller.
    return nullptr;
}

std::unique_ptr<TConvertUIPackage> TConvertSessionUIFactory::NewConvertUIPackage(TConvertTypeOptions* options)
{
    // Every shape other than N-to-N takes the XTo1 package, without a shape error. The options are
    // dereferenced at once and must not be null.
    if (options->IsNToN())
        return std::make_unique<TBatchConvertUIPackage>(*this, options);
    return std::make_unique<TXTo1UIPackage>(*this, options);
}

std::unique_ptr<TConvertSessionViewConfiguration> TConvertSessionUIFactory::NewViewConfiguration(
    TConvertSession* session, TConvertUIPackage* package)
{
    std::unique_ptr<TConvertSessionViewConfiguration> config;
    // The shape is read from the package's own options, so configuration and package cannot
    // disagree about it.
    const TConvertTypeOptions& options = *package->Options();
    if (options.Is1To1() || options.IsNTo1())
        config = std::make_unique<TXTo1ConvertSessionViewConfiguration>(*this, session, package);
    else
        config = std::make_unique<TConvertSessionViewConfiguration>(*this, session, package);
    config->Build();
    // The agent keeps a reference to the configuration's form mapper and is itself handed over to
    // that configuration. Without a session manager no agent is set.
    if (TSessionManager* manager = TSessionManager::Instance())
        config->SetSaveLoadAgent(std::make_unique<TConvertSessionSaveLoadAgent>(*manager, session,
                                                                                config->FormMapper()));
    return config;
}

std::unique_ptr<TPartUIPackage> TConvertSessionUIFactory::NewFieldMapUIPackage(const TConvertTypeOptions&)
{
    // The same package serves every shape and destination type, so the options are ignored.
    return std::make_unique<TFieldMapUIPackage>();
}

std::unique_ptr<TFieldMapController> TConvertSessionUIFactory::NewFieldMapController(const TConvertTypeOptions& options)
{
    // The destination type is tested before the shape, so "Table" gets the table map whatever the
    // shape. Otherwise N-to-N gets the null controller, and the remaining shapes raise.
    if (isTable(options))
        return std::make_unique<TTableFieldMapController>();
    if (options.IsNToN())
        return byName<TFieldMapController>("NullFieldMapController");
    shapeError("NewFieldMapController", options);
}

std::unique_ptr<TPartUIPackage> TConvertSessionUIFactory::NewPreviewUIPackage(const TConvertTypeOptions& options)
{
    if (isTable(options))
        return std::make_unique<TGridPreviewUIPackage>();
    // The plain base package goes with the null controller that NewPreviewController makes in the
    // same case.
    return std::make_unique<TPartUIPackage>();
}

std::unique_ptr<TPreviewController> TConvertSessionUIFactory::NewPreviewController(const TConvertTypeOptions& options)
{
    if (isTable(options))
        return std::make_unique<TGridPreviewController>();
    return std::make_unique<TNullPreviewController>();
}

std::unique_ptr<TDataConvertController> TConvertSessionUIFactory::NewRowsSelectController()
{
    // Rows selection and the miscellaneous options do not depend on the session's shape, so
    // neither method takes options.
    return std::make_unique<TConvertRowsSelectController>();
}

std::unique_ptr<TDataConvertController> TConvertSessionUIFactory::NewMiscController()
{
    return std::make_unique<TConvertMiscController>();
}

std::unique_ptr<TSourceItemController> TConvertSessionUIFactory::NewSourceItemController(const QString&)
{
    // This class has no default for the three per-item controllers: each call raises the abstract
    // error, whatever name is passed.
    throw EAbstractError(AbstractErrorText());
}

std::unique_ptr<TItemGridController> TConvertSessionUIFactory::NewItemGridController(const QString&)
{
    throw EAbstractError(AbstractErrorText());
}

std::unique_ptr<TDestItemController> TConvertSessionUIFactory::NewDestItemController(const QString&)
{
    throw EAbstractError(AbstractErrorText());
}
