#pragma once
// Secrets in the desktop keyring over the Secret Service (libsecret): one item per secret,
// attributes name={name} and service="kellvio", label "{name}.kellvio". Main thread only.
#include <gio/gio.h>

#include "geheimnis.hpp"

namespace kellvio::gtk {

class SecretSpeicher final : public Geheimnisspeicher {
public:
    // `bus` nullptr: the session bus. Otherwise the given connection (kept referenced).
    explicit SecretSpeicher(GDBusConnection* bus = nullptr);
    ~SecretSpeicher() override;
    SecretSpeicher(const SecretSpeicher&) = delete;
    SecretSpeicher& operator=(const SecretSpeicher&) = delete;

    Ergebnis<std::optional<std::string>> lesen(const std::string& name) override;
    Status schreiben(const std::string& name, const std::string& wert) override;
    Status entfernen(const std::string& name) override;

private:
    GDBusConnection* bus_ = nullptr;
};

}  // namespace kellvio::gtk
