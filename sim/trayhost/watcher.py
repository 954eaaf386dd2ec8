#!/usr/bin/python3
"""A desktop's tray host as programs see it on the session bus: org.kde.StatusNotifierWatcher,
which the panels of KDE, Xfce and Cinnamon (and GNOME's AppIndicator extension) provide. Icons
register here; nothing is drawn. Without it a desktop has no tray, as GNOME without the extension.

    /usr/bin/python3 sim/trayhost/watcher.py     # on the session bus of DBUS_SESSION_BUS_ADDRESS
"""
import sys

from gi.repository import Gio, GLib

NAME = "org.kde.StatusNotifierWatcher"
PFAD = "/StatusNotifierWatcher"
SCHNITTSTELLE = """
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>
"""

eintraege = []


def aufruf(verbindung, absender, _pfad, _schnittstelle, methode, argumente, antwort):
    if methode == "RegisterStatusNotifierItem":
        dienst = argumente.unpack()[0]
        # An item may name only its object path; then the caller's bus name is the service.
        eintrag = absender + dienst if dienst.startswith("/") else dienst
        if eintrag not in eintraege:
            eintraege.append(eintrag)
        verbindung.emit_signal(None, PFAD, NAME, "StatusNotifierItemRegistered", GLib.Variant("(s)", (eintrag,)))
    antwort.return_value(None)


def eigenschaft(_verbindung, _absender, _pfad, _schnittstelle, name):
    return {
        "RegisteredStatusNotifierItems": GLib.Variant("as", eintraege),
        "IsStatusNotifierHostRegistered": GLib.Variant("b", True),
        "ProtocolVersion": GLib.Variant("i", 0),
    }[name]


def main():
    schleife = GLib.MainLoop()
    info = Gio.DBusNodeInfo.new_for_xml(SCHNITTSTELLE).interfaces[0]

    def erworben(verbindung, _name):
        print("bereit", flush=True)

    def verbunden(verbindung, _name):
        verbindung.register_object(PFAD, info, aufruf, eigenschaft, None)

    def verloren(_verbindung, _name):
        print("Name org.kde.StatusNotifierWatcher nicht erhalten", file=sys.stderr, flush=True)
        schleife.quit()

    Gio.bus_own_name(Gio.BusType.SESSION, NAME, Gio.BusNameOwnerFlags.NONE, verbunden, erworben, verloren)
    schleife.run()
    return 1


if __name__ == "__main__":
    sys.exit(main())
