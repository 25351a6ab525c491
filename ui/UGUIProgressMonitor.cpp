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

// A label that wraps breaks in the gaps between its parts ("    "), never inside a short caption with
// its value such as "Remaining: 00:00:47" or "Total Records: 6": their blanks are shown as no-break
// spaces. A long part (a path with its sheet) keeps its blanks, only the one after the colon held.
QString shownText(const QString& text)
{
    constexpr int kShortPart = 40;
    static const QString gap = QStringLiteral("  ");
    QString shown;
    shown.reserve(text.size());
    int i = 0;
    while (i < text.size()) {
        int end = text.indexOf(gap, i);
        if (end < 0)
            end = int(text.size());
        QString part = text.mid(i, end - i);
        if (part.contains(QStringLiteral(": "))) {
            if (part.size() <= kShortPart)
                part.replace(u' ', QChar(0x00A0));
            else
                part.replace(QStringLiteral(": "), QStringLiteral(":\u00A0"));
        }
        shown += part;
        i = end;
        while (i < text.size() && text.at(i) == u' ')
            shown += text.at(i++);
    }
    return shown;
}

void showText(QLabel* label, const QString& text)
{
    if (!label)
        return;
    label->setText(shownText(text));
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
        return;  // the bar stays busy: how far along the work is is not known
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

void TGUIProgressMonitor::Show(qint64 position, const QString& note)
{
    Position(position);
    ShowPercent(position);
    showText(m_message, WaitingText(position, m_total, UnitWord, CurrentTickMs() - StartTick, note));
}

void TGUIProgressMonitor::EndWork(qint64 position)
{
    if (m_totalUnknown) {
        // Full at the end; the range first: a bar whose value falls outside a new range empties.
        SetMaximum(std::max<qint64>(position, 1));
        if (m_bar)
            m_bar->setValue(m_bar->maximum());
    } else {
        Position(position);
    }
    ShowPercent(position);
}

void TGUIProgressMonitor::Reset()
{
    // Empty, and no longer busy after work of unknown length.
    m_totalUnknown = false;
    if (m_bar && m_bar->maximum() <= m_bar->minimum())
        SetMaximum(1);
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
    if (m_message)  // the tip holds the message as written, the label as shown
        SetMessage(m_message->toolTip() + QStringLiteral("    ") + text);
}
