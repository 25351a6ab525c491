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
// No wizard of this program asks for an N-to-N session. Its destination area and set are
// made for the destination type without "Set" (TNItemDestSetUIPackage, TNItemDestSetController
// over the type's "DestSetContain..." roles); its item map (TNToNItemMapController) needs the
// three item-map parts below, which this program does not have, so making it raises
// EAbstractError "Abstract Error". Its column map, TNullFieldMapController, is made by its
// qualified name through TRttiUtil (registered with the window classes). A convert
// type of no known shape raises "TConvertSessionObjectFactory.<creator> Error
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
class TDestItemController;
class TDestSetController;
class TExecuteController;
class TFieldMapController;
class TItemGridController;
class TItemMapController;
class TPreviewController;
class TSourceItemController;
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
    // The parts of an N-to-N item map (UNToNItemMapController.h): the source items' by the
    // source type, the item grid's and the destination items' by the destination type (both
    // without "Set"). A family that registers N-to-N sessions supplies them; this program has
    // none: each raises EAbstractError "Abstract Error".
    virtual std::unique_ptr<TSourceItemController> NewSourceItemController(const QString& sourceType);
    virtual std::unique_ptr<TItemGridController> NewItemGridController(const QString& destType);
    virtual std::unique_ptr<TDestItemController> NewDestItemController(const QString& destType);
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
