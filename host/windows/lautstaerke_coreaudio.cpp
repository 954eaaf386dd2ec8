#include "lautstaerke_coreaudio.hpp"

// clang-format off
#include <windows.h>
#include <objbase.h>
#include <mmdeviceapi.h>
#include <endpointvolume.h>
// clang-format on

#include <algorithm>

#include "breit.hpp"

namespace kellvio::windows {

namespace {

// Owns one reference of a COM interface.
template <class T>
class Com {
public:
    Com() = default;
    ~Com() {
        if (zeiger_ != nullptr) zeiger_->Release();
    }
    Com(Com&& andere) noexcept : zeiger_(std::exchange(andere.zeiger_, nullptr)) {}
    Com& operator=(Com&& andere) noexcept {
        std::swap(zeiger_, andere.zeiger_);
        return *this;
    }
    Com(const Com&) = delete;
    Com& operator=(const Com&) = delete;

    T* operator->() const { return zeiger_; }
    T* get() const { return zeiger_; }
    explicit operator bool() const { return zeiger_ != nullptr; }
    // For the out-parameter of a creating call; the object must be empty.
    T** fangen() { return &zeiger_; }
    void** fangenUnbestimmt() { return reinterpret_cast<void**>(&zeiger_); }

private:
    T* zeiger_ = nullptr;
};

struct AufgabenspeicherFreigabe {
    void operator()(wchar_t* text) const { CoTaskMemFree(text); }
};

// COM for this thread, ended with the session. A thread that already has another apartment
// keeps it, and then this one must not uninitialise it either.
class ComFaden {
public:
    ComFaden() : eigen_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {}
    ~ComFaden() {
        if (eigen_) CoUninitialize();
    }
    ComFaden(const ComFaden&) = delete;
    ComFaden& operator=(const ComFaden&) = delete;

private:
    bool eigen_;
};

Com<IAudioEndpointVolume> lautstaerkeVon(IMMDevice* geraet) {
    Com<IAudioEndpointVolume> lautstaerke;
    if (FAILED(geraet->Activate(__uuidof(IAudioEndpointVolume), CLSCTX_ALL, nullptr,
                                lautstaerke.fangenUnbestimmt()))) {
        return {};
    }
    return lautstaerke;
}

std::string geraeteId(IMMDevice* geraet) {
    wchar_t* roh = nullptr;
    if (FAILED(geraet->GetId(&roh))) return {};
    std::unique_ptr<wchar_t, AufgabenspeicherFreigabe> id(roh);
    return id ? schmal(id.get()) : std::string();
}

class CoreAudioSitzung final : public LautstaerkeSitzung {
public:
    // Declared first, destroyed last: the interfaces are released before COM ends.
    ComFaden com;
    Com<IMMDeviceEnumerator> geraete;
    Com<IMMDevice> standard;
    Com<IAudioEndpointVolume> standardLautstaerke;
    std::string standardId;

    // Windows' scale of the slider is one master value; the device's balance stays untouched.
    std::optional<Lautstaerkestand> lesen() override {
        BOOL stumm = FALSE;
        float pegel = 0;
        if (FAILED(standardLautstaerke->GetMute(&stumm))) return std::nullopt;
        if (FAILED(standardLautstaerke->GetMasterVolumeLevelScalar(&pegel))) return std::nullopt;
        return Lautstaerkestand{standardId, {static_cast<double>(pegel)}, stumm != FALSE};
    }

    bool pegelSetzen(const std::string& geraet, const std::vector<double>& kanaele) override {
        if (kanaele.empty()) return false;
        const double pegel = std::clamp(*std::max_element(kanaele.begin(), kanaele.end()), 0.0, 1.0);
        return mitGeraet(geraet, [&](IAudioEndpointVolume* v) {
            return SUCCEEDED(v->SetMasterVolumeLevelScalar(static_cast<float>(pegel), nullptr));
        });
    }

    bool stummSetzen(const std::string& geraet, bool stumm) override {
        return mitGeraet(geraet, [&](IAudioEndpointVolume* v) {
            return SUCCEEDED(v->SetMute(stumm ? TRUE : FALSE, nullptr));
        });
    }

private:
    // A restore goes back to the device the state was read from, even when the user has made
    // another one the default in the meantime.
    template <class Arbeit>
    bool mitGeraet(const std::string& id, Arbeit arbeit) {
        if (id == standardId) return arbeit(standardLautstaerke.get());
        auto breiteId = breit(id);
        Com<IMMDevice> geraet;
        if (!breiteId || FAILED(geraete->GetDevice(breiteId->c_str(), geraet.fangen()))) return false;
        auto lautstaerke = lautstaerkeVon(geraet.get());
        return lautstaerke && arbeit(lautstaerke.get());
    }
};

}  // namespace

std::unique_ptr<LautstaerkeSitzung> CoreAudioLautstaerke::verbinden() {
    auto sitzung = std::make_unique<CoreAudioSitzung>();
    if (FAILED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL,
                                __uuidof(IMMDeviceEnumerator), sitzung->geraete.fangenUnbestimmt()))) {
        return nullptr;
    }
    if (FAILED(sitzung->geraete->GetDefaultAudioEndpoint(eRender, eConsole, sitzung->standard.fangen()))) {
        return nullptr;
    }
    sitzung->standardLautstaerke = lautstaerkeVon(sitzung->standard.get());
    if (!sitzung->standardLautstaerke) return nullptr;
    sitzung->standardId = geraeteId(sitzung->standard.get());
    return sitzung;
}

}  // namespace kellvio::windows
