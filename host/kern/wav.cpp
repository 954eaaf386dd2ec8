/*
 * Reads and writes WAV data in memory. wavSchreiben emits a fixed 44-byte header followed by the
 * samples. wavLesen walks the RIFF chunks after the 12-byte file header and checks each "fmt "
 * chunk it meets through formatPruefen. It turns the first "data" chunk into samples with
 * probenLesen, at the rate of the last format read. Every multi-byte value is read and written
 * little-endian, byte by byte.
 */
#include "wav.hpp"

#include <cstring>
#include <optional>
#include <string_view>

namespace kellvio {

namespace {

constexpr std::uint16_t formatPcm = 1;
constexpr std::uint16_t bitsJeProbe = 16;
constexpr std::size_t kopfGroesse = 44;

void u16Anhaengen(std::vector<std::uint8_t>& aus, std::uint16_t wert) {
    aus.push_back(static_cast<std::uint8_t>(wert & 0xff));
    aus.push_back(static_cast<std::uint8_t>(wert >> 8));
}

void u32Anhaengen(std::vector<std::uint8_t>& aus, std::uint32_t wert) {
    u16Anhaengen(aus, static_cast<std::uint16_t>(wert & 0xffff));
    u16Anhaengen(aus, static_cast<std::uint16_t>(wert >> 16));
}

void kennungAnhaengen(std::vector<std::uint8_t>& aus, std::string_view kennung) {
    aus.insert(aus.end(), kennung.begin(), kennung.end());
}

std::uint16_t u16Lesen(std::span<const std::uint8_t> d, std::size_t an) {
    return static_cast<std::uint16_t>(d[an] | (d[an + 1] << 8));
}

std::uint32_t u32Lesen(std::span<const std::uint8_t> d, std::size_t an) {
    return u16Lesen(d, an) | (static_cast<std::uint32_t>(u16Lesen(d, an + 2)) << 16);
}

bool kennungIst(std::span<const std::uint8_t> d, std::size_t an, std::string_view kennung) {
    // Compares four bytes without a bounds check; the callers first make sure that at least eight
    // bytes remain at an.
    return std::memcmp(d.data() + an, kennung.data(), 4) == 0;
}

struct Format {
    std::uint32_t rate = 0;
};

std::optional<Fehler> formatPruefen(std::span<const std::uint8_t> inhalt, Format& format) {
    // Offsets follow the 16-byte PCM fmt layout: format tag at 0, channels at 2, rate at 4 and
    // bits per sample at 14. The byte rate at 8 and the frame size at 12 are not read.
    if (inhalt.size() < 16) return Fehler{"WAV: fmt-Block zu kurz"};
    if (u16Lesen(inhalt, 0) != formatPcm) return Fehler{"WAV: nur PCM wird unterstützt"};
    if (u16Lesen(inhalt, 2) != 1) return Fehler{"WAV: nur Mono wird unterstützt"};
    if (u16Lesen(inhalt, 14) != bitsJeProbe) return Fehler{"WAV: nur 16 Bit werden unterstützt"};
    format.rate = u32Lesen(inhalt, 4);
    if (format.rate == 0) return Fehler{"WAV: Abtastrate 0"};
    return std::nullopt;
}

Klang probenLesen(std::span<const std::uint8_t> inhalt, std::uint32_t rate) {
    // An odd trailing byte is dropped: 7 bytes give 3 samples.
    auto proben = std::make_shared<std::vector<std::int16_t>>(inhalt.size() / 2);
    for (std::size_t i = 0; i < proben->size(); ++i) {
        (*proben)[i] = static_cast<std::int16_t>(u16Lesen(inhalt, 2 * i));
    }
    return Klang{rate, std::move(proben)};
}

}  // namespace

std::vector<std::uint8_t> wavSchreiben(std::span<const std::int16_t> proben, std::uint32_t rate) {
    auto datenGroesse = static_cast<std::uint32_t>(proben.size() * 2);
    std::vector<std::uint8_t> aus;
    aus.reserve(kopfGroesse + datenGroesse);
    kennungAnhaengen(aus, "RIFF");
    // The RIFF size counts everything after the first 8 bytes: 100 samples give 200 data bytes,
    // the RIFF size is 36 + 200 = 236, and the whole buffer is 244 bytes.
    u32Anhaengen(aus, static_cast<std::uint32_t>(kopfGroesse - 8) + datenGroesse);
    kennungAnhaengen(aus, "WAVE");
    kennungAnhaengen(aus, "fmt ");
    u32Anhaengen(aus, 16);
    u16Anhaengen(aus, formatPcm);
    u16Anhaengen(aus, 1);  // mono
    u32Anhaengen(aus, rate);
    u32Anhaengen(aus, rate * 2);  // bytes per second
    u16Anhaengen(aus, 2);         // bytes per frame
    u16Anhaengen(aus, bitsJeProbe);
    kennungAnhaengen(aus, "data");
    u32Anhaengen(aus, datenGroesse);
    for (std::int16_t probe : proben) u16Anhaengen(aus, static_cast<std::uint16_t>(probe));
    return aus;
}

Ergebnis<Klang> wavLesen(std::span<const std::uint8_t> datei) {
    if (datei.size() < 12 || !kennungIst(datei, 0, "RIFF") || !kennungIst(datei, 8, "WAVE")) {
        return Fehler{"WAV: keine RIFF/WAVE-Datei"};
    }
    std::optional<Format> format;
    std::size_t an = 12;
    // At least a chunk header (id and length) must remain. an stays at most datei.size(), so the
    // subtraction cannot wrap.
    while (datei.size() - an >= 8) {
        std::uint32_t laenge = u32Lesen(datei, an + 4);
        // Subtracting from the size, instead of adding to an, keeps a huge length from overflowing
        // the sum.
        if (laenge > datei.size() - an - 8) return Fehler{"WAV: Block reicht über das Dateiende"};
        auto inhalt = datei.subspan(an + 8, laenge);
        if (kennungIst(datei, an, "fmt ")) {
            Format gelesen;
            if (auto fehler = formatPruefen(inhalt, gelesen)) return *fehler;
            format = gelesen;
        } else if (kennungIst(datei, an, "data")) {
            if (!format) return Fehler{"WAV: data-Block vor dem fmt-Block"};
            return probenLesen(inhalt, format->rate);
        }
        an += 8 + static_cast<std::size_t>(laenge) + (laenge & 1);  // chunks are padded to even sizes
        // The pad byte of an odd-sized chunk that ends at the file's last byte pushes an one past
        // the size. Stopping here keeps the loop condition from wrapping.
        if (an > datei.size()) break;
    }
    return Fehler{"WAV: kein data-Block"};
}

}  // namespace kellvio
