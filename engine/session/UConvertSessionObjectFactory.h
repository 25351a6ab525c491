#pragma once
// The registry through which everything that depends on the kind of a conversion is made:
// which extension means which convert type, the file setting of each convert type, and per
// role the class that serves a source type or a destination type. Classes of roles are made
// from their qualified names "U" + name + ".T" + name through TRttiUtil, so a product is
// composed by registrations alone; the classes themselves are made known to TRttiUtil by
// explicit calls at start-up (the option models with the engine, the windows' packages,
// controllers and pages with the windows, which the engine does not link).
//
// A descendant registers in its constructor by calling Init().
#include "engine/options/UConvertTypeOptions.h"
#include "engine/options/UDestSetContainOptions.h"
#include "engine/options/UFileExportOptions.h"
#include "engine/options/UItemMapOptions.h"
#include "engine/options/USourceSetChoiceOptions.h"
#include "engine/session/UConvertSession.h"
#include "engine/session/USessionObjectFactory.h"
#include "engine/session/UTaskSession.h"
#include "platform/Exceptions.h"
#include "foundation/URttiUtil.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QStringList>
#include <functional>
#include <memory>

class TConvertSessionObjectFactory : public TSessionObjectFactory {
    MORVANE_OBJECT(TConvertSessionObjectFactory)
public:
    // Role names.
    static constexpr const char* SourceUIPackageRole = "SourceUIPackage";
    static constexpr const char* SourceOptionsRole = "SourceOptions";
    static constexpr const char* SourceControllerRole = "SourceController";
    static constexpr const char* SourceSetChoiceUIPackageRole = "SourceSetChoiceUIPackage";
    static constexpr const char* SourceSetChoiceOptionsRole = "SourceSetChoiceOptions";
    static constexpr const char* SourceSetChoiceControllerRole = "SourceSetChoiceController";
    static constexpr const char* DestUIPackageRole = "DestUIPackage";
    static constexpr const char* DestOptionsRole = "DestOptions";
    static constexpr const char* DestControllerRole = "DestController";
    static constexpr const char* FileExportUIPackageRole = "FileExportUIPackage";
    static constexpr const char* FileExportOptionsRole = "FileExportOptions";
    static constexpr const char* FileExportControllerRole = "FileExportController";
    static constexpr const char* DestSetContainUIPackageRole = "DestSetContainUIPackage";
    static constexpr const char* DestSetContainOptionsRole = "DestSetContainOptions";
    static constexpr const char* DestSetContainControllerRole = "DestSetContainController";

    // The creator of the run's executor, registered by the conversion code at start-up
    // (NewExecutor raises "Can not find class type: ..." without it). Returns the creator it
    // replaces.
    using TExecutorCreator = std::function<TSessionExecutor*(const QString& fileName)>;
    static TExecutorCreator RegisterExecutorCreator(TExecutorCreator creator);

    TConvertSessionObjectFactory();
    ~TConvertSessionObjectFactory() override;

    bool IsSessionFile(const QString& fileName) override;
    // Beyond the file itself: the settings section ("session file: <name> has no [Load]
    // section.") and a convert type this factory knows ("unknown ConvertType "Bogus" in
    // <name>"; a file without one takes its extension's).
    void CheckSessionFile(const QString& fileName) override;
    // A convert type of a registered extension or file setting.
    bool IsKnownConvertType(const QString& convertType) const;
    // The convert type stored in the file (else the one of its extension; "SelectFile" and
    // "SelectFileSet" destinations replaced by the file's unload type), then a new session
    // of that type loaded from the file.
    std::unique_ptr<TTaskSession> LoadSession(const QString& fileName) override;
    // A new TConvertSessionExecutor.
    TSessionExecutor* NewExecutor(const QString& fileName) override;
    // A new TLogConvertOutputer writing to logFile, its errors also to stderr.
    TOutputer* NewOutputer(const QString& sessionFile, const QString& logFile) override;

    virtual void RegisterExtensions() = 0;
    virtual void RegisterFileSettings() = 0;
    virtual void RegisterFormClasses() = 0;
    virtual void RegisterTypeClasses() = 0;
    // The class name of the wizard page for (item type, dialog type); the base knows the
    // summary and convert pages. Any other pair raises "Error ItemType/DlgType: " + item type
    // + "/" + dialog type.
    virtual QString WizardDlgClassName(const QString& itemType, const QString& dlgType);
    virtual bool ShowNullIfColumn() { return true; }

    // The wizard page for (item type, dialog type), made from the form classes registered
    // under its class name (RegisterFormClass, done by the windows at start-up); "Can not
    // find class type: " + the class name when none is registered. The caller owns it.
    std::unique_ptr<TObject> NewWizardDlg(const QString& itemType, const QString& dlgType);

    // Registrations.
    void RegisterExtension(const QString& extension, const QString& convertType);
    void RegisterFileSetting(const QString& convertType, const TSessionFileSetting& setting);
    void RegisterFormClass(const QString& className, std::function<TObject*()> creator);
    // A second registration of a type for the same role replaces the first.
    void RegisterSourceTypeClass(const QString& type, const QString& role, const QString& className);
    void RegisterDestTypeClass(const QString& type, const QString& role, const QString& className);

    // Look-ups.
    // The convert type of an extension with its point, compared without case; empty when none.
    QString ConvertTypeOfExtension(const QString& extension) const;
    // The registered setting; an empty one (no recent list, section "Convert") for others.
    TSessionFileSetting GetFileSetting(const QString& convertType) const;
    QStringList Extensions() const;
    // The class name registered for the type and role; "Csv" and "Tsv" are looked up as "Txt".
    QString GetSourceTypeClass(const QString& type, const QString& role) const;
    QString GetDestTypeClass(const QString& type, const QString& role) const;
    static QString QualifiedClassName(const QString& name) { return u'U' + name + QStringLiteral(".T") + name; }
    // True for "Txt", "Csv", "Tsv", "Excel", "Xml", "Json" (with case).
    static bool IsFileType(const QString& type);
    static QString OriginName(const QString& type) { return type + QStringLiteral("_Origin"); }
    QString ItemsWord(const QString& setType) const;

    // Role creators of the engine's models.
    std::unique_ptr<TSourceOptions> NewSourceOptions(const QString& sourceType);
    std::unique_ptr<TSourceSetChoiceOptions> NewSourceSetChoiceOptions(const QString& sourceType);
    // The registered name "FileDestOptions" makes a TFileDestOptions for the type.
    std::unique_ptr<TDestOptions> NewDestOptions(const QString& destType);
    // The registered name "FolderContainOptions" makes a TFolderContainOptions for the type.
    std::unique_ptr<TDestSetContainOptions> NewDestSetContainOptions(const QString& destType);
    std::unique_ptr<TFileExportOptions> NewFileExportOptions(const QString& destType);
    // Any role object by its registered class name, cast to Base ("Cast Error: TObject to
    // <Base>, Real type: <class>"): the windows' packages and controllers. A name with a
    // typed creator (RegisterTypedClass) is made by it with the type; any other through
    // TRttiUtil by its qualified name.
    template <class Base>
    std::unique_ptr<Base> NewSourceRole(const QString& type, const QString& role)
    {
        return TRttiUtil::CastTo<Base>(NewRoleObject(GetSourceTypeClass(type, role), type));
    }
    template <class Base>
    std::unique_ptr<Base> NewDestRole(const QString& type, const QString& role)
    {
        return TRttiUtil::CastTo<Base>(NewRoleObject(GetDestTypeClass(type, role), type));
    }
    // The generic role names serve any type and are made with it: "FileDestController"
    // registered for "Txt" makes a file destination's controller for "Txt", and
    // "ShowDataSourceController" one that shows the page of "<type>_Origin". The windows
    // register their creators at start-up, beside their classes; process-wide, like the
    // classes of TRttiUtil. A second registration of a name replaces the first.
    using TTypedCreator = std::function<TObject*(TConvertSessionObjectFactory& factory, const QString& type)>;
    static void RegisterTypedClass(const QString& className, TTypedCreator creator);
    std::unique_ptr<TObject> NewRoleObject(const QString& className, const QString& type);

    // Shape creators: 1-to-1, N-to-1 or N-to-N by the convert type; any other shape raises
    // "TConvertSessionObjectFactory.<operation> Error ConvertTypeOptions: " + FormatText.
    std::unique_ptr<TSourceSetOptions> NewSourceSetOptions(const TConvertTypeOptions& options);
    std::unique_ptr<TDestSetOptions> NewDestSetOptions(const TConvertTypeOptions& options);
    std::unique_ptr<TItemMapOptions> NewItemMapOptions(const TConvertTypeOptions& options);
    // The text of a shape error of the operation.
    static QString ShapeErrorText(const QString& operation, const TConvertTypeOptions& options);

    // A new session of the convert type with the file setting of its type.
    std::unique_ptr<TConvertSession> NewSession(std::unique_ptr<TConvertTypeOptions> options);

protected:
    // Registers everything (extensions, file settings, form classes, role classes), in this
    // order; called by the descendant's constructor.
    void Init();

private:
    using TTypeClassList = QList<QPair<QString, QString>>;  // type, class name
    static QString lookup(const QHash<QString, TTypeClassList>& roles, const QString& type, const QString& role,
                          const QString& side);
    static void store(QHash<QString, TTypeClassList>& roles, const QString& type, const QString& role,
                      const QString& className);

    QList<QPair<QString, QString>> m_extensions;  // ".xlf" -> "ExcelToTable"
    QHash<QString, TSessionFileSetting> m_fileSettings;
    QHash<QString, std::function<TObject*()>> m_formClasses;
    QHash<QString, TTypeClassList> m_sourceRoles;
    QHash<QString, TTypeClassList> m_destRoles;
};

// The process-wide factory, published by the application object.
TConvertSessionObjectFactory* SessionObjectFactory();
void SetSessionObjectFactory(TConvertSessionObjectFactory* factory);
