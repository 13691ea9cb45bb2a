/*
 * Runs one page's WebSocket: start accepts the upgrade, sends the layout, the full state and the
 * controls, then reads. Each read hands a text message to the cockpit, sends back any reply, and
 * tells the server through message_taken. Outgoing messages queue in waiting_ and go out one write
 * at a time. A page whose queue grows too large or too old is dropped. finish is the single point
 * where the server learns the socket has ended.
 */
#include "host/server/page_socket.h"

#include <utility>

#include "host/server/web_server.h"

namespace host {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using Clock = std::chrono::steady_clock;

void PageSocket::start(http::request<http::string_body> request) {
    // The WebSocket timeouts set next take over, so the TCP stream's own deadline is switched off.
    beast::get_lowest_layer(ws_).expires_never();
    websocket::stream_base::timeout timeouts = websocket::stream_base::timeout::suggested(beast::role_type::server);
    // A page that neither reads nor answers a ping for this long is gone.
    timeouts.idle_timeout = std::chrono::seconds(10);
    timeouts.keep_alive_pings = true;
    ws_.set_option(timeouts);
    // Longer messages than the cockpit reads get an error reply; far longer ones end the socket.
    ws_.read_message_max(16 * largest_client_message);
    // The three opening messages are sent in this order before any read, so the page has its
    // layout before the states and controls.
    ws_.async_accept(request, [self = shared_from_this()](beast::error_code ec) {
        if (ec) return self->finish();
        self->open_ = true;
        self->ws_.text(true);
        self->send(std::make_shared<const std::string>(self->server_.cockpit().layout_message()));
        self->send(std::make_shared<const std::string>(self->server_.cockpit().full_state_message()));
        self->send(std::make_shared<const std::string>(self->server_.cockpit().controls_message()));
        self->read();
    });
}

void PageSocket::read() {
    ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
        if (ec) return self->finish();
        const std::string text = beast::buffers_to_string(self->buffer_.data());
        // The buffer is emptied after each message so the next read starts clean.
        self->buffer_.consume(self->buffer_.size());
        if (!self->ws_.got_text()) {
            self->send(std::make_shared<const std::string>(R"({"type":"error","message":"messages are text"})"));
        } else if (auto reply = self->server_.cockpit().handle(self->id_, text)) {
            self->send(std::make_shared<const std::string>(std::move(*reply)));
        }
        self->server_.message_taken();
        // A read can only fail or complete after drop or finish, so a finished socket stops
        // reading.
        if (!self->finished_) self->read();
    });
}

void PageSocket::send(std::shared_ptr<const std::string> message) {
    if (!open_ || finished_) return;
    const Clock::time_point now = Clock::now();
    // A page that stops reading is let go rather than kept waiting for.
    if (bytes_waiting_ + message->size() > most_bytes_waiting_per_client ||
        (!waiting_.empty() &&
         std::chrono::duration<double>(now - waiting_.front().since).count() > longest_wait_per_client_seconds)) {
        drop();
        return;
    }
    bytes_waiting_ += message->size();
    waiting_.push_back({std::move(message), now});
    // Only an empty queue starts a write; otherwise write's handler carries on, keeping one write
    // outstanding at a time.
    if (waiting_.size() == 1) write();
}

void PageSocket::write() {
    ws_.async_write(net::buffer(*waiting_.front().message), [self = shared_from_this()](beast::error_code ec, std::size_t) {
        if (ec) return self->finish();
        // The message stays at the front until its write completes, which keeps its bytes alive
        // during the write.
        self->bytes_waiting_ -= self->waiting_.front().message->size();
        self->waiting_.pop_front();
        if (!self->waiting_.empty() && !self->finished_) self->write();
    });
}

void PageSocket::drop() {
    beast::error_code ec;
    // Closing the socket makes any pending read or write fail, and their handlers call finish too.
    beast::get_lowest_layer(ws_).socket().close(ec);
    finish();
}

void PageSocket::finish() {
    // finish can be reached from drop and from several failing handlers, so the server is told
    // only once.
    if (finished_) return;
    finished_ = true;
    server_.closed(id_);
}

}  // namespace host
