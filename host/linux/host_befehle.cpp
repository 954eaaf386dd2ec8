// Where the host's command groups meet the registry: one line per group. A new group brings its
// own registration function and gets its line here.
#include "aktualisierung_befehle.hpp"
#include "app_befehle.hpp"
#include "autostart_befehle.hpp"
#include "druck_befehle.hpp"
#include "fenster_befehle.hpp"
#include "geheimnis_befehle.hpp"
#include "host.hpp"
#include "kasse_befehle.hpp"
#include "klang_befehle.hpp"
#include "logo_befehle.hpp"

namespace kellvio::linux {

void Host::befehleEintragen() {
    appBefehleEintragen(befehle_, waechter_, tray_);
    klangBefehleEintragen(befehle_, alarm_.alarm(), alarm_.lautstaerke(), fenster_);
    fensterBefehleEintragen(befehle_, fenster_, alarm_.alarm(), wachmodus_);
    geheimnisBefehleEintragen(befehle_, geheimnisse_);
    druckBefehleEintragen(befehle_, uebergaben_, druckerAntworten_);
    logoBefehleEintragen(befehle_);
    kasseBefehleEintragen(befehle_, uebergaben_);
    autostartBefehleEintragen(befehle_, autostart_);
    aktualisierungBefehleEintragen(befehle_, aktualisierung_,
                                   [this] { beenden(GTK_APPLICATION(g_application_get_default())); });
}

}  // namespace kellvio::linux
