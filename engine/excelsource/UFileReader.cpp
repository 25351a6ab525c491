#include "engine/excelsource/UFileReader.h"

#include "foundation/UDebugHelper.h"
#include "foundation/UFileUtil.h"
#include "foundation/ULog.h"
#include "foundation/UTextFilePreview.h"
#include "foundation/UTxtFileLineCounter.h"
#include "platform/Exceptions.h"

#include <QFileInfo>

void TFileReader::SetFileName(const QString& fileName)
{
    const QFileInfo info(fileName);
    if (!info.exists() || info.isDir())
        throw Exception(QStringLiteral("Can not find file: ") + fileName);
    // A pipe or a device has no size to judge it by, and its bytes can be read once only (or
    // never, when nothing writes them): what it holds is no file to read as a workbook.
    if (!info.isFile())
        throw Exception(QStringLiteral("Not a regular file: %1 (a workbook is read from a file, not from a pipe, device or socket)")
                            .arg(fileName));
    if (info.size() == 0)
        throw Exception(QStringLiteral("The file is empty: ") + fileName);
    FileName = fileName;
}

QString TFileReader::GetBadFileName()
{
    // The extension is the text from the name's last point on (the folder part aside).
    const int slash = std::max(FileName.lastIndexOf(QLatin1Char('/')), FileName.lastIndexOf(QLatin1Char('\\')));
    const int dot = FileName.lastIndexOf(QLatin1Char('.'));
    const bool hasExt = dot > slash;
    const QString ext = hasExt ? FileName.mid(dot) : QString();
    const QString base = hasExt ? FileName.left(dot) : FileName;
    const bool csv = ext == QLatin1String(".txt") || ext == QLatin1String(".xls") || ext == QLatin1String(".xlsx");
    return base + QStringLiteral("_bad") + (csv ? QStringLiteral(".csv") : QStringLiteral(".txt"));
}

QString TFileReader::SampleText()
{
    return GetFilePreviewText(FileName);
}

QString TFileReader::LineCountText()
{
    return QString::number(GetFileLineCount(FileName)) + QStringLiteral(" lines");
}

void TFileReader::LogFileInfo()
{
    if (FileName.isEmpty() || TDebugHelper::HasMark(FileName))
        return;
    TDebugHelper::AddMark(FileName);
    TLogger* log = TLog::Global();
    log->Debug(FileName);
    try {
        log->Debug(FormatFileSizeText(FileName));
    } catch (const Exception& e) {
        log->Debug(e.message());
    }
    log->Debug(LineCountText());
    log->Debug(SampleText());
}
