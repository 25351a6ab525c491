#include "ui/UProgressBatchOutputer.h"

#include "engine/convert/UConvertStatus.h"

void TProgressBatchOutputer::SetControls(QProgressBar* bar, QLabel* message, QLabel* notify, QLabel* percent,
                                         const QString& unitWord)
{
    m_monitor.SetControls(bar, message, notify, percent);
    m_monitor.UnitWord = unitWord;
    m_monitor.SetStep(1);
}

void TProgressBatchOutputer::SelectItem(const QString& itemName)
{
    m_itemName = itemName;
    m_destName.clear();
    m_recordCount = 0;
}

void TProgressBatchOutputer::SetStatus(const QString& statusWord)
{
    if (statusWord != QLatin1String("Failed"))
        ++m_notFailed;
    Update();
}

void TProgressBatchOutputer::SetRecordCount(int count)
{
    m_recordCount = count;
    Update();
}

void TProgressBatchOutputer::SetDestName(const QString& text)
{
    m_destName = text;
    Update();
}

void TProgressBatchOutputer::Update()
{
    if (!m_itemName.isEmpty() && !m_destName.isEmpty())
        m_monitor.Work(m_notFailed);
}

void TProgressBatchOutputer::Clear()
{
    m_monitor.Reset();
    m_monitor.StartTick = CurrentTickMs();
    m_itemName.clear();
    m_destName.clear();
    m_recordCount = 0;
    m_notFailed = 0;
    m_itemCount = 0;
}

void TProgressBatchOutputer::SetItemCount(int count)
{
    m_monitor.BeginWork(count);
    m_itemCount = count;
}

void TProgressBatchOutputer::Finish(qint64 totalRecords)
{
    m_monitor.AppendMessage(QStringLiteral("Total Records: ") + QString::number(totalRecords));
}

void TProgressBatchOutputer::Message(const QString& text)
{
    m_monitor.SetNotify(text);
}
