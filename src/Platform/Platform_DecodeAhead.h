// Parts of a loaded block decoded ahead on up to four worker threads while
// the program does other start-up work. Each job is named by the bytes it
// reads; the loader takes a job's result when it comes to those bytes
// (waiting for it while it is still being decoded) and decodes them itself
// when nothing was started for them. Results not taken are dropped at Finish.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

struct EncodedBytes {
    const uint8_t* bytes;
    uint32_t count;
};

template <class Result>
class DecodeAhead {
public:
    using Decode = std::function<Result(const EncodedBytes&)>;

    // Workers still running when the program ends are waited for.
    ~DecodeAhead() { Finish(); }

    // Starts decoding the inputs (after finishing any earlier set); their
    // bytes must stay until they are taken or Finish.
    void Start(const std::vector<EncodedBytes>& inputs, Decode decode)
    {
        Finish();
        m_decode = std::move(decode);
        for (const EncodedBytes& input : inputs) m_jobs.push_back(Job{input});
        const size_t cores = std::max(1u, std::thread::hardware_concurrency());
        const size_t count = std::min({m_jobs.size(), kMaxWorkers, cores});
        for (size_t i = 0; i < count; ++i) m_workers.emplace_back([this] { Work(); });
    }

    // The result decoded ahead for exactly these bytes, once; none when
    // nothing was started for them.
    std::optional<Result> Take(const uint8_t* bytes, uint32_t count)
    {
        std::unique_lock lock(m_mutex);
        auto job = std::find_if(m_jobs.begin(), m_jobs.end(), [bytes, count](const Job& j) {
            return !j.taken && j.input.bytes == bytes && j.input.count == count;
        });
        if (job == m_jobs.end()) return std::nullopt;
        m_finished.wait(lock, [&job] { return job->result.has_value(); });
        job->taken = true;
        return std::exchange(job->result, std::nullopt);
    }

    // Waits for the workers and drops every result not taken.
    void Finish()
    {
        for (std::thread& worker : m_workers) worker.join();
        m_workers.clear();
        m_jobs.clear();
        m_next = 0;
    }

private:
    static constexpr size_t kMaxWorkers = 4;

    struct Job {
        EncodedBytes input;
        std::optional<Result> result{};
        bool taken = false;
    };

    void Work()
    {
        std::unique_lock lock(m_mutex);
        while (m_next < m_jobs.size()) {
            Job& job = m_jobs[m_next++];
            lock.unlock();
            Result result = m_decode(job.input);
            lock.lock();
            job.result = std::move(result);
            m_finished.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_finished; // a job is done
    std::vector<Job> m_jobs;            // not resized while workers run
    size_t m_next = 0;                  // the first job no worker has begun
    std::vector<std::thread> m_workers;
    Decode m_decode;
};
