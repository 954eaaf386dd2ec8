#pragma once
// Secrets in the desktop keyring over the Secret Service (libsecret): one item per secret,
// attributes name={name} and service="kellvio", label "{name}.kellvio", on the session bus.
// Main thread only.
#include "geheimnis.hpp"

namespace kellvio::gtk {

class SecretSpeicher final : public Geheimnisspeicher {
public:
    Ergebnis<std::optional<std::string>> lesen(const std::string& name) override;
    Status schreiben(const std::string& name, const std::string& wert) override;
    Status entfernen(const std::string& name) override;
};

}  // namespace kellvio::gtk
