#pragma once
// Worker threads for slow commands (spooler, sockets, HTTP, secret store). A job that hangs on a
// device must not hold up the others, so the pool grows whenever every thread is busy.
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
    // `bereit` threads start at once; another starts whenever a job would otherwise wait, up to
    // `hoechstens` in all. Threads, once started, stay for later jobs.
    explicit Arbeiterpool(std::size_t bereit, std::size_t hoechstens = 64);
    ~Arbeiterpool();
    Arbeiterpool(const Arbeiterpool&) = delete;
    Arbeiterpool& operator=(const Arbeiterpool&) = delete;

    // Any thread.
    void einreihen(std::function<void()> aufgabe);

private:
    void fadenStarten();
    void arbeiten();

    std::size_t hoechstens_;
    std::mutex sperre_;
    // A plain flag under the lock rather than jthread's stop tokens: winpthreads (mingw) lost the
    // stop wake-up of condition_variable_any now and then, and the pool's end hung in join.
    std::condition_variable signal_;
    std::deque<std::function<void()>> aufgaben_;
    std::size_t wartend_ = 0;  // threads waiting for a job
    bool halt_ = false;
    std::vector<std::thread> faeden_;
};

}  // namespace kellvio
