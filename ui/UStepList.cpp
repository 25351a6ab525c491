/*
 * Paints captions with their comment lines from top to bottom, with a light rounded box behind the
 * current step. Changing the items or the index only requests a repaint; paintEvent measures and
 * places everything anew, so no positions are kept. Add the items before setting the index, which
 * is checked against the list as it stands.
 */
#include "ui/UStepList.h"

#include <QPainter>
#include <QPainterPath>

TStepList::TStepList(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("wimg1"));
    setFixedWidth(FixedWidth);
    setAutoFillBackground(false);
}

void TStepList::Clear()
{
    m_items.clear();
    m_index = -1;
    update();
}

void TStepList::AddItem(const QString& caption, const QStringList& comments)
{
    m_items.append({caption, comments});
    update();
}

void TStepList::SetItemIndex(int index)
{
    // With three items, 2 is kept, while 3 or -5 becomes -1.
    m_index = (index >= 0 && index < m_items.size()) ? index : -1;
    update();
}

QSize TStepList::sizeHint() const
{
    return QSize(FixedWidth, 300);
}

void TStepList::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A dark band, so the steps read as the wizard's map rather than as controls.
    QLinearGradient bg(0, 0, 0, height());
    bg.setColorAt(0, QColor(0x2c, 0x4a, 0x6e));
    bg.setColorAt(1, QColor(0x1b, 0x2f, 0x47));
    p.fillRect(rect(), bg);

    QFont captionFont = font();
    captionFont.setBold(true);
    QFont commentFont = font();
    // pointSizeF() is -1 for a font sized in pixels, hence the fixed fallback; a 10 point font
    // gives 9.
    commentFont.setPointSizeF(font().pointSizeF() > 0 ? font().pointSizeF() * 0.9 : 8);
    const QFontMetrics cm(captionFont), km(commentFont);
    const int margin = 8;
    const int textWidth = width() - 2 * margin - 4;
    int y = 12;
    for (int i = 0; i < m_items.size(); ++i) {
        const Item& item = m_items[i];
        // The height of 1000 only leaves room for wrapping; the result is the height really
        // needed.
        const QRect captionRect = cm.boundingRect(QRect(0, 0, textWidth, 1000), Qt::TextWordWrap, item.Caption);
        int h = captionRect.height();
        for (const QString& line : item.Comments)
            h += km.boundingRect(QRect(0, 0, textWidth, 1000), Qt::TextWordWrap, line).height();
        const QRect box(4, y - 4, width() - 8, h + 8);
        const bool current = i == m_index;
        if (current) {
            QPainterPath path;
            path.addRoundedRect(box, 5, 5);
            p.fillPath(path, QColor(0xff, 0xff, 0xff, 0xe8));
        }
        p.setPen(current ? QColor(0x1b, 0x2f, 0x47) : QColor(0xdd, 0xe6, 0xf0));
        p.setFont(captionFont);
        p.drawText(QRect(margin + 2, y, textWidth, captionRect.height()), Qt::TextWordWrap, item.Caption);
        int ly = y + captionRect.height();
        p.setFont(commentFont);
        p.setPen(current ? QColor(0x44, 0x55, 0x66) : QColor(0xa8, 0xb8, 0xc8));
        for (const QString& line : item.Comments) {
            const QRect r = km.boundingRect(QRect(0, 0, textWidth, 1000), Qt::TextWordWrap, line);
            p.drawText(QRect(margin + 2, ly, textWidth, r.height()), Qt::TextWordWrap, line);
            ly += r.height();
        }
        // The box ends 4 pixels below the text and the next one starts 4 above its own, which
        // leaves 6 pixels between boxes.
        y += h + 14;
    }
}
