// PictureServer: cpp-httplib on a free loopback port, serving test pictures.
#include "support/picture_server.h"

#include <httplib.h>
#include <stb/stb_image_write.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "platform/render/image.h"
#include "support/child_process.h"

namespace boleia::test {

// Serves small generated pictures, and answers that a picture loader should have trouble with,
// from an HTTP server on loopback. The constructor makes the pictures, registers the routes, binds
// a port and returns once the server thread is listening. Each request passes a pre-routing
// handler that counts it by path and tracks how many are in progress, then its route. Worker
// threads and the test share State: the mutex guards the pictures and hits, while the concurrency
// counters are atomic.
std::vector<uint8_t> MakeTestPng(int w, int h, uint32_t left, uint32_t right) {
    render::Image image;
    image.width = w, image.height = h;
    image.rgba.resize(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The top row is white, so a picture loaded upside down can be told apart. Colours are
            // packed as 0xRRGGBBAA: 0xFF0000FF is opaque red. With w = 5 the left colour fills
            // columns 0 and 1, the right one columns 2 to 4.
            uint32_t c = y == 0 ? 0xFFFFFFFF : (x < w / 2 ? left : right);
            uint8_t* p = &image.rgba[(size_t(y) * w + x) * 4];
            p[0] = uint8_t(c >> 24), p[1] = uint8_t(c >> 16), p[2] = uint8_t(c >> 8),
            p[3] = uint8_t(c);
        }
    std::vector<uint8_t> png;
    std::string error;
    render::EncodePNG(image, &png, &error);
    return png;
}

namespace {
std::vector<uint8_t> MakeTestJpeg() {
    std::vector<uint8_t> rgb(64 * 32 * 3, 200);
    std::vector<uint8_t> out;
    // The writer hands over the file in several pieces, so the callback appends each one to out.
    stbi_write_jpg_to_func(
        [](void* ctx, void* data, int size) {
            auto* v = static_cast<std::vector<uint8_t>*>(ctx);
            v->insert(v->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        },
        &out, 64, 32, 3, rgb.data(), 90);
    return out;
}

std::string AsString(const std::vector<uint8_t>& b) {
    return std::string(b.begin(), b.end());
}
}  // namespace

// Lives on the heap at a fixed address, because the route handlers and the server thread keep a
// raw pointer to it.
struct PictureServer::State {
    httplib::Server server;
    std::thread thread;
    int port = 0;
    mutable std::mutex mutex;
    std::map<std::string, std::vector<uint8_t>> pictures;
    std::map<std::string, int> hits;
    std::atomic<int> inFlight{0}, mostAtOnce{0};
};

PictureServer::PictureServer() : s_(std::make_unique<State>()) {
    State* s = s_.get();
    const std::string png = AsString(MakeTestPng(64, 32));
    const std::string jpg = AsString(MakeTestJpeg());
    // The lock ends with this lambda, before routing; the /p/ route takes the same mutex and would
    // otherwise lock it twice on one thread.
    auto count = [s](const httplib::Request& req) {
        std::lock_guard lock(s->mutex);
        ++s->hits[req.path];
    };
    s->server.set_pre_routing_handler([s, count](const httplib::Request& req, httplib::Response&) {
        count(req);
        int now = ++s->inFlight;
        int seen = s->mostAtOnce.load();
        // Raises the maximum without a lock. With now = 3 and seen = 2 it tries to store 3; if
        // another thread has stored 4 meanwhile, the exchange fails, seen becomes 4 and the loop
        // ends.
        while (now > seen && !s->mostAtOnce.compare_exchange_weak(seen, now)) {
        }
        // Unhandled lets the request go on to its route.
        return httplib::Server::HandlerResponse::Unhandled;
    });
    s->server.set_post_routing_handler(
        [s](const httplib::Request&, httplib::Response&) { --s->inFlight; });
    s->server.Get("/pic.png", [png](const httplib::Request&, httplib::Response& res) {
        res.set_content(png, "image/png");
    });
    s->server.Get("/pic.jpg", [jpg](const httplib::Request&, httplib::Response& res) {
        res.set_content(jpg, "image/jpeg");
    });
    s->server.Get("/text", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("<html><body>não é imagem</body></html>", "text/html");
    });
    // A valid PNG padded with zeros to 9 MiB, with its full length announced in the header.
    s->server.Get("/huge", [png](const httplib::Request&, httplib::Response& res) {
        std::string body = png;
        body.resize(9u << 20, '\0');
        res.set_content(body, "image/png");
    });
    // As long as /huge but sent without a Content-Length, so a client learns the size only by
    // reading: 144 blocks of 64 KiB, the first one starting with the PNG.
    s->server.Get("/huge-chunked", [png](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("image/png",
                                         [png](size_t offset, httplib::DataSink& sink) {
                                             if (offset >= (9u << 20)) {
                                                 sink.done();
                                                 return true;
                                             }
                                             std::string block = offset == 0 ? png : std::string();
                                             block.resize(64 * 1024, '\0');
                                             return sink.write(block.data(), block.size());
                                         });
    });
    s->server.Get("/giant.png", [png](const httplib::Request&, httplib::Response& res) {
        std::string body = png;
        // IHDR: width at bytes 16..19, height at 20..23, big-endian.
        const uint32_t side = 10000;
        // 10000 is 0x2710, so each side becomes the bytes 00 00 27 10. The file stays small while
        // its header claims 400,000,000 bytes of RGBA pixels.
        for (int i = 0; i < 4; ++i) {
            body[size_t(16 + i)] = char((side >> (24 - 8 * i)) & 0xFF);
            body[size_t(20 + i)] = char((side >> (24 - 8 * i)) & 0xFF);
        }
        res.set_content(body, "image/png");
    });
    s->server.Get("/slow", [png](const httplib::Request&, httplib::Response& res) {
        // The sleep holds a worker thread and keeps the request counted as in progress.
        std::this_thread::sleep_for(std::chrono::seconds(3));
        res.set_content(png, "image/png");
    });
    s->server.Get("/to-file", [](const httplib::Request&, httplib::Response& res) {
        res.set_redirect("file:///etc/passwd");
    });
    // /hop/3 leads to /hop/2, /hop/1 and then /pic.png, so n is the number of redirects; 0 behaves
    // like 1.
    s->server.Get(R"(/hop/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
        int n = std::stoi(req.matches[1]);
        res.set_redirect(n <= 1 ? "/pic.png" : "/hop/" + std::to_string(n - 1));
    });
    // Looks the picture up at request time, so one stored with Put after the server started is
    // found; an unknown name gives 404.
    s->server.Get(R"(/p/(.+))", [s](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(s->mutex);
        auto it = s->pictures.find(req.matches[1]);
        if (it == s->pictures.end()) {
            res.status = 404;
            return;
        }
        res.set_content(AsString(it->second), "image/png");
    });
    // Each request in progress occupies a worker, so MostAtOnce cannot exceed 12. The queue is
    // created when listening starts and must be set before that.
    s->server.new_task_queue = [] { return new httplib::ThreadPool(12); };
    // FreeLoopbackPort only tells that a port was free a moment ago; if another process takes it
    // before the bind, a new one is tried.
    for (int attempt = 0; attempt < 20 && s->port == 0; ++attempt) {
        int port = FreeLoopbackPort(SOCK_STREAM);
        if (s->server.bind_to_port("127.0.0.1", port)) s->port = port;
    }
    if (s->port == 0) throw std::runtime_error("PictureServer: no free loopback port");
    // The port is bound before the thread starts, so port() is already right. The wait for
    // is_running matters to the destructor: stop acts on a running server only, and an earlier
    // call could leave join waiting forever.
    s->thread = std::thread([s] { s->server.listen_after_bind(); });
    while (!s->server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

PictureServer::~PictureServer() {
    // Stopping makes listen_after_bind return, which lets the join finish before State is freed.
    s_->server.stop();
    if (s_->thread.joinable()) s_->thread.join();
}

int PictureServer::port() const {
    return s_->port;
}

std::string PictureServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(s_->port) + path;
}

// Replaces an earlier picture of the same name; Put("a.png", ...) is served at /p/a.png.
void PictureServer::Put(const std::string& name, std::vector<uint8_t> bytes) {
    std::lock_guard lock(s_->mutex);
    s_->pictures[name] = std::move(bytes);
}

// Takes the path as requested, such as "/p/a.png", without host or query. Requests that ended in
// 404 are included, and each redirect step counts under its own path.
int PictureServer::Hits(const std::string& path) const {
    std::lock_guard lock(s_->mutex);
    auto it = s_->hits.find(path);
    return it == s_->hits.end() ? 0 : it->second;
}

int PictureServer::MostAtOnce() const {
    return s_->mostAtOnce.load();
}

}  // namespace boleia::test
