#pragma once
// The register link's host command.

namespace kellvio {

class Befehlsregister;
class Uebergaben;

// Registers tresilo_anfrage (worker thread: it waits on the network for up to 40 s). A request
// counts in uebergaben while it runs: a booking cut off by a quit may have arrived with its
// answer lost, and the register's API offers no way to ask afterwards. Once the quit has begun,
// it is refused without reaching the register, and the booking stays queued in the page.
void kasseBefehleEintragen(Befehlsregister& befehle, Uebergaben& uebergaben);

}  // namespace kellvio
