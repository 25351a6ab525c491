#include "ui/UGUIProgressMonitor.h"

#include "engine/convert/UConvertStatus.h"

#include <QLabel>
#include <QProgressBar>

#include <algorithm>
#include <limits>

namespace {

// A bar counts in int: totals beyond it (the bytes of a large file) are shown in proportion.
qint64 barScale(qint64 maximum)
{
    const qint64 limit = std::numeric_limits<int>::max();
    return maximum > limit ? maximum / limit + 1 : 1;
}

void showText(QLabel* label, const QString& text)
{
    if (!label)
        return;
    label->setText(text);
    label->setToolTip(text);
}

}  // namespace

void TGUIProgressMonitor::SetControls(QProgressBar* bar, QLabel* message, QLabel* notify, QLabel* percent)
{
    m_bar = bar;
    m_message = message;
    m_notify = notify;
    m_percent = percent;
    if (m_notify) {
        QPalette p = m_notify->palette();
        p.setColor(QPalette::WindowText, Qt::blue);
        m_notify->setPalette(p);
    }
    UnitWord = QStringLiteral("records");
    Reset();
}

void TGUIProgressMonitor::BeginWork(qint64 total)
{
    m_totalUnknown = total == -1;
    m_total = total;
    SetMaximum(m_totalUnknown ? 0 : std::max<qint64>(total, 0));
}

void TGUIProgressMonitor::SetMaximum(qint64 maximum)
{
    m_scale = barScale(maximum);
    if (m_bar) {
        m_bar->setMinimum(0);
        m_bar->setMaximum(int(maximum / m_scale));
    }
}

void TGUIProgressMonitor::Position(qint64 position)
{
    if (m_totalUnknown)
        SetMaximum(position + 1);
    if (m_bar)
        m_bar->setValue(int(std::clamp<qint64>(position / m_scale, 0, m_bar->maximum())));
}

void TGUIProgressMonitor::ShowPercent(qint64 position)
{
    if (m_total > 0 && m_percent)
        m_percent->setText(PercentText(position, m_total));
}

void TGUIProgressMonitor::Work(qint64 position)
{
    if (Step == 0)
        Step = 1;
    if (position % Step != 0)
        return;
    Position(position);
    ShowPercent(position);
    showText(m_message, WorkText(position, m_total, UnitWord, CurrentTickMs() - StartTick));
}

void TGUIProgressMonitor::EndWork(qint64 position)
{
    if (m_totalUnknown) {
        SetMaximum(position);  // the range first: a bar whose value falls outside a new range empties
        if (m_bar)
            m_bar->setValue(m_bar->maximum());
    } else {
        Position(position);
    }
    ShowPercent(position);
}

void TGUIProgressMonitor::Reset()
{
    if (m_bar)
        m_bar->setValue(0);
    showText(m_message, QString());
    showText(m_percent, QString());
    showText(m_notify, QString());
}

void TGUIProgressMonitor::SetNotify(const QString& text)
{
    showText(m_notify, text);
}

void TGUIProgressMonitor::SetMessage(const QString& text)
{
    showText(m_message, text);
}

void TGUIProgressMonitor::AppendMessage(const QString& text)
{
    if (m_message)
        SetMessage(m_message->text() + QStringLiteral("    ") + text);
}
