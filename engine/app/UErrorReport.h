#pragma once
// What an error report sends, and its post: the form fields in their order, the facts about
// the system they hold, and the multipart/form-data POST of them. The report dialog
// (ui/service/UExceptionReportDlg.h) fills, shows and sends them; nothing here needs a window.
//
// Fields, in the order sent (a field whose value is empty is not sent):
//   app_name "Morvane"; os_version; app_version (the version and the architecture built
//   for); access_version and excel_version ("<version> (<platform>)", " (x86)" with no program
//   configured); info "Exception: " + message + CR LF CR LF + "System Info: " + the
//   application's system information; msg (the message); keyword (the hint's, when one was
//   found); screenshot (a file part: the JPEG); log (the debug log).
// The post: a field whose name contains "screenshot" (any case) is a file part under the
// file's own name with the type "mime/jpeg", "mime/gif" or "mime/png" as the path holds "jpg",
// "gif" or "png" (none otherwise); every other field is a text part, UTF-8 with charset
// UTF-8 and "8bit". 10 s to connect, 60 s in all. The reply is read as UTF-8.
#include "platform/HttpClient.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// name=value lines in the order first set; setting an empty value removes the line.
class TReportFields {
public:
    void Set(const QString& name, const QString& value);
    QString Value(const QString& name) const;
    QStringList Names() const;
    const QList<QPair<QString, QString>>& Items() const { return m_items; }

private:
    QList<QPair<QString, QString>> m_items;
};

// The facts about this system that a report carries.
struct TReportFacts {
    QString OSVersion;
    QString AppVersion, AppPlatform;
    QString AccessVersion, AccessPlatform;
    QString ExcelVersion, ExcelPlatform;
    QString SystemInfo;  // TApp::GetSystemInfo, or TApp::DefaultSystemInfo without an application

    static TReportFacts OfThisSystem();
};

// Sets app_name, os_version, app_version, access_version, excel_version, info and msg.
void FillReportFields(TReportFields& fields, const QString& message, const TReportFacts& facts);
// The form parts of the fields, in their order.
QList<THttpFormPart> ReportFormParts(const TReportFields& fields);

class TReportPost {
public:
    static constexpr int ConnectTimeoutMs = 10000;
    static constexpr int TimeoutMs = 60000;

    // Posts the fields to the address; the reply's body as UTF-8 into replyHtml. Progress, when
    // set, is asked while the post runs (false ends it). Raises nothing: the result says.
    static THttpResult Post(const QString& url, const TReportFields& fields, QString& replyHtml,
                            std::function<bool()> progress = {});
};
