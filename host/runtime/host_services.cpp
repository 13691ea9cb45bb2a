/*
 * Keeps token values and serves the calls module code makes into the host. Each token is stored in
 * one of two maps, chosen by whether it is an integer token. Services are reached through a fixed
 * table of function addresses, one table for all HostServices. Each service finds its HostServices
 * through a per-thread pointer, so the HostServices must be constructed or activated on the
 * calling thread before any module calls in. Token lookups, key events and other slot calls are
 * appended to that HostServices' vectors in call order.
 */
#include "host/runtime/host_services.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "framework/tokens.h"
#include "framework/whole_numbers.h"
#include "host/modules/fault_barrier.h"

namespace host {

namespace {
thread_local HostServices* active = nullptr;
}

bool TokenStore::is_integer_token(std::uint32_t id) {
    return id == token::radio_frequency || id == token::transponder_code || id == token::magnetos ||
           id == token::fuel_selector;
}

std::string TokenStore::value_fault(std::uint32_t token, double value) {
    // Non-integer tokens take any value. The bounds are the int32 range widened by one on each
    // side, so -2147483648.5 passes, while 2147483648.0 does not. A NaN fails both comparisons, so
    // it gets a message rather than "".
    if (!is_integer_token(token) || (value > -2147483649.0 && value < 2147483648.0)) return {};
    // The shortest form that reads back as the value: 1e+300, not its 301 digits.
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return "token " + std::to_string(token) + " holds a whole number from -2147483648 to 2147483647, not " +
           std::string(text, end);
}

void TokenStore::set(std::uint32_t token, double value) {
    if (!is_integer_token(token)) {
        numbers_[token] = value;
        return;
    }
    // An integer token keeps only the int32 result, so get() afterwards returns that number, not
    // the double passed in.
    integers_[token] = truncate_to_int32(value);
}

void TokenStore::set_integer(std::uint32_t token, std::int32_t value) {
    // On a non-integer token the int is stored as a double, so both setters leave each token in
    // exactly one map.
    if (is_integer_token(token)) integers_[token] = value;
    else numbers_[token] = value;
}

double TokenStore::get(std::uint32_t token) const {
    // The two getters hand each other only the other kind of token, so a call nests at most once.
    // A token never set reads as 0.
    if (is_integer_token(token)) return get_integer(token);
    auto found = numbers_.find(token);
    return found == numbers_.end() ? 0.0 : found->second;
}

std::int32_t TokenStore::get_integer(std::uint32_t token) const {
    if (!is_integer_token(token)) return truncate_to_int32(get(token));
    auto found = integers_.find(token);
    return found == integers_.end() ? 0 : found->second;
}

std::vector<std::uint32_t> TokenStore::tokens() const {
    std::vector<std::uint32_t> held;
    // is_integer_token depends only on the id, so a token is in one map only and the merged list
    // has no duplicates.
    for (const auto& [token, value] : numbers_) held.push_back(token);
    for (const auto& [token, value] : integers_) held.push_back(token);
    std::sort(held.begin(), held.end());
    return held;
}

void TokenStore::fill(TokenVar& var) const {
    if (is_integer_token(var.token)) {
        // The integer fills the first 4 bytes; the rest of the value stays zero.
        var.value.number = 0;
        var.value.integer = get_integer(var.token);
    } else {
        var.value.number = get(var.token);
    }
}

namespace {

// Module code calls in with the stack aligned to 4 bytes only.
#if defined(__i386__)
#define HOST_SERVICE GAUGE_CALL __attribute__((force_align_arg_pointer))
#else
#define HOST_SERVICE
#endif

HostServices& services() { return *active; }

// The services are host code run for a module (HostCodeScope): a fault in them is the
// host's. Reading and writing the record a module hands in is the module's part, since a
// wild pointer there is its fault.
std::uint32_t HOST_SERVICE lookup_token_var(TokenVar* var) {
    // The module's record is copied in before the host scope opens and written back after it
    // closes. A bad pointer therefore faults on the module's side.
    TokenVar filled = *var;
    {
        HostCodeScope host;
        // Every lookup is logged, even for a token never set; fill gives that token 0.
        services().token_lookups.push_back(filled.token);
        services().tokens.fill(filled);
    }
    *var = filled;
    return 0;
}

std::uint32_t HOST_SERVICE trigger_key_event(std::uint32_t key_event, std::uint32_t argument) {
    HostCodeScope host;
    services().trigger_key_event(key_event, argument);
    return 0;
}

template <std::uint32_t Slot, typename... Args>
std::uint32_t HOST_SERVICE record(Args... args) {
    HostCodeScope host;
    // Each argument is widened to uintptr_t. A slot taking no arguments, such as 0xA8, records an
    // empty list.
    return services().record_service_call(Slot, {static_cast<std::uintptr_t>(args)...});
}

// Typed as the modules call them: a call through a pointer of another function type is
// undefined (clang's -fsanitize=function reports it).
template <std::uint32_t Slot>
std::uint32_t HOST_SERVICE record_pointer(ElementHeader* root) {
    HostCodeScope host;
    return services().record_service_call(Slot, {reinterpret_cast<std::uintptr_t>(root)});
}

template <std::uint32_t Slot>
std::uint32_t HOST_SERVICE record_pointer_word(ElementHeader* root, std::uint32_t a) {
    HostCodeScope host;
    return services().record_service_call(Slot, {reinterpret_cast<std::uintptr_t>(root), a});
}

using ServiceAddress = void (*)();
template <typename F>
ServiceAddress address(F f) {
    return reinterpret_cast<ServiceAddress>(f);
}

struct ServicesTable {
    // Indexed by byte offset divided by 4, giving 60 entries. Slots not assigned below stay null.
    ServiceAddress slots[0xF0 / 4] = {};
    ServicesTable() {
        slots[0x60 / 4] = address(record_pointer<0x60>);
        slots[0x64 / 4] = address(record_pointer_word<0x64>);
        slots[0x68 / 4] = address(record_pointer<0x68>);
        slots[0x6C / 4] = address(record_pointer<0x6C>);
        slots[0x70 / 4] = address(record_pointer_word<0x70>);
        slots[0x74 / 4] = address(record_pointer<0x74>);
        slots[0x78 / 4] = address(record_pointer<0x78>);
        slots[0x7C / 4] = address(record_pointer<0x7C>);
        slots[0x8C / 4] = address(record<0x8C, std::uintptr_t>);
        slots[0x90 / 4] = address(trigger_key_event);
        slots[0x94 / 4] = address(record<0x94, std::uintptr_t, std::uintptr_t, std::uintptr_t>);
        slots[0x98 / 4] = address(record<0x98, std::uintptr_t>);
        slots[0x9C / 4] = address(record<0x9C, std::uintptr_t, std::uintptr_t>);
        slots[0xA0 / 4] = address(lookup_token_var);
        slots[0xA4 / 4] = address(record<0xA4, std::uintptr_t>);
        slots[0xA8 / 4] = address(record<0xA8>);
        slots[0xB4 / 4] = address(record<0xB4, std::uintptr_t>);
        slots[0xB8 / 4] = address(record<0xB8, std::uintptr_t>);
        slots[0xEC / 4] = address(record<0xEC, std::uintptr_t, std::uintptr_t>);
    }
};

// One table serves every HostServices. Its functions look up the active instance only when called.
const ServicesTable services_table_instance;

}  // namespace

// Constructing a HostServices makes it active on the thread, replacing any earlier one there.
HostServices::HostServices() { active = this; }

void HostServices::activate() { active = this; }

HostServices::~HostServices() {
    // Cleared only if still active, so destroying an older instance leaves a newer one active.
    if (active == this) active = nullptr;
}

const void* HostServices::services_table() const { return &services_table_instance; }

void HostServices::trigger_key_event(std::uint32_t key_event, std::uint32_t argument) {
    // The event is recorded before either handler runs, so a handler sees it already in
    // key_events.
    key_events.push_back({key_event, argument});
    if (on_panel_key_event) on_panel_key_event(key_event);
    if (on_key_event) on_key_event(*this, key_event);
}

std::uint32_t HostServices::record_service_call(std::uint32_t slot, std::vector<std::uintptr_t> arguments) {
    // A distinct result per call, so a caller can be seen passing it back unchanged.
    const auto result = static_cast<std::uint32_t>(0x5E000000u + service_calls.size());
    service_calls.push_back({slot, std::move(arguments), result});
    return result;
}

}  // namespace host
