#include "beenden.hpp"

#include <gtk/gtk.h>

namespace kellvio::linux {

namespace {

enum Antwortknopf { knopfBeenden = 1, knopfAbbrechen = 2 };
GtkWidget* offeneFrage = nullptr;

}  // namespace

void beendenFragen(GtkWindow* haupt, std::function<void()> bestaetigt) {
    if (offeneFrage != nullptr) {  // a second "Beenden …" brings the open question forward
        gtk_window_present(GTK_WINDOW(offeneFrage));
        return;
    }
    GtkWidget* frage = gtk_message_dialog_new(haupt, GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_WARNING,
                                              GTK_BUTTONS_NONE, "%s", "Wirklich beenden?");
    gtk_message_dialog_format_secondary_text(
        GTK_MESSAGE_DIALOG(frage), "%s",
        "Danach kommen auf diesem PC KEINE Bestellungen mehr an und es klingelt nicht.");
    gtk_window_set_title(GTK_WINDOW(frage), "kellvio beenden");
    gtk_window_set_role(GTK_WINDOW(frage), "beenden");
    // Transient for the main window, and above like it: KWin stacks a keep-above window over
    // every window that is neither.
    gtk_window_set_keep_above(GTK_WINDOW(frage), TRUE);
    // Mnemonics give keyboard users Alt+A and Alt+B; the labels read "Abbrechen" and "Beenden".
    gtk_dialog_add_button(GTK_DIALOG(frage), "_Abbrechen", knopfAbbrechen);
    gtk_dialog_add_button(GTK_DIALOG(frage), "_Beenden", knopfBeenden);
    gtk_dialog_set_default_response(GTK_DIALOG(frage), knopfAbbrechen);
    auto* aktion = new std::function<void()>(std::move(bestaetigt));
    g_signal_connect_data(
        frage, "response", G_CALLBACK(+[](GtkDialog* dialog, gint antwort, gpointer daten) {
            gtk_widget_destroy(GTK_WIDGET(dialog));
            offeneFrage = nullptr;
            if (antwort == knopfBeenden) (*static_cast<std::function<void()>*>(daten))();
        }),
        aktion, [](gpointer daten, GClosure*) { delete static_cast<std::function<void()>*>(daten); },
        GConnectFlags{});
    offeneFrage = frage;
    gtk_widget_show_all(frage);
    gtk_window_present(GTK_WINDOW(frage));
}

}  // namespace kellvio::linux
