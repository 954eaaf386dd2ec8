#pragma once
// A fresh folder under the system's temp folder, removed with everything in it at the end.
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

namespace kellvio {

class Testordner {
public:
    // mkdtemp's job, portable: a random name, created only if it did not exist yet.
    Testordner() {
        std::random_device zufall;
        for (int versuch = 0; versuch < 100; ++versuch) {
            pfad_ = std::filesystem::temp_directory_path() / ("kellvio-kern." + std::to_string(zufall()));
            std::error_code fehler;
            if (std::filesystem::create_directory(pfad_, fehler)) return;
        }
        throw std::runtime_error("Testordner nicht anlegbar");
    }
    ~Testordner() {
        std::error_code egal;
        std::filesystem::remove_all(pfad_, egal);
    }
    Testordner(const Testordner&) = delete;
    Testordner& operator=(const Testordner&) = delete;
    [[nodiscard]] const std::filesystem::path& pfad() const { return pfad_; }

private:
    std::filesystem::path pfad_;
};

}  // namespace kellvio
