/*
 * Collects the data of an error report and posts it as a multipart form. System facts are read
 * into a plain struct first, FillReportFields turns them and the message into named fields, and
 * ReportFormParts maps those to form parts when Post sends them. Field order is kept from the
 * first Set to the sent request.
 */
#include "engine/app/UErrorReport.h"

#include "engine/app/UApp.h"
#include "foundation/USystemUtil.h"

// Names stay unique because a match is replaced in place and ends the search. A replaced field
// keeps its position, while one removed by an empty value and set again later moves to the end.
void TReportFields::Set(const QString& name, const QString& value)
{
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (m_items[i].first != name)
            continue;
        if (value.isEmpty())
            m_items.removeAt(i);
        else
            m_items[i].second = value;
        return;
    }
    if (!value.isEmpty())
        m_items.append({name, value});
}

QString TReportFields::Value(const QString& name) const
{
    for (const auto& [key, value] : m_items)
        if (key == name)
            return value;
    // A missing name gives the same empty text as a removed one, so callers need no separate
    // check.
    return QString();
}

QStringList TReportFields::Names() const
{
    QStringList names;
    for (const auto& item : m_items)
        names << item.first;
    return names;
}

TReportFacts TReportFacts::OfThisSystem()
{
    TReportFacts f;
    f.OSVersion = GetOSVersionText();
    f.AppVersion = GetAppVersionText();
    f.AppPlatform = GetAppPlatform();
    f.AccessVersion = GetAccessVersion();
    f.AccessPlatform = GetAccessPlatform();
    f.ExcelVersion = GetExcelVersion();
    f.ExcelPlatform = GetExcelPlatform();
    // A report can be made before the application object exists, so the instance is asked only
    // when there is one.
    f.SystemInfo = TApp::Exists() ? TApp::Instance()->GetSystemInfo() : TApp::DefaultSystemInfo();
    return f;
}

void FillReportFields(TReportFields& fields, const QString& message, const TReportFacts& facts)
{
    fields.Set(QStringLiteral("app_name"), QStringLiteral("Morvane"));
    fields.Set(QStringLiteral("os_version"), facts.OSVersion);
    fields.Set(QStringLiteral("app_version"), facts.AppVersion);
    // The brackets make this text non-empty even without a version, so Set keeps the field: an
    // empty version with x86 gives " (x86)".
    fields.Set(QStringLiteral("access_version"), QStringLiteral("%1 (%2)").arg(facts.AccessVersion, facts.AccessPlatform));
    fields.Set(QStringLiteral("excel_version"), QStringLiteral("%1 (%2)").arg(facts.ExcelVersion, facts.ExcelPlatform));
    // Joined with + rather than arg, so a "%1" inside the message stays as it is.
    fields.Set(QStringLiteral("info"), QStringLiteral("Exception: ") + message + QStringLiteral("\r\n\r\nSystem Info: ") +
                                           facts.SystemInfo);
    fields.Set(QStringLiteral("msg"), message);
}

QList<THttpFormPart> ReportFormParts(const TReportFields& fields)
{
    QList<THttpFormPart> parts;
    for (const auto& [name, value] : fields.Items()) {
        // The field name alone decides between a file part and a text part; for a file part the
        // value is the path.
        if (!name.toLower().contains(QLatin1String("screenshot"))) {
            parts << THttpFormPart::Text(name, value);
            continue;
        }
        const QString path = value.toLower();
        QByteArray type;
        // The first match anywhere in the lower-cased path wins, folders included: "/png/shot.jpg"
        // gets the jpeg type. With no match the type stays empty.
        if (path.contains(QLatin1String("jpg")))
            type = "mime/jpeg";
        else if (path.contains(QLatin1String("gif")))
            type = "mime/gif";
        else if (path.contains(QLatin1String("png")))
            type = "mime/png";
        parts << THttpFormPart::File(name, value, type);
    }
    return parts;
}

THttpResult TReportPost::Post(const QString& url, const TReportFields& fields, QString& replyHtml,
                              std::function<bool()> progress)
{
    THttpClient client;
    client.ConnectTimeoutMs = ConnectTimeoutMs;
    client.TimeoutMs = TimeoutMs;
    client.Progress = std::move(progress);
    QByteArray reply;
    // The fields are turned into parts here, so later changes to them do not affect the request.
    const THttpResult result = client.PostForm(url, ReportFormParts(fields), reply);
    replyHtml = QString::fromUtf8(reply);
    return result;
}
