#pragma once
// Fetches a URL into a file over HTTP or HTTPS through the program's HTTP client
// (platform/HttpClient.h): redirects followed, TLS certificates verified, an HTTP error status
// is a failure, a connection that takes over 30 s or a transfer slower than 1 byte/s for a
// minute is given up, progress through a progress monitor, and a stop that aborts the
// transfer and closes its connection.
//
// The body goes into a temporary file beside the target, which replaces the target (one
// rename) only when the whole body arrived and its first bytes are those of a workbook the
// reader takes (a ZIP package, a compound file, a plain BIFF file: WorkbookSignatureOf). The
// target is the only file a download replaces: no other name is written, whatever came. The
// file saved has the bits, owner and group of the file it replaced (takeAttributesOf: a
// private workbook stays private), or, new, those of any new file of the user (0666 less the
// umask). A symbolic link at the name is replaced by the file, never followed; a folder or
// anything else that is no file is refused before anything is asked for ("The download from
// <url> cannot be saved as "<file>": it is a folder, not a file; nothing was downloaded.").
// Whether a file or a link there may be replaced is the caller's to settle (the URL page asks
// the user). The temporary file is renamed or removed only while its name still leads to it. Every
// other ending leaves an earlier file of that name as it was, removes the temporary file and
// says what came, e.g. "The download from <url> is not an Excel workbook (HTTP 200,
// text/html, 41 bytes); <file> was kept." A body that is no workbook is refused as soon as
// its first 8 bytes have come (nothing of it is written; at most 64 KiB more are read to say
// its size). A temporary file the disk cannot take (a full disk) ends the download with the
// system's reason and the temporary file's name: "The download from <url> could not be saved:
// cannot write "<folder>/.download-Ab12Cd", the temporary file beside got.xls, after 1044480
// bytes: No space left on device; <file> was kept." Every message names the URL through
// ReadableUrl: a password in it is never said.
//
// Progress: Reset; BeginWork with the body's length, or -1 when the reply did not say it
// (chunked); Work with the bytes received after each block; at the end EndWork with the bytes
// received (after BeginWork with them when the length was not said) and "Download Complete.";
// a stop or a failure Resets the display and says "Download Stopped." or "Download Failed.".
// The monitor is called on the thread that downloads.
//
// Every download ends: at the time limit and at the size limit (TDownloadLimits, config.ini's
// "[Download]"), each naming itself ("... stopped after 1800 s: the download time limit ...");
// at Stop; and at a stop signal, which the interrupt source reports (the command line hands
// TStopSignals::Received): "The download from <url> was stopped by SIGINT; <file> was kept."
// Stop and a signal raise EDownloadStopped; every other failure Exception.
#include "platform/Exceptions.h"
#include "platform/Object.h"

#include <QString>

#include <atomic>
#include <functional>
#include <optional>

class TProgressMonitor;

// A download ended by Stop or by a stop signal: no error, the earlier file kept.
MORVANE_EXCEPTION(EDownloadStopped, EAbort)

// How long a download may take and how large its body may be. The defaults are beyond any
// real workbook (30 minutes, 2 GiB); config.ini changes them:
//   [Download]
//   TimeLimit=<seconds, 1 to 2147483647>
//   SizeLimit=<MiB, 1 to 2147483647>
struct TDownloadLimits {
    static constexpr qint64 DefaultTimeLimitS = 1800;
    static constexpr qint64 DefaultSizeLimitMiB = 2048;
    qint64 TimeLimitS = DefaultTimeLimitS;
    qint64 SizeLimitMiB = DefaultSizeLimitMiB;
    // "[Download] of <config.ini>" when read from a file (messages name where to change them).
    QString Place;

    qint64 SizeLimitBytes() const { return SizeLimitMiB << 20; }
    // The values of the file's "[Download]"; a missing or empty key keeps its default. Any
    // other value than a whole number from 1 to 2147483647 raises Exception naming the value,
    // the key, the section and the file: "TimeLimit \"abc\" in [Download] of
    // /h/.config/Morvane/config.ini is not a whole number from 1 to 2147483647 (seconds)".
    static TDownloadLimits FromFile(const QString& iniFile);
    // FromFile of the program's config.ini.
    static TDownloadLimits FromConfig();
};

class TFileDownloader : public TObject {
    MORVANE_OBJECT(TFileDownloader)
public:
    TFileDownloader() = default;

    void SetProgressMonitor(TProgressMonitor* monitor) { Monitor = monitor; }  // not owned
    // The limits of the next downloads; without them each download reads config.ini's.
    void SetLimits(const TDownloadLimits& limits) { m_limits = limits; }
    // Downloads the URL into the file, under that name whatever kind of workbook comes (an
    // .xlsx package named ".xls" too: the reader goes by the first bytes). Returns the file's
    // name. Raises on failure (see above) and on a stop ("Download Stopped.").
    QString Download(const QString& url, const QString& fileName);
    // Ends the running transfer at its next progress report (within a second). Any thread may
    // call it: the window stops a download that runs on a thread of its own. The flag stays
    // set, so that a Stop that comes before the transfer begins ends it too, until ClearStop,
    // which the owner calls before it starts another download.
    void Stop() { Stopped = true; }
    void ClearStop() { Stopped = false; }
    bool IsStopped() const { return Stopped; }

    // Lets pending events run after each received block (the window's message loop).
    std::function<void()> ProcessMessages;
    // The number of a stop signal received (0: none), asked about once a second at least
    // while a download runs; a signal stops it as Stop does.
    std::function<int()> InterruptSource;

    // Bytes of the body when the reply said (no chunked transfer and a length above 0); -1.
    qint64 ContentLength() const { return m_contentLength; }

private:
    void workBegin();
    void work(qint64 bytes);

    TProgressMonitor* Monitor = nullptr;
    std::atomic<bool> Stopped{false};
    bool m_begun = false;
    qint64 m_contentLength = -1;
    std::optional<TDownloadLimits> m_limits;
};

// The file name a workbook downloaded from the URL is saved under in the folder: the URL's
// last path segment (before any "?"), "a" when empty, without its extension, then ".xlsx"
// when the segment ends in ".xlsx" (any case), else ".xls".
QString DownloadFileName(const QString& folder, const QString& url);
