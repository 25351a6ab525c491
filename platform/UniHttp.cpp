#include "platform/UniHttp.h"

#include "platform/Exceptions.h"
#include "platform/ModuleLoader.h"

#include <QFile>

#include <cstdlib>
#include <mutex>

namespace {

// The functions of libcurl the transfers use, with their exact types (setopt is variadic: it
// reads each value with the type the option documents).
struct CurlLibrary {
    CURLcode (*global_init)(long flags) = nullptr;
    CURL* (*easy_init)() = nullptr;
    CURLcode (*easy_setopt)(CURL* handle, CURLoption option, ...) = nullptr;
    CURLcode (*easy_perform)(CURL* handle) = nullptr;
    const char* (*easy_strerror)(CURLcode code) = nullptr;
    void (*easy_cleanup)(CURL* handle) = nullptr;
    QString error;  // why the library cannot be used; empty once it is loaded
};

template <class Function>
bool bind(void* module, const QString& file, const char* name, Function& function, QString& error)
{
    function = reinterpret_cast<Function>(moduleSymbol(module, file, name, error));
    return function != nullptr;
}

void load(CurlLibrary& lib)
{
    const char* chosen = std::getenv("MORVANE_CURL_LIBRARY");
    const QByteArray fileBytes = chosen && *chosen ? QByteArray(chosen) : QByteArrayLiteral("libcurl.so.4");
    const QString file = QFile::decodeName(fileBytes);
    QString error;
    void* module = openModule(file, false, error);
    if (module && bind(module, file, "curl_global_init", lib.global_init, error) &&
        bind(module, file, "curl_easy_init", lib.easy_init, error) &&
        bind(module, file, "curl_easy_setopt", lib.easy_setopt, error) &&
        bind(module, file, "curl_easy_perform", lib.easy_perform, error) &&
        bind(module, file, "curl_easy_strerror", lib.easy_strerror, error) &&
        bind(module, file, "curl_easy_cleanup", lib.easy_cleanup, error)) {
        const CURLcode started = lib.global_init(CURL_GLOBAL_DEFAULT);
        if (started != CURLE_OK)
            error = file + QStringLiteral(": ") + QString::fromUtf8(lib.easy_strerror(started));
    }
    // A module that failed is left loaded: its constructors have run.
    if (!error.isEmpty())
        lib.error = QStringLiteral("The HTTP client library cannot be loaded: ") + error;
}

CurlLibrary lib;  // the transfers' calls go to it once a handle is made

void loadOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { load(lib); });
    if (!lib.error.isEmpty())
        throw Exception(lib.error);
}

}  // namespace

TUniHttpTransfer::TUniHttpTransfer()
{
    loadOnce();
    m_handle = lib.easy_init();
    if (!m_handle)
        throw Exception(QStringLiteral("Cannot start the HTTP client"));
}

TUniHttpTransfer::~TUniHttpTransfer()
{
    lib.easy_cleanup(m_handle);
}

CURLcode TUniHttpTransfer::SetOption(CURLoption option, long value)
{
    return lib.easy_setopt(m_handle, option, value);
}

CURLcode TUniHttpTransfer::SetOption(CURLoption option, const char* text)
{
    return lib.easy_setopt(m_handle, option, text);
}

CURLcode TUniHttpTransfer::SetOption(CURLoption option, void* data)
{
    return lib.easy_setopt(m_handle, option, data);
}

CURLcode TUniHttpTransfer::SetOption(CURLoption option, curl_write_callback callback)
{
    return lib.easy_setopt(m_handle, option, callback);
}

CURLcode TUniHttpTransfer::SetOption(CURLoption option, curl_xferinfo_callback callback)
{
    return lib.easy_setopt(m_handle, option, callback);
}

CURLcode TUniHttpTransfer::Perform()
{
    return lib.easy_perform(m_handle);
}

QString TUniHttpTransfer::ErrorText(CURLcode code) const
{
    return QString::fromUtf8(lib.easy_strerror(code));
}
