#pragma once
// The converter family of workbooks into a database: no source database, the destination
// database of the product, the family's session object factory and the window run.
#include "engine/app/UDBConvertApp.h"

#include <functional>

class TTollark : public TDBConvertApp {
    MORVANE_OBJECT(TTollark)
public:
    // The window run, installed by the windows when they are linked. Without one the program
    // says on stderr that it has no window and ends with exit status 2.
    using TGUIRunner = std::function<int(TTollark& app)>;
    static void SetGUIRunner(TGUIRunner runner);

    void RunGUI() override;

protected:
    explicit TTollark(const QString& executablePath) : TDBConvertApp(executablePath) {}
    void InitSourceDBType(const QString&) override { m_sourceKind.clear(); }
    QString SourceDBShortName() const override { return QString(); }
    QString DestDBShortName() const override { return QStringLiteral("PG"); }
    std::unique_ptr<TConvertSessionObjectFactory> CreateSessionObjectFactory() override;
};
