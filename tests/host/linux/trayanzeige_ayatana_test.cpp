/*
 * Checks the tray images by sampling single pixels of each rendered surface for the circle colour,
 * the cut-out flame, the status dot with its white ring and the transparent corners, and checks
 * that trayBildFuer maps status strings to images. Each call to pixel renders a fresh surface
 * through trayBildZeichnen, reads one 32-bit word from it and destroys the surface again.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "trayanzeige_ayatana.hpp"
#include "trayanzeige_bilder.hpp"

namespace kellvio::linux {
namespace {

struct Pixel {
    int r, g, b, a;
    // The defaulted equality lets EXPECT_EQ compare whole colours, and the operator<< below prints
    // both colours when a check fails.
    bool operator==(const Pixel&) const = default;
};

std::ostream& operator<<(std::ostream& aus, const Pixel& p) {
    return aus << "rgba(" << p.r << "," << p.g << "," << p.b << "," << p.a << ")";
}

Pixel pixel(TrayBild bild, int x, int y) {
    cairo_surface_t* flaeche = trayBildZeichnen(bild);
    cairo_surface_flush(flaeche);
    // Rows are found through the stride rather than width times four, because cairo may pad each
    // row.
    const auto* zeile = cairo_image_surface_get_data(flaeche) + y * cairo_image_surface_get_stride(flaeche);
    std::uint32_t wert = reinterpret_cast<const std::uint32_t*>(zeile)[x];  // premultiplied ARGB, opaque here
    // Channels come out of the native word by shifting, red from bits 16–23 down to alpha from
    // bits 24–31, so 0xFFE4572E becomes {228, 87, 46, 255}.
    Pixel p{static_cast<int>((wert >> 16) & 0xff), static_cast<int>((wert >> 8) & 0xff),
            static_cast<int>(wert & 0xff), static_cast<int>(wert >> 24)};
    // Each call owns the surface it rendered and releases it before returning the colour.
    cairo_surface_destroy(flaeche);
    return p;
}

TEST(TrayBilder, kreisFarbeFlammeUndPunktWieBeschrieben) {
    const Pixel orange{228, 87, 46, 255}, grau{124, 124, 124, 255}, flamme{18, 13, 11, 255};
    EXPECT_EQ(pixel(TrayBild::Normal, 10, 32), orange);
    EXPECT_EQ(pixel(TrayBild::Getrennt, 10, 32), grau);
    EXPECT_EQ(pixel(TrayBild::Normal, 22, 40), flamme);
    EXPECT_EQ(pixel(TrayBild::Normal, 32, 44), orange) << "the inner tongue is cut out";
    EXPECT_EQ(pixel(TrayBild::Normal, 51, 51), orange) << "no dot on the normal image";
    EXPECT_EQ(pixel(TrayBild::Getrennt, 51, 51), (Pixel{215, 25, 32, 255}));
    EXPECT_EQ(pixel(TrayBild::Neu, 51, 51), (Pixel{22, 163, 74, 255}));
    EXPECT_EQ(pixel(TrayBild::Neu, 51, 40), (Pixel{255, 255, 255, 255})) << "white ring around the dot";
    for (TrayBild bild : {TrayBild::Normal, TrayBild::Getrennt, TrayBild::Neu}) {
        EXPECT_EQ(pixel(bild, 0, 0).a, 0) << "transparent corners";
    }
}

TEST(TrayBilder, nurGetrenntUndNeuHabenEigeneBilder) {
    EXPECT_EQ(trayBildFuer("getrennt"), TrayBild::Getrennt);
    EXPECT_EQ(trayBildFuer("neu"), TrayBild::Neu);
    // The lookup is case sensitive, so "Neu" falls back to Normal, just as an unknown or empty
    // status does.
    EXPECT_EQ(trayBildFuer("Neu"), TrayBild::Normal);
    EXPECT_EQ(trayBildFuer("verbunden"), TrayBild::Normal);
    EXPECT_EQ(trayBildFuer(""), TrayBild::Normal);
}

}  // namespace
}  // namespace kellvio::linux
