// The server's HTTP side (Boost.Beast; its compiled parts are in beast.cpp, a page's
// WebSocket in page_socket.cpp: each compiles beside the others).
#include "host/server/web_server.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>

#include <ifaddrs.h>
#include <netinet/in.h>

#include "host/flight/flightgear_flight.h"
#include "host/flight/jsbsim_flight.h"
#include "host/formats/host_error.h"
#include "host/formats/numbers.h"
#include "host/server/page_socket.h"

namespace host {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

struct PageFile {
    std::string_view target;
    std::string_view file;
    std::string_view type;
};
// The only files served from the page's folder.
constexpr PageFile page_files[] = {
    {"/", "index.html", "text/html; charset=utf-8"},
    {"/cockpit.css", "cockpit.css", "text/css; charset=utf-8"},
    {"/cockpit.js", "cockpit.js", "text/javascript; charset=utf-8"},
    {"/drawing.js", "drawing.js", "text/javascript; charset=utf-8"},
    {"/flying.js", "flying.js", "text/javascript; charset=utf-8"},
    {"/instructor", "instructor.html", "text/html; charset=utf-8"},
    {"/instructor.js", "instructor.js", "text/javascript; charset=utf-8"},
};

// A regular file's bytes: a FIFO or device put in its place is not opened, since reading it
// would hold up the one thread.
std::optional<std::string> read_file(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// "light=R,G,B", each 0 to 256; no query is all the light.
std::optional<Light> light_of_query(std::string_view query) {
    if (query.empty()) return Light{};
    if (!query.starts_with("light=")) return std::nullopt;
    query.remove_prefix(6);
    int shares[3];
    for (int i = 0; i < 3; ++i) {
        const std::size_t end = i < 2 ? query.find(',') : query.size();
        if (end == std::string_view::npos) return std::nullopt;
        const auto share = decimal_whole<int>(query.substr(0, end));
        if (!share || *share < 0 || *share > 256) return std::nullopt;
        shares[i] = *share;
        query.remove_prefix(i < 2 ? end + 1 : end);
    }
    return Light{shares[0], shares[1], shares[2]};
}

bool is_loopback(const std::string& address) {
    boost::system::error_code ec;
    const auto parsed = net::ip::make_address(address, ec);
    return !ec && parsed.is_loopback();
}

}  // namespace

std::vector<std::string> page_addresses(const std::string& bind, std::uint16_t port) {
    boost::system::error_code ec;
    const auto bound = net::ip::make_address(bind, ec);
    if (ec) throw HostError("--bind " + bind + ": not an IP address");
    const auto url = [port](const net::ip::address& a) {
        return "http://" + (a.is_v6() ? "[" + a.to_string() + "]" : a.to_string()) + ":" + std::to_string(port) + "/";
    };
    if (!bound.is_unspecified()) return {url(bound)};
    std::vector<std::string> urls;
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0) return {url(bound)};
    for (const ifaddrs* i = interfaces; i != nullptr; i = i->ifa_next) {
        if (i->ifa_addr == nullptr) continue;
        if (bound.is_v4() && i->ifa_addr->sa_family == AF_INET) {
            const auto* in = reinterpret_cast<const sockaddr_in*>(i->ifa_addr);
            urls.push_back(url(net::ip::address_v4(ntohl(in->sin_addr.s_addr))));
        } else if (bound.is_v6() && i->ifa_addr->sa_family == AF_INET6) {
            const auto* in6 = reinterpret_cast<const sockaddr_in6*>(i->ifa_addr);
            net::ip::address_v6::bytes_type bytes;
            std::copy(std::begin(in6->sin6_addr.s6_addr), std::end(in6->sin6_addr.s6_addr), bytes.begin());
            const net::ip::address_v6 address(bytes, in6->sin6_scope_id);
            // A link-local address needs its interface named, which a browser's address bar does not take.
            if (!address.is_link_local()) urls.push_back(url(address));
        }
    }
    freeifaddrs(interfaces);
    std::sort(urls.begin(), urls.end());
    urls.erase(std::unique(urls.begin(), urls.end()), urls.end());
    if (urls.empty()) urls.push_back(url(bound));
    return urls;
}

namespace {

class HttpConnection;

std::shared_ptr<UdpPort> flightgear_link(const ServeOptions& options) {
    if (options.flight != ServeOptions::Flight::flightgear) return nullptr;
    return std::make_shared<UdpPort>(options.flightgear_port, static_cast<std::uint16_t>(options.flightgear_port + 1));
}

// FlightGear's pilot flies where they are.
FlightMaker flight_maker(const ServeOptions& options, const std::shared_ptr<UdpPort>& link) {
    switch (options.flight) {
    case ServeOptions::Flight::jsbsim: return jsbsim_flight_maker();
    case ServeOptions::Flight::flightgear:
        return [link](const std::string&) -> std::unique_ptr<FlightSource> { return std::make_unique<FlightGearFlight>(link); };
    case ServeOptions::Flight::small_model: break;
    }
    return {};
}

class Server : public PageServer {
public:
    explicit Server(const ServeOptions& options)
        : options_(options), flightgear_(flightgear_link(options)),
          cockpit_(options.panel, options.source, options.rate, options.frozen, flight_maker(options, flightgear_)), acceptor_(io_),
          signals_(io_, SIGINT, SIGTERM), accept_again_(io_) {
        // A reset ends on its own thread; what it means for the pages is done on this one.
        cockpit_.when_reset_ends([this] { net::post(io_, [this] { reset_ended(); }); });
    }

    void run(std::ostream& out);
    Cockpit& cockpit() override { return cockpit_; }
    net::io_context& io() { return io_; }
    void opened(const std::shared_ptr<PageSocket>& page) { pages_[page->id()] = page; }
    void closed(ClientId id) override {
        pages_.erase(id);
        cockpit_.forget(id);
    }
    void message_taken() override {
        tell_changed_controls();
        tell_instructors();
        run_asked_cycles();
    }
    const std::shared_ptr<ConnectionSlots>& slots() const { return slots_; }
    // An HTTP connection waits for its request (or the next on a kept-alive connection),
    // or has it.
    void waiting_for_request(const std::shared_ptr<HttpConnection>& connection);
    void request_in(const HttpConnection& connection);
    ClientId next_id() { return ++last_id_; }
    bool host_allowed(std::string_view host) const;
    http::response<http::string_body> answer(const http::request<http::string_body>& request);
    void run_asked_cycles();
    // Every page hears at once of a change to the controls, whoever made it.
    void tell_changed_controls();
    // The instructor's stations hear at once of a change to the failures; no other page does.
    void tell_instructors();

private:
    void accept();
    void update_pages(bool tell_anyway);
    void run_one_asked_cycle();
    void reset_ended();
    void send_to(ClientId id, const std::string& message);
    bool make_room_for_a_request();

    // The context first: it goes last, with whatever handlers still wait in it.
    net::io_context io_;
    ServeOptions options_;
    std::shared_ptr<UdpPort> flightgear_;  // one port through every reset
    Cockpit cockpit_;
    tcp::acceptor acceptor_;
    net::signal_set signals_;
    net::steady_timer accept_again_;
    std::map<ClientId, std::weak_ptr<PageSocket>> pages_;
    ClientId last_id_ = 0;
    std::shared_ptr<ConnectionSlots> slots_ = std::make_shared<ConnectionSlots>();
    // Connections waiting for their request, oldest first.
    struct Waiting {
        std::weak_ptr<HttpConnection> connection;
        Clock::time_point since;
    };
    std::map<std::uint64_t, Waiting> waiting_for_requests_;
    std::uint64_t last_wait_ = 0;
    int port_ = 0;
    bool stopping_ = false;
    bool accept_failing_ = false;
    std::int64_t cycles_to_run_ = 0;  // asked for by the pages of a frozen cockpit
    bool running_asked_cycles_ = false;
};

// One HTTP connection: requests answered in turn, or turned into the page's WebSocket.
class HttpConnection : public std::enable_shared_from_this<HttpConnection> {
public:
    HttpConnection(Server& server, tcp::socket socket)
        : server_(server), stream_(std::move(socket)), slots_(server.slots()) {
        ++slots_->http;
    }
    ~HttpConnection() { --slots_->http; }

    void read() {
        parser_.emplace();
        parser_->header_limit(8192);
        parser_->body_limit(1024);
        // A browser sends its request at once: one that takes longer is not a browser.
        stream_.expires_after(request_timeout);
        server_.waiting_for_request(shared_from_this());
        http::async_read(stream_, buffer_, *parser_,
                         [self = shared_from_this()](beast::error_code ec, std::size_t) { self->on_read(ec); });
    }
    // Its place is taken by a new connection: it ends.
    void close() {
        beast::error_code ec;
        stream_.socket().close(ec);
    }
    std::uint64_t wait = 0;  // its place among the connections waiting for a request

private:
    void on_read(beast::error_code ec) {
        server_.request_in(*this);
        if (ec) return;  // closed, timed out or not HTTP: the connection just ends
        http::request<http::string_body> request = parser_->release();
        if (websocket::is_upgrade(request)) {
            const auto origin = request.find(http::field::origin);
            const std::string host(request[http::field::host]);
            // Only the page this server serves may open the socket: a page from elsewhere
            // in the same browser may not fly the cockpit.
            const bool same_origin = origin == request.end() || std::string(origin->value()) == "http://" + host;
            if (request.target() == "/socket" && server_.host_allowed(host) && same_origin) {
                if (slots_->pages >= most_pages) {
                    respond(refusal(request, http::status::service_unavailable, "this server has all the pages it takes"));
                    return;
                }
                beast::error_code ec;
                const auto peer = stream_.socket().remote_endpoint(ec);
                auto page = std::make_shared<PageSocket>(server_, server_.next_id(), std::move(stream_), server_.slots());
                server_.opened(page);
                // The instructor's station is this machine's (instructor.cpp).
                if (!ec && peer.address().is_loopback()) server_.cockpit().allow_instructor(page->id());
                page->start(std::move(request));
                return;
            }
            respond(refusal(request, http::status::forbidden, "not a socket this server opens"));
            return;
        }
        respond(server_.answer(request));
    }

    static http::response<http::string_body> refusal(const http::request<http::string_body>& request,
                                                     http::status status, std::string text) {
        http::response<http::string_body> response{status, request.version()};
        response.set(http::field::content_type, "text/plain; charset=utf-8");
        response.body() = std::move(text) + "\n";
        response.prepare_payload();
        return response;
    }

    void respond(http::response<http::string_body> response) {
        response_ = std::make_shared<http::response<http::string_body>>(std::move(response));
        stream_.expires_after(response_timeout);
        http::async_write(stream_, *response_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec || !self->response_->keep_alive()) {
                self->stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
                return;
            }
            self->read();
        });
    }

    Server& server_;
    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    std::shared_ptr<http::response<http::string_body>> response_;
    std::shared_ptr<ConnectionSlots> slots_;
};

void Server::waiting_for_request(const std::shared_ptr<HttpConnection>& connection) {
    connection->wait = ++last_wait_;
    waiting_for_requests_[connection->wait] = {connection, Clock::now()};
}

void Server::request_in(const HttpConnection& connection) { waiting_for_requests_.erase(connection.wait); }

// With every HTTP slot taken, new connections wait in the listening queue, and the one that
// has waited longest for its request, once past a browser's moment, makes room: connections
// that send nothing, or a byte now and then, cannot hold every slot.
bool Server::make_room_for_a_request() {
    if (slots_->http < most_http_connections) return true;
    while (!waiting_for_requests_.empty()) {
        const auto oldest = waiting_for_requests_.begin();
        const auto connection = oldest->second.connection.lock();
        if (connection && Clock::now() - oldest->second.since < request_grace) return false;
        waiting_for_requests_.erase(oldest);
        if (connection) {
            connection->close();  // its slot is free once its handler has run
            return false;
        }
    }
    return false;
}

// An address as a URL writes it: an IPv6 one in brackets.
std::string url_host(const std::string& address) {
    return address.find(':') != std::string::npos ? "[" + address + "]" : address;
}

bool Server::host_allowed(std::string_view host) const {
    // Bound to the loopback, the server answers to loopback names only, so that a name
    // that some site points at 127.0.0.1 cannot reach it from a browser: the usual ones,
    // and the address it is bound to (127.0.0.2, say).
    if (!is_loopback(options_.bind)) return true;
    const std::string port = ":" + std::to_string(port_);
    for (const std::string& name : {std::string("127.0.0.1"), std::string("localhost"), std::string("[::1]"), url_host(options_.bind)})
        if (host == name + port) return true;
    return false;
}

http::response<http::string_body> Server::answer(const http::request<http::string_body>& request) {
    http::response<http::string_body> response{http::status::ok, request.version()};
    response.keep_alive(request.keep_alive());
    response.set(http::field::cache_control, "no-cache");
    auto text = [&](http::status status, std::string body) {
        response.result(status);
        response.set(http::field::content_type, "text/plain; charset=utf-8");
        response.body() = std::move(body) + "\n";
    };
    auto content = [&](std::string_view type, std::string body) {
        response.set(http::field::content_type, std::string(type));
        response.body() = std::move(body);
    };

    // The query belongs to the page (its scale); the path names what is asked for.
    const std::string_view whole_target(request.target().data(), request.target().size());
    const std::string target(whole_target.substr(0, whole_target.find('?')));
    if (!host_allowed(std::string(request[http::field::host]))) {
        text(http::status::forbidden, "this server answers to 127.0.0.1 and localhost only");
    } else if (request.method() != http::verb::get && request.method() != http::verb::head) {
        text(http::status::method_not_allowed, "only GET");
    } else if (const auto* page = std::find_if(std::begin(page_files), std::end(page_files),
                                               [&](const PageFile& f) { return f.target == target; });
               page != std::end(page_files)) {
        const std::string path = options_.web_dir + "/" + std::string(page->file);
        if (auto bytes = read_file(path)) content(page->type, std::move(*bytes));
        else text(http::status::internal_server_error, path + ": cannot be read");
    } else if (target == "/text.ttf") {
        if (auto bytes = read_file(text_font_file)) content("font/ttf", std::move(*bytes));
        else text(http::status::internal_server_error, std::string(text_font_file) + ": cannot be read");
    } else if (target.starts_with("/bitmap/") && target.ends_with(".png")) {
        // /bitmap/MODULE/ID/LOOK.png
        // /bitmap/MODULE/ID/LOOK.png?light=R,G,B (each channel's share in 256ths; all of it without)
        const std::string_view rest = std::string_view(target).substr(8, target.size() - 8 - 4);
        const std::size_t first = rest.find('/'), second = rest.rfind('/');
        const std::string_view query =
            whole_target.size() > target.size() ? whole_target.substr(target.size() + 1) : std::string_view{};
        const auto light = light_of_query(query);
        std::optional<std::string> png;
        if (first != std::string_view::npos && second != first && light) {
            if (const auto id = decimal_whole<std::uint32_t>(rest.substr(first + 1, second - first - 1)))
                png = cockpit_.bitmap_png(rest.substr(0, first), *id, rest.substr(second + 1), *light);
        }
        if (png) content("image/png", std::move(*png));
        else text(http::status::not_found, "no such bitmap");
    } else if (target.starts_with("/background/") && target.ends_with(".png")) {
        // /background/N.png: the window's background bitmap, as the page draws it under the gauges.
        std::optional<std::string> png;
        const std::string_view query =
            whole_target.size() > target.size() ? whole_target.substr(target.size() + 1) : std::string_view{};
        const auto light = light_of_query(query);
        if (const auto number = decimal_whole<int>(std::string_view(target).substr(12, target.size() - 12 - 4)); number && light)
            png = cockpit_.background_png(*number, *light);
        if (png) content("image/png", std::move(*png));
        else text(http::status::not_found, "no such background");
    } else if (target.starts_with("/picture/") && target.ends_with(".png") && !options_.frozen) {
        // Drawn and encoded on the update thread, a picture would hold up every page's
        // updates; the pages draw themselves, and tests compare them on a frozen cockpit.
        text(http::status::forbidden, "pictures are drawn for a cockpit started with --frozen only");
    } else if (target.starts_with("/picture/") && target.ends_with(".png")) {
        // /picture/N.png: the window as the host draws it, to compare the page with.
        std::optional<std::string> png;
        if (const auto number = decimal_whole<int>(std::string_view(target).substr(9, target.size() - 9 - 4)))
            png = cockpit_.window_png(*number);
        if (png) content("image/png", std::move(*png));
        else text(http::status::not_found, "no such window");
    } else {
        text(http::status::not_found, "not found");
    }
    response.prepare_payload();
    if (request.method() == http::verb::head) response.body().clear();
    return response;
}

void Server::tell_changed_controls() {
    if (const auto message = cockpit_.take_changed_controls()) {
        const auto shared = std::make_shared<const std::string>(*message);
        for (auto& [id, page] : std::map(pages_))
            if (auto alive = page.lock()) alive->send(shared);
    }
}

void Server::tell_instructors() {
    for (auto& [id, page] : std::map(pages_))
        if (auto alive = page.lock())
            if (auto failures = cockpit_.instructor_message(id))
                alive->send(std::make_shared<const std::string>(std::move(*failures)));
}

// One update cycle; its state goes to every page, and each page's watched tokens to it.
void Server::update_pages(bool tell_anyway) {
    if (const auto message = cockpit_.update(tell_anyway)) {
        const auto shared = std::make_shared<const std::string>(*message);
        for (auto& [id, page] : std::map(pages_))
            if (auto alive = page.lock()) alive->send(shared);
    }
    tell_changed_controls();
    for (auto& [id, page] : std::map(pages_))
        if (auto alive = page.lock())
            if (auto watched = cockpit_.watch_message(id))
                alive->send(std::make_shared<const std::string>(std::move(*watched)));
    tell_instructors();
}

// A frozen cockpit runs the cycles its pages ask for one handler at a time, so that the
// pages take each update as it comes, as they do on the clock, and a page that stops
// reading falls behind alone. Cycles asked for during a reset wait for it to end: what a
// page sent before its step, the step comes after.
void Server::run_asked_cycles() {
    cycles_to_run_ += cockpit_.take_asked_cycles();
    if (running_asked_cycles_ || cycles_to_run_ == 0 || cockpit_.resetting()) return;
    running_asked_cycles_ = true;
    net::post(io_, [this] { run_one_asked_cycle(); });
}

void Server::run_one_asked_cycle() {
    if (stopping_) return;
    if (cockpit_.resetting()) {
        running_asked_cycles_ = false;
        return;
    }
    --cycles_to_run_;
    // The last one is told even if nothing changed: the pages wait for the cycle it reached.
    update_pages(cycles_to_run_ == 0);
    if (cycles_to_run_ > 0) net::post(io_, [this] { run_one_asked_cycle(); });
    else running_asked_cycles_ = false;
}

void Server::send_to(ClientId id, const std::string& message) {
    if (const auto found = pages_.find(id); found != pages_.end())
        if (auto alive = found->second.lock()) alive->send(std::make_shared<const std::string>(message));
}

void Server::reset_ended() {
    if (stopping_) return;
    if (const auto done = cockpit_.finish_reset()) {
        if (done->error) send_to(done->asked_by, *done->error);
        for (const std::string& message : done->to_every_page) {
            const auto shared = std::make_shared<const std::string>(message);
            for (auto& [id, page] : std::map(pages_))
                if (auto alive = page.lock()) alive->send(shared);
        }
    }
    tell_changed_controls();
    tell_instructors();
    run_asked_cycles();
}

void Server::accept() {
    if (!make_room_for_a_request()) {
        accept_again_.expires_after(accept_pause);
        accept_again_.async_wait([this](beast::error_code ec) {
            if (!ec && !stopping_) accept();
        });
        return;
    }
    acceptor_.async_accept([this](beast::error_code ec, tcp::socket socket) {
        if (stopping_) return;
        if (ec) {
            // Out of file descriptors, say: said once, and tried again after a pause rather
            // than at once, which would spin.
            // The system's own words: nothing here may need a file (the sanitizers' checks
            // of a virtual call do) while none can be opened.
            if (!accept_failing_)
                std::cerr << "panelhost: cannot accept a connection (" << std::strerror(ec.value())
                          << "); trying again every " << accept_retry.count() << " ms" << std::endl;
            accept_failing_ = true;
            accept_again_.expires_after(accept_retry);
            accept_again_.async_wait([this](beast::error_code ec) {
                if (!ec && !stopping_) accept();
            });
            return;
        }
        if (accept_failing_) std::cerr << "panelhost: accepting connections again" << std::endl;
        accept_failing_ = false;
        // A small send buffer, so that a page that stops reading shows soon.
        socket.set_option(net::socket_base::send_buffer_size(64 * 1024), ec);
        socket.set_option(tcp::no_delay(true), ec);
        std::make_shared<HttpConnection>(*this, std::move(socket))->read();
        accept();
    });
}

void Server::run(std::ostream& out) {
    boost::system::error_code ec;
    const auto address = net::ip::make_address(options_.bind, ec);
    if (ec) throw HostError("--bind " + options_.bind + ": not an IP address");
    const tcp::endpoint endpoint(address, static_cast<unsigned short>(options_.port));
    acceptor_.open(endpoint.protocol(), ec);
    if (!ec) acceptor_.set_option(net::socket_base::reuse_address(true), ec);
    if (!ec) acceptor_.bind(endpoint, ec);
    if (!ec) acceptor_.listen(net::socket_base::max_listen_connections, ec);
    if (ec == net::error::address_in_use)
        throw HostError("cannot listen on " + url_host(options_.bind) + ":" + std::to_string(options_.port) + ": " +
                        ec.message() + " (another server there? --port N takes another port, --port 0 a free one)");
    if (ec) throw HostError("cannot listen on " + url_host(options_.bind) + ":" + std::to_string(options_.port) + ": " + ec.message());
    port_ = acceptor_.local_endpoint().port();
    for (const std::string& warning : cockpit_.warnings()) std::cerr << "panelhost: warning: " << warning << "\n";
    signals_.async_wait([this](beast::error_code, int) {
        stopping_ = true;
        io_.stop();
    });
    accept();

    // Bound to every address, the page opens at this machine's own.
    const std::string shown = address.is_unspecified() ? (address.is_v6() ? "[::1]" : "127.0.0.1") : url_host(options_.bind);
    out << "serving the cockpit of " << options_.panel << " at http://" << shown << ":" << port_ << "/ ("
        << (options_.frozen ? "frozen: it updates when a page steps it" : std::to_string(options_.rate) + " updates a second")
        << "; Ctrl-C stops)" << std::endl;
    if (options_.flight == ServeOptions::Flight::jsbsim) out << "JSBSim flies the aircraft, in lock-step" << std::endl;
    if (flightgear_)
        out << "flying from FlightGear: its lines to 127.0.0.1:" << flightgear_->port() << " (UDP), the controls back to "
            << flightgear_->port() + 1 << std::endl;
    if (!address.is_loopback()) {
        out << "note: bound to " << options_.bind << ": anyone who reaches this address can fly the cockpit"
            << std::endl;
        out << "a page can open it at:";
        for (const std::string& url : page_addresses(options_.bind, port_)) out << " " << url;
        out << std::endl;
    }

    // The update loop: the network in between, an update cycle at each tick. A loop
    // that falls behind (a reset flying to cruise) starts its ticks afresh rather than
    // rushing to catch up.
    auto guard = net::make_work_guard(io_);
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / options_.rate));
    Clock::time_point next = Clock::now() + period;
    // Frozen, there are no ticks: the network until Ctrl-C, the pages' steps among it.
    if (options_.frozen) io_.run();
    while (!stopping_) {
        io_.run_until(next);
        if (stopping_) break;
        if (io_.stopped()) io_.restart();
        update_pages(false);
        next += period;
        if (Clock::now() > next + 10 * period) next = Clock::now() + period;
    }
    for (auto& [id, page] : std::map(pages_))
        if (auto alive = page.lock()) alive->drop();
    out << "stopped" << std::endl;
}

}  // namespace

void check_page_files(const std::string& web_dir) {
    for (const PageFile& page : page_files) {
        const std::string path = web_dir + "/" + std::string(page.file);
        std::error_code ec;
        const auto status = std::filesystem::status(path, ec);
        if (ec || !std::filesystem::exists(status))
            throw UsageError("--web " + web_dir + ": no page there (" + path + " is missing)");
        if (!std::filesystem::is_regular_file(status)) throw UsageError("--web " + web_dir + ": " + path + " is not a regular file");
    }
}

FlightMaker jsbsim_flight_maker() {
    return [](const std::string& start) -> std::unique_ptr<FlightSource> {
        return std::make_unique<JsbsimFlight>(jsbsim_start(start == "cruise" ? "cruise" : "runway"));
    };
}

void take_flight_option(const std::string& flight, ServeOptions& options) {
    const std::string why =
        "--flight takes jsbsim, small, flightgear or flightgear:PORT (1024 to 65534), not '" + flight + "'";
    if (flight == "jsbsim" || flight == "small") {
        options.flight = flight == "jsbsim" ? ServeOptions::Flight::jsbsim : ServeOptions::Flight::small_model;
        return;
    }
    if (flight != "flightgear" && !flight.starts_with("flightgear:")) throw HostError(why);
    if (flight.starts_with("flightgear:")) {
        const auto port = decimal_whole<int>(flight.substr(11));
        if (!port || *port < 1024 || *port > 65534) throw HostError(why);
        options.flightgear_port = static_cast<std::uint16_t>(*port);
    }
    options.flight = ServeOptions::Flight::flightgear;
}

void serve(const ServeOptions& options, std::ostream& out) {
    Server server(options);
    server.run(out);
}

}  // namespace host
