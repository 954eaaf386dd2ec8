// Sends a receipt from a file to a network printer with the core's Winsock print path, for the
// test that runs it under Wine against sim/drucker (tests/windows/netzdruck.test.js):
//
//   windows_druckprobe.exe <host> <port> <datei>   prints "ok" or the German error, status 0 or 1
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "netzdruck.hpp"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("Aufruf: windows_druckprobe <host> <port> <datei>\n", stderr);
        return 2;
    }
    std::ifstream datei(argv[3], std::ios::binary);
    if (!datei) {
        std::fprintf(stderr, "Datei %s nicht lesbar\n", argv[3]);
        return 2;
    }
    const std::vector<std::uint8_t> bon{std::istreambuf_iterator<char>(datei),
                                        std::istreambuf_iterator<char>()};
    const auto status = kellvio::netzDruckenRoh(argv[1], static_cast<std::uint16_t>(std::stoi(argv[2])), bon);
    std::puts(status.ok() ? "ok" : status.fehler().c_str());
    return status.ok() ? 0 : 1;
}
