#pragma once
// Secrets in the desktop keyring over the Secret Service (libsecret): one item per secret,
// attributes name={name} and service="kellvio", label "{name}.kellvio", on the session bus, in
// the default keyring only. Any thread; a locked keyring is offered to the user to unlock first.
#include "geheimnis.hpp"

namespace kellvio::linux {

class SecretSpeicher final : public Geheimnisspeicher {
public:
    Ergebnis<std::optional<std::string>> lesen(const std::string& name) override;
    Status schreiben(const std::string& name, const std::string& wert) override;
    Status entfernen(const std::string& name) override;
};

}  // namespace kellvio::linux
