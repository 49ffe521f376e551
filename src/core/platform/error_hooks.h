// The one place where errors that nobody caught end up: exceptions escaping a main-loop callback,
// a detached task or a timer are routed to a single process-wide handler (the error log, later).
#pragma once

#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace kestrova {

using UncaughtErrorHandler =
    std::function<void(std::exception_ptr error, std::string_view context)>;

// Replaces the handler; returns the previous one. Thread-safe.
UncaughtErrorHandler setUncaughtErrorHandler(UncaughtErrorHandler handler);

// Hands an escaped error to the handler (from any thread). Never throws; with no handler set the
// error goes to the debug log. A handler that throws is caught and its failure goes there too.
void reportUncaughtError(std::exception_ptr error, std::string_view context) noexcept;

// The GLib log domain of our own g_warning / g_critical lines; only these reach the handler.
inline constexpr const char* kKestrovaLogDomain = "Kestrova";

// Once at start-up: std::terminate reports the active exception (context "terminate") and then
// aborts; g_warning and g_critical of kKestrovaLogDomain are reported (context "glib-warning" or
// "glib-critical") and still printed as GLib would. Calling it again does nothing.
void installGlobalErrorHandlers();

// Wraps a callable so that an exception escaping it is reported with `context` instead of
// unwinding into C code (a GLib source, a signal). The wrapper returns the callable's result, or
// a value-initialised result (false, 0, nullptr: for a GSourceFunc, G_SOURCE_REMOVE) after a
// failure.
template <typename Fn>
auto guardCallback(std::string context, Fn fn) {
    return [context = std::move(context), fn = std::move(fn)](auto&&... args) mutable {
        using Result = std::invoke_result_t<Fn&, decltype(args)...>;
        try {
            return std::invoke(fn, std::forward<decltype(args)>(args)...);
        } catch (...) {
            reportUncaughtError(std::current_exception(), context);
            if constexpr (!std::is_void_v<Result>) {
                return Result{};
            }
        }
    };
}

}  // namespace kestrova
