#include "abrufer_curl.hpp"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace kellvio::linux {
namespace {

// Beyond curl's limit for a text option (8,000,000 characters) CURLOPT_URL is refused. The
// fetcher used to go on without it; now no option curl refuses (such as "https only" on an
// older libcurl) is passed over: the download does not start and curl's own text says why.
TEST(AbruferCurl, eineOptionDieCurlAblehntLaesstKeinenAbrufBeginnen) {
    CurlAbrufer abrufer(std::nullopt);
    const std::string adresse = "https://127.0.0.1:9/" + std::string(8'000'000, 'a');
    const std::string erwartet =
        std::string("Die Verbindung zum Update-Server konnte nicht vorbereitet werden: ") +
        curl_easy_strerror(CURLE_BAD_FUNCTION_ARGUMENT);

    auto text = abrufer.text(adresse);
    ASSERT_FALSE(text.ok());
    EXPECT_EQ(text.fehler(), erwartet);
    auto datei = abrufer.inDatei(adresse, -1, Downloadgrenzen{1 << 20, std::chrono::seconds(5)});
    ASSERT_FALSE(datei.ok());
    EXPECT_EQ(datei.fehler(), erwartet);
}

}  // namespace
}  // namespace kellvio::linux
