/*
 * Decodes only the first frame of an animated WebP with libwebp's animation decoder and copies the
 * composed canvas into a Bild that owns its pixels. A unique_ptr deleter frees the decoder on
 * every return, and every failure gives the same unsupported-format error.
 */
#include "logo_webp_animation.hpp"

#include <webp/demux.h>

#include <memory>

namespace kellvio {

namespace {

struct DecoderFrei {
    void operator()(WebPAnimDecoder* decoder) const { WebPAnimDecoderDelete(decoder); }
};

}  // namespace

Ergebnis<Bild> webpAnimationDekodieren(std::span<const std::uint8_t> daten) {
    const Fehler nichtLesbar{"Logo-Format wird nicht unterstützt."};
    WebPAnimDecoderOptions optionen;
    if (WebPAnimDecoderOptionsInit(&optionen) == 0) return nichtLesbar;
    optionen.color_mode = MODE_RGBA;  // straight alpha, as every other format's pixels
    optionen.use_threads = 0;
    const WebPData eingabe{daten.data(), daten.size()};
    std::unique_ptr<WebPAnimDecoder, DecoderFrei> decoder(WebPAnimDecoderNew(&eingabe, &optionen));
    if (!decoder) return nichtLesbar;
    WebPAnimInfo info;
    if (WebPAnimDecoderGetInfo(decoder.get(), &info) == 0 || info.frame_count == 0) return nichtLesbar;
    std::uint8_t* leinwand = nullptr;  // owned by the decoder
    int zeitpunkt = 0;
    if (WebPAnimDecoderGetNext(decoder.get(), &leinwand, &zeitpunkt) == 0 || leinwand == nullptr)
        return nichtLesbar;
    // The canvas belongs to the decoder and is freed with it, so its width×height×4 bytes are
    // copied before returning; a 3×2 canvas copies 24.
    const std::size_t laenge = std::size_t{info.canvas_width} * info.canvas_height * 4;
    return Bild{info.canvas_width, info.canvas_height,
                std::vector<std::uint8_t>(leinwand, leinwand + laenge)};
}

}  // namespace kellvio
