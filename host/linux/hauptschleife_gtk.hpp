#pragma once
#include "hauptschleife.hpp"

namespace kellvio::linux {

// Posts work to the default GLib main context; always deferred, even from the main thread,
// so an answer never runs inside the call that produced it.
class GtkHauptschleife final : public Hauptschleife {
public:
    void posten(std::function<void()> aufgabe) override;
};

}  // namespace kellvio::linux
