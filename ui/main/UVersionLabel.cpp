#include "ui/main/UVersionLabel.h"

#include "foundation/UVersionUtil.h"

#include <QCoreApplication>

TVersionLabel::TVersionLabel(QWidget* parent) : QLabel(parent), m_mask(DefaultMask()) {}

void TVersionLabel::SetFileName(const QString& fileName)
{
    if (fileName.compare(m_fileName, Qt::CaseInsensitive) == 0)
        return;
    m_fileName = QCoreApplication::applicationFilePath();
    UpdateCaption();
}

void TVersionLabel::SetMask(const QString& mask)
{
    if (mask == m_mask)
        return;
    m_mask = mask;
    UpdateCaption();
}

void TVersionLabel::UpdateCaption()
{
    setText(FormatCaption(m_mask, GetFileVersionText(m_fileName)));
}

QString TVersionLabel::FormatCaption(const QString& mask, const QString& versionText)
{
    // A version of fewer than four parts gets "x" for the missing ones at its end (cut as it
    // stands, "1.2" would read as part 1 and part 4).
    QString version = versionText;
    for (qsizetype dots = version.count(u'.'); dots < 3; ++dots)
        version += QStringLiteral(".x");
    QString parts[4];
    SplitVersion(version, parts[0], parts[1], parts[2], parts[3]);
    // Each "%s" in turn takes the next part; the parts themselves are never scanned again.
    QString out;
    int next = 0;
    for (qsizetype i = 0; i < mask.size(); ++i) {
        if (mask[i] == u'%' && i + 1 < mask.size() && mask[i + 1] == u's' && next < 4) {
            out += parts[next++];
            ++i;
        } else {
            out += mask[i];
        }
    }
    return out;
}
