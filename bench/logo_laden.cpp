// logo_laden for a 1000 × 500 PNG at 576 dots: the first call (download from a loopback server,
// decode, Lanczos-3, dithering, Base64) and a cache hit. Prints figures; never fails on time.
//   build/bench_logo_laden
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "../tests/host/kern/http_testserver.hpp"
#include "logo.hpp"
#include "logo_bild.hpp"
#include "logo_raster.hpp"

namespace {

using Uhr = std::chrono::steady_clock;

// A logo-like picture with gradients, circles and transparency, so the PNG is not trivially small.
std::string beispielPng(int breite, int hoehe) {
    // Four bytes per pixel; the cast to size_t comes before the multiplications.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(breite) * hoehe * 4);
    for (int y = 0; y < hoehe; ++y) {
        for (int x = 0; x < breite; ++x) {
            auto* p = &rgba[(static_cast<std::size_t>(y) * breite + x) * 4];
            const double d = std::hypot(x - breite / 2.0, y - hoehe / 2.0);
            // Red rises with x and green with y; blue is the distance from the centre modulo 256.
            // Inside the radius hoehe/2.2 (about 227 for a height of 500) alpha is opaque, and
            // outside it varies with x+y.
            p[0] = static_cast<std::uint8_t>(x * 255 / breite);
            p[1] = static_cast<std::uint8_t>(y * 255 / hoehe);
            p[2] = static_cast<std::uint8_t>(static_cast<int>(d) % 256);
            p[3] = d < hoehe / 2.2 ? 255 : static_cast<std::uint8_t>((x + y) % 256);
        }
    }
    std::string datei;
    // stb hands out the PNG in pieces through the callback, which appends each one to the string
    // passed as ziel; the row stride is breite*4.
    stbi_write_png_to_func(
        [](void* ziel, void* daten, int laenge) {
            static_cast<std::string*>(ziel)->append(static_cast<char*>(daten),
                                                    static_cast<std::size_t>(laenge));
        },
        &datei, breite, hoehe, 4, rgba.data(), breite * 4);
    return datei;
}

// Like the other benches, this reports ms[size/2] as the median, the upper middle value for an
// even count.
template <class F>
void messen(const char* was, int runden, F&& schritt) {
    std::vector<double> ms;
    for (int i = 0; i < runden; ++i) {
        const auto start = Uhr::now();
        schritt();
        ms.push_back(std::chrono::duration<double, std::milli>(Uhr::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    std::printf("  %-34s Median %10.4f ms   min %10.4f   max %10.4f   (%d Läufe)\n", was, ms[ms.size() / 2],
                ms.front(), ms.back(), runden);
}

}  // namespace

int main() {
    using namespace kellvio;
    const std::string png = beispielPng(1000, 500);
    test::HttpTestserver server;
    server.setzen("/logo.png", test::HttpAntwort::mit(png));
    const std::string url = server.url("/logo.png");
    std::printf("logo_laden, 1000 × 500 PNG (%zu KB) bei 576 Punkten\n", png.size() / 1024);

    // A fresh Logospeicher in each round makes every call miss the cache and go to the server.
    messen("erster Aufruf (Laden + Umrechnen):", 20, [&] {
        Logospeicher speicher;
        if (!logoLaden(url, 576, speicher).ok()) std::printf("  FEHLER\n");
    });
    messen("davon Umrechnen ohne Netz:", 20, [&] {
        auto bild = bildDekodieren({reinterpret_cast<const std::uint8_t*>(png.data()), png.size()});
        (void)rasterBefehl(lanczos3(bild.wert(), logoMass(1000, 500, 576)));
    });
    // One untimed call fills the cache, so all 2000 timed calls are hits.
    Logospeicher speicher;
    (void)logoLaden(url, 576, speicher);
    messen("Treffer im Zwischenspeicher:", 2000, [&] { (void)logoLaden(url, 576, speicher); });
    // Compared with the 21 uncached calls above, this count shows whether the cache hits reached
    // the server.
    std::printf("  Anfragen beim Server: %d\n", server.anfragen("/logo.png"));
}
