/*
 * Draws the three tray images with cairo and saves them as PNG files. trayBildZeichnen paints a
 * filled circle, puts the flame on top and, for two of the states, adds a status dot in the lower
 * right. trayBilderSchreiben draws each state in turn, names its file through trayBildName and
 * saves it. Every shape uses fixed coordinates on the 64-pixel square, so changing trayBildGroesse
 * alone would not scale the drawing.
 */
#include "trayanzeige_bilder.hpp"

#include <numbers>

namespace kellvio::linux {

namespace {

struct Farbe {
    double r, g, b;
};
// Scales 0–255 channel values into cairo's 0.0–1.0 range, e.g. 255 becomes 1.0 and 51 becomes 0.2.
constexpr Farbe rgb(int r, int g, int b) { return {r / 255.0, g / 255.0, b / 255.0}; }

constexpr Farbe orange = rgb(228, 87, 46);
constexpr Farbe grau = rgb(124, 124, 124);
constexpr Farbe flamme = rgb(18, 13, 11);
constexpr Farbe rot = rgb(215, 25, 32);
constexpr Farbe gruen = rgb(22, 163, 74);

void farbeSetzen(cairo_t* cr, Farbe farbe) { cairo_set_source_rgb(cr, farbe.r, farbe.g, farbe.b); }

void flammeZeichnen(cairo_t* cr) {
    // An outer tongue with a notch cut out as the inner flame, centred in the circle.
    cairo_move_to(cr, 32, 10);
    cairo_curve_to(cr, 36, 20, 47, 26, 46, 38);
    cairo_curve_to(cr, 45, 48, 38, 53, 32, 53);
    cairo_curve_to(cr, 25, 53, 18, 48, 18, 39);
    cairo_curve_to(cr, 18, 31, 23, 27, 25, 22);
    cairo_curve_to(cr, 27, 27, 28, 30, 30, 31);
    cairo_curve_to(cr, 31, 24, 30, 17, 32, 10);
    cairo_close_path(cr);
    cairo_new_sub_path(cr);
    cairo_move_to(cr, 32, 33);
    cairo_curve_to(cr, 35, 38, 39, 41, 38, 45);
    cairo_curve_to(cr, 37, 49, 34, 50, 32, 50);
    cairo_curve_to(cr, 29, 50, 26, 48, 26, 45);
    cairo_curve_to(cr, 26, 41, 30, 38, 32, 33);
    cairo_close_path(cr);
    // Even-odd turns the inner sub-path, which lies inside the outer one, into a hole, so the
    // circle's colour shows through as the inner flame.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    farbeSetzen(cr, flamme);
    cairo_fill(cr);
}

void punktZeichnen(cairo_t* cr, Farbe farbe) {
    // A white disc of radius 12 under a coloured one of radius 9 leaves a 3-pixel white ring;
    // centred at 51, it reaches pixel 63, the square's edge.
    cairo_arc(cr, 51, 51, 12, 0, 2 * std::numbers::pi);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill(cr);
    cairo_arc(cr, 51, 51, 9, 0, 2 * std::numbers::pi);
    farbeSetzen(cr, farbe);
    cairo_fill(cr);
}

}  // namespace

const char* trayBildName(TrayBild bild) {
    switch (bild) {
        case TrayBild::Normal: return "kellvio-normal";
        case TrayBild::Getrennt: return "kellvio-getrennt";
        case TrayBild::Neu: return "kellvio-neu";
    }
    // Reached only for a value outside the three cases, which falls back to the normal name.
    return "kellvio-normal";
}

cairo_surface_t* trayBildZeichnen(TrayBild bild) {
    cairo_surface_t* flaeche =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, trayBildGroesse, trayBildGroesse);
    cairo_t* cr = cairo_create(flaeche);
    // Radius 30 around centre 32 leaves a 2-pixel transparent margin.
    cairo_arc(cr, 32, 32, 30, 0, 2 * std::numbers::pi);
    farbeSetzen(cr, bild == TrayBild::Getrennt ? grau : orange);
    cairo_fill(cr);
    flammeZeichnen(cr);
    if (bild == TrayBild::Getrennt) punktZeichnen(cr, rot);
    if (bild == TrayBild::Neu) punktZeichnen(cr, gruen);
    // Frees only the drawing context; the surface stays alive for the caller.
    cairo_destroy(cr);
    return flaeche;
}

bool trayBilderSchreiben(const std::string& ordner) {
    for (TrayBild bild : {TrayBild::Normal, TrayBild::Getrennt, TrayBild::Neu}) {
        cairo_surface_t* flaeche = trayBildZeichnen(bild);
        std::string pfad = ordner + "/" + trayBildName(bild) + ".png";
        cairo_status_t status = cairo_surface_write_to_png(flaeche, pfad.c_str());
        // Destroyed before the status check so a failed write leaks nothing; files written before
        // it remain.
        cairo_surface_destroy(flaeche);
        if (status != CAIRO_STATUS_SUCCESS) return false;
    }
    return true;
}

}  // namespace kellvio::linux
