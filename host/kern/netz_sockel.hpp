#pragma once
// A socket that is closed exactly once, whatever path a caller takes out, and the few socket
// calls the core makes. The build links one adapter behind this header: POSIX sockets
// (host/linux/netz_sockel_posix.cpp) or Winsock (host/windows/netz_sockel_winsock.cpp); only
// those include the system's socket headers.
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace kellvio {

#ifdef _WIN32
using SockelGriff = std::uintptr_t;  // Winsock's SOCKET
#else
using SockelGriff = int;
#endif
// What socket() returns on failure: -1 on POSIX, INVALID_SOCKET (all bits set) on Winsock.
inline constexpr SockelGriff kKeinSockel = static_cast<SockelGriff>(-1);

// Winsock answers every call with an error until WSAStartup ran in the process. The first call
// starts it, once for the whole process, and its end at exit is tied to a static object. POSIX
// sockets need nothing; the call is still made so that both platforms share one code path.
void netzStarten();

class Sockel {
public:
    Sockel() = default;
    explicit Sockel(SockelGriff fd) : fd_(fd) {}
    ~Sockel();
    Sockel(Sockel&& anderer) noexcept : fd_(anderer.fd_) { anderer.fd_ = kKeinSockel; }
    Sockel& operator=(Sockel&& anderer) noexcept;
    Sockel(const Sockel&) = delete;
    Sockel& operator=(const Sockel&) = delete;

    [[nodiscard]] SockelGriff fd() const { return fd_; }
    explicit operator bool() const { return fd_ != kKeinSockel; }

private:
    SockelGriff fd_ = kKeinSockel;
};

// Closes a handle; a Sockel does it for its own.
void sockelSchliessen(SockelGriff fd);

// Where a connection goes: an IPv4 or IPv6 address with its port, held in the system's own
// socket address form, which only the adapter reads.
struct Netzadresse {
    alignas(8) std::array<std::byte, 128> roh{};  // the size of sockaddr_storage on both systems
    unsigned laenge = 0;

    // For the adapters: takes in a system address of `laenge` bytes (more than `roh` holds is
    // cut, though no system gives more), and reads one back as the system's structure.
    static Netzadresse aus(const void* adresse, std::size_t laenge);
    template <class Systemadresse>
    [[nodiscard]] const Systemadresse* als() const {
        return reinterpret_cast<const Systemadresse*>(roh.data());
    }
};

// For the adapters' waits: the milliseconds left until `ende`, 0 once it passed. Rounded up, as
// a truncated wait would give up a millisecond before the limit; at most INT_MAX, what poll and
// select take.
int restMs(std::chrono::steady_clock::time_point ende);

// An address written in digits (IPv4 or IPv6); none for anything else, such as a name.
std::optional<Netzadresse> zahlenadresse(const std::string& host, std::uint16_t port);

// The first address the name service gives; none when it knows none. Has no time limit of its own.
std::optional<Netzadresse> nameAufloesen(const std::string& host, std::uint16_t port);

// An IPv4 address given as a number in host byte order (127.0.0.1 is 0x7F000001).
Netzadresse ipv4Adresse(std::uint32_t adresse, std::uint16_t port);

// This PC's own IPv4 address on the route towards `ziel` (host byte order), found without
// sending anything; none without such a route.
std::optional<std::uint32_t> eigeneIpv4Adresse(std::uint32_t ziel, std::uint16_t port);

// Opens a TCP connection with a time limit. Returns a blocking socket, or an empty one.
Sockel tcpVerbinden(const Netzadresse& ziel, std::chrono::milliseconds frist);

// Sends everything, each send waiting at most the send limit (sendefristSetzen). False when the
// peer is gone or the limit passed; a peer that dropped the connection never ends the process.
bool allesSenden(SockelGriff fd, std::span<const std::uint8_t> daten);

// Waits up to `frist` for bytes and takes up to puffer.size() of them: their count, 0 at the end
// of the stream, -1 when the limit passed or the connection failed.
std::ptrdiff_t empfangen(SockelGriff fd, std::span<std::uint8_t> puffer, std::chrono::milliseconds frist);

// Takes bytes that already arrived, without waiting: their count, or 0 or less when none are there.
std::ptrdiff_t bereitesEmpfangen(SockelGriff fd, std::span<std::uint8_t> puffer);

// The longest a single send may block; failure leaves the system's default, which only waits longer.
void sendefristSetzen(SockelGriff fd, std::chrono::milliseconds frist);

// Small writes go out at once (no Nagle delay): a status question must not wait for more data.
void ohneVerzoegerung(SockelGriff fd);

// Tells the peer that nothing more will come (a half close; reading stays possible).
void sendeseiteSchliessen(SockelGriff fd);

}  // namespace kellvio
