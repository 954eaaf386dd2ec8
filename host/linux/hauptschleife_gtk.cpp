/*
 * Queues each posted task as a one-shot idle source on the default GLib context. The task moves to
 * the heap, runs once, and the source's destroy notifier frees it.
 */
#include "hauptschleife_gtk.hpp"

#include <glib.h>

namespace kellvio::linux {

void GtkHauptschleife::posten(std::function<void()> aufgabe) {
    auto* kopie = new std::function<void()>(std::move(aufgabe));
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer daten) -> gboolean {
            (*static_cast<std::function<void()>*>(daten))();
            return G_SOURCE_REMOVE;
        },
        kopie, [](gpointer daten) { delete static_cast<std::function<void()>*>(daten); });
}

}  // namespace kellvio::linux
