#pragma once
// The network side of the printer search on this machine's own sockets (POSIX or Winsock).
#include "suche.hpp"

namespace kellvio {

// The route lookup "connects" a UDP socket to a documentation address (192.0.2.1): that sends
// nothing, it only lets the system pick the outgoing address. Any thread.
class SockelSuchnetz final : public Suchnetz {
public:
    std::optional<std::uint32_t> eigeneAdresse() override;
    bool lauscht(std::uint32_t adresse, std::uint16_t port) override;
};

}  // namespace kellvio
