/*
 * Turns the type names in a session file into the objects of a conversion session. Registration
 * fills tables that map extensions to conversion types, and a role and type to a class name; the
 * creators look the name up and make the object. LoadSession is the main path: it checks the file,
 * reads its type options, settles a destination type left open, makes the session through
 * NewSession and then loads the models. The session's constructor calls back into the three shape
 * creators, which choose the sets and the item map for 1-to-1, N-to-1 or N-to-N. Init has to run
 * before any of this, as the look-ups depend on its registrations.
 */
#include "engine/session/UConvertSessionObjectFactory.h"

#include "engine/options/U1ItemDestSetOptions.h"
#include "engine/options/U1ItemSourceSetOptions.h"
#include "engine/options/U1To1ItemMapOptions.h"
#include "engine/options/UConvertTypeOptions.h"
#include "engine/convert/ULogConvertOutputer.h"
#include "engine/options/UDestSetContainOptions.h"
#include "engine/options/UFileDestOptions.h"
#include "engine/options/UFolderContainOptions.h"
#include "engine/options/UNItemDestSetOptions.h"
#include "engine/options/UNItemSourceSetOptions.h"
#include "engine/options/UNTo1ItemMapOptions.h"
#include "engine/options/USourceSetChoiceOptions.h"

#include "foundation/ULog.h"
#include "foundation/UMyIniFile.h"
#include "platform/AbstractError.h"
#include "platform/FileAccess.h"

#include <QFileInfo>

#include <utility>

namespace {

// Null until SetSessionObjectFactory is called, and not owned: the factory must outlive its use
// here and every session it made, since sessions keep a plain pointer to it.
TConvertSessionObjectFactory* g_factory = nullptr;

// A static inside a function is made on first use, so code that registers during static
// initialisation finds it ready whatever the order of the source files.
TConvertSessionObjectFactory::TExecutorCreator& executorCreator()
{
    static TConvertSessionObjectFactory::TExecutorCreator creator;
    return creator;
}

// Shared by all factories of the process, unlike the member tables, which belong to one factory.
// Made on first use for the same reason as the executor creator.
QHash<QString, TConvertSessionObjectFactory::TTypedCreator>& typedCreators()
{
    static QHash<QString, TConvertSessionObjectFactory::TTypedCreator> creators;
    return creators;
}

// The extension of a file name with its point ("" when it has none).
QString extensionOf(const QString& fileName)
{
    // Only the last part counts: a.b.xlf gives ".xlf".
    const QString suffix = QFileInfo(fileName).suffix();
    return suffix.isEmpty() ? QString() : u'.' + suffix;
}

}  // namespace

TConvertSessionObjectFactory* SessionObjectFactory()
{
    return g_factory;
}

void SetSessionObjectFactory(TConvertSessionObjectFactory* factory)
{
    g_factory = factory;
}

// Hands back the creator that was set before, so a caller can restore it later.
TConvertSessionObjectFactory::TExecutorCreator TConvertSessionObjectFactory::RegisterExecutorCreator(TExecutorCreator creator)
{
    return std::exchange(executorCreator(), std::move(creator));
}

TConvertSessionObjectFactory::TConvertSessionObjectFactory() = default;
TConvertSessionObjectFactory::~TConvertSessionObjectFactory() = default;

void TConvertSessionObjectFactory::Init()
{
    RegisterExtensions();
    RegisterFileSettings();
    RegisterFormClasses();
    RegisterTypeClasses();
}

// --- registrations ------------------------------------------------------------------------

void TConvertSessionObjectFactory::RegisterExtension(const QString& extension, const QString& convertType)
{
    // A second registration of the same extension changes its type but keeps its place, so the
    // order that Extensions() returns stays that of the first registrations.
    for (auto& entry : m_extensions) {
        if (entry.first == extension) {
            entry.second = convertType;
            return;
        }
    }
    m_extensions.append({extension, convertType});
}

void TConvertSessionObjectFactory::RegisterFileSetting(const QString& convertType, const TSessionFileSetting& setting)
{
    m_fileSettings.insert(convertType, setting);
}

void TConvertSessionObjectFactory::RegisterFormClass(const QString& className, std::function<TObject*()> creator)
{
    m_formClasses.insert(className, std::move(creator));
}

// Each role has its own list of type and class name pairs. Registering the same type for the same
// role again replaces the class, which lets a later registration override an earlier one. The
// first use of a role creates its list.
void TConvertSessionObjectFactory::store(QHash<QString, TTypeClassList>& roles, const QString& type,
                                         const QString& role, const QString& className)
{
    TTypeClassList& list = roles[role];
    for (auto& entry : list) {
        if (entry.first == type) {
            entry.second = className;
            return;
        }
    }
    list.append({type, className});
}

void TConvertSessionObjectFactory::RegisterSourceTypeClass(const QString& type, const QString& role,
                                                           const QString& className)
{
    store(m_sourceRoles, type, role, className);
}

void TConvertSessionObjectFactory::RegisterDestTypeClass(const QString& type, const QString& role,
                                                         const QString& className)
{
    store(m_destRoles, type, role, className);
}

// --- look-ups -----------------------------------------------------------------------------

QString TConvertSessionObjectFactory::ConvertTypeOfExtension(const QString& extension) const
{
    // Upper and lower case are equal here, so ".XLF" finds ".xlf". An extension that is not
    // registered gives an empty string, which callers test for.
    for (const auto& entry : m_extensions) {
        if (entry.first.compare(extension, Qt::CaseInsensitive) == 0)
            return entry.second;
    }
    return QString();
}

TSessionFileSetting TConvertSessionObjectFactory::GetFileSetting(const QString& convertType) const
{
    // An unregistered type gives a default setting, not an error; CheckSessionFile relies on this
    // and tests its SectionName for being empty.
    return m_fileSettings.value(convertType);
}

QStringList TConvertSessionObjectFactory::Extensions() const
{
    QStringList list;
    for (const auto& entry : m_extensions)
        list.append(entry.first);
    return list;
}

namespace {

// A session names a source or destination type that no class is registered for.
MORVANE_EXCEPTION(EUnknownSessionType, Exception)

}  // namespace

// Finds the class name for a type in a role, and fails in two different ways. A role without any
// registration raises a plain Exception with the internal details. A type missing from a known
// role raises EUnknownSessionType in the words of the session file, which LoadSession catches to
// add the file name.
QString TConvertSessionObjectFactory::lookup(const QHash<QString, TTypeClassList>& roles, const QString& type,
                                             const QString& role, const QString& side)
{
    const QString op = QStringLiteral("TConvertSessionObjectFactory.Get") + side + QStringLiteral("TypeClass ");
    const QString what = QStringLiteral(" Error ") + side + QStringLiteral("Type/ClassType: ") + type + u'/' + role;
    const auto list = roles.constFind(role);
    if (list == roles.constEnd())
        throw Exception(op + QStringLiteral("TryGetValue False") + what);
    // Csv and Tsv use the classes registered for Txt, so a class registered under "Csv" itself
    // would not be found. The messages still show the type as the session names it.
    const QString key = (type == QLatin1String("Csv") || type == QLatin1String("Tsv")) ? QStringLiteral("Txt") : type;
    QString className;
    for (const auto& entry : *list) {
        if (entry.first == key) {
            className = entry.second;
            break;
        }
    }
    // An entry registered with an empty class name ends up here as well, as if the type were not
    // registered.
    if (className.isEmpty()) {
        // What the session names, in its own words; which lookup failed, for the debug log.
        TLog::Global()->Debug(op + QStringLiteral("Result Empty") + what);
        throw EUnknownSessionType(QStringLiteral("unknown %1Type \"%2\"").arg(side, type));
    }
    return className;
}

QString TConvertSessionObjectFactory::GetSourceTypeClass(const QString& type, const QString& role) const
{
    return lookup(m_sourceRoles, type, role, QStringLiteral("Source"));
}

QString TConvertSessionObjectFactory::GetDestTypeClass(const QString& type, const QString& role) const
{
    return lookup(m_destRoles, type, role, QStringLiteral("Dest"));
}

bool TConvertSessionObjectFactory::IsFileType(const QString& type)
{
    // The names must match exactly, case included, and the set forms such as "ExcelSet" do not
    // count as file types.
    static const QStringList types = {QStringLiteral("Txt"),   QStringLiteral("Csv"), QStringLiteral("Tsv"),
                                      QStringLiteral("Excel"), QStringLiteral("Xml"), QStringLiteral("Json")};
    return types.contains(type);
}

QString TConvertSessionObjectFactory::ItemsWord(const QString& setType) const
{
    // The leading :: picks the free function; without it the method would call itself without end.
    return ::ItemsWord(setType);
}

// --- sessions ------------------------------------------------------------------------------

bool TConvertSessionObjectFactory::IsSessionFile(const QString& fileName)
{
    // Goes by the name alone; the file is not opened and need not exist.
    const QString extension = extensionOf(fileName);
    if (extension.isEmpty())
        return false;
    for (const auto& entry : m_extensions) {
        if (entry.first == extension)
            return true;
    }
    return false;
}

bool TConvertSessionObjectFactory::IsKnownConvertType(const QString& convertType) const
{
    // Either registration is enough: a type with a file setting but no extension is known, and so
    // is one that only an extension leads to.
    if (m_fileSettings.contains(convertType))
        return true;
    for (const auto& entry : m_extensions)
        if (entry.second == convertType)
            return true;
    return false;
}

// Each check builds on the one before: the file can be read and is not too large, it has an
// options section, and that section or the extension gives a conversion type. Every failure raises
// with the file name in the text.
void TConvertSessionObjectFactory::CheckSessionFile(const QString& fileName)
{
    // Comes before any parsing, so a missing or oversized file is refused without reading its
    // sections.
    const QString problem = inputFileProblem(fileName, MaxInputFileBytes);
    if (!problem.isEmpty())
        throw Exception(QStringLiteral("session file: ") + fileName + u' ' + problem + u'.');
    const QString section = TConvertTypeOptions::OptionSectionOf(fileName);
    if (section.isEmpty()) {
        // Only for the message: the section that belongs to the file's extension, or "Load" when
        // the extension has no setting.
        QString expected = GetFileSetting(ConvertTypeOfExtension(extensionOf(fileName))).SectionName;
        if (expected.isEmpty())
            expected = QStringLiteral("Load");
        throw Exception(QStringLiteral("session file: ") + fileName + QStringLiteral(" has no [") + expected +
                        QStringLiteral("] section."));
    }
    const QString convertType =
        TMyIniFile(TDataConvertModel::AbsoluteFileName(fileName)).ReadString(section, QStringLiteral("ConvertType"), QString()).trimmed();
    // A type written in the file has to be a registered one; the extension does not stand in for a
    // wrong name.
    if (!convertType.isEmpty() && !IsKnownConvertType(convertType))
        throw Exception(QStringLiteral("unknown ConvertType \"") + convertType + QStringLiteral("\" in ") + fileName);
    // Without a type in the file the extension must supply one, because LoadSession and
    // TConvertSession::LoadFromFile both fall back on it.
    if (convertType.isEmpty() && ConvertTypeOfExtension(extensionOf(fileName)).isEmpty())
        throw Exception(QStringLiteral("ConvertType is missing in ") + TDataConvertModel::KeyPlace(fileName, section));
}

std::unique_ptr<TTaskSession> TConvertSessionObjectFactory::LoadSession(const QString& fileName)
{
    // Checked first, so that the steps below can count on a section and a conversion type.
    CheckSessionFile(fileName);
    std::unique_ptr<TConvertTypeOptions> options = TConvertTypeOptions::CreateFromSessionFile(fileName);
    if (!options)
        options = TConvertTypeOptions::CreateFromConvertType(ConvertTypeOfExtension(extensionOf(fileName)));
    // "SelectFile" and "SelectFileSet" only say that the file type is given elsewhere in the
    // session. The real type must be in place before NewSession, which picks classes by DestType:
    // with Csv as the file type, "SelectFileSet" becomes "CsvSet".
    if (options->DestType == QLatin1String("SelectFile"))
        options->DestType = TConvertTypeOptions::ReadUnloadFileType(fileName);
    else if (options->DestType == QLatin1String("SelectFileSet"))
        options->DestType = TConvertTypeOptions::ReadUnloadFileType(fileName) + QStringLiteral("Set");
    std::unique_ptr<TConvertSession> session;
    try {
        // NewSession does not know the file, so its name is added here, giving for example:
        // unknown SourceType "Foo" in a.xlf. Other exceptions pass through unchanged.
        session = NewSession(std::move(options));
    } catch (const EUnknownSessionType& e) {
        throw Exception(e.message() + QStringLiteral(" in ") + fileName);
    }
    // The models can be loaded only now, when the options have decided their classes.
    session->LoadFromFile(fileName);
    return session;
}

std::unique_ptr<TConvertSession> TConvertSessionObjectFactory::NewSession(std::unique_ptr<TConvertTypeOptions> options)
{
    // Copied before the move below, which leaves options null.
    const QString convertType = options->ConvertType;
    auto session = std::make_unique<TConvertSession>(this, std::move(options));
    session->ApplyFileSetting(GetFileSetting(convertType));
    return session;
}

TSessionExecutor* TConvertSessionObjectFactory::NewExecutor(const QString& fileName)
{
    // The executor is made only through the registered creator, so the code that supplies it must
    // register before the first run.
    if (!executorCreator())
        throw Exception(QStringLiteral("Can not find class type: UConvertSessionExecutor.TConvertSessionExecutor"));
    return executorCreator()(fileName);
}

TOutputer* TConvertSessionObjectFactory::NewOutputer(const QString& sessionFile, const QString& logFile)
{
    // Returned as a plain pointer that nothing here keeps, so the caller has to take care of its
    // lifetime.
    auto* outputer = new TLogConvertOutputer();
    outputer->SetLogFile(logFile);
    outputer->SetErrorStream(stderr);
    return outputer;
}

// --- role creators ---------------------------------------------------------------------------

void TConvertSessionObjectFactory::RegisterTypedClass(const QString& className, TTypedCreator creator)
{
    // Registering the same class name again replaces the earlier creator, for all factories.
    typedCreators().insert(className, std::move(creator));
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewRoleObject(const QString& className, const QString& type)
{
    // A registered creator comes first, because it can pass this factory and the type on to the
    // constructor. Any other class is created by its qualified name alone and never learns the
    // type it was made for. An empty creator counts as none.
    const auto creator = typedCreators().constFind(className);
    if (creator != typedCreators().constEnd() && *creator)
        return std::unique_ptr<TObject>((*creator)(*this, type));
    return TRttiUtil::CreateObject(QualifiedClassName(className));
}

std::unique_ptr<TSourceOptions> TConvertSessionObjectFactory::NewSourceOptions(const QString& sourceType)
{
    return NewSourceRole<TSourceOptions>(sourceType, QLatin1String(SourceOptionsRole));
}

std::unique_ptr<TSourceSetChoiceOptions> TConvertSessionObjectFactory::NewSourceSetChoiceOptions(const QString& sourceType)
{
    return NewSourceRole<TSourceSetChoiceOptions>(sourceType, QLatin1String(SourceSetChoiceOptionsRole));
}

std::unique_ptr<TDestOptions> TConvertSessionObjectFactory::NewDestOptions(const QString& destType)
{
    // TFileDestOptions is built directly because its constructor needs the factory and the file
    // type. The look-up runs first, so an unregistered type raises EUnknownSessionType here. The
    // comparison uses the registered name, which has no leading T.
    if (GetDestTypeClass(destType, QLatin1String(DestOptionsRole)) == QLatin1String("FileDestOptions"))
        return std::make_unique<TFileDestOptions>(this, destType);
    return NewDestRole<TDestOptions>(destType, QLatin1String(DestOptionsRole));
}

std::unique_ptr<TDestSetContainOptions> TConvertSessionObjectFactory::NewDestSetContainOptions(const QString& destType)
{
    // The same special case as in NewDestOptions: the folder options need the factory and the
    // type, which creation by name would not give them.
    if (GetDestTypeClass(destType, QLatin1String(DestSetContainOptionsRole)) == QLatin1String("FolderContainOptions"))
        return std::make_unique<TFolderContainOptions>(this, destType);
    return NewDestRole<TDestSetContainOptions>(destType, QLatin1String(DestSetContainOptionsRole));
}

std::unique_ptr<TFileExportOptions> TConvertSessionObjectFactory::NewFileExportOptions(const QString& destType)
{
    return NewDestRole<TFileExportOptions>(destType, QLatin1String(FileExportOptionsRole));
}

// --- shape creators --------------------------------------------------------------------------

QString TConvertSessionObjectFactory::ShapeErrorText(const QString& operation, const TConvertTypeOptions& options)
{
    // Says which creator failed and spells out the type options, for a combination that fits none
    // of the three shapes.
    return QStringLiteral("TConvertSessionObjectFactory.") + operation + QStringLiteral(" Error ConvertTypeOptions: ") +
           options.FormatText();
}

// A 1-to-1 source passes its type on as it is. The two N shapes share one class: the type goes in
// without its set marking, and the last argument tells the class which of the two shapes it
// serves.
std::unique_ptr<TSourceSetOptions> TConvertSessionObjectFactory::NewSourceSetOptions(const TConvertTypeOptions& options)
{
    if (options.Is1To1())
        return std::make_unique<T1ItemSourceSetOptions>(this, options.SourceType);
    if (options.IsNTo1())
        return std::make_unique<TNItemSourceSetOptions>(this, StripSet(options.SourceType), QStringLiteral("SetTypeNTo1"));
    if (options.IsNToN())
        return std::make_unique<TNItemSourceSetOptions>(this, StripSet(options.SourceType), QStringLiteral("SetTypeNToN"));
    throw Exception(ShapeErrorText(QStringLiteral("NewSourceSetOptions"), options));
}

std::unique_ptr<TDestSetOptions> TConvertSessionObjectFactory::NewDestSetOptions(const TConvertTypeOptions& options)
{
    // An N-to-1 run still writes to a single destination, so it shares the 1-to-1 class and its
    // DestType is not stripped.
    if (options.Is1To1() || options.IsNTo1())
        return std::make_unique<T1ItemDestSetOptions>(this, options.DestType);
    if (options.IsNToN())
        return std::make_unique<TNItemDestSetOptions>(this, StripSet(options.DestType));
    throw Exception(ShapeErrorText(QStringLiteral("NewDestSetOptions"), options));
}

std::unique_ptr<TItemMapOptions> TConvertSessionObjectFactory::NewItemMapOptions(const TConvertTypeOptions& options)
{
    if (options.Is1To1())
        return std::make_unique<T1To1ItemMapOptions>();
    if (options.IsNTo1())
        return std::make_unique<TNTo1ItemMapOptions>();
    // The session's constructor makes both sets before it asks for the map, so an N-to-N type gets
    // this far and fails here; the sets are then released by their unique_ptrs.
    if (options.IsNToN()) {
        // The N-to-N map (TNToNItemMapOptions) needs the map parts of a product family that
        // registers N-to-N sessions; this factory has none.
        throw EAbstractError(AbstractErrorText());
    }
    throw Exception(ShapeErrorText(QStringLiteral("NewItemMapOptions"), options));
}

// --- wizard pages ----------------------------------------------------------------------------

QString TConvertSessionObjectFactory::WizardDlgClassName(const QString& itemType, const QString& dlgType)
{
    // Only the exact type "Table" gets the summary with a preview; a set of tables gets the simple
    // one, like the file types.
    if (dlgType == QLatin1String("Summary"))
        return itemType == QLatin1String("Table") ? QStringLiteral("TPreviewSummaryDlg") : QStringLiteral("TSimpleSummaryDlg");
    // The page for running depends on whether the type is a set, since a set has several items to
    // show.
    if (dlgType == QLatin1String("Convert"))
        return IsSetType(itemType) ? QStringLiteral("TOutputAllDlg") : QStringLiteral("TOutputDlg");
    throw Exception(QStringLiteral("Error ItemType/DlgType: ") + itemType + u'/' + dlgType);
}

std::unique_ptr<TObject> TConvertSessionObjectFactory::NewWizardDlg(const QString& itemType, const QString& dlgType)
{
    const QString className = WizardDlgClassName(itemType, dlgType);
    const auto creator = m_formClasses.constFind(className);
    // An empty creator is treated like a missing one, because calling an empty std::function would
    // raise an error that does not name the class.
    if (creator == m_formClasses.constEnd() || !*creator) {
        const QString text = QStringLiteral("Can not find class type: ") + className;
        TLog::Global()->Error(text);
        throw Exception(text);
    }
    // The creator returns a plain pointer, which is wrapped at once so that the caller owns the
    // page.
    return std::unique_ptr<TObject>((*creator)());
}
