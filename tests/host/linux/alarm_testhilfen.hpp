#pragma once
// Helpers for tests (and the latency benchmark) against real services: private processes ended
// by pid, a private PulseAudio server with a null sink, and a listener on the sink's monitor.
#include <glib.h>
#include <pulse/pulseaudio.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "pulse_verbindung.hpp"

namespace kellvio::testhilfe {

using Uhr = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Polls a condition until it holds or the limit passes; never a blind sleep.
inline bool warteBis(const std::function<bool()>& bedingung, std::chrono::milliseconds grenze) {
    auto ende = Uhr::now() + grenze;
    while (!bedingung()) {
        if (Uhr::now() >= ende) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// argv/envp for the spawn calls: the texts' own storage, ended by a null pointer.
inline std::vector<char*> cListe(const std::vector<std::string>& texte) {
    std::vector<char*> liste;
    liste.reserve(texte.size() + 1);
    for (const auto& t : texte) liste.push_back(const_cast<char*>(t.c_str()));
    liste.push_back(nullptr);
    return liste;
}

class TempOrdner {
public:
    TempOrdner() {
        std::string muster = (std::filesystem::temp_directory_path() / "kellvio-test.XXXXXX").string();
        if (mkdtemp(muster.data()) == nullptr) throw std::runtime_error("mkdtemp");
        pfad_ = muster;
    }
    ~TempOrdner() {
        std::error_code egal;
        std::filesystem::remove_all(pfad_, egal);
    }
    TempOrdner(const TempOrdner&) = delete;
    TempOrdner& operator=(const TempOrdner&) = delete;
    [[nodiscard]] const std::filesystem::path& pfad() const { return pfad_; }

private:
    std::filesystem::path pfad_;
};

// A child process this test started; ended by its pid only.
class Prozess {
public:
    Prozess(const std::vector<std::string>& argumente, const std::vector<std::string>& umgebung,
            const std::string& eingabe = {}) {
        auto argv = cListe(argumente);
        auto envp = cListe(umgebung);
        GError* fehler = nullptr;
        int stdinFd = -1;
        auto flags = static_cast<GSpawnFlags>(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_SEARCH_PATH |
                                              G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL);
        // A test that aborts never runs this destructor: the child then goes with its parent.
        auto mitDemElternteilEnden = +[](gpointer) { prctl(PR_SET_PDEATHSIG, SIGTERM); };
        if (!g_spawn_async_with_pipes(nullptr, argv.data(), envp.data(), flags, mitDemElternteilEnden,
                                      nullptr, &pid_, eingabe.empty() ? nullptr : &stdinFd, nullptr, nullptr,
                                      &fehler)) {
            std::string text = fehler->message;
            g_error_free(fehler);
            throw std::runtime_error("Start fehlgeschlagen: " + argumente[0] + ": " + text);
        }
        if (stdinFd >= 0) {
            (void)!write(stdinFd, eingabe.data(), eingabe.size());
            close(stdinFd);
        }
    }
    ~Prozess() { beenden(SIGTERM); }
    Prozess(const Prozess&) = delete;
    Prozess& operator=(const Prozess&) = delete;

    // SIGSTOP freezes the process (a daemon that hangs), SIGCONT lets it go on.
    void signal(int signal) const {
        if (pid_ > 0) kill(pid_, signal);
    }

    void beenden(int signal) {
        if (pid_ <= 0) return;
        kill(pid_, signal);
        kill(pid_, SIGCONT);  // a frozen process takes the signal only once it runs again
        bool weg = warteBis([this] { return waitpid(pid_, nullptr, WNOHANG) == pid_; }, 5s);
        if (!weg) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }

private:
    GPid pid_ = -1;
};

inline std::vector<std::string> umgebungMit(const std::vector<std::string>& ersetzt) {
    std::vector<std::string> umgebung;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string eintrag = *e;
        std::string name = eintrag.substr(0, eintrag.find('='));
        bool ueberschrieben = false;
        for (const auto& neu : ersetzt) ueberschrieben = ueberschrieben || neu.rfind(name + "=", 0) == 0;
        if (!ueberschrieben) umgebung.push_back(eintrag);
    }
    umgebung.insert(umgebung.end(), ersetzt.begin(), ersetzt.end());
    return umgebung;
}

// Runs a command to its end and returns its standard output.
inline std::string ausfuehren(const std::vector<std::string>& argumente) {
    auto argv = cListe(argumente);
    gchar* ausgabe = nullptr;
    gchar* fehler = nullptr;  // kept out of the test log
    gint status = 0;
    if (!g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &ausgabe, &fehler,
                      &status, nullptr)) {
        throw std::runtime_error("nicht ausführbar: " + argumente[0]);
    }
    std::string text = ausgabe != nullptr ? ausgabe : "";
    g_free(ausgabe);
    g_free(fehler);
    return text;
}

// A PulseAudio server of this test alone, with a null sink; other tests running at the same
// time cannot be heard on it, and killing it touches no one else.
class EigenerPulseServer {
public:
    EigenerPulseServer() { starten(); }

    [[nodiscard]] std::string server() const { return "unix:" + (ordner_.pfad() / "native").string(); }

    void starten() {
        auto o = ordner_.pfad();
        std::filesystem::create_directories(o / "home");
        std::filesystem::create_directories(o / "run");
        std::filesystem::permissions(o / "run", std::filesystem::perms::owner_all);
        prozess_ = std::make_unique<Prozess>(
            std::vector<std::string>{
                "pulseaudio", "-n", "--daemonize=no", "--system=false", "--exit-idle-time=-1",
                "--disallow-exit", "--use-pid-file=no", "--load=module-null-sink",
                "--load=module-native-protocol-unix socket=" + (o / "native").string() + " auth-anonymous=1"},
            umgebungMit({"HOME=" + (o / "home").string(), "XDG_RUNTIME_DIR=" + (o / "run").string(),
                         "XDG_CONFIG_HOME=" + (o / "home").string(),
                         // Off the session bus: the bus name there belongs to the environment's server.
                         "DBUS_SESSION_BUS_ADDRESS=disabled:"}));
        bool bereit =
            warteBis([this] { return linux::PulseVerbindung::oeffnen(server(), "test", 500ms).ok(); }, 15s);
        if (!bereit) throw std::runtime_error("eigener PulseAudio-Server kam nicht hoch");
    }

    // The server vanishes as in a crash (SIGKILL) or a clean end.
    // Freezes the server (SIGSTOP) or lets it go on (SIGCONT).
    void anhalten(bool an) const {
        if (prozess_) prozess_->signal(an ? SIGSTOP : SIGCONT);
    }

    void beenden(bool absturz) {
        if (prozess_) prozess_->beenden(absturz ? SIGKILL : SIGTERM);
        prozess_.reset();
    }

    std::string pactl(const std::vector<std::string>& argumente) const {
        std::vector<std::string> aufruf{"pactl", "--server=" + server()};
        aufruf.insert(aufruf.end(), argumente.begin(), argumente.end());
        return ausfuehren(aufruf);
    }

    // Level in percent of the default sink as pactl prints it, and its muting.
    void setzen(int prozent, bool stumm) const {
        pactl({"set-sink-volume", "@DEFAULT_SINK@", std::to_string(prozent) + "%"});
        pactl({"set-sink-mute", "@DEFAULT_SINK@", stumm ? "1" : "0"});
    }
    [[nodiscard]] std::string stand() const {
        std::string lautstaerke = pactl({"get-sink-volume", "@DEFAULT_SINK@"});
        auto prozent = lautstaerke.find('%');
        auto anfang = lautstaerke.rfind(' ', prozent);
        std::string pegel = lautstaerke.substr(anfang + 1, prozent - anfang);
        bool stumm = pactl({"get-sink-mute", "@DEFAULT_SINK@"}).find("yes") != std::string::npos;
        return pegel + (stumm ? " stumm" : " laut");
    }
    [[nodiscard]] std::string rohwerte() const { return pactl({"get-sink-volume", "@DEFAULT_SINK@"}); }

private:
    TempOrdner ordner_;
    std::unique_ptr<Prozess> prozess_;
};

// Records what the default sink plays, from its monitor, as mono 16-bit at 44.1 kHz. The
// sample index is the sink's own timeline, so timing checks do not depend on scheduling.
class Mithoerer {
public:
    static constexpr double rate = 44100.0;

    explicit Mithoerer(const std::string& server) {
        auto v = linux::PulseVerbindung::oeffnen(server, "Mithörer");
        if (!v) throw std::runtime_error("Mithörer: " + v.fehler());
        verbindung_ = std::move(v).wert();
        linux::PulseVerbindung::Sperre sperre(*verbindung_);
        pa_sample_spec format{PA_SAMPLE_S16LE, 44100, 1};
        strom_ = pa_stream_new(verbindung_->kontext(), "Mithörer", &format, nullptr);
        pa_stream_set_read_callback(
            strom_, [](pa_stream*, std::size_t, void* m) { static_cast<Mithoerer*>(m)->lesen(); }, this);
        pa_buffer_attr puffer{};
        puffer.maxlength = static_cast<std::uint32_t>(-1);
        puffer.fragsize = 441 * 2;  // 10 ms: arrival times stay close to the sound
        pa_stream_connect_record(strom_, "@DEFAULT_MONITOR@", &puffer, PA_STREAM_ADJUST_LATENCY);
        verbindung_->warten([this] { return pa_stream_get_state(strom_) == PA_STREAM_READY; });
    }

    ~Mithoerer() {
        linux::PulseVerbindung::Sperre sperre(*verbindung_);
        pa_stream_set_read_callback(strom_, nullptr, nullptr);
        pa_stream_disconnect(strom_);
        pa_stream_unref(strom_);
    }
    Mithoerer(const Mithoerer&) = delete;
    Mithoerer& operator=(const Mithoerer&) = delete;

    [[nodiscard]] std::size_t anzahl() {
        std::lock_guard lock(sperre_);
        return proben_.size();
    }

    [[nodiscard]] std::vector<std::int16_t> ausschnitt(std::size_t von, std::size_t bis) {
        std::lock_guard lock(sperre_);
        bis = std::min(bis, proben_.size());
        if (von >= bis) return {};
        return {proben_.begin() + static_cast<std::ptrdiff_t>(von),
                proben_.begin() + static_cast<std::ptrdiff_t>(bis)};
    }

    // Index of the first sample from `ab` on whose level exceeds `schwelle`, once there is one.
    std::optional<std::size_t> ersterTon(std::size_t ab, std::chrono::milliseconds grenze,
                                         int schwelle = 300) {
        std::optional<std::size_t> gefunden;
        std::unique_lock lock(sperre_);
        signal_.wait_for(lock, grenze, [&] {
            for (std::size_t i = ab; i < proben_.size(); ++i) {
                if (std::abs(proben_[i]) > schwelle) {
                    gefunden = i;
                    return true;
                }
            }
            ab = std::max(ab, proben_.size());
            return false;
        });
        return gefunden;
    }

    // Waits until the monitor has recorded up to `index`.
    bool bis(std::size_t index, std::chrono::milliseconds grenze) {
        std::unique_lock lock(sperre_);
        return signal_.wait_for(lock, grenze, [&] { return proben_.size() >= index; });
    }

    // When the sample `index` arrived here, from the arrival time of its block.
    [[nodiscard]] std::optional<Uhr::time_point> ankunft(std::size_t index) {
        std::lock_guard lock(sperre_);
        for (const auto& [ende, zeit] : ankuenfte_) {
            if (ende > index)
                return zeit - std::chrono::nanoseconds(
                                  static_cast<long long>(static_cast<double>(ende - index) / rate * 1e9));
        }
        return std::nullopt;
    }

    static std::size_t proben(std::chrono::milliseconds dauer) {
        return static_cast<std::size_t>(static_cast<double>(dauer.count()) * rate / 1000.0);
    }

    static double rms(const std::vector<std::int16_t>& teil) {
        if (teil.empty()) return 0.0;
        double summe = 0;
        for (auto p : teil) summe += static_cast<double>(p) * p;
        return std::sqrt(summe / static_cast<double>(teil.size())) / 32768.0;
    }

private:
    void lesen() {
        const void* daten = nullptr;
        std::size_t groesse = 0;
        while (pa_stream_readable_size(strom_) > 0 && pa_stream_peek(strom_, &daten, &groesse) == 0 &&
               groesse > 0) {
            {
                std::lock_guard lock(sperre_);
                auto* anfang = static_cast<const std::int16_t*>(daten);
                if (anfang == nullptr) {
                    proben_.insert(proben_.end(), groesse / 2, 0);  // a hole in the record: silence
                } else {
                    proben_.insert(proben_.end(), anfang, anfang + groesse / 2);
                }
                ankuenfte_.emplace_back(proben_.size(), Uhr::now());
            }
            pa_stream_drop(strom_);
            signal_.notify_all();
        }
    }

    std::shared_ptr<linux::PulseVerbindung> verbindung_;
    pa_stream* strom_ = nullptr;
    std::mutex sperre_;
    std::condition_variable signal_;
    std::vector<std::int16_t> proben_;
    std::vector<std::pair<std::size_t, Uhr::time_point>> ankuenfte_;
};

}  // namespace kellvio::testhilfe
