#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

/// A request as a stand-in received it.
struct HttpRequest {
    std::string method;
    std::string target;                          ///< Path and query, exactly as sent.
    std::string path;                            ///< Decoded.
    std::map<std::string, std::string> params;   ///< The query, decoded.
    std::map<std::string, std::string> headers;  ///< By lower-case name.
    std::string body;

    /// The value, or "" when there is none.
    std::string Param(const std::string& name) const;
    std::string Header(const std::string& lowerCaseName) const;
};

/// What a stand-in does with a request.
struct HttpAnswer {
    enum class Delivery {
        Whole,         ///< A proper answer; the connection stays open.
        RawThenClose,  ///< `body` is all that is sent, with no header of ours.
        RawThenStall,  ///< The same, then silence until the client or the stand-in gives up.
    };

    static HttpAnswer Ok(std::string body, std::string contentType = "application/json");
    static HttpAnswer Status(int status, std::string body = "");
    static HttpAnswer Redirect(const std::string& location);
    /// Sends exactly `bytes` and closes the connection.
    static HttpAnswer Raw(std::string bytes);
    /// Announces more than `body`, sends `body` and closes the connection.
    static HttpAnswer BreakOff(const std::string& body = "{");
    /// Sends exactly `bytes` and then nothing more.
    static HttpAnswer Stall(std::string bytes = "");

    int status = 200;
    std::string body = {};
    std::map<std::string, std::string> headers = {};
    Delivery delivery = Delivery::Whole;
};

struct HttpStandInOptions {
    std::string address = "127.0.0.1";
    int port = 0;                      ///< 0 for any free port.
    std::string certificateFile = {};  ///< From TestCertificates; makes the server speak HTTPS.
};

/// The base of every stand-in for an HTTP or HTTPS service: a server on threads of its own that
/// listens from construction on, answers its routes, and says 404 to everything else.
///
/// Any thread may call any operation at any time. Handlers run on the server's threads, several at
/// once; a subclass whose handlers use its members calls Stop() in its destructor.
class HttpStandIn {
public:
    using Handler = std::function<HttpAnswer(const HttpRequest&)>;

    /// Throws std::runtime_error when the port or the certificate cannot be had.
    explicit HttpStandIn(const HttpStandInOptions& options = {});
    virtual ~HttpStandIn();

    /// Answers `method` ("GET", "HEAD" or "POST") on `path`; a path that ends in "*" stands for all
    /// that begin like it. Of several routes that fit, the one added last answers.
    void Route(const std::string& method, const std::string& path, Handler handler);
    void Route(const std::string& method, const std::string& path, HttpAnswer answer);

    /// Gives `answer` to the next `times` requests, whatever they ask for; by default to all.
    void FailWith(HttpAnswer answer, int times = -1);
    /// Ends FailWith().
    void Recover();

    /// Closes the port and every connection, and waits for the handlers.
    void Stop();

    int Port() const;
    /// Scheme, address and port, followed by `path`.
    std::string Url(const std::string& path = "") const;

    /// Every request so far, in order of arrival; a request is listed before it is answered.
    std::vector<HttpRequest> Requests() const;
    /// The `target` of each of Requests().
    std::vector<std::string> Targets() const;
    void ClearRequests();
    /// Connections accepted so far.
    int ConnectionCount() const;

private:
    class Server;
    std::unique_ptr<Server> m_server;
};

}  // namespace testsupport
