#pragma once
// Downloads a logo over HTTP(S) with libcurl: certificates verified, one overall time limit,
// and a cap on the body so a huge or endless answer cannot fill the station's memory.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "ergebnis.hpp"

namespace kellvio {

struct Abrufgrenzen {
    std::chrono::milliseconds frist{15000};                    // the whole request, body included
    std::size_t hoechstBytes = std::size_t{10} * 1024 * 1024;  // logos are kilobytes; 10 MiB is generous
};

Ergebnis<std::vector<std::uint8_t>> logoHerunterladen(const std::string& url,
                                                      const Abrufgrenzen& grenzen = {});

}  // namespace kellvio
