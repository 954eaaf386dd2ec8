#pragma once
// A small, bounded pool of worker threads for slow commands (spooler, sockets, HTTP).
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kellvio {

class Arbeiterpool {
public:
    explicit Arbeiterpool(std::size_t faeden);
    ~Arbeiterpool();
    Arbeiterpool(const Arbeiterpool&) = delete;
    Arbeiterpool& operator=(const Arbeiterpool&) = delete;

    void einreihen(std::function<void()> aufgabe);

private:
    void arbeiten(const std::stop_token& halt);

    std::mutex sperre_;
    std::condition_variable_any signal_;
    std::deque<std::function<void()>> aufgaben_;
    std::vector<std::jthread> faeden_;
};

}  // namespace kellvio
