#pragma once
// Fetches a URL into a file over HTTP or HTTPS through the program's HTTP client
// (platform/HttpClient.h): redirects followed, TLS certificates verified, an HTTP error status
// is a failure, a connection that takes over 30 s or a transfer slower than 1 byte/s for a
// minute is given up, progress through a progress monitor, and a stop that aborts the
// transfer and closes its connection. The body goes into a temporary file beside
// the target, which replaces the target only when the whole body arrived: a failed or stopped
// download leaves an existing file as it was.
#include "platform/Object.h"

#include <QString>

#include <functional>

class TProgressMonitor;

class TFileDownloader : public TObject {
    MORVANE_OBJECT(TFileDownloader)
public:
    TFileDownloader() = default;

    void SetProgressMonitor(TProgressMonitor* monitor) { Monitor = monitor; }  // not owned
    // Downloads the URL into the file. Returns the path written: the file itself, or, when
    // the file is named ".xls" but the body is an .xlsx package, the same name with ".xlsx"
    // (the workbook reader takes ".xls" names for the binary format). Raises on failure
    // (message of the transfer) and on a stop ("Download Stopped.").
    QString Download(const QString& url, const QString& fileName);
    // Ends the running transfer at its next progress report.
    void Stop() { Stopped = true; }
    bool IsStopped() const { return Stopped; }

    // Lets pending events run after each received block (the window's message loop).
    std::function<void()> ProcessMessages;

    // Bytes of the body when the reply said (no chunked transfer and a length above 0); -1.
    qint64 ContentLength() const { return m_contentLength; }

private:
    void workBegin();
    void work(qint64 bytes);

    TProgressMonitor* Monitor = nullptr;
    bool Stopped = false;
    bool m_begun = false;
    qint64 m_contentLength = -1;
    int m_fallbackPosition = 0;
};

// The file name a workbook downloaded from the URL is saved under in the folder: the URL's
// last path segment (before any "?"), "a" when empty, without its extension, then ".xlsx"
// when the segment ends in ".xlsx" (any case), else ".xls".
QString DownloadFileName(const QString& folder, const QString& url);
