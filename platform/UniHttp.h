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

    // Runs the transfer to its end; the callbacks run on this thread.
    CURLcode Perform();
    // libcurl's text for a result code.
    QString ErrorText(CURLcode code) const;

private:
    CURL* m_handle = nullptr;
};
