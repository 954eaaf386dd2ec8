#pragma once
// A fresh folder under the system's temp folder, removed with everything in it at the end.
#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace kellvio {

class Testordner {
public:
    Testordner() {
        std::string muster = (std::filesystem::temp_directory_path() / "kellvio-kern.XXXXXX").string();
        if (mkdtemp(muster.data()) == nullptr) throw std::runtime_error("mkdtemp");
        pfad_ = muster;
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
