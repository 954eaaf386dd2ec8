#pragma once
namespace kellvio {
class Befehlsregister;

// logo_laden (url, breitePunkte) on the worker pool: downloads can take up to 15 s.
void logoBefehleEintragen(Befehlsregister& befehle);
}  // namespace kellvio
