/*
 * Runs an HTTP or HTTPS server inside the test process on top of cpp-httplib, answers from routes
 * that can change while it runs, and records what was asked. A listener thread accepts
 * connections, and each is served on its own thread: Serve loops over its requests, cpp-httplib
 * parses them, and Respond finds the answer and hands it back or sends its bare bytes. The test's
 * threads and the connection threads share routes, records and planned failures under m_mutex,
 * which is released before a handler runs. Stop ends all these threads and must come before the
 * server is destroyed.
 */
#include "tests/support/HttpStandIn.h"

#include <httplib.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <future>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <utility>

namespace testsupport {
namespace {

using SslContext = std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)>;

SslContext LoadCertificate(const std::string& file) {
    // Without a file the context stays null, and that null is what later selects plain HTTP.
    SslContext context(file.empty() ? nullptr : SSL_CTX_new(TLS_server_method()), SSL_CTX_free);
    // Both come from the one PEM file, which must hold the certificate chain and its private key.
    if (context && (SSL_CTX_use_certificate_chain_file(context.get(), file.c_str()) != 1 ||
                    SSL_CTX_use_PrivateKey_file(context.get(), file.c_str(), SSL_FILETYPE_PEM) != 1)) {
        throw std::runtime_error("cannot load the certificate " + file);
    }
    return context;
}

/// One accepted connection. The streams of cpp-httplib cannot be made to misbehave.
class Connection : public httplib::Stream {
public:
    // BIO_NOCLOSE leaves the socket to process_and_close_socket; otherwise it would be closed
    // twice.
    Connection(int socket, SSL_CTX* tls)
        : m_socket(socket), m_bio(BIO_new_socket(socket, BIO_NOCLOSE), BIO_free_all) {
        if (tls) {
            // Puts a TLS layer in the server's role (the 0) on top of the socket's. The old
            // pointer is released into the chain before the reset, so the socket's layer is not
            // freed, and BIO_free_all later frees both.
            m_bio.reset(BIO_push(BIO_new_ssl(tls, 0), m_bio.release()));
        }
    }

    /// Sends the answer's bare bytes; whatever cpp-httplib writes afterwards goes nowhere.
    void Misbehave(const HttpAnswer& answer) {
        // Must come before m_ended is set, because write refuses everything after that. The flag
        // also makes is_readable false, which ends the loop in Serve.
        write(answer.body.data(), answer.body.size());
        m_ended = true;
        char ignored = 0;
        // A stalled answer keeps the connection open and discards what arrives, until the client
        // hangs up or Stop shuts the socket down.
        while (answer.delivery == HttpAnswer::Delivery::RawThenStall && read(&ignored, 1) > 0) {
        }
    }

    bool is_readable() const override { return !m_ended; }
    bool is_writable() const override { return !m_ended; }
    void get_remote_ip_and_port(std::string&, int&) const override {}
    void get_local_ip_and_port(std::string&, int&) const override {}
    socket_t socket() const override { return m_socket; }

    // Buffered, because cpp-httplib reads a header byte by byte.
    ssize_t read(char* data, size_t size) override {
        // m_unread points into m_buffer, so the buffer is refilled only once all of it has been
        // handed out. A request of 300 bytes that arrives at once costs one BIO_read, however
        // small the pieces that cpp-httplib asks for.
        if (m_unread.empty()) {
            const int received = BIO_read(m_bio.get(), m_buffer, sizeof m_buffer);
            if (received <= 0) {
                return received;
            }
            m_unread = std::string_view(m_buffer, received);
        }
        const size_t count = m_unread.copy(data, size);
        m_unread.remove_prefix(count);
        return count;
    }

    ssize_t write(const char* data, size_t size) override {
        return m_ended ? -1 : BIO_write(m_bio.get(), data, static_cast<int>(size));
    }

private:
    int m_socket;
    std::unique_ptr<BIO, decltype(&BIO_free_all)> m_bio;
    char m_buffer[4096];
    std::string_view m_unread;
    bool m_ended = false;
};

/// A fixed pool would be used up by the idle connections that clients keep.
class ThreadPerConnection : public httplib::TaskQueue {
public:
    void enqueue(std::function<void()> serve) override {
        // Drops the finished connections, so that the list does not grow with each new one. Only
        // finished ones may go: destroying a future from std::async waits for its thread, which
        // would hold up the listener.
        std::erase_if(m_running, [](const std::future<void>& connection) {
            return connection.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        });
        m_running.push_back(std::async(std::launch::async, std::move(serve)));
    }

    // Waits for the connections still running, as destroying their futures does. Stop has shut
    // their sockets down by then, so they come to an end.
    void shutdown() override { m_running.clear(); }

private:
    std::vector<std::future<void>> m_running;
};

/// What the calling thread is serving; cpp-httplib does not tell its handlers.
thread_local struct {
    Connection* connection;
    HttpRequest* request;
} t_serving;

/// Copies the request's head, then hides what makes cpp-httplib parse the body, or cut or compress the
/// answer.
void TakeHead(httplib::Request& from, HttpRequest& to) {
    to.method = from.method;
    to.target = from.target;
    to.path = from.path;
    to.params = {from.params.begin(), from.params.end()};
    for (const auto& [name, value] : from.headers) {
        std::string lowerCaseName = name;
        // Header names do not depend on case, so they are kept in lower case, and Header must be
        // asked that way. When a header is repeated, the last value stays.
        std::transform(name.begin(), name.end(), lowerCaseName.begin(), ::tolower);
        to.headers[lowerCaseName] = value;
    }
    // Only after the copying, so that handlers and records still show these headers as the client
    // sent them.
    from.ranges.clear();
    from.headers.erase("Accept-Encoding");
    from.headers.erase("Content-Type");
}

std::string ValueOrEmpty(const std::map<std::string, std::string>& values, const std::string& key) {
    const auto found = values.find(key);
    return found == values.end() ? "" : found->second;
}

/// cpp-httplib makes the whole process ignore SIGPIPE, which would hide that fault from the tests.
struct SigpipeKeeper {
    SigpipeKeeper() { sigaction(SIGPIPE, nullptr, &m_action); }
    void RestoreSigpipe() { sigaction(SIGPIPE, &m_action, nullptr); }

    struct sigaction m_action;
};

void BlockSigpipeInThisThread() {
    // Called on the listener thread. The connection threads are started from there and inherit the
    // mask, so a client that hangs up during an answer does not end the process, while the other
    // threads keep their own handling of SIGPIPE.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

}  // namespace

// The order of the bases matters: SigpipeKeeper is constructed first and notes the action for
// SIGPIPE before the constructor of httplib::Server changes it. The constructor's body then puts
// it back.
class HttpStandIn::Server : private SigpipeKeeper, private httplib::Server {
public:
    struct RouteEntry {
        bool Fits(const HttpRequest& request) const {
            return request.method == method &&
                   (path.ends_with('*') ? request.path.starts_with(path.substr(0, path.size() - 1))
                                        : request.path == path);
        }

        std::string method;
        std::string path;
        HttpStandIn::Handler handler;
    };

    explicit Server(const HttpStandInOptions& options) : m_tls(LoadCertificate(options.certificateFile)) {
        RestoreSigpipe();
        Configure();
        // Port 0 lets the system choose, and a given port is taken or fails; either failure ends
        // up as a negative number.
        m_port = options.port == 0                             ? bind_to_any_port(options.address)
                 : bind_to_port(options.address, options.port) ? options.port
                                                               : -1;
        if (m_port < 0) {
            throw std::runtime_error("cannot listen on " + options.address);
        }
        ::listen(svr_sock_, SOMAXCONN);  // The backlog of cpp-httplib is 5.
        m_url = (m_tls ? "https://" : "http://") + options.address + ":" + std::to_string(m_port);
        // Started last, when nothing in the constructor can fail on purpose any more. The socket
        // is listening already, so a client may connect as soon as the constructor returns, even
        // if this thread has yet to run.
        m_listener = std::thread([this] {
            BlockSigpipeInThisThread();
            listen_after_bind();
        });
    }

    void Stop() {
        {
            // The lock covers only this block. Held during the join below, it would block the
            // connection threads, which need it to take their sockets off the list.
            std::lock_guard lock(m_mutex);
            // Makes a second call do nothing, as when a test stops the server and the destructor
            // does so again.
            if (std::exchange(m_stopped, true)) {
                return;
            }
            for (const int socket : m_sockets) {
                // Wakes a thread that is blocked in a read, but leaves the closing to that thread,
                // which still uses the descriptor.
                shutdown(socket, SHUT_RDWR);
            }
        }
        // Not stop(): it does nothing when the listener has not got going yet.
        const int listening = svr_sock_.exchange(INVALID_SOCKET);
        // Wakes the listener from its accept. The descriptor is closed only after the join, so
        // that its number cannot pass to something else while the listener may still use it. The
        // join covers the connections too, since the listener shuts its task queue down before it
        // ends.
        shutdown(listening, SHUT_RDWR);
        m_listener.join();
        close(listening);
    }

    // Port and URL are set before the listener starts and do not change afterwards, so they are
    // read without the lock.
    int m_port = 0;
    std::string m_url;
    std::atomic<int> m_connectionCount = 0;

    std::mutex m_mutex;  // Guards the members below.
    std::vector<RouteEntry> m_routes;
    std::vector<HttpRequest> m_requests;
    HttpAnswer m_failure;
    int m_failuresLeft = 0;

private:
    void Configure() {
        new_task_queue = [] { return new ThreadPerConnection; };
        set_tcp_nodelay(true);
        // SO_REUSEADDR alone allows a fixed port to be taken again soon after a stop, yet on Linux
        // the bind still fails while another socket listens there.
        set_socket_options([](int socket) {
            const int on = 1;
            setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        });
        const auto respond = [this](const auto& request, auto& response) {
            // The body is copied only now, because TakeHead runs before it has been read.
            t_serving.request->body = request.body;
            Respond(*t_serving.request, response);
        };
        // Matches any path, line breaks included, which "." would not, so that the choice is left
        // to RecordAndRoute. GET, HEAD and POST come this way.
        Get(R"([\s\S]*)", respond);
        // The cast picks one overload of Post, since a generic lambda does not tell which is
        // meant.
        Post(R"([\s\S]*)", httplib::Server::Handler(respond));
    }

    bool process_and_close_socket(socket_t socket) override {
        ++m_connectionCount;
        // Keeps child processes from inheriting the connection, which would otherwise stay open
        // after the close here.
        fcntl(socket, F_SETFD, FD_CLOEXEC);
        std::unique_lock lock(m_mutex);
        // A connection accepted while Stop runs is either in the set before Stop goes through it,
        // or sees m_stopped here and is closed unserved.
        if (!m_stopped) {
            m_sockets.insert(socket);
            lock.unlock();
            Serve(socket);
            lock.lock();
            // Taken off the list before the close, so that Stop cannot shut down a number that
            // already belongs to another socket.
            m_sockets.erase(socket);
        }
        return close(socket) == 0;
    }

    void Serve(int socket) {
        Connection connection(socket, m_tls.get());
        for (bool closed = false; !closed && connection.is_readable();) {
            // A new one on each pass, so that nothing carries over between the requests of a
            // kept-alive connection.
            HttpRequest request;
            t_serving = {&connection, &request};
            if (!process_request(connection, false, closed, [&](auto& r) { TakeHead(r, request); })) {
                return;
            }
        }
    }

    void Respond(const HttpRequest& request, httplib::Response& response) {
        // The lock is gone when the handler runs, so a slow handler does not hold up other
        // connections, and one may itself call Route or FailWith.
        HttpAnswer answer = RecordAndRoute(request)(request);
        if (answer.delivery != HttpAnswer::Delivery::Whole) {
            return t_serving.connection->Misbehave(answer);
        }
        response.status = answer.status;
        response.body = std::move(answer.body);
        response.headers.insert(answer.headers.begin(), answer.headers.end());
    }

    HttpStandIn::Handler RecordAndRoute(const HttpRequest& request) {
        std::lock_guard lock(m_mutex);
        // Recorded before the answer is chosen, so requests that meet a planned failure or no
        // route are listed too.
        m_requests.push_back(request);
        // With a count of 2 the next two requests get the failure and the third is routed again. A
        // negative count moves away from 0, so the failure lasts until Recover.
        if (m_failuresLeft != 0) {
            --m_failuresLeft;
            return [answer = m_failure](const HttpRequest&) { return answer; };
        }
        // Runs from the newest route to the oldest, so that a later route overrides an earlier one
        // that also fits.
        for (auto route = m_routes.rbegin(); route != m_routes.rend(); ++route) {
            if (route->Fits(request)) {
                return route->handler;
            }
        }
        return [](const HttpRequest&) { return HttpAnswer::Status(404, "not found"); };
    }

    std::set<int> m_sockets;
    bool m_stopped = false;
    const SslContext m_tls;
    std::thread m_listener;
};

std::string HttpRequest::Param(const std::string& name) const {
    return ValueOrEmpty(params, name);
}

std::string HttpRequest::Header(const std::string& lowerCaseName) const {
    return ValueOrEmpty(headers, lowerCaseName);
}

HttpAnswer HttpAnswer::Ok(std::string body, std::string contentType) {
    return {.body = std::move(body), .headers = {{"Content-Type", std::move(contentType)}}};
}

HttpAnswer HttpAnswer::Status(int status, std::string body) {
    return {.status = status, .body = std::move(body)};
}

HttpAnswer HttpAnswer::Redirect(const std::string& location) {
    return {.status = 302, .body = "moved", .headers = {{"Location", location}}};
}

HttpAnswer HttpAnswer::Raw(std::string bytes) {
    return {.body = std::move(bytes), .delivery = Delivery::RawThenClose};
}

HttpAnswer HttpAnswer::BreakOff(const std::string& body) {
    // Promises more than it sends: for "abc" the header says 103, three bytes follow, and the
    // connection closes.
    const std::string announced = std::to_string(body.size() + 100);
    return Raw("HTTP/1.1 200 OK\r\nContent-Length: " + announced + "\r\n\r\n" + body);
}

HttpAnswer HttpAnswer::Stall(std::string bytes) {
    return {.body = std::move(bytes), .delivery = Delivery::RawThenStall};
}

HttpStandIn::HttpStandIn(const HttpStandInOptions& options) : m_server(std::make_unique<Server>(options)) {}

HttpStandIn::~HttpStandIn() {
    // The server's listener thread must be joined before m_server goes, since destroying a
    // joinable thread ends the process.
    Stop();
}

void HttpStandIn::Route(const std::string& method, const std::string& path, Handler handler) {
    std::lock_guard lock(m_server->m_mutex);
    m_server->m_routes.push_back({method, path, std::move(handler)});
}

void HttpStandIn::Route(const std::string& method, const std::string& path, HttpAnswer answer) {
    Route(method, path, [answer = std::move(answer)](const HttpRequest&) { return answer; });
}

void HttpStandIn::FailWith(HttpAnswer answer, int times) {
    std::lock_guard lock(m_server->m_mutex);
    m_server->m_failure = std::move(answer);
    m_server->m_failuresLeft = times;
}

void HttpStandIn::Recover() {
    // The count of 0 is what ends the failures; the empty answer is not sent.
    FailWith({}, 0);
}

void HttpStandIn::Stop() {
    m_server->Stop();
}

int HttpStandIn::Port() const {
    return m_server->m_port;
}

std::string HttpStandIn::Url(const std::string& path) const {
    return m_server->m_url + path;
}

std::vector<HttpRequest> HttpStandIn::Requests() const {
    std::lock_guard lock(m_server->m_mutex);
    // A copy made under the lock, so the caller can go through it while requests keep coming in.
    return m_server->m_requests;
}

std::vector<std::string> HttpStandIn::Targets() const {
    std::vector<std::string> targets;
    for (const HttpRequest& request : Requests()) {
        targets.push_back(request.target);
    }
    return targets;
}

void HttpStandIn::ClearRequests() {
    std::lock_guard lock(m_server->m_mutex);
    m_server->m_requests.clear();
}

int HttpStandIn::ConnectionCount() const {
    // Counts connections, not requests: three requests over one kept-alive connection add 1.
    return m_server->m_connectionCount;
}

}  // namespace testsupport
