#pragma once
// The simulator's side of the contract: its token values and the services a module calls.
// One HostServices is active on each thread: the services table reaches it through a
// pointer of the calling thread's own, so that a panel built and flown on one thread (the
// live cockpit's next one) never reaches the services of a panel another thread runs.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "framework/description_model.h"
#include "host/runtime/failures.h"

namespace host {

// f64 per token; tokens 23 and 38 (packed decimal digits), 132 and 307 (small whole
// numbers) live in integer form, as the modules read them.
class TokenStore {
public:
    static bool is_integer_token(std::uint32_t token);
    // Why the token cannot take the value from a script or option (an integer token
    // holds only numbers within the 32-bit range), or "" when it can. set() itself
    // saturates, so a module is never handed a value it cannot read.
    static std::string value_fault(std::uint32_t token, double value);

    void set(std::uint32_t token, double value);
    void set_integer(std::uint32_t token, std::int32_t value);
    double get(std::uint32_t token) const;
    std::int32_t get_integer(std::uint32_t token) const;
    // What LookupTokenVar writes: the value in the token's own representation.
    void fill(TokenVar& var) const;
    // Every token that holds a value, in order.
    std::vector<std::uint32_t> tokens() const;

private:
    std::map<std::uint32_t, double> numbers_;
    std::map<std::uint32_t, std::int32_t> integers_;
};

struct KeyEventSent {
    std::uint32_t key_event;
    std::uint32_t argument;
    bool operator==(const KeyEventSent&) const = default;
};

// A call of one of the element-list services (or another slot a module should not use).
struct ServiceCall {
    std::uint32_t slot;
    std::vector<std::uintptr_t> arguments;
    std::uint32_t result;
};

class HostServices {
public:
    // Made active on the thread that makes it.
    HostServices();
    ~HostServices();
    // Made active on this thread: a panel handed from the thread that built it to another
    // is served there once that thread activates its services.
    void activate();
    HostServices(const HostServices&) = delete;
    HostServices& operator=(const HostServices&) = delete;

    TokenStore tokens;
    std::vector<KeyEventSent> key_events;
    std::vector<ServiceCall> service_calls;
    std::vector<std::uint32_t> token_lookups;  // tokens asked for through LookupTokenVar, in order
    // The failures active and armed; the gauges apply their records' actions as they update.
    Failures failures;
    // The aircraft's answer to a key event, applied after it is recorded.
    std::function<void(HostServices&, std::uint32_t key_event)> on_key_event;
    // The panel system's own answer (its windows open and close), before the aircraft's.
    std::function<void(std::uint32_t key_event)> on_panel_key_event;

    // The table whose address goes into each module's ImportTable.
    const void* services_table() const;

    void trigger_key_event(std::uint32_t key_event, std::uint32_t argument);
    std::uint32_t record_service_call(std::uint32_t slot, std::vector<std::uintptr_t> arguments);
};

}  // namespace host
