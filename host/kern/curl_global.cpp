/*
 * Runs libcurl's global setup once, on the first curlBereit call, through a function-local static,
 * and runs the matching cleanup at exit only if that setup succeeded.
 */
#include "curl_global.hpp"

#include <curl/curl.h>

namespace kellvio {

namespace {

class CurlGlobal {
public:
    CurlGlobal() : ok_(curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK) {}
    ~CurlGlobal() {
        if (ok_) curl_global_cleanup();
    }
    CurlGlobal(const CurlGlobal&) = delete;
    CurlGlobal& operator=(const CurlGlobal&) = delete;
    [[nodiscard]] bool ok() const { return ok_; }

private:
    bool ok_;
};

}  // namespace

bool curlBereit() {
    static const CurlGlobal global;
    return global.ok();
}

}  // namespace kellvio
