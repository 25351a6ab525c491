/*
 * Registers the converter as the single application object and builds its factories and batch-file
 * creator in a second step, Create.
 */
#include "engine/app/UConvertApp.h"

#include "engine/cmdline/UBatchOptions.h"
#include "engine/session/UConvertSessionObjectFactory.h"
#include "foundation/URttiUtil.h"
#include "platform/Exceptions.h"

namespace {
bool g_datesAsIso = false;
}  // namespace

TConvertApp::TConvertApp(const QString& executablePath)
    : TApp(executablePath)
{
    // The refusal is an EAbort, which HandleException passes over silently; the existing instance
    // stays registered.
    if (s_instance)
        throw EAbort(QStringLiteral("Operation aborted"));
    s_instance = this;
}

// Kept apart from the constructor because it calls pure virtual methods of the descendant. The
// database factories must exist before the logon options are asked for.
void TConvertApp::Create()
{
    m_sessionFactory = CreateSessionObjectFactory();
    CreateDBFactories();
    SetSessionObjectFactory(m_sessionFactory.get());
    g_datesAsIso = ReadDatesAsIsoText();
    m_batchFileCreator = std::make_unique<TLogonBatchFileCreator>();
    m_batchFileCreator->SourceLogonOption = SourceLogonOption();
    m_batchFileCreator->DestLogonOption = DestLogonOption();
}

TConvertApp::~TConvertApp()
{
    if (SessionObjectFactory() == m_sessionFactory.get())
        SetSessionObjectFactory(nullptr);
    m_sessionFactory.reset();
    m_batchFileCreator.reset();
}

bool TConvertApp::DatesAsIsoText()
{
    return g_datesAsIso;
}

TConvertApp* ConvertApp()
{
    if (!TApp::Exists())
        throw Exception(QStringLiteral("TConvertApp not create."));
    return TRttiUtil::CastTo<TConvertApp>(TApp::Instance());
}
