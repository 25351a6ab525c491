/*
 * Loads libcurl at run time and wraps its transfer handle, multipart form and header list in
 * owning classes. Their calls go through one shared table of function pointers, which loadOnce
 * fills on first use. Making a transfer or appending a header triggers the load, and a form needs
 * an existing transfer, so the table is ready before it is used. A caller sets options, forms and
 * headers on a transfer and then calls Perform. Options report a CURLcode, while failures to load,
 * create or add something raise Exception.
 */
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
    // The pointers stay null until load binds them, and each type must match libcurl's
    // declaration, because the cast in bind cannot check it.
    CURLcode (*global_init)(long flags) = nullptr;
    CURL* (*easy_init)() = nullptr;
    CURLcode (*easy_setopt)(CURL* handle, CURLoption option, ...) = nullptr;
    CURLcode (*easy_perform)(CURL* handle) = nullptr;
    const char* (*easy_strerror)(CURLcode code) = nullptr;
    void (*easy_cleanup)(CURL* handle) = nullptr;
    CURLcode (*easy_getinfo)(CURL* handle, CURLINFO info, ...) = nullptr;
    curl_mime* (*mime_init)(CURL* handle) = nullptr;
    void (*mime_free)(curl_mime* mime) = nullptr;
    curl_mimepart* (*mime_addpart)(curl_mime* mime) = nullptr;
    CURLcode (*mime_name)(curl_mimepart* part, const char* name) = nullptr;
    CURLcode (*mime_data)(curl_mimepart* part, const char* data, size_t size) = nullptr;
    CURLcode (*mime_filedata)(curl_mimepart* part, const char* path) = nullptr;
    CURLcode (*mime_type)(curl_mimepart* part, const char* type) = nullptr;
    CURLcode (*mime_encoder)(curl_mimepart* part, const char* encoding) = nullptr;
    curl_slist* (*slist_append)(curl_slist* list, const char* text) = nullptr;
    void (*slist_free_all)(curl_slist* list) = nullptr;
    QString error;  // why the library cannot be used; empty once it is loaded
};

// Function is deduced from the table's field, so the symbol's address is cast to exactly that
// field's type.
template <class Function>
bool bind(void* module, const QString& file, const char* name, Function& function, QString* error)
{
    function = reinterpret_cast<Function>(moduleSymbol(module, file, name, error));
    return function != nullptr;
}

void load(CurlLibrary& lib)
{
    // An unset or empty variable selects the default library name.
    const char* chosen = std::getenv("MORVANE_CURL_LIBRARY");
    const QByteArray fileBytes = chosen && *chosen ? QByteArray(chosen) : QByteArrayLiteral("libcurl.so.4");
    const QString file = QFile::decodeName(fileBytes);
    QString error;
    void* module = openModule(file, false, &error);
    // The && chain stops at the first symbol that cannot be bound, so libcurl is initialised only
    // with a complete table.
    if (module && bind(module, file, "curl_global_init", lib.global_init, &error) &&
        bind(module, file, "curl_easy_init", lib.easy_init, &error) &&
        bind(module, file, "curl_easy_setopt", lib.easy_setopt, &error) &&
        bind(module, file, "curl_easy_perform", lib.easy_perform, &error) &&
        bind(module, file, "curl_easy_strerror", lib.easy_strerror, &error) &&
        bind(module, file, "curl_easy_cleanup", lib.easy_cleanup, &error) &&
        bind(module, file, "curl_easy_getinfo", lib.easy_getinfo, &error) &&
        bind(module, file, "curl_mime_init", lib.mime_init, &error) &&
        bind(module, file, "curl_mime_free", lib.mime_free, &error) &&
        bind(module, file, "curl_mime_addpart", lib.mime_addpart, &error) &&
        bind(module, file, "curl_mime_name", lib.mime_name, &error) &&
        bind(module, file, "curl_mime_data", lib.mime_data, &error) &&
        bind(module, file, "curl_mime_filedata", lib.mime_filedata, &error) &&
        bind(module, file, "curl_mime_type", lib.mime_type, &error) &&
        bind(module, file, "curl_mime_encoder", lib.mime_encoder, &error) &&
        bind(module, file, "curl_slist_append", lib.slist_append, &error) &&
        bind(module, file, "curl_slist_free_all", lib.slist_free_all, &error)) {
        // easy_strerror is already bound here, so a failed start can be put into words.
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
    // Threads that arrive during the load wait for it to finish. A failure is recorded in
    // lib.error instead of thrown inside call_once, so the load is not tried again and every later
    // call raises the same error.
    static std::once_flag once;
    std::call_once(once, [] { load(lib); });
    if (!lib.error.isEmpty())
        throw Exception(lib.error);
}

}  // namespace

TUniHttpTransfer::TUniHttpTransfer()
{
    loadOnce();
    // If this fails the constructor throws, the destructor does not run, and there is no handle to
    // free.
    m_handle = lib.easy_init();
    if (!m_handle)
        throw Exception(QStringLiteral("Cannot start the HTTP client"));
}

TUniHttpTransfer::~TUniHttpTransfer()
{
    lib.easy_cleanup(m_handle);
}

// libcurl reads numeric options from its variadic argument as long; the parameter type widens an
// int before it gets there.
CURLcode TUniHttpTransfer::SetOption(CURLoption option, long value)
{
    return lib.easy_setopt(m_handle, option, value);
}

// libcurl copies the text for string options, with CURLOPT_POSTFIELDS as the known exception: its
// bytes must stay valid until the transfer is over.
CURLcode TUniHttpTransfer::SetOption(CURLoption option, const char* text)
{
    return lib.easy_setopt(m_handle, option, text);
}

// libcurl stores just the pointer, so the object behind it must outlive the transfer.
CURLcode TUniHttpTransfer::SetOption(CURLoption option, void* data)
{
    return lib.easy_setopt(m_handle, option, data);
}

// Each callback kind has its own overload, so the compiler checks the signature that the variadic
// call would accept unchecked.
CURLcode TUniHttpTransfer::SetOption(CURLoption option, curl_write_callback callback)
{
    return lib.easy_setopt(m_handle, option, callback);
}

// libcurl calls this callback only while CURLOPT_NOPROGRESS is 0.
CURLcode TUniHttpTransfer::SetOption(CURLoption option, curl_xferinfo_callback callback)
{
    return lib.easy_setopt(m_handle, option, callback);
}

// libcurl calls this callback only while CURLOPT_VERBOSE is on.
CURLcode TUniHttpTransfer::SetOption(CURLoption option, curl_debug_callback callback)
{
    return lib.easy_setopt(m_handle, option, callback);
}

CURLcode TUniHttpTransfer::SetOption(CURLoption option, curl_prereq_callback callback)
{
    return lib.easy_setopt(m_handle, option, callback);
}

// The list is not copied: it must stay alive until the transfer is over.
CURLcode TUniHttpTransfer::SetOption(CURLoption option, curl_slist* list)
{
    return lib.easy_setopt(m_handle, option, list);
}

// The form is not copied either, so it must outlive Perform.
CURLcode TUniHttpTransfer::SetOption(CURLoption option, curl_mime* form)
{
    return lib.easy_setopt(m_handle, option, form);
}

// Only for infos that libcurl documents as long, such as CURLINFO_RESPONSE_CODE; another kind
// would write a different type through the pointer.
CURLcode TUniHttpTransfer::GetInfo(CURLINFO info, long* value) const
{
    return lib.easy_getinfo(m_handle, info, value);
}

// Blocks until the transfer ends and runs the callbacks on the calling thread. An HTTP status such
// as 404 still gives CURLE_OK unless CURLOPT_FAILONERROR is set.
CURLcode TUniHttpTransfer::Perform()
{
    return lib.easy_perform(m_handle);
}

QString TUniHttpTransfer::ErrorText(CURLcode code) const
{
    return QString::fromUtf8(lib.easy_strerror(code));
}

TUniHttpForm::TUniHttpForm(TUniHttpTransfer& transfer) : m_transfer(transfer)
{
    m_mime = lib.mime_init(transfer.m_handle);
    if (!m_mime)
        throw Exception(QStringLiteral("Cannot start a form of the HTTP client"));
}

TUniHttpForm::~TUniHttpForm()
{
    lib.mime_free(m_mime);
}

void TUniHttpForm::check(CURLcode code) const
{
    if (code != CURLE_OK)
        throw Exception(QStringLiteral("Cannot add a form part: ") + m_transfer.ErrorText(code));
}

curl_mimepart* TUniHttpForm::addPart(const char* name)
{
    // The part belongs to the form from here on, so it is not freed separately. If a later step
    // throws, the unfinished part stays in the form.
    curl_mimepart* part = lib.mime_addpart(m_mime);
    if (!part)
        throw Exception(QStringLiteral("Cannot add a form part: out of memory"));
    check(lib.mime_name(part, name));
    return part;
}

void TUniHttpForm::AddData(const char* name, const QByteArray& bytes, const char* type, const char* encoder)
{
    curl_mimepart* part = addPart(name);
    // The explicit size keeps zero bytes in the data, and libcurl copies the bytes, so the
    // caller's array may go afterwards.
    check(lib.mime_data(part, bytes.constData(), size_t(bytes.size())));
    if (type)
        check(lib.mime_type(part, type));
    if (encoder)
        check(lib.mime_encoder(part, encoder));
}

void TUniHttpForm::AddFile(const char* name, const QByteArray& path, const char* type)
{
    curl_mimepart* part = addPart(name);
    // Only the path is stored here; the content is read during the transfer, so the file must
    // still exist then.
    check(lib.mime_filedata(part, path.constData()));
    if (type)
        check(lib.mime_type(part, type));
}

TUniHttpHeaders::~TUniHttpHeaders()
{
    // A list that is not null came from Append, so the library is loaded by then.
    if (m_list)
        lib.slist_free_all(m_list);
}

void TUniHttpHeaders::Append(const char* line)
{
    loadOnce();
    // libcurl copies the line. On failure it returns null and leaves the old list intact, so the
    // result is checked before m_list is replaced; otherwise the earlier headers would leak.
    curl_slist* list = lib.slist_append(m_list, line);
    if (!list)
        throw Exception(QStringLiteral("Cannot add a request header: out of memory"));
    m_list = list;
}
