#pragma once
// HTTP and HTTPS transfers over libcurl, loaded at run time by the first transfer: a run that
// fetches nothing maps neither libcurl nor the libraries it needs (TLS, Kerberos, LDAP, SSH...).
//
//   TUniHttpTransfer t;                      // loads libcurl, once per process; raises on failure
//   t.SetOption(CURLOPT_URL, url.constData());
//   ...
//   const CURLcode rc = t.Perform();
//   if (rc != CURLE_OK) ... t.ErrorText(rc)
//
// The library is "libcurl.so.4" (MORVANE_CURL_LIBRARY, read once, names another file), opened
// with every symbol bound at once and kept to itself (its symbols are not visible to what loads
// later); curl_global_init runs once after it. Loading is tried once per process and is safe
// from any thread: when the file is missing, is no libcurl or its global start fails, every
// transfer raises Exception with "The HTTP client library cannot be loaded: " and the loader's
// reason, which names the file. The library stays loaded until the process ends.
//
// Options take exactly the types libcurl reads for them: long, a text, a data pointer, or the
// callback types below; the options, codes and callback types are those of <curl/curl.h>.
// platform/HttpClient.h is the program's client built on this seam; nothing else uses it.
#include <QString>

#include <curl/curl.h>

class TUniHttpTransfer {
public:
    // Loads libcurl when no transfer did yet and makes an easy handle; raises Exception when
    // the library cannot be loaded or gives no handle.
    TUniHttpTransfer();
    ~TUniHttpTransfer();
    TUniHttpTransfer(const TUniHttpTransfer&) = delete;
    TUniHttpTransfer& operator=(const TUniHttpTransfer&) = delete;

    CURLcode SetOption(CURLoption option, long value);
    CURLcode SetOption(CURLoption option, const char* text);
    CURLcode SetOption(CURLoption option, void* data);
    CURLcode SetOption(CURLoption option, curl_write_callback callback);  // also the header callback
    CURLcode SetOption(CURLoption option, curl_xferinfo_callback callback);
    CURLcode SetOption(CURLoption option, curl_debug_callback callback);
    CURLcode SetOption(CURLoption option, curl_prereq_callback callback);
    CURLcode SetOption(CURLoption option, curl_slist* list);
    CURLcode SetOption(CURLoption option, curl_mime* form);

    // Facts of the transfer after Perform (a long: CURLINFO_RESPONSE_CODE...).
    CURLcode GetInfo(CURLINFO info, long* value) const;

    // Runs the transfer to its end; the callbacks run on this thread.
    CURLcode Perform();
    // libcurl's text for a result code.
    QString ErrorText(CURLcode code) const;

private:
    friend class TUniHttpForm;
    CURL* m_handle = nullptr;
};

// A multipart/form-data body of a transfer (curl_mime); hand Handle() to CURLOPT_MIMEPOST. It
// must live until the transfer's Perform has returned. Each Add... raises Exception with
// libcurl's text when libcurl refuses the part.
class TUniHttpForm {
public:
    explicit TUniHttpForm(TUniHttpTransfer& transfer);
    ~TUniHttpForm();
    TUniHttpForm(const TUniHttpForm&) = delete;
    TUniHttpForm& operator=(const TUniHttpForm&) = delete;

    // A part holding the bytes; type and encoder ("8bit": a Content-Transfer-Encoding header)
    // are left out when null.
    void AddData(const char* name, const QByteArray& bytes, const char* type, const char* encoder);
    // A part holding the file's bytes, read when the transfer runs, under the file's own name.
    void AddFile(const char* name, const QByteArray& path, const char* type);
    curl_mime* Handle() const { return m_mime; }

private:
    curl_mimepart* addPart(const char* name);
    void check(CURLcode code) const;
    TUniHttpTransfer& m_transfer;
    curl_mime* m_mime = nullptr;
};

// A list of request headers (curl_slist) for CURLOPT_HTTPHEADER; it must live until Perform
// has returned.
class TUniHttpHeaders {
public:
    TUniHttpHeaders() = default;
    ~TUniHttpHeaders();
    TUniHttpHeaders(const TUniHttpHeaders&) = delete;
    TUniHttpHeaders& operator=(const TUniHttpHeaders&) = delete;
    // "Name: value", or "Name:" to leave out a header libcurl would send itself.
    void Append(const char* line);
    curl_slist* Handle() const { return m_list; }

private:
    curl_slist* m_list = nullptr;
};
