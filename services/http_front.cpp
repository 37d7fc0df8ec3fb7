// Event-driven HTTP/1.1 front on Boost.Beast: accept limits, per-phase deadlines, routing.
//
// Index of this file
// [SECTION] Paths and routes
// [SECTION] One connection
// [SECTION] Accepting and the I/O threads
#include "services/http_front.h"

#include <sys/socket.h>

#include <utility>  // Asio 1.74 uses std::exchange without it

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>
#include <unordered_map>

#include "services/log.h"

namespace boleia::services::http {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using tcp = asio::ip::tcp;

// [SECTION] Paths and routes

namespace {

// Returns 0 to 15 for a hex digit of either case, or -1, which lets the caller spot a bad escape
// with a sign check.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Turns each %XX into one byte and copies everything else as is, so '+' stays '+'. On false, out
// may hold the part decoded before the bad escape.
bool Decode(std::string_view raw, std::string* out) {
    out->clear();
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '%') {
            out->push_back(raw[i]);
            continue;
        }
        // Both digits must lie inside this segment: "%41" has size 3, so at i = 0 the test 2 >= 3
        // passes it on, while "%4" has size 2 and fails.
        if (i + 2 >= raw.size()) return false;
        const int hi = HexDigit(raw[i + 1]), lo = HexDigit(raw[i + 2]);
        if (hi < 0 || lo < 0) return false;
        // For "%2f" the digits are 2 and 15, giving 2 * 16 + 15 = 47, which is '/'.
        out->push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
    }
    return true;
}

}  // namespace

// Splits on '/' first and decodes each piece afterwards, so an escaped slash stays inside its
// segment instead of creating a new one. Empty pieces are kept: "/" gives one empty segment, and
// "/a/" gives "a" and "", which therefore differs from "/a". False means no leading slash or a bad
// escape.
bool SplitPath(const std::string& path, std::vector<std::string>* segments) {
    segments->clear();
    if (path.empty() || path[0] != '/') return false;
    size_t start = 1;
    for (;;) {
        const size_t end = path.find('/', start);
        std::string segment;
        const std::string_view raw =
            std::string_view(path).substr(start, end == std::string::npos ? end : end - start);
        if (!Decode(raw, &segment)) return false;
        segments->push_back(std::move(segment));
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

// Patterns go through the same split and decoding as request paths, so both sides compare as
// decoded segments. Routes are tried in the order they were added, so a literal route must be
// added before a "{}" route of the same shape to win.
void Router::Add(std::string method, const std::string& pattern, Handler handler) {
    Route r;
    r.method = std::move(method);
    SplitPath(pattern, &r.segments);
    r.handler = std::move(handler);
    routes_.push_back(std::move(r));
}

// Returns the first route whose method, segment count and segments all match, and fills
// req->params with the decoded "{}" values from left to right. A known path with another method
// gives null just like an unknown path; malformed tells a bad path from one that has no route. The
// pointer aims into routes_, so adding routes later may invalidate it.
const Handler* Router::Find(Request* req, bool* malformed) const {
    std::vector<std::string> segments;
    *malformed = !SplitPath(req->path, &segments);
    if (*malformed) return nullptr;
    for (const auto& r : routes_) {
        if (r.method != req->method || r.segments.size() != segments.size()) continue;
        bool match = true;
        // A "{}" accepts any non-empty segment: the pattern "/x/{}" matches "/x/7" but not "/x/",
        // whose second segment is empty.
        for (size_t i = 0; i < segments.size() && match; ++i)
            match = r.segments[i] == "{}" ? !segments[i].empty() : r.segments[i] == segments[i];
        if (!match) continue;
        req->params.clear();
        for (size_t i = 0; i < segments.size(); ++i)
            if (r.segments[i] == "{}") req->params.push_back(segments[i]);
        return &r.handler;
    }
    return nullptr;
}

// [SECTION] One connection

struct Front::Impl {
    // Options, router, error writer and metrics are set before the I/O threads start and then read
    // from them without a lock, so they must not change while the front runs.
    FrontOptions options;
    Router router;
    ErrorWriter writeError;
    Metrics* metrics = nullptr;

    // The acceptor and the pause timer hold references to this context, so it is declared before
    // them and must be destroyed after them.
    std::unique_ptr<asio::io_context> ioc;
    std::unique_ptr<tcp::acceptor> acceptor;
    std::unique_ptr<asio::steady_timer> acceptPause;
    std::vector<std::thread> threads;
    int port = 0;

    mutable std::mutex countMutex;  // the two below
    std::unordered_map<uint32_t, int> perAddress;
    // Sessions that exist, not sockets that are open: the count drops in the session's destructor,
    // once its last pending handler has let go of it.
    size_t open = 0;
    std::string addressBusyAnswer;  // sent, unread, to connections over a cap
    std::string serverBusyAnswer;

    void Count(std::string_view kind) {
        if (metrics) metrics->CountError(kind);
    }
    void Accept();
    void OnAccept(const beast::error_code& ec, tcp::socket socket);
    // Undoes the two increments made in OnAccept. Erasing the entry at zero keeps the map from
    // growing with addresses that have no session left.
    void Release(uint32_t ipv4) {
        std::lock_guard lock(countMutex);
        --open;
        if (--perAddress[ipv4] <= 0) perAddress.erase(ipv4);
    }
    std::string Serialize(const ServiceError& e) const;
};

namespace {

constexpr size_t kLingerDrainBytes = 256 * 1024;  // read and dropped before a closing socket
constexpr int kLingerMs = 1000;

enum class Phase { Idle, Header, Body, Write, Linger };

// One accepted connection, run as a chain of asynchronous steps: read header, read body, handle,
// send, then either wait for the next request or linger and close. The session has no owner but
// the pending handlers, each holding a shared pointer to it. Its handlers run on the socket's
// strand, so the members need no lock even with several I/O threads.
class Session : public std::enable_shared_from_this<Session> {
public:
    Session(Front::Impl& front, tcp::socket socket, uint32_t ipv4)
        : front_(front),
          socket_(std::move(socket)),
          timer_(socket_.get_executor()),
          ipv4_(ipv4),
          buffer_(front.options.maxHeaderBytes + front.options.maxBodyBytes + 4096) {
        beast::error_code ec;
        // The lookup can fail if the peer has already gone; address_ then stays empty and the
        // session goes on.
        auto ep = socket_.remote_endpoint(ec);
        if (!ec) address_ = ep.address().to_string();
    }
    ~Session() { front_.Release(ipv4_); }

    void Start() {
        // Moves the first step onto the strand, since OnAccept runs outside it. This cannot happen
        // in the constructor, where shared_from_this is not yet usable.
        asio::dispatch(socket_.get_executor(), [self = shared_from_this()] {
            // A new connection has its header deadline from the start: it has not come
            // to wait for anything.
            self->ReadHeader();
        });
    }

private:
    const FrontOptions& Options() const { return front_.options; }

    // Starts the deadline of a phase and replaces the one before it; there is a single timer, so
    // one deadline is in force at a time.
    void Arm(int ms, Phase phase) {
        phase_ = phase;
        // Resetting the timer cannot recall an expiry that is already queued with a success code.
        // The number taken here differs from the current one by then, so the stale handler returns
        // without closing a connection that has moved on.
        const uint64_t generation = ++generation_;
        timer_.expires_after(std::chrono::milliseconds(ms));
        timer_.async_wait([self = shared_from_this(), generation](const beast::error_code& ec) {
            if (ec || generation != self->generation_) return;
            self->TimedOut();
        });
    }

    // An idle connection that runs out of time did nothing wrong, so it is closed in order and not
    // counted. The other phases end in a reset, and lingering is not counted because its answer
    // has already been sent.
    void TimedOut() {
        switch (phase_) {
            case Phase::Idle:
                return CloseNow(false);
            case Phase::Header:
                front_.Count("http_header_timeout");
                break;
            case Phase::Body:
                front_.Count("http_body_timeout");
                break;
            case Phase::Write:
                front_.Count("http_write_timeout");
                break;
            case Phase::Linger:
                break;
        }
        CloseNow(true);
    }

    // Waits for the first byte of the next request on a kept-alive connection.
    void WaitForRequest() {
        // The socket may have nothing more to signal when the next request was read along with the
        // last one, so waiting on it here could stall until the idle deadline.
        if (buffer_.size() > 0) return ReadHeader();  // pipelined: already here
        Arm(Options().idleTimeoutMs, Phase::Idle);
        // Waits for readability without reading, so the shorter or longer header deadline starts
        // only when bytes arrive, not while the connection rests.
        socket_.async_wait(tcp::socket::wait_read,
                           [self = shared_from_this()](const beast::error_code& ec) {
                               if (ec) return self->CloseNow(false);
                               self->ReadHeader();
                           });
    }

    void ReadHeader() {
        // A parser serves one message only, so each request gets a new one. buffer_ is kept, as it
        // may already hold the start of this request.
        parser_.emplace();
        parser_->header_limit(static_cast<uint32_t>(Options().maxHeaderBytes));
        parser_->body_limit(Options().maxBodyBytes);
        Arm(Options().headerTimeoutMs, Phase::Header);
        bhttp::async_read_header(socket_, buffer_, *parser_,
                                 [self = shared_from_this()](const beast::error_code& ec, size_t) {
                                     self->OnHeader(ec);
                                 });
    }

    void OnHeader(const beast::error_code& ec) {
        if (ec) return OnReadError(ec);
        const auto length = parser_->content_length();
        // Refuses on the declared length before reading any of the body. A chunked body declares
        // no length and is caught by the parser's body limit while it is read.
        if (length && *length > Options().maxBodyBytes) return RefuseBodySize();
        const auto& msg = parser_->get();
        // A message without a body is complete after its header, so it skips the body phase and
        // its deadline.
        if (parser_->is_done()) return Handle();
        // Such a client may hold its body back until it is told to go on, so the interim line goes
        // out before the body read starts.
        if (beast::iequals(msg[bhttp::field::expect], "100-continue")) {
            // Static because the asynchronous write needs the bytes to outlive this call.
            static const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
            Arm(Options().writeTimeoutMs, Phase::Write);
            asio::async_write(socket_, asio::buffer(kContinue),
                              [self = shared_from_this()](const beast::error_code& e, size_t) {
                                  if (e) return self->CloseNow(true);
                                  self->ReadBody();
                              });
            return;
        }
        ReadBody();
    }

    void ReadBody() {
        Arm(Options().bodyTimeoutMs, Phase::Body);
        bhttp::async_read(socket_, buffer_, *parser_,
                          [self = shared_from_this()](const beast::error_code& ec, size_t) {
                              if (ec) return self->OnReadError(ec);
                              self->Handle();
                          });
    }

    void OnReadError(const beast::error_code& ec) {
        // Closing the socket, for example from TimedOut, makes the pending read fail as well; that
        // failure must not start an answer on a closed connection.
        if (ec == asio::error::operation_aborted || closed_) return;
        if (ec == bhttp::error::body_limit) return RefuseBodySize();
        if (ec == bhttp::error::header_limit)
            return Refuse(err::HeaderTooLarge(Options().maxHeaderBytes), 11);
        // The peer has left, so there is nobody to answer. The remaining errors are parse failures
        // and get an error body.
        if (ec == bhttp::error::end_of_stream || ec == asio::error::eof ||
            ec == asio::error::connection_reset || ec == bhttp::error::partial_message)
            return CloseNow(false);
        // 11 is HTTP/1.1 in Beast's encoding; a request that did not parse may have no usable
        // version of its own.
        Refuse(err::InvalidArgument("malformed HTTP request"), 11);
    }

    void RefuseBodySize() {
        Refuse(err::PayloadTooLarge(Options().maxBodyBytes), parser_->get().version());
    }

    // Answers a request the front refuses by itself, then closes the connection.
    void Refuse(const ServiceError& e, unsigned version) {
        front_.Count(e.Code());
        Response res;
        front_.writeError(e, res);
        Send(std::move(res), false, version);
    }

    // Copies what the handler needs out of the parser, runs it and sends the result. The handler
    // runs synchronously on an I/O thread, so a slow one holds up that thread and whatever else it
    // would have served.
    void Handle() {
        auto& msg = parser_->get();
        Request req;
        req.method = std::string(msg.method_string());
        const std::string_view target(msg.target().data(), msg.target().size());
        // The query is dropped: "/a?b=1" is routed as "/a". Without a '?', find gives npos and
        // substr keeps the whole target.
        req.path = std::string(target.substr(0, target.find('?')));
        req.body = std::move(msg.body());
        req.authorization = std::string(msg[bhttp::field::authorization]);
        req.remoteAddr = address_;
        req.remoteIpv4 = ipv4_;
        const bool keepAlive = msg.keep_alive();
        const unsigned version = msg.version();
        Response res;
        bool malformed = false;
        const Handler* handler = front_.router.Find(&req, &malformed);
        auto fail = [&](const ServiceError& e) {
            front_.Count(e.Code());
            front_.writeError(e, res);
        };
        if (malformed) {
            fail(err::InvalidArgument("malformed percent-escape in the path"));
        } else if (!handler) {
            fail(err::RouteNotFound());
        } else {
            // An exception that got past here would leave the request unanswered. The details go
            // to the log and the client sees only the internal error.
            try {
                (*handler)(req, res);
            } catch (const std::exception& e) {
                slog::Error(std::string("http: unexpected failure: ") + e.what());
                fail(err::Internal());
            }
        }
        Send(std::move(res), keepAlive, version);
    }

    void Send(Response res, bool keepAlive, unsigned version) {
        // Kept in a member because the asynchronous write refers to it until it completes; a local
        // would be gone by then.
        response_.emplace(static_cast<bhttp::status>(res.status), version);
        // A 204 answer has no body, so the content type and any body text the handler set are left
        // out.
        if (res.status != 204) {
            response_->set(bhttp::field::content_type, res.contentType);
            response_->body() = std::move(res.body);
        }
        response_->keep_alive(keepAlive);
        // Sets the Content-Length from the body, so it must come after the body is in place.
        response_->prepare_payload();
        Arm(Options().writeTimeoutMs, Phase::Write);
        bhttp::async_write(
            socket_, *response_,
            [self = shared_from_this(), keepAlive](const beast::error_code& ec, size_t) {
                if (ec) return self->CloseNow(true);
                self->response_.reset();
                if (keepAlive) return self->WaitForRequest();
                self->CloseAfterAnswer();
            });
    }

    // The answer is out; the peer may still be sending (a body we refused). Reading
    // what is left for a moment, instead of closing on it, keeps the kernel from
    // resetting the connection before the peer has read the answer.
    void CloseAfterAnswer() {
        beast::error_code ec;
        // Closes only the sending side: the peer sees the end of the answer while this side can
        // still read.
        socket_.shutdown(tcp::socket::shutdown_send, ec);
        if (ec) return CloseNow(false);
        Arm(kLingerMs, Phase::Linger);
        Drain();
    }

    // Ends at the first of three events: the peer closes, the byte cap is reached, or the linger
    // deadline fires. The deadline is not renewed per read, so a peer that trickles data cannot
    // extend it.
    void Drain() {
        if (drained_ >= kLingerDrainBytes) return CloseNow(true);
        socket_.async_read_some(asio::buffer(drain_),
                                [self = shared_from_this()](const beast::error_code& ec, size_t n) {
                                    if (ec) return self->CloseNow(false);
                                    self->drained_ += n;
                                    self->Drain();
                                });
    }

    // abortive: reset the connection (no lingering state in the kernel) for peers that
    // broke a deadline; otherwise an orderly close.
    void CloseNow(bool abortive) {
        if (closed_) return;
        closed_ = true;
        ++generation_;
        timer_.cancel();
        beast::error_code ec;
        // With a linger time of zero, close discards unsent data and sends a reset.
        if (abortive) socket_.set_option(asio::socket_base::linger(true, 0), ec);
        socket_.close(ec);
    }

    Front::Impl& front_;
    // Declared before timer_, which is built from this socket's executor and so shares its strand.
    tcp::socket socket_;
    asio::steady_timer timer_;
    uint32_t ipv4_;
    std::string address_;
    beast::flat_buffer buffer_;
    std::optional<bhttp::request_parser<bhttp::string_body>> parser_;
    std::optional<bhttp::response<bhttp::string_body>> response_;
    Phase phase_ = Phase::Header;
    uint64_t generation_ = 0;
    bool closed_ = false;
    size_t drained_ = 0;
    char drain_[4096];
};

}  // namespace

// [SECTION] Accepting and the I/O threads

std::string Front::Impl::Serialize(const ServiceError& e) const {
    Response res;
    writeError(e, res);
    bhttp::response<bhttp::string_body> r(static_cast<bhttp::status>(res.status), 11);
    r.set(bhttp::field::content_type, res.contentType);
    r.body() = res.body;
    r.keep_alive(false);
    r.prepare_payload();
    std::ostringstream out;
    out << r;
    return out.str();
}

void Front::Impl::Accept() {
    // Gives each accepted socket a strand of its own. One accept is pending at a time, so OnAccept
    // does not run in parallel with itself.
    acceptor->async_accept(asio::make_strand(*ioc),
                           [this](const beast::error_code& ec, tcp::socket socket) {
                               OnAccept(ec, std::move(socket));
                           });
}

void Front::Impl::OnAccept(const beast::error_code& ec, tcp::socket socket) {
    // Returns without calling Accept again, which ends the accept loop.
    if (ec == asio::error::operation_aborted || !acceptor->is_open()) return;
    if (ec) {
        // Out of descriptors, most likely: pause instead of spinning on the error.
        Count("http_accept_failed");
        acceptPause->expires_after(std::chrono::milliseconds(50));
        acceptPause->async_wait([this](const beast::error_code& e) {
            if (!e) Accept();
        });
        return;
    }
    beast::error_code e;
    const auto remote = socket.remote_endpoint(e);
    if (!e) {
        // Peers that are not IPv4 all share the key 0 and therefore one per-address allowance.
        const uint32_t ipv4 = remote.address().is_v4() ? remote.address().to_v4().to_uint() : 0;
        const std::string* refusal = nullptr;
        {
            // Check and increment happen under one lock, because sessions ending on other threads
            // lower the same counts. With a per-address cap of 2, the third connection finds mine
            // == 2 and is refused with the counts unchanged.
            std::lock_guard lock(countMutex);
            int& mine = perAddress[ipv4];
            if (open >= static_cast<size_t>(options.maxConnections)) {
                refusal = &serverBusyAnswer;
            } else if (mine >= options.maxConnectionsPerAddress) {
                refusal = &addressBusyAnswer;
            } else {
                ++mine;
                ++open;
            }
            // The lookup above created an entry at zero for an unknown address; a refused
            // connection has no Release to remove it.
            if (refusal && mine == 0) perAddress.erase(ipv4);
        }
        if (refusal) {
            Count(refusal == &serverBusyAnswer ? "server_full" : "too_many_connections");
            // One try, never waiting: a peer that does not read loses the answer.
            ::send(socket.native_handle(), refusal->data(), refusal->size(),
                   MSG_DONTWAIT | MSG_NOSIGNAL);
            socket.close(e);
        } else {
            socket.set_option(tcp::no_delay(true), e);
            // From here the session owns the count taken above and gives it back in its
            // destructor.
            std::make_shared<Session>(*this, std::move(socket), ipv4)->Start();
        }
    }
    Accept();
}

Front::Front(FrontOptions options, Router router, ErrorWriter writeError, Metrics* metrics)
    : impl_(std::make_unique<Impl>()) {
    impl_->options = std::move(options);
    impl_->router = std::move(router);
    impl_->writeError = std::move(writeError);
    impl_->metrics = metrics;
}

Front::~Front() {
    Stop();
}

bool Front::Start(std::string* error) {
    Impl& f = *impl_;
    const FrontOptions& o = f.options;
    // Both answers are built before the first accept, as the I/O threads read them without a lock.
    f.addressBusyAnswer = f.Serialize(err::TooManyConnections(o.maxConnectionsPerAddress));
    f.serverBusyAnswer = f.Serialize(err::ServerFull(o.maxConnections));
    const int threads = std::max(1, o.threads);
    f.ioc = std::make_unique<asio::io_context>(threads);
    beast::error_code ec;
    const auto address = asio::ip::make_address_v4(o.bindAddress, ec);
    if (ec) {
        *error = "HTTP bind address \"" + o.bindAddress + "\" is not an IPv4 address";
        // Stop takes a null ioc to mean not running, so each failure path must clear it.
        f.ioc.reset();
        return false;
    }
    f.acceptor = std::make_unique<tcp::acceptor>(*f.ioc);
    const tcp::endpoint endpoint(address, static_cast<unsigned short>(o.port));
    f.acceptor->open(endpoint.protocol(), ec);
    if (!ec) f.acceptor->set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) f.acceptor->bind(endpoint, ec);
    if (!ec) f.acceptor->listen(o.acceptBacklog, ec);
    if (ec) {
        *error = "cannot bind HTTP " + o.bindAddress + ":" + std::to_string(o.port) + ": " +
                 ec.message();
        f.acceptor.reset();
        f.ioc.reset();
        return false;
    }
    // Read back from the socket because port 0 in the options lets the system choose one.
    f.port = f.acceptor->local_endpoint().port();
    f.acceptPause = std::make_unique<asio::steady_timer>(*f.ioc);
    // Queued before the threads start: run returns at once when the context has no work, and the
    // pending accept is that work.
    f.Accept();
    for (int i = 0; i < threads; ++i)
        f.threads.emplace_back([&f] {
            // An exception thrown by a handler leaves run, so the thread logs it and enters run
            // again. A normal return means the context was stopped or ran out of work, and the
            // thread ends.
            for (;;) {
                try {
                    f.ioc->run();
                    return;
                } catch (const std::exception& e) {
                    slog::Error(std::string("http: I/O thread caught: ") + e.what());
                }
            }
        });
    return true;
}

// Also called by the destructor; a second call finds ioc null and does nothing. It joins the I/O
// threads, so it must not be called from a handler running on one of them.
void Front::Stop() {
    Impl& f = *impl_;
    if (!f.ioc) return;
    f.ioc->stop();
    // No handler runs after the joins, so the objects below can be destroyed without racing one.
    for (auto& t : f.threads) t.join();
    f.threads.clear();
    f.acceptPause.reset();
    f.acceptor.reset();
    // Dropping the pending handlers releases the sessions, whose destructors still call Release,
    // so the rest of Impl must be alive here.
    f.ioc.reset();  // destroys every connection still open
}

int Front::Port() const {
    return impl_->port;
}

size_t Front::OpenConnections() const {
    std::lock_guard lock(impl_->countMutex);
    return impl_->open;
}

}  // namespace boleia::services::http
