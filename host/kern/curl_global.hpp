#pragma once
// libcurl's process-wide start and its options set with their answers checked, shared by every
// part of the core and the adapters that use curl.
#include <curl/curl.h>

namespace kellvio {

// curl_global_init is not safe to race with the first easy handle of another thread: the first
// call runs it, once for the whole process, and its cleanup at exit is tied to a static object.
// False when it failed; no easy handle may be made then.
bool curlBereit();

// Sets options on one handle in a row. After the first option curl refuses (an older libcurl
// without CURLOPT_PROTOCOLS_STR, a text beyond curl's length limit) the rest are skipped and
// the request must not go out: a rule such as "https only" is never dropped quietly.
class CurlOptionen {
public:
    explicit CurlOptionen(CURL* griff) : griff_(griff) {}

    template <class T>
    CurlOptionen& setzen(CURLoption option, T wert) {
        if (code_ == CURLE_OK) code_ = curl_easy_setopt(griff_, option, wert);
        return *this;
    }

    [[nodiscard]] bool ok() const { return code_ == CURLE_OK; }
    // curl's own description of the refusal.
    [[nodiscard]] const char* beschreibung() const { return curl_easy_strerror(code_); }

private:
    CURL* griff_;
    CURLcode code_ = CURLE_OK;
};

}  // namespace kellvio
