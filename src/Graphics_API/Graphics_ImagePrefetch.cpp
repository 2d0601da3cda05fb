#include "Graphics_API/Graphics_ImagePrefetch.h"

#include "Graphics_API/Graphics_ImageDecode.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

namespace {

constexpr size_t kMaxWorkers = 4;

struct Job {
    EncodedImage image;
    uint32_t* pixels = nullptr;
    int32_t width = -1, height = -1;
    bool done = false;
    bool taken = false;
};

struct Prefetch {
    std::mutex mutex;
    std::condition_variable finished; // a job is done
    std::vector<Job> jobs;
    size_t next = 0; // the first job no worker has begun
    std::vector<std::thread> workers;

    // Workers still running when the program ends are waited for.
    ~Prefetch() { Join(); }

    void Join()
    {
        for (std::thread& worker : workers) worker.join();
        workers.clear();
    }

    void Work()
    {
        std::unique_lock lock(mutex);
        while (next < jobs.size()) {
            Job& job = jobs[next++];
            lock.unlock();
            int32_t width = -1, height = -1;
            uint32_t* pixels = Png_DecodeQuietly(job.image.bytes, job.image.count, &width, &height);
            lock.lock();
            job.pixels = pixels;
            job.width = width;
            job.height = height;
            job.done = true;
            finished.notify_all();
        }
    }
};
Prefetch s_prefetch;

} // namespace

void ImagePrefetch_Start(const std::vector<EncodedImage>& images)
{
    ImagePrefetch_Finish();
    Prefetch& p = s_prefetch;
    for (const EncodedImage& image : images) p.jobs.push_back(Job{image});
    const size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const size_t count = std::min({p.jobs.size(), kMaxWorkers, cores});
    for (size_t i = 0; i < count; ++i) p.workers.emplace_back([&p] { p.Work(); });
}

uint32_t* ImagePrefetch_Take(const uint8_t* bytes, uint32_t count, int32_t* width, int32_t* height)
{
    Prefetch& p = s_prefetch;
    std::unique_lock lock(p.mutex);
    auto job = std::find_if(p.jobs.begin(), p.jobs.end(), [bytes, count](const Job& j) {
        return !j.taken && j.image.bytes == bytes && j.image.count == count;
    });
    if (job == p.jobs.end()) return nullptr;
    p.finished.wait(lock, [&job] { return job->done; });
    job->taken = true;
    *width = job->width;
    *height = job->height;
    return std::exchange(job->pixels, nullptr);
}

void ImagePrefetch_Finish()
{
    Prefetch& p = s_prefetch;
    p.Join();
    for (Job& job : p.jobs) MemoryManager::Free(job.pixels);
    p.jobs.clear();
    p.next = 0;
}
