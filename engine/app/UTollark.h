#pragma once
// The converter family of workbooks into a database: no source database, the destination
// database of the product, the family's session object factory, the window run and the
// "Options" dialog. The engine names no widget: the windows install the window run
// (SetGUIRunner) and the creator of the options dialog (SetOptionsDialogCreator).
#include "engine/app/UDBConvertApp.h"

#include <functional>
#include <memory>

// A dialog the windows make for the engine's callers: shown modally, then freed.
class TModalDialog {
public:
    virtual ~TModalDialog() = default;
    // True when it closed with OK.
    virtual bool ShowModal() = 0;
};

class TTollark : public TDBConvertApp {
    MORVANE_OBJECT(TTollark)
public:
    // The window run, installed by the windows when they are linked. Without one the program
    // says on stderr that it has no window and ends with exit status 2.
    using TGUIRunner = std::function<int(TTollark& app)>;
    static void SetGUIRunner(TGUIRunner runner);

    // The "Options" dialog (default field type of new tables); the caller shows and frees it.
    // Raises Exception "No options dialog in this build." when the windows installed none.
    using TOptionsDialogCreator = std::function<std::unique_ptr<TModalDialog>()>;
    static void SetOptionsDialogCreator(TOptionsDialogCreator creator);
    static std::unique_ptr<TModalDialog> NewOptionsDialog();

    void RunGUI() override;

protected:
    explicit TTollark(const QString& executablePath) : TDBConvertApp(executablePath) {}
    void InitSourceDBType(const QString&) override { m_sourceKind.clear(); }
    QString SourceDBShortName() const override { return QString(); }
    QString DestDBShortName() const override { return QStringLiteral("PG"); }
    std::unique_ptr<TConvertSessionObjectFactory> CreateSessionObjectFactory() override;
};
