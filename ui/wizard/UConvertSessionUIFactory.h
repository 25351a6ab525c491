#pragma once
// The window half of the session object factory: every part of the wizards that depends on
// the shape of a session (one workbook into one table, a folder into one table, items into
// tables of their own) and is a window class. The engine's factory (SessionObjectFactory())
// keeps the role registry; the roles of the source and destination types ("SourceUIPackage",
// "SourceController", "DestUIPackage", "DestController") are made from it by class name.
//
// | creator                 | 1-to-1                       | N-to-1                         | N-to-N                  |
// |-------------------------|------------------------------|--------------------------------|-------------------------|
// | NewSourceAreaUIPackage  | source type's package (role) | TNItemSourceSetUIPackage       | same                    |
// | NewDestAreaUIPackage    | destination type's (role)    | same                           | TNItemDestSetUIPackage  |
// | NewSourceSetController  | T1ItemSourceSetController    | TNItemSourceSetController      | same                    |
// | NewDestSetController    | T1ItemDestSetController      | same                           | TNItemDestSetController |
// | NewExecuteUIPackage     | TConvertExecuteUIPackage     | TNItemConvertExecuteUIPackage  | same                    |
// | NewExcuteController     | TConvertSessionExecuteController | TNItemConvertSessionExecuteController | same     |
// | NewItemMapUIPackage     | TNullItemMapUIPackage        | same                           | TItemMapUIPackage       |
// | NewItemMapController    | TNullItemMapController       | same                           | TNToNItemMapController  |
// | NewConvertUIPackage     | TXTo1UIPackage               | same                           | TBatchConvertUIPackage  |
// | NewViewConfiguration    | TXTo1ConvertSessionViewConfiguration | same                   | TConvertSessionViewConfiguration |
//
// By destination type: NewFieldMapUIPackage (TFieldMapUIPackage), NewFieldMapController
// ("Table": TTableFieldMapController; N-to-N: TNullFieldMapController), NewPreviewUIPackage
// ("Table": TGridPreviewUIPackage, else an empty TPartUIPackage), NewPreviewController
// ("Table": TGridPreviewController, else TNullPreviewController). Always: NewRowsSelectController
// (TConvertRowsSelectController) and NewMiscController (TConvertMiscController).
//
// NewViewConfiguration gives the configuration the save-and-load agent of the installed session
// manager (UConvertSessionSaveLoadAgent.h); without a manager it has none.
//
// The N-to-N parts, which this program never builds, are made by their qualified names
// through TRttiUtil ("U<Name>.T<Name>"): nothing registers them, so "Can not find class
// type: <name>" names the one asked for. A convert type of no known shape raises "TConvertSessionObjectFactory.<creator> Error
// ConvertTypeOptions: <FormatText>" (NewItemMapController gives null instead).
//
// Every creator is virtual: a test installs a descendant that makes stand-ins for parts under
// test (TScopedSessionUIFactory); windows reach the installed one through SessionUIFactory().
#include "ui/wizard/UConvertExecuteUIPackage.h"
#include "ui/wizard/UItemMapUIPackage.h"

#include <memory>

class TConvertSession;
class TConvertSessionObjectFactory;
class TConvertSessionViewConfiguration;
class TConvertTypeOptions;
class TConvertUIPackage;
class TDataConvertController;
class TDestSetController;
class TExecuteController;
class TFieldMapController;
class TItemMapController;
class TPreviewController;
class TSourceSetController;

class TConvertSessionUIFactory {
public:
    virtual ~TConvertSessionUIFactory() = default;

    // The published session object factory; raises "No session object factory is published."
    static TConvertSessionObjectFactory& Engine();

    virtual std::unique_ptr<TPartUIPackage> NewSourceAreaUIPackage(const TConvertTypeOptions& options);
    virtual std::unique_ptr<TPartUIPackage> NewDestAreaUIPackage(const TConvertTypeOptions& options);
    virtual std::unique_ptr<TSourceSetController> NewSourceSetController(const TConvertTypeOptions& options);
    virtual std::unique_ptr<TDestSetController> NewDestSetController(const TConvertTypeOptions& options);
    virtual std::unique_ptr<TConvertExecuteUIPackage> NewExecuteUIPackage(const TConvertTypeOptions& options);
    virtual std::unique_ptr<TExecuteController> NewExcuteController(const TConvertTypeOptions& options);
    virtual std::unique_ptr<TItemMapUIPackage> NewItemMapUIPackage(const TConvertTypeOptions& options);
    virtual std::unique_ptr<TItemMapController> NewItemMapController(const TConvertTypeOptions& options);
    virtual std::unique_ptr<TConvertUIPackage> NewConvertUIPackage(TConvertTypeOptions* options);
    // Made and built (TConvertSessionViewConfiguration::Build).
    virtual std::unique_ptr<TConvertSessionViewConfiguration> NewViewConfiguration(TConvertSession* session,
                                                                                   TConvertUIPackage* package);
    virtual std::unique_ptr<TPartUIPackage> NewFieldMapUIPackage(const TConvertTypeOptions& options);
    virtual std::unique_ptr<TFieldMapController> NewFieldMapController(const TConvertTypeOptions& options);
    virtual std::unique_ptr<TPartUIPackage> NewPreviewUIPackage(const TConvertTypeOptions& options);
    virtual std::unique_ptr<TPreviewController> NewPreviewController(const TConvertTypeOptions& options);
    virtual std::unique_ptr<TDataConvertController> NewRowsSelectController();
    virtual std::unique_ptr<TDataConvertController> NewMiscController();
};

// The installed UI factory: the default one unless a test installed another.
TConvertSessionUIFactory& SessionUIFactory();

// Installs a UI factory for its lifetime, then puts the previous one back.
class TScopedSessionUIFactory {
public:
    explicit TScopedSessionUIFactory(TConvertSessionUIFactory* factory);
    ~TScopedSessionUIFactory();
    TScopedSessionUIFactory(const TScopedSessionUIFactory&) = delete;
    TScopedSessionUIFactory& operator=(const TScopedSessionUIFactory&) = delete;

private:
    TConvertSessionUIFactory* m_previous;
};
