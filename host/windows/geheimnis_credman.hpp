#pragma once
// Secrets in the Windows Credential Manager of the logged-on user: one generic credential per
// secret, target "{name}.kellvio", user name {name}, the value as UTF-16LE without a terminating
// zero, persisted for the user across log-ons. Any thread; every call asks Windows, nothing is
// cached.
#include "geheimnis.hpp"

namespace kellvio::windows {

class CredmanSpeicher final : public Geheimnisspeicher {
public:
    Ergebnis<std::optional<std::string>> lesen(const std::string& name) override;
    Status schreiben(const std::string& name, const std::string& wert) override;
    Status entfernen(const std::string& name) override;
};

}  // namespace kellvio::windows
