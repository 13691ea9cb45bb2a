#pragma once
// A page's WebSocket (/socket) in `panelhost serve`: the layout, the states and the controls
// go out, the page's messages come in, and a page that stops reading is let go. A source of
// its own beside web_server.cpp, since Beast's WebSocket stream is a third of what the
// server takes to compile.
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <chrono>
#include <cstddef>
#include <deque>
#include <memory>
#include <string>

#include "host/server/cockpit.h"

namespace host {

// The connections open now, by kind. Shared with their handlers, so that a connection still
// waiting when the server goes can end without it.
struct ConnectionSlots {
    int pages = 0;
    int http = 0;
};

// What a page's socket asks of the server.
class PageServer {
public:
    virtual Cockpit& cockpit() = 0;
    // After each message of a page: what it changed is told, the cycles it asked for run.
    virtual void message_taken() = 0;
    virtual void closed(ClientId id) = 0;

protected:
    ~PageServer() = default;
};

class PageSocket : public std::enable_shared_from_this<PageSocket> {
public:
    PageSocket(PageServer& server, ClientId id, boost::beast::tcp_stream stream, std::shared_ptr<ConnectionSlots> slots)
        : server_(server), id_(id), ws_(std::move(stream)), slots_(std::move(slots)) {
        ++slots_->pages;
    }
    ~PageSocket() { --slots_->pages; }
    void start(boost::beast::http::request<boost::beast::http::string_body> request);
    void send(std::shared_ptr<const std::string> message);
    void drop();
    ClientId id() const { return id_; }

private:
    void read();
    void write();
    void finish();

    PageServer& server_;
    ClientId id_;
    boost::beast::websocket::stream<boost::beast::tcp_stream> ws_;
    boost::beast::flat_buffer buffer_;
    struct Waiting {
        std::shared_ptr<const std::string> message;
        std::chrono::steady_clock::time_point since;
    };
    std::deque<Waiting> waiting_;
    std::size_t bytes_waiting_ = 0;
    bool open_ = false, finished_ = false;
    std::shared_ptr<ConnectionSlots> slots_;
};

}  // namespace host
