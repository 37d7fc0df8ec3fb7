// Picture downloads: the per-world pool of libcurl workers, the limits and their error texts,
// and the worker that reads and writes cached picture files.
#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/core/world.h"
#include "platform/web/web.h"

namespace boleia::web {

// [SECTION] Checks

namespace {

// Fetches pictures over http(s) and reads or writes picture files away from the main thread, with
// results coming back as Tasks. DownloadPicture passes an address to the world's pool, where Start
// refuses it or queues a Job; a download worker runs Fetch, which collects the body through
// libcurl callbacks and hands it to DecodePicture. Picture files go through OnFileWorker to a
// single separate thread that shares the pool's mutex. Workers post results under that mutex and
// only while stopping_ is false, so the destructor can shut down without a late result reaching
// the world.
bool StartsWithNoCase(const std::string& text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    // Only text is lowered, so prefix has to be given in lower case. The cast matters because
    // tolower is undefined for negative values, which bytes above 0x7F can be as plain char.
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

std::string MiB(size_t bytes) {
    return std::to_string(bytes >> 20) + " MiB";
}

std::string Seconds(float s) {
    int whole = int(s);
    return float(whole) == s ? std::to_string(whole) + " s" : std::to_string(s) + " s";
}

}  // namespace

std::string CheckAddress(const std::string& address, const DownloadLimits& limits) {
    if (address.size() > limits.maxAddressBytes)
        return "endereço longo demais (" + std::to_string(address.size()) + " bytes; máximo " +
               std::to_string(limits.maxAddressBytes) + ")";
    if (!StartsWithNoCase(address, "http://") && !StartsWithNoCase(address, "https://"))
        return "endereço não é http:// nem https://";
    // Reading bytes as unsigned lets UTF-8 bytes from 0x80 up pass; as signed char they would be
    // negative and fail the <= 0x20 test.
    for (unsigned char c : address)
        if (c <= 0x20 || c == 0x7F) return "endereço com espaço ou caractere de controle";
    if (address.find("://") + 3 >= address.size()) return "endereço sem servidor";
    return "";
}

PictureDownload DecodePicture(std::span<const uint8_t> bytes, const DownloadLimits& limits) {
    PictureDownload out;
    const bool png = bytes.size() >= 8 && bytes[0] == 0x89 && bytes[1] == 'P' && bytes[2] == 'N' &&
                     bytes[3] == 'G';
    const bool jpeg = bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
    if (!png && !jpeg) {
        out.error = "não é uma imagem PNG nem JPEG";
        return out;
    }
    if (bytes.size() > limits.maxBodyBytes) {
        out.error = "imagem grande demais (mais de " + MiB(limits.maxBodyBytes) + ")";
        return out;
    }
    int w = 0, h = 0;
    if (!render::ReadImageSize(bytes, &w, &h)) {
        out.error = "imagem danificada (cabeçalho ilegível)";
        return out;
    }
    // Both sides are checked before decoding because a small compressed file can unpack to a huge
    // image. The limit itself is allowed: with maxSide at 4096, 4096 × 4096 passes and 4097 × 10
    // does not.
    if (w <= 0 || h <= 0 || w > limits.maxSide || h > limits.maxSide) {
        out.error = "imagem de " + std::to_string(w) + " × " + std::to_string(h) +
                    " pixels passa do limite de " + std::to_string(limits.maxSide) + " × " +
                    std::to_string(limits.maxSide);
        return out;
    }
    std::string error;
    if (!render::DecodeImage(bytes, &out.image, &error)) {
        out.error = "imagem danificada (" + error + ")";
        return out;
    }
    out.ok = true;
    return out;
}

// [SECTION] The workers

namespace {

struct Job {
    std::string address;
    DownloadLimits limits;
    TaskCompletionSource<PictureDownload> done;
};

// State for the two libcurl callbacks during one transfer; it can live on Fetch's stack because
// curl_easy_perform blocks until the transfer ends.
struct Transfer {
    std::vector<uint8_t> body;
    size_t cap = 0;
    bool tooBig = false;
    const std::atomic<bool>* stopping = nullptr;
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    // Catches bodies whose length was not announced, which CURLOPT_MAXFILESIZE_LARGE cannot refuse
    // up front. A body of exactly cap bytes is still accepted.
    if (t->body.size() + n > t->cap) {
        t->tooBig = true;
        return 0;  // aborts the transfer (CURLE_WRITE_ERROR)
    }
    t->body.insert(t->body.end(), data, data + n);
    return n;
}

// libcurl calls this regularly even when no data moves, so a stalled transfer also notices the
// shutdown. It reads the atomic flag rather than stopping_, and so needs no lock.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    return t->stopping->load() ? 1 : 0;  // non-zero aborts: the world is going
}

// Runs one whole transfer on the calling worker and blocks until it ends. libcurl errors, statuses
// outside 200 to 299 and undecodable bodies each come back as an error text; httpStatus is filled
// in even on failure when a response arrived.
PictureDownload Fetch(const Job& job, const std::atomic<bool>& stopping) {
    PictureDownload out;
    const DownloadLimits& lim = job.limits;
    CURL* curl = curl_easy_init();
    if (!curl) {
        out.error = "falha ao iniciar o download";
        return out;
    }
    Transfer t;
    t.cap = lim.maxBodyBytes;
    t.stopping = &stopping;
    curl_easy_setopt(curl, CURLOPT_URL, job.address.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // CheckAddress sees only the first address, so redirects need their own restriction on
    // schemes.
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, long(lim.maxRedirects));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(lim.timeoutSeconds * 1000));
    // Without this libcurl may use signals for time-outs, which does not work with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(lim.maxBodyBytes));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    // The progress callback is off by default; without this line OnProgress would not run, and
    // shutdown would wait for transfers to finish or time out.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "Boleia");
    char detail[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, detail);
    CURLcode code = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &out.httpStatus);
    curl_easy_cleanup(curl);

    const std::string why = detail[0] ? detail : curl_easy_strerror(code);
    switch (code) {
        case CURLE_OK:
            break;
        case CURLE_OPERATION_TIMEDOUT:
            out.error = "tempo esgotado (" + Seconds(lim.timeoutSeconds) + ")";
            return out;
        case CURLE_FILESIZE_EXCEEDED:
            out.error = "imagem grande demais (mais de " + MiB(lim.maxBodyBytes) + ")";
            return out;
        case CURLE_WRITE_ERROR:
            out.error = t.tooBig ? "imagem grande demais (mais de " + MiB(lim.maxBodyBytes) + ")"
                                 : "falha ao receber (" + why + ")";
            return out;
        case CURLE_TOO_MANY_REDIRECTS:
            out.error =
                "redirecionamentos demais (máximo " + std::to_string(lim.maxRedirects) + ")";
            return out;
        case CURLE_UNSUPPORTED_PROTOCOL:
            out.error = "redirecionado para um endereço que não é http:// nem https://";
            return out;
        case CURLE_COULDNT_RESOLVE_HOST:
            out.error = "servidor não encontrado (" + why + ")";
            return out;
        case CURLE_COULDNT_CONNECT:
            out.error = "não foi possível conectar (" + why + ")";
            return out;
        case CURLE_ABORTED_BY_CALLBACK:
            out.error = "download cancelado";
            return out;
        default:
            out.error = "falha no download (" + why + ")";
            return out;
    }
    // libcurl reports CURLE_OK for a 404 too, as CURLOPT_FAILONERROR is not set, so the status has
    // to be checked before the body is decoded.
    if (out.httpStatus < 200 || out.httpStatus >= 300) {
        out.error = "o servidor respondeu HTTP " + std::to_string(out.httpStatus);
        return out;
    }
    PictureDownload decoded = DecodePicture(t.body, lim);
    decoded.httpStatus = out.httpStatus;
    return decoded;
}

// One pool per world: its destructor (the world going) cancels the transfers and joins the
// threads before the world's dispatcher goes, so no result is posted into a dead world.
class PictureDownloads : public WorldSystem {
public:
    DownloadLimits limits;

    ~PictureDownloads() override {
        stoppingFlag_ = true;  // running transfers abort at their next progress call
        std::deque<Job> dropped;
        std::deque<std::function<void()>> droppedFiles;
        {
            // Setting stopping_ under the mutex keeps a worker from missing the wake-up between
            // testing its condition and going to sleep. The swapped-out work is destroyed after
            // the lock is released, when the destructor returns.
            std::lock_guard lock(mutex_);
            stopping_ = true;
            dropped.swap(queue_);
            droppedFiles.swap(fileQueue_);
        }
        wake_.notify_all();
        fileWake_.notify_all();
        for (std::thread& t : threads_) t.join();
        if (fileThread_.joinable()) fileThread_.join();  // a running decode finishes first
    }

    // Queues file work for the file worker: `work` runs there and hands its result to
    // `Deliver`, which completes the caller's task unless the world is going.
    void StartFileWork(std::function<void()> work) {
        {
            std::lock_guard lock(mutex_);
            fileQueue_.push_back(std::move(work));
            // Started on first use and under the lock, so two callers cannot both create it.
            // Staying at one thread is what keeps file work in the order it was queued.
            if (!fileThread_.joinable()) fileThread_ = std::thread([this] { RunFiles(); });
        }
        fileWake_.notify_one();
    }

    // Called by file work on the file worker with what completes its task.
    template <class F>
    void Deliver(F&& complete) {
        // The destructor needs this lock to set stopping_, so a result is either posted before
        // shutdown goes on or dropped. complete must not call back into the pool, since mutex_ is
        // not recursive.
        std::lock_guard lock(mutex_);
        if (stopping_) return;  // the world is going: nobody waits any more
        complete();             // posted while the pool stands, so the dispatcher is alive
    }

    // A refused address or a full queue completes the task at once with an error. GetTask has to
    // come before the job is moved into the queue, and the job keeps its own copy of the limits.
    Task<PictureDownload> Start(std::string address) {
        Job job{std::move(address), limits, {}};
        Task<PictureDownload> task = job.done.GetTask();
        if (std::string refused = CheckAddress(job.address, limits); !refused.empty()) {
            job.done.SetResult(PictureDownload{false, {}, refused, 0});
            return task;
        }
        {
            std::lock_guard lock(mutex_);
            if (queue_.size() >= limits.maxWaiting) {
                job.done.SetResult(PictureDownload{false,
                                                   {},
                                                   "downloads demais na fila (máximo " +
                                                       std::to_string(limits.maxWaiting) +
                                                       " esperando)",
                                                   0});
                return task;
            }
            queue_.push_back(std::move(job));
            // Adds a thread only when the existing ones cannot cover the work. The first job meets
            // 0 + 1 > 0 and starts one; a job arriving while that worker idles finds 0 + 1 > 1
            // false and reuses it; with four busy and a limit of four, the fifth waits in the
            // queue.
            if (busy_ + queue_.size() > threads_.size() &&
                int(threads_.size()) < std::max(1, limits.maxConcurrent))
                threads_.emplace_back([this] { Run(); });
        }
        wake_.notify_one();
        return task;
    }

private:
    void Run() {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
                if (stopping_) return;
                job = std::move(queue_.front());
                queue_.pop_front();
                // Counted in the same locked step as the pop, so Start sees a job as either queued
                // or busy, with no gap between.
                ++busy_;
            }
            // Runs without the lock, or the workers would take turns and Start would block for a
            // whole transfer.
            PictureDownload result = Fetch(job, stoppingFlag_);
            {
                std::lock_guard lock(mutex_);
                --busy_;
                if (stopping_) return;  // the world is going: nobody waits any more
                // Posted while the pool still stands, so the world's dispatcher is alive.
                job.done.SetResult(std::move(result));
            }
        }
    }

    void RunFiles() {
        for (;;) {
            std::function<void()> work;
            {
                std::unique_lock lock(mutex_);
                fileWake_.wait(lock, [&] { return stopping_ || !fileQueue_.empty(); });
                if (stopping_) return;
                work = std::move(fileQueue_.front());
                fileQueue_.pop_front();
            }
            // Has to run unlocked: the work ends in Deliver, which takes mutex_ itself.
            work();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable fileWake_;
    std::deque<Job> queue_;
    std::deque<std::function<void()>> fileQueue_;  // unbounded: local files, asked by the game
    std::thread fileThread_;
    std::vector<std::thread> threads_;
    size_t busy_ = 0;
    bool stopping_ = false;
    std::atomic<bool> stoppingFlag_{false};
};

// libcurl's global setup runs once per process, before the first easy handle, while each world
// gets a pool of its own on first use.
PictureDownloads& Pool(World& world) {
    static std::once_flag curlReady;
    std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    auto* pool = world.GetSystem<PictureDownloads>();
    if (!pool) pool = world.AddSystem(std::make_unique<PictureDownloads>());
    return *pool;
}

}  // namespace

Task<PictureDownload> DownloadPicture(World& world, std::string address) {
    return Pool(world).Start(std::move(address));
}

// Start copies these without a lock, so change them on the thread that starts downloads; jobs
// already queued keep their old values.
DownloadLimits& Limits(World& world) {
    return Pool(world).limits;
}

// [SECTION] Picture files

namespace {
// Runs `work` on the pool's file worker; its result, or what it threw (out of memory), reaches
// the awaiting routine as it would on the main thread.
template <class T, class F>
Task<T> OnFileWorker(World& world, F work) {
    TaskCompletionSource<T> done;
    Task<T> task = done.GetTask();
    PictureDownloads& pool = Pool(world);
    // The reference to pool stays valid because its destructor joins the file thread. Without the
    // catch, an exception leaving that thread would end the process.
    pool.StartFileWork([&pool, done, work = std::move(work)]() mutable {
        try {
            T out = work();
            pool.Deliver([&] { done.SetResult(std::move(out)); });
        } catch (...) {
            pool.Deliver([&] { done.SetException(std::current_exception()); });
        }
    });
    return task;
}
}  // namespace

Task<PictureFile> LoadPictureFile(World& world, DataFolder folder, std::string relative,
                                  DownloadLimits limits) {
    return OnFileWorker<PictureFile>(
        world, [folder = std::move(folder), relative = std::move(relative), limits] {
            // A file that cannot be read leaves found false and the picture empty with no error
            // text; one that reads but does not decode has found true and the reason in
            // picture.error.
            PictureFile out;
            if (auto bytes = folder.ReadFile(relative)) {
                out.found = true;
                out.picture = DecodePicture(*bytes, limits);
            }
            return out;
        });
}

Task<SavedPicture> SavePictureFile(World& world, DataFolder folder, std::string relative,
                                   render::Image image) {
    return OnFileWorker<SavedPicture>(
        world, [folder = std::move(folder), relative = std::move(relative),
                image = std::move(image)]() mutable {
            SavedPicture out;
            std::vector<uint8_t> png;
            // The && skips the write when encoding fails. The image moves out of the capture
            // afterwards in either case, which is why the lambda is mutable.
            out.ok = render::EncodePNG(image, &png, &out.error) && folder.WriteFile(relative, png);
            out.image = std::move(image);
            return out;
        });
}

}  // namespace boleia::web
