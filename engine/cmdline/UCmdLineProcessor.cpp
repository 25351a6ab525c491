#include "engine/cmdline/UCmdLineProcessor.h"

#include <QByteArray>
#include <QFileInfo>

#include <cstdio>
#include <exception>

void TStdErrLogAppender::Append(const QString& text)
{
    QByteArray line = text.toUtf8();
    line.append('\n');
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

TCmdLineProcessor::TCmdLineProcessor()
    : m_logger(TLog::GetLogger(QStringLiteral("cmdline")))
{
}

TCmdLineProcessor::~TCmdLineProcessor()
{
    if (m_fileAppender)
        m_logger->RemoveAppender(m_fileAppender.get());
    if (m_stderrAppender)
        m_logger->RemoveAppender(m_stderrAppender.get());
}

void TCmdLineProcessor::SplitParam(const QString& param, QString& name, QString& value)
{
    const qsizetype eq = param.indexOf(u'=');
    if (eq < 0) {
        name.clear();
        value.clear();
        return;
    }
    name = param.left(eq);
    value = param.mid(eq + 1);
}

QString TCmdLineProcessor::ParamValue(const QString& name) const
{
    QString n, v;
    for (const QString& p : m_params) {
        SplitParam(p, n, v);
        if (!n.isEmpty() && n.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    }
    return QString();
}

bool TCmdLineProcessor::HasParam(const QString& name) const
{
    QString n, v;
    for (const QString& p : m_params) {
        SplitParam(p, n, v);
        if (!n.isEmpty() && n.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void TCmdLineProcessor::ReportOutcome(TCmdLineOutcome outcome)
{
    if (int(outcome) > int(m_outcome))
        m_outcome = outcome;
}

bool TCmdLineProcessor::SameFile(const QString& a, const QString& b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    const QFileInfo fa(a), fb(b);
    const QString ca = fa.exists() ? fa.canonicalFilePath() : fa.absoluteFilePath();
    const QString cb = fb.exists() ? fb.canonicalFilePath() : fb.absoluteFilePath();
    return ca == cb;
}

bool TCmdLineProcessor::ReadParams()
{
    if (m_arguments.isEmpty())
        return false;
    m_params = m_arguments;
    m_logFileName = TrimmedParamValue(QStringLiteral("logfile"));
    m_stderrAppender = std::make_unique<TStdErrLogAppender>();
    m_stderrAppender->SetErrorLevel();
    m_logger->AddAppender(m_stderrAppender.get());
    for (const QString& file : ProtectedFiles()) {
        if (SameFile(m_logFileName, file)) {
            m_logger->Error(QStringLiteral("log file: ") + m_logFileName +
                            QStringLiteral(" is a file the run reads; choose another log file."));
            return false;
        }
    }
    m_fileAppender = std::make_unique<TFileLogAppender>(m_logFileName);
    m_fileAppender->SetInfoLevel();
    m_logger->AddAppender(m_fileAppender.get());
    return true;
}

bool TCmdLineProcessor::Run()
{
    if (!CanRun())
        return false;
    if (!ReadParams()) {
        ReportOutcome(TCmdLineOutcome::Failed);
        return false;
    }
    try {
        const bool ok = Process();
        if (!ok)
            ReportOutcome(TCmdLineOutcome::Failed);
        return ok;
    } catch (const std::exception& e) {
        m_logger->Error(QString::fromUtf8(e.what()));
    } catch (...) {
        m_logger->Error(QStringLiteral("Unknown exception"));
    }
    ReportOutcome(TCmdLineOutcome::Failed);
    return false;
}
