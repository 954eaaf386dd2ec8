#include "befehle.hpp"
#include "module.hpp"

namespace kellvio::gtk {

void druckBefehleEintragen(Befehlsregister& /*befehle*/) {}

}  // namespace kellvio::gtk
